/*
 * Turns rows of the chip table into the records the simulator runs from, and answers which chips
 * can run, why another cannot, and what speed a UART is set to. Lookups go through Simulated,
 * which drops a chip with no core or a broken one; WhyNotSimulated makes the same tests in the
 * same order, so the two agree. ControllerOf then builds the record. Nothing is kept between
 * calls, so they can come in any order.
 */
#include "sim/controllers.h"

#include <algorithm>
#include <cstdlib>

namespace {

// Cores of the simulator library that fail as they start (the ATmega16M1's
// sets up its LIN UART over registers it never made, and the process
// dies): refused with the reason instead.
constexpr std::string_view BrokenCores[] = {"atmega16m1"};

bool Broken(std::string_view core) {
    for (std::string_view b : BrokenCores)
        if (core == b) return true;
    return false;
}

// What the library leaves out of this chip, for the Board window.
std::string MissingOf(const TChip& chip, const std::optional<TChipUart>& uart) {
    std::string missing;
    if (chip.Register("USBCON") || chip.Register("UDCON")) {
        missing = "USB is not simulated";
        if (uart) missing += "; the monitor talks to " + uart->Name() + " (TXD/RXD pins)";
        missing += ".";
    }
    return missing;
}

TSimController ControllerOf(const TChip& chip) {
    TSimController c;
    c.Name = chip.Mmcu;
    c.Label = chip.Label;
    c.SimName = chip.SimCore;
    // Ports and Pins grow together, so index i means the same port in both; SimPortPins relies on
    // that.
    for (const TChipPort& p : ChipPorts(chip)) {
        c.Ports += p.Letter;
        c.Pins.push_back(p.Pins);
    }
    c.Arch = chip.Arch;
    c.FlashSize = chip.FlashSize;
    c.RamStart = chip.RamStart;
    c.RamEnd = chip.RamEnd;
    c.PcBytes = chip.PcBytes();
    c.Uart = MonitorUart(chip);
    // Has to follow the assignment of c.Uart, because the text names that UART.
    c.Missing = MissingOf(chip, c.Uart);
    return c;
}

// Every chip with a working core, whether or not the IDE can choose it
// (a shell user may simulate what avrdude cannot program).
const TChip* Simulated(std::string_view name) {
    const TChip* chip = FindChip(name);
    // The null test must come before Broken, which turns SimCore into a string_view and so needs a
    // real string.
    if (!chip || !chip->SimCore || !*chip->SimCore || Broken(chip->SimCore)) return nullptr;
    return chip;
}

}  // namespace

char TSimController::UartLetter() const {
    // '0' also comes back when there is no UART, so the letter does not prove that one exists.
    return static_cast<char>('0' + (Uart && Uart->Number > 0 ? Uart->Number : 0));
}

std::optional<TSimController> FindSimController(std::string_view name) {
    const TChip* chip = Simulated(name);
    if (!chip) return std::nullopt;
    return ControllerOf(*chip);
}

std::string WhyNotSimulated(std::string_view name) {
    const TChip* chip = FindChip(name);
    if (!chip) return "unknown controller '" + std::string(name) + "'";
    if (!chip->SimCore || !*chip->SimCore)
        return std::string("the simulator library has no ") + chip->Label;
    if (Broken(chip->SimCore))
        return std::string("the simulator library's ") + chip->Label +
               " fails as it starts, so it cannot be simulated";
    return {};
}

uint8_t SimPortPins(const TSimController& c, char port) {
    for (std::size_t i = 0; i < c.Ports.size() && i < c.Pins.size(); ++i)
        if (c.Ports[i] == port) return c.Pins[i];
    return 0;
}

std::string SimControllerNames() {
    // By family and number, and the variants of a number after its first:
    // "atmega48/p/pa" for atmega48, atmega48p and atmega48pa.
    struct TName {
        int Family;
        std::string Stem;  // "atmega48"
        std::string Variant;
    };
    std::vector<TName> names;
    for (const TChip& chip : Chips()) {
        if (!Simulated(chip.Mmcu)) continue;
        const std::string mmcu = chip.Mmcu;
        const std::size_t digits = mmcu.find_first_of("0123456789");
        // For "atmega48pa" digits is 6 and after is 8, which gives the stem "atmega48" and the
        // variant "pa". A name that ends in its number has after at npos: the stem is then the
        // whole name and the variant is empty.
        const std::size_t after = mmcu.find_first_not_of("0123456789", digits);
        const std::string family = mmcu.substr(0, digits);
        TName n{family == "attiny"   ? 0
                : family == "atmega" ? 1
                                     : 2,
                mmcu.substr(0, after), after == std::string::npos ? "" : mmcu.substr(after)};
        names.push_back(std::move(n));
    }
    // Compares the numbers by value: as text "atmega328" would come before "atmega48".
    auto number = [](const TName& n) {
        const std::size_t at = n.Stem.find_first_of("0123456789");
        return at == std::string::npos ? 0 : std::atoi(n.Stem.c_str() + at);
    };
    std::sort(names.begin(), names.end(), [&](const TName& a, const TName& b) {
        if (a.Family != b.Family) return a.Family < b.Family;
        if (number(a) != number(b)) return number(a) < number(b);
        if (a.Stem != b.Stem) return a.Stem < b.Stem;
        // Shorter variants go first, so a plain name leads its group, then "p", then "pa".
        return a.Variant.size() != b.Variant.size() ? a.Variant.size() < b.Variant.size()
                                                    : a.Variant < b.Variant;
    });
    std::string s;
    for (std::size_t i = 0; i < names.size(); ++i) {
        // Looking only at the previous name is enough because the sort has put equal stems side by
        // side.
        const bool sameStem = i > 0 && names[i].Stem == names[i - 1].Stem;
        if (sameStem)
            s += "/" + names[i].Variant;
        else
            s += (s.empty() ? "" : ", ") + names[i].Stem + names[i].Variant;
    }
    return s;
}

uint32_t UartBaud(const TSimController& c, uint8_t ucsra, uint8_t ucsrb, uint8_t ubrrl,
                  uint8_t ubrrh, uint64_t clockHz) {
    if (!c.Uart) return 0;
    const TChipUart& u = *c.Uart;
    if ((ucsrb & ((1u << u.TxenBit) | (1u << u.RxenBit))) == 0) return 0;
    // Only the low four bits of UBRRH are UBRR's.
    const uint32_t high = ubrrh & 0x0Fu;
    const uint32_t ubrr = high << 8 | ubrrl;
    const uint32_t divisor = (ucsra & (1u << u.U2xBit)) ? 8 : 16;
    // Adding half the divisor rounds to the nearest speed. At 16 MHz with UBRR 103 and U2X clear
    // the divisor is 16 * 104 = 1664, and 16000832 / 1664 gives 9615. UBRR is at most 4095, so the
    // product fits 32 bits, and the + 1 keeps it from being zero.
    return static_cast<uint32_t>((clockHz + divisor * (ubrr + 1) / 2) / (divisor * (ubrr + 1)));
}

std::string SimulatorLinkText(std::string_view mcu) {
    const auto c = FindSimController(mcu);
    if (!c) return "UART of the simulated board";
    if (!c->Uart) return "no UART on the simulated " + c->Label;
    return c->Uart->Name() + " of the simulated " + c->Label;
}

bool SimulatorHasUart(std::string_view mcu) {
    const auto c = FindSimController(mcu);
    return !c || c->Uart.has_value();
}
