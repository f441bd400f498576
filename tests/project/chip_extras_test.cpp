/*
 * Checks what is derived from the generated controller table (UARTs, ports, clock presets and
 * packages) against values typed in by hand. The first four controllers are also compared with the
 * simulator's data and with the fuse settings the program computes by controller and clock number.
 * A table of common parts drives several tests, which look a part up by name, derive its data and
 * compare it, often as a short string. Two tests go through the table or its parts more widely, to
 * check rules that hold without typed values. The tests only read constant tables, so they share
 * no changing state and need no order.
 */
#include "project/chips/chip_extras.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "sim/controllers.h"
#include "toolchain/fuse_read.h"
#include "toolchain/settings_check.h"

namespace {

// The common parts, each with what its data sheet says of its UARTs and
// ports.
struct TCommonPart {
    const char* Mmcu;
    // Compared as a whole string with the numbers in the order ChipUarts gives them, so both the
    // set and the order matter.
    const char* Uarts;  // the UART numbers, "-" for an unnumbered one
    // Compared in the same way with the letters from ChipPorts; a port without usable pins must
    // not be listed.
    const char* Ports;  // port letters
    int MonitorUart;    // -2: none
};
// Cannot be -1, because that is the number of a UART without a number.
constexpr int None = -2;
// Several tests loop over this list, so a new row needs more than UARTs and ports: the part must
// also have a package and clock presets, among them an internal RC and an external clock.
constexpr TCommonPart CommonParts[] = {
    {"attiny13a", "", "B", None},
    {"attiny13", "", "B", None},
    {"attiny25", "", "B", None},
    {"attiny45", "", "B", None},
    {"attiny85", "", "B", None},
    {"attiny24", "", "AB", None},
    {"attiny24a", "", "AB", None},
    {"attiny44", "", "AB", None},
    {"attiny44a", "", "AB", None},
    {"attiny84", "", "AB", None},
    {"attiny84a", "", "AB", None},
    {"attiny2313", "-", "ABD", -1},
    {"attiny2313a", "-", "ABD", -1},
    {"attiny4313", "-", "ABD", -1},
    {"atmega8", "-", "BCD", -1},
    {"atmega8a", "-", "BCD", -1},
    {"atmega16", "-", "ABCD", -1},
    {"atmega16a", "-", "ABCD", -1},
    {"atmega32", "-", "ABCD", -1},
    {"atmega32a", "-", "ABCD", -1},
    {"atmega48", "0", "BCD", 0},
    {"atmega48a", "0", "BCD", 0},
    {"atmega48p", "0", "BCD", 0},
    {"atmega48pa", "0", "BCD", 0},
    {"atmega88", "0", "BCD", 0},
    {"atmega88a", "0", "BCD", 0},
    {"atmega88p", "0", "BCD", 0},
    {"atmega88pa", "0", "BCD", 0},
    {"atmega168", "0", "BCD", 0},
    {"atmega168a", "0", "BCD", 0},
    {"atmega168p", "0", "BCD", 0},
    {"atmega168pa", "0", "BCD", 0},
    {"atmega328", "0", "BCD", 0},
    {"atmega328p", "0", "BCD", 0},
    {"atmega164a", "01", "ABCD", 0},
    {"atmega164p", "01", "ABCD", 0},
    {"atmega164pa", "01", "ABCD", 0},
    {"atmega324a", "01", "ABCD", 0},
    {"atmega324p", "01", "ABCD", 0},
    {"atmega324pa", "01", "ABCD", 0},
    {"atmega644", "0", "ABCD", 0},
    {"atmega644a", "01", "ABCD", 0},
    {"atmega644p", "01", "ABCD", 0},
    {"atmega644pa", "01", "ABCD", 0},
    {"atmega1284", "01", "ABCD", 0},
    {"atmega1284p", "01", "ABCD", 0},
    {"atmega32u4", "1", "BCDEF", 1},
    {"atmega640", "0123", "ABCDEFGHJKL", 0},
    {"atmega1280", "0123", "ABCDEFGHJKL", 0},
    {"atmega2560", "0123", "ABCDEFGHJKL", 0},
};

// Returns a reference, so an unknown name needs something to refer to. It is reported as a
// failure, and the test goes on with controller 3 instead of following a null pointer.
const TChip& Chip(const char* mmcu) {
    const TChip* chip = FindChip(mmcu);
    if (!chip) ADD_FAILURE() << mmcu << " is not in the controller table";
    static const TChip* const Fallback = ChipOfMcuTyp(3);
    return chip ? *chip : *Fallback;
}

// Writes one character for each UART: numbers 0 and 1 give "01", and a negative number gives "-".
// This works for single digits only.
std::string UartNumbers(const std::vector<TChipUart>& uarts) {
    std::string s;
    for (const TChipUart& u : uarts) s += u.Number < 0 ? '-' : static_cast<char>('0' + u.Number);
    return s;
}

std::string PortLetters(const std::vector<TChipPort>& ports) {
    std::string s;
    for (const TChipPort& p : ports) s += p.Letter;
    return s;
}

// The bits of the clock fields of one fuse byte of the chip, by their
// generated names.
uint8_t ClockFieldMask(const TChipFuse& fuse) {
    // Each matching field adds Width one-bits moved up by Shift. A 4-bit CKSEL at 0, a 2-bit SUT
    // at 4 and CKDIV8 at 7 give 0x0F, 0x30 and 0x80, together 0xBF.
    uint8_t mask = 0;
    for (const TChipFuseField& f : fuse.Fields) {
        // A missing name marks the end of the used entries in the array.
        if (!f.Name) break;
        const std::string name = f.Name;
        // CKSEL and SUT are compared by their beginning, because the generated names go on with
        // the bit range, as in SUT1..0. The other two are single bits and must match whole.
        if (name.starts_with("CKSEL") || name.starts_with("SUT") || name == "CKDIV8" ||
            name == "CKOPT")
            mask |= static_cast<uint8_t>(((1u << f.Width) - 1u) << f.Shift);
    }
    return mask;
}

TEST(ChipExtras, OldControllersGiveTheSimulatorTheUartAndPortsItHasToday) {
    // The simulator's hand-typed data before the table, from the data sheets.
    struct TOld {
        const char* Ports;
        // One mask for each letter in Ports, in the same order: 0x07 for port A means that only
        // pins 0 to 2 exist.
        uint8_t Pins[3];
        uint16_t Ucsra, Ucsrb, Ubrrl, Ubrrh;
        // True where UBRRH and UCSRC lie at the same address.
        bool UbrrhShared;
    };
    constexpr TOld Old[4] = {
        {"ABD", {0x07, 0xFF, 0x7F}, 0x2B, 0x2A, 0x29, 0x22, false},
        {"BCD", {0xFF, 0x7F, 0xFF}, 0x2B, 0x2A, 0x29, 0x40, true},
        {"BCD", {0xFF, 0x7F, 0xFF}, 0xC0, 0xC1, 0xC4, 0xC5, false},
        {"BCD", {0xFF, 0x7F, 0xFF}, 0xC0, 0xC1, 0xC4, 0xC5, false},
    };
    // The controller number is also the row in Old, so the rows must stay in the order of the
    // numbers.
    for (int32_t mcuTyp = 0; mcuTyp < 4; ++mcuTyp) {
        const TChip* chip = ChipOfMcuTyp(mcuTyp);
        ASSERT_NE(chip, nullptr);
        SCOPED_TRACE(chip->Mmcu);
        const TOld& old = Old[mcuTyp];
        const auto sim = FindSimController(chip->Mmcu);
        // Fatal, because the result is used below; the non-fatal checks after it let one run show
        // all differing registers.
        ASSERT_TRUE(sim);
        const auto uart = MonitorUart(*chip);
        ASSERT_TRUE(uart);
        EXPECT_EQ(uart->Ucsra, old.Ucsra);
        EXPECT_EQ(uart->Ucsrb, old.Ucsrb);
        EXPECT_EQ(uart->Ubrrl, old.Ubrrl);
        EXPECT_EQ(uart->Ubrrh, old.Ubrrh);
        EXPECT_EQ(uart->U2xBit, 1);
        EXPECT_EQ(uart->TxenBit, 3);
        EXPECT_EQ(uart->RxenBit, 4);
        EXPECT_EQ(uart->UbrrhShared, old.UbrrhShared);

        const auto ports = ChipPorts(*chip);
        EXPECT_EQ(PortLetters(ports), old.Ports);
        EXPECT_EQ(sim->Ports, old.Ports);
        // The simulator is asked by letter, so its own order of ports does not matter here.
        for (std::size_t i = 0; i < 3; ++i)
            EXPECT_EQ(SimPortPins(*sim, old.Ports[i]), old.Pins[i]) << old.Ports[i];
    }
}

TEST(ChipExtras, CommonPartsHaveTheirDataSheetsUartsAndPorts) {
    for (const TCommonPart& part : CommonParts) {
        SCOPED_TRACE(part.Mmcu);
        const TChip& chip = Chip(part.Mmcu);
        const auto uarts = ChipUarts(chip);
        EXPECT_EQ(UartNumbers(uarts), part.Uarts);
        const auto monitor = MonitorUart(chip);
        // No monitor UART is turned into -2, so that it stays different from the unnumbered UART,
        // which is -1.
        EXPECT_EQ(monitor ? monitor->Number : None, part.MonitorUart);
        EXPECT_EQ(PortLetters(ChipPorts(chip)), part.Ports);
        for (const TChipUart& u : uarts) {
            // The registers of one UART are distinct, but for UBRRH and UCSRC.
            const std::set<uint16_t> distinct{u.Ucsra, u.Ucsrb, u.Ubrrl, u.Ubrrh, u.Udr};
            // UCSRC is left out of the set, since on some parts it shares its address with UBRRH.
            // The other five must all differ, or two registers have been mixed up.
            EXPECT_EQ(distinct.size(), 5u) << u.Name();
            // The flag must agree with the addresses in both directions: set when they are equal,
            // clear when they are not.
            EXPECT_EQ(u.UbrrhShared, u.Ubrrh == u.Ucsrc) << u.Name();
            EXPECT_EQ(u.U2xBit, 1);
            EXPECT_EQ(u.TxenBit, 3);
            EXPECT_EQ(u.RxenBit, 4);
        }
    }
}

TEST(ChipExtras, UartRegistersOfTheNewPartsSitWhereTheDataSheetsPutThem) {
    struct TCase {
        const char* Mmcu;
        int Number;
        uint16_t Ucsra, Ucsrb, Ubrrl, Ubrrh, Udr;
        bool Shared;
    };
    // The cases cover an unnumbered UART with a shared UBRRH, second and fourth UARTs, addresses
    // above 0xFF, and a part with no high speed byte, shown as address 0.
    const TCase cases[] = {
        {"atmega16", -1, 0x2B, 0x2A, 0x29, 0x40, 0x2C, true},
        {"atmega32u4", 1, 0xC8, 0xC9, 0xCC, 0xCD, 0xCE, false},
        {"atmega1284p", 1, 0xC8, 0xC9, 0xCC, 0xCD, 0xCE, false},
        {"atmega2560", 3, 0x130, 0x131, 0x134, 0x135, 0x136, false},
        {"attiny4313", -1, 0x2B, 0x2A, 0x29, 0x22, 0x2C, false},
        // One byte of speed register, named UBRR.
        {"atmega163", -1, 0x2B, 0x2A, 0x29, 0, 0x2C, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Mmcu);
        const auto uarts = ChipUarts(Chip(c.Mmcu));
        // Points into uarts, which therefore has to live until the checks are done.
        const TChipUart* uart = nullptr;
        for (const TChipUart& u : uarts)
            if (u.Number == c.Number) uart = &u;
        ASSERT_NE(uart, nullptr);
        EXPECT_EQ(uart->Ucsra, c.Ucsra);
        EXPECT_EQ(uart->Ucsrb, c.Ucsrb);
        EXPECT_EQ(uart->Ubrrl, c.Ubrrl);
        EXPECT_EQ(uart->Ubrrh, c.Ubrrh);
        EXPECT_EQ(uart->Udr, c.Udr);
        EXPECT_EQ(uart->UbrrhShared, c.Shared);
    }
    // The number is part of the name only where the chip numbers its UARTs.
    EXPECT_EQ(ChipUarts(Chip("atmega2560")).front().Name(), "UART 0");
    EXPECT_EQ(ChipUarts(Chip("atmega8")).front().Name(), "UART");
}

TEST(ChipExtras, PortsHaveOnlyThePinsTheChipBondsOut) {
    struct TCase {
        const char* Mmcu;
        char Letter;
        uint8_t Pins;
        uint16_t Port, Ddr, Pin;
    };
    // A set bit is a pin that exists: 0xC0 is pins 6 and 7, 0x44 is pins 2 and 6, and 0xF3 lacks
    // pins 2 and 3. Port L of the atmega2560 lies above 0xFF, so the addresses need 16 bits.
    const TCase cases[] = {
        {"attiny85", 'B', 0x3F, 0x38, 0x37, 0x36},      {"attiny84", 'B', 0x0F, 0x38, 0x37, 0x36},
        {"atmega32u4", 'C', 0xC0, 0x28, 0x27, 0x26},    {"atmega32u4", 'E', 0x44, 0x2E, 0x2D, 0x2C},
        {"atmega32u4", 'F', 0xF3, 0x31, 0x30, 0x2F},    {"atmega2560", 'G', 0x3F, 0x34, 0x33, 0x32},
        {"atmega2560", 'L', 0xFF, 0x10B, 0x10A, 0x109},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.Mmcu) + " port " + c.Letter);
        const auto port = ChipPort(Chip(c.Mmcu), c.Letter);
        ASSERT_TRUE(port);
        EXPECT_EQ(*port, (TChipPort{c.Letter, c.Pins, c.Port, c.Ddr, c.Pin}));
    }
    // Asking for a port the chip lacks gives an empty result, not a port with no pins.
    EXPECT_FALSE(ChipPort(Chip("atmega328p"), 'A'));
}

