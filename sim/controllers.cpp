#include "sim/controllers.h"

#include <array>

namespace {

// Register addresses from the data sheets (I/O address + 0x20 where the
// register sits in I/O space).
// clang-format off
// name, simulator's name, ports, their pins, architecture, SRAM start and
// end, UCSRA, UCSRB, UBRRL, UBRRH, U2X, TXEN, RXEN, UBRRH shared with UCSRC
constexpr std::array<TSimController, 4> Controllers{{
    {"attiny2313", "attiny2313", "ABD", {0x07, 0xFF, 0x7F}, 25, 0x60, 0xDF,
     0x2B, 0x2A, 0x29, 0x22, 1, 3, 4, false},
    {"atmega8", "atmega8", "BCD", {0xFF, 0x7F, 0xFF}, 4, 0x60, 0x45F,
     0x2B, 0x2A, 0x29, 0x40, 1, 3, 4, true},
    {"atmega168", "atmega168", "BCD", {0xFF, 0x7F, 0xFF}, 5, 0x100, 0x4FF,
     0xC0, 0xC1, 0xC4, 0xC5, 1, 3, 4, false},
    {"atmega328p", "atmega328p", "BCD", {0xFF, 0x7F, 0xFF}, 5, 0x100, 0x8FF,
     0xC0, 0xC1, 0xC4, 0xC5, 1, 3, 4, false},
}};
// clang-format on

}  // namespace

std::optional<TSimController> FindSimController(std::string_view name) {
    for (const TSimController& c : Controllers)
        if (name == c.Name) return c;
    return std::nullopt;
}

uint8_t SimPortPins(const TSimController& c, char port) {
    for (std::size_t i = 0; i < 3 && c.Ports[i]; ++i)
        if (c.Ports[i] == port) return c.Pins[i];
    return 0;
}

std::string SimControllerNames() {
    std::string s;
    for (const TSimController& c : Controllers) s += (s.empty() ? "" : ", ") + std::string(c.Name);
    return s;
}

uint32_t UartBaud(const TSimController& c, uint8_t ucsra, uint8_t ucsrb, uint8_t ubrrl,
                  uint8_t ubrrh, uint64_t clockHz) {
    if ((ucsrb & ((1u << c.TxenBit) | (1u << c.RxenBit))) == 0) return 0;
    // Only the low four bits of UBRRH are UBRR's.
    const uint32_t high = ubrrh & 0x0Fu;
    const uint32_t ubrr = high << 8 | ubrrl;
    const uint32_t divisor = (ucsra & (1u << c.U2xBit)) ? 8 : 16;
    return static_cast<uint32_t>((clockHz + divisor * (ubrr + 1) / 2) / (divisor * (ubrr + 1)));
}
