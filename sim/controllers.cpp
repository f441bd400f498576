#include "sim/controllers.h"

#include <array>

namespace {

// Register addresses from the data sheets (I/O address + 0x20 where the
// register sits in I/O space).
constexpr std::array<TSimController, 4> Controllers{{
    {"attiny2313", "attiny2313", "ABD", 0x2B, 0x2A, 0x29, 0x22, 1, 3, 4},
    {"atmega8", "atmega8", "BCD", 0x2B, 0x2A, 0x29, 0x40, 1, 3, 4},
    {"atmega168", "atmega168", "BCD", 0xC0, 0xC1, 0xC4, 0xC5, 1, 3, 4},
    {"atmega328p", "atmega328p", "BCD", 0xC0, 0xC1, 0xC4, 0xC5, 1, 3, 4},
}};

}  // namespace

std::optional<TSimController> FindSimController(std::string_view name) {
    for (const TSimController& c : Controllers)
        if (name == c.Name) return c;
    return std::nullopt;
}

std::string SimControllerNames() {
    std::string s;
    for (const TSimController& c : Controllers) s += (s.empty() ? "" : ", ") + std::string(c.Name);
    return s;
}

uint32_t UartBaud(const TSimController& c, uint8_t ucsra, uint8_t ucsrb, uint8_t ubrrl,
                  uint8_t ubrrh, uint64_t clockHz) {
    if ((ucsrb & ((1u << c.TxenBit) | (1u << c.RxenBit))) == 0) return 0;
    // On the ATmega8 UBRRH shares its address with UCSRC; bit 7 set means
    // the last write went to UCSRC (whose value says nothing of the speed),
    // and only the low four bits are UBRR's.
    const uint32_t high = (ubrrh & 0x80) ? 0 : ubrrh & 0x0F;
    const uint32_t ubrr = high << 8 | ubrrl;
    const uint32_t divisor = (ucsra & (1u << c.U2xBit)) ? 8 : 16;
    return static_cast<uint32_t>((clockHz + divisor * (ubrr + 1) / 2) / (divisor * (ubrr + 1)));
}