TEST(ChipExtras, EveryPartOfTheTableGetsItsUartsAndPortsDerived) {
    // Parts without hand-written data still get what the registers say.
    const TChip& chip = Chip("atmega128");
    EXPECT_EQ(UartNumbers(ChipUarts(chip)), "01");
    EXPECT_EQ(PortLetters(ChipPorts(chip)), "ABCDEFG");
    EXPECT_TRUE(ClockPresets(chip).empty());
    EXPECT_FALSE(ChipPackage(chip));
    // Goes through the whole table, so a newly generated part is checked without being named here.
    for (const TChip& c : Chips()) {
        SCOPED_TRACE(c.Mmcu);
        // Every classic AVR's UART keeps its control bits in these places.
        for (const TChipUart& u : ChipUarts(c)) {
            EXPECT_EQ(u.U2xBit, 1) << u.Name();
            EXPECT_EQ(u.TxenBit, 3) << u.Name();
            EXPECT_EQ(u.RxenBit, 4) << u.Name();
        }
        for (const TChipPort& p : ChipPorts(c)) EXPECT_NE(p.Pins, 0) << p.Letter;
    }
}

TEST(ChipExtras, PackagePinsAreTheChipsPortPinsEachOnce) {
    for (const TCommonPart& part : CommonParts) {
        SCOPED_TRACE(part.Mmcu);
        const TChip& chip = Chip(part.Mmcu);
        const auto package = ChipPackage(chip);
        ASSERT_TRUE(package);
        const std::string name = package->Name;
        // The package's name ends in a dash and its number of pins, so the name has to agree with
        // the length of the pin list.
        EXPECT_EQ(std::to_string(package->Pins.size()), name.substr(name.find('-') + 1));

        // Starts with a count of 0 for each pin that the port masks say exists; the walk round the
        // package then counts them.
        std::map<std::string, int> portPins;
        for (const TChipPort& p : ChipPorts(chip))
            for (int bit = 0; bit < 8; ++bit)
                if (p.Pins >> bit & 1) portPins[std::string("P") + p.Letter + char('0' + bit)] = 0;
        // Names allowed on pins that belong to no port. They are not counted, because supply pins
        // may occur more than once.
        static const std::set<std::string> Others{"VCC",   "GND",   "AVCC", "AREF", "RESET",
                                                  "XTAL1", "XTAL2", "UVCC", "UGND", "UCAP",
                                                  "VBUS",  "D+",    "D-"};
        // Package pins are numbered from 1, as on the chip.
        for (int number = 1; number <= static_cast<int>(package->Pins.size()); ++number) {
            const std::string pin = package->PinAt(number)->Name;
            if (auto it = portPins.find(pin); it != portPins.end())
                ++it->second;
            else
                EXPECT_TRUE(Others.count(pin)) << "pin " << number << " " << pin;
        }
        // A count of 0 is a port pin missing from the package, and 2 is a pin placed twice.
        for (const auto& [pin, count] : portPins) EXPECT_EQ(count, 1) << pin;
    }
    const auto dip28 = ChipPackage(Chip("atmega328p"));
    ASSERT_TRUE(dip28);
    EXPECT_STREQ(dip28->PinAt(19)->Name, "PB5");
    EXPECT_STREQ(dip28->PinAt(1)->Function, "RESET");
    // Numbers outside 1 to 28 give null, so callers can probe without knowing the size.
    EXPECT_EQ(dip28->PinAt(0), nullptr);
    EXPECT_EQ(dip28->PinAt(29), nullptr);
}

