#include "project/chips/chip_extras.h"

#include <array>
#include <string_view>

namespace {

// The bit of that name in a register ("U2X0"), from bit 7 down in Bits;
// none when the register does not name it.
std::optional<uint8_t> BitOf(const TChipRegister& reg, std::string_view name) {
    std::string_view bits = reg.Bits ? reg.Bits : "";
    int bit = 7;
    while (!bits.empty() && bit >= 0) {
        const size_t end = bits.find(' ');
        if (bits.substr(0, end) == name) return static_cast<uint8_t>(bit);
        if (end == std::string_view::npos) break;
        bits.remove_prefix(end + 1);
        --bit;
    }
    return std::nullopt;
}

bool NamesNoBit(const TChipRegister& reg) {
    for (const char* c = reg.Bits ? reg.Bits : ""; *c; ++c)
        if (*c != ' ' && *c != '-') return false;
    return true;
}

// A UART control bit by its numbered name ("TXEN1") or, where the header
// names it once for all UARTs, its plain one ("TXEN"). Every classic AVR
// keeps these bits in the same places, so a register whose header names
// no bit at all gets the data sheet's.
uint8_t UartBit(const TChipRegister& reg, const std::string& name, const std::string& suffix,
                uint8_t usual) {
    if (auto bit = BitOf(reg, name + suffix)) return *bit;
    if (auto bit = BitOf(reg, name)) return *bit;
    return usual;
}

std::optional<TChipUart> UartOf(const TChip& chip, int number) {
    const std::string n = number < 0 ? "" : std::to_string(number);
    const TChipRegister* a = chip.Register("UCSR" + n + "A");
    const TChipRegister* b = chip.Register("UCSR" + n + "B");
    const TChipRegister* c = chip.Register("UCSR" + n + "C");
    const TChipRegister* udr = chip.Register("UDR" + n);
    const TChipRegister* low = chip.Register("UBRR" + n + "L");
    const TChipRegister* high = chip.Register("UBRR" + n + "H");
    if (!a || !b || !udr) return std::nullopt;
    TChipUart uart;
    uart.Number = static_cast<int8_t>(number);
    uart.Ucsra = a->Address;
    uart.Ucsrb = b->Address;
    uart.Ucsrc = c ? c->Address : 0;
    uart.Udr = udr->Address;
    // The oldest parts have one byte of speed register, UBRR (their UBRRHI
    // is not a register of this UART's own).
    if (!low) low = chip.Register("UBRR" + n);
    if (!low) return std::nullopt;
    uart.Ubrrl = low->Address;
    if (high) uart.Ubrrh = high->Address;
    uart.UbrrhShared = c && high && high->Address == c->Address;
    uart.U2xBit = UartBit(*a, "U2X", n, 1);
    uart.TxenBit = UartBit(*b, "TXEN", n, 3);
    uart.RxenBit = UartBit(*b, "RXEN", n, 4);
    return uart;
}

uint8_t PinsOf(const TChip& chip, char letter) {
    // The port's bits are named under PORTx; a few headers name them only
    // under DDRx or PINx.
    for (const char* prefix : {"PORT", "DDR", "PIN"}) {
        const TChipRegister* reg = chip.Register(std::string(prefix) + letter);
        if (!reg || NamesNoBit(*reg)) continue;
        uint8_t pins = 0;
        std::string_view bits = reg->Bits;
        for (int bit = 7; bit >= 0 && !bits.empty(); --bit) {
            const size_t end = bits.find(' ');
            if (bits.substr(0, end) != "-") pins |= static_cast<uint8_t>(1u << bit);
            if (end == std::string_view::npos) break;
            bits.remove_prefix(end + 1);
        }
        return pins;
    }
    // Some older headers name the bits apart from their registers, and the
    // table has none of them: the package of a common part lists its pins;
    // any other part is taken to have all eight.
    const auto package = ChipPackage(chip);
    if (!package) return 0xFF;
    uint8_t pins = 0;
    for (const TPackagePin& pin : package->Pins) {
        const std::string_view name = pin.Name;
        if (name.size() == 3 && name[0] == 'P' && name[1] == letter && name[2] >= '0' &&
            name[2] <= '7')
            pins |= static_cast<uint8_t>(1u << (name[2] - '0'));
    }
    return pins;
}

}  // namespace

std::string TChipUart::Name() const {
    return Number < 0 ? "UART" : "UART " + std::to_string(Number);
}

std::vector<TChipUart> ChipUarts(const TChip& chip) {
    std::vector<TChipUart> uarts;
    if (auto plain = UartOf(chip, -1)) uarts.push_back(*plain);
    for (int number = 0; number < 4; ++number)
        if (auto uart = UartOf(chip, number)) uarts.push_back(*uart);
    return uarts;
}

std::optional<TChipUart> MonitorUart(const TChip& chip) {
    const auto uarts = ChipUarts(chip);
    if (uarts.empty()) return std::nullopt;
    return uarts.front();
}

std::vector<TChipPort> ChipPorts(const TChip& chip) {
    std::vector<TChipPort> ports;
    for (char letter = 'A'; letter <= 'L'; ++letter) {
        const TChipRegister* port = chip.Register(std::string("PORT") + letter);
        const TChipRegister* ddr = chip.Register(std::string("DDR") + letter);
        const TChipRegister* pin = chip.Register(std::string("PIN") + letter);
        if (!port || !ddr || !pin) continue;
        ports.push_back({letter, PinsOf(chip, letter), port->Address, ddr->Address, pin->Address});
    }
    return ports;
}

std::optional<TChipPort> ChipPort(const TChip& chip, char letter) {
    for (const TChipPort& port : ChipPorts(chip))
        if (port.Letter == letter) return port;
    return std::nullopt;
}