TEST(ChipExtras, OldControllersPresetsAreTodaysThree) {
    for (int32_t mcuTyp = 0; mcuTyp < 4; ++mcuTyp) {
        const TChip* chip = ChipOfMcuTyp(mcuTyp);
        ASSERT_NE(chip, nullptr);
        for (int32_t clock = 0; clock < 3; ++clock) {
            SCOPED_TRACE(std::string(chip->Mmcu) + " clock " + std::to_string(clock));
            const auto today = PresetFuseEdit(mcuTyp, clock);
            ASSERT_TRUE(today);
            const TClockPreset* preset = ClockPresetOfSetting(*chip, clock);
            ASSERT_NE(preset, nullptr);
            // Compared by address: the setting must lead to the very entry at that index, so the
            // first three presets have to stay in this order.
            EXPECT_EQ(preset, &ClockPresets(*chip)[static_cast<size_t>(clock)]);
            EXPECT_EQ(preset->ClockHz, PresetClockHz(clock));
            for (size_t b = 0; b < 3; ++b) {
                // Mask says which fuse bits the preset decides and Bits says what they become.
                // Both must match, or the same setting would program another fuse value than
                // before.
                EXPECT_EQ(preset->Mask[b], today->Mask[b]) << "byte " << b;
                EXPECT_EQ(preset->Bits[b], today->Bits[b]) << "byte " << b;
            }
        }
        // One past the last setting and a negative one both give null.
        EXPECT_EQ(ClockPresetOfSetting(*chip, 3), nullptr);
        EXPECT_EQ(ClockPresetOfSetting(*chip, -1), nullptr);
    }
}

TEST(ChipExtras, PresetsSetExactlyTheChipsClockFields) {
    for (const TCommonPart& part : CommonParts) {
        SCOPED_TRACE(part.Mmcu);
        const TChip& chip = Chip(part.Mmcu);
        const auto presets = ClockPresets(chip);
        ASSERT_FALSE(presets.empty());
        EXPECT_NE(ClockPresetOfKind(chip, TClockPresetKind::InternalRC), nullptr);
        EXPECT_NE(ClockPresetOfKind(chip, TClockPresetKind::ExternalClock), nullptr);
        for (const TClockPreset& p : presets) {
            SCOPED_TRACE(p.Label);
            EXPECT_GT(p.ClockHz, 0u);
            for (size_t b = 0; b < 3; ++b) {
                // A chip may have fewer than three fuse bytes. The test on FuseCount keeps the
                // index in range, and for a missing byte the preset's mask must be 0.
                const uint8_t fields = b < chip.FuseCount ? ClockFieldMask(chip.Fuses[b]) : 0;
                // Equality works both ways: a clock field left out would keep its old value on the
                // chip, and an extra bit would change a fuse that has nothing to do with the
                // clock.
                EXPECT_EQ(p.Mask[b], fields) << "byte " << b;
                // No bit may be set outside the mask, where it would have no meaning.
                EXPECT_EQ(p.Bits[b] & ~p.Mask[b], 0) << "byte " << b;
            }
        }
    }
}

TEST(ChipExtras, PresetsSayWhatTheBoardNeeds) {
    const TChip& tiny13 = Chip("attiny13a");
    // This part has no crystal preset, so setting 2, the crystal one, has nothing to give and must
    // not fall back to another clock.
    EXPECT_EQ(ClockPresetOfKind(tiny13, TClockPresetKind::Crystal), nullptr);
    EXPECT_EQ(ClockPresetOfSetting(tiny13, 2), nullptr);
    EXPECT_EQ(ClockPresetOfSetting(tiny13, 0)->ClockHz, 1'200'000u);
    // Factory state of the ATtiny13A: 9.6 MHz divided by 8 (low fuse 0x6A).
    EXPECT_EQ(ClockPresetOfSetting(tiny13, 0)->Bits[0], 0x6A & 0x1F);

    const TClockPreset* pll = ClockPresetOfKind(Chip("attiny85"), TClockPresetKind::InternalPLL);
    ASSERT_NE(pll, nullptr);
    EXPECT_EQ(pll->ClockHz, 16'000'000u);
    EXPECT_FALSE(pll->NeedsExternalParts());
    // The PLL preset as the common ATtiny85 boards have it (low fuse 0xE1).
    EXPECT_EQ(pll->Bits[0], 0xE1 & pll->Mask[0]);

    const TClockPreset* swing =
        ClockPresetOfKind(Chip("atmega1284p"), TClockPresetKind::FullSwingCrystal);
    ASSERT_NE(swing, nullptr);
    EXPECT_TRUE(swing->NeedsExternalParts());
    EXPECT_EQ(swing->Bits[0], 0xF7 & swing->Mask[0]);
    // Kinds that a chip lacks give null, so a caller has to test the result before using it.
    EXPECT_EQ(ClockPresetOfKind(Chip("atmega32u4"), TClockPresetKind::FullSwingCrystal), nullptr);
    EXPECT_EQ(ClockPresetOfKind(Chip("atmega8"), TClockPresetKind::Internal128kHz), nullptr);

    for (const TCommonPart& part : CommonParts)
        for (const TClockPreset& p : ClockPresets(Chip(part.Mmcu))) {
            // These four run from oscillators inside the chip. Every other kind, an external clock
            // included, counts as needing parts on the board, so a new internal kind must be added
            // here.
            const bool internal = p.Kind == TClockPresetKind::DividedRC ||
                                  p.Kind == TClockPresetKind::InternalRC ||
                                  p.Kind == TClockPresetKind::Internal128kHz ||
                                  p.Kind == TClockPresetKind::InternalPLL;
            EXPECT_EQ(p.NeedsExternalParts(), !internal) << part.Mmcu << " " << p.Label;
        }
}

}  // namespace
