// The pins of the package each common part comes in on its boards (the DIP
// where there is one), pin 1 first, from the data sheets' pin-out figures.
#include <array>
#include <string_view>

#include "project/chips/chip_extras.h"

namespace {

using P = TPackagePin;

// ATtiny25/45/85.
constexpr std::array<P, 8> Dip8Tiny85{{
    {"PB5", "RESET"},
    {"PB3", "XTAL1"},
    {"PB4", "XTAL2"},
    {"GND", ""},
    {"PB0", "AREF"},
    {"PB1", ""},
    {"PB2", ""},
    {"VCC", ""},
}};

// ATtiny13A: no crystal oscillator, a fed clock on CLKI.
constexpr std::array<P, 8> Dip8Tiny13{{
    {"PB5", "RESET"},
    {"PB3", "CLKI"},
    {"PB4", ""},
    {"GND", ""},
    {"PB0", ""},
    {"PB1", ""},
    {"PB2", ""},
    {"VCC", ""},
}};

// ATtiny24/44/84.
constexpr std::array<P, 14> Dip14Tiny84{{
    {"VCC", ""},
    {"PB0", "XTAL1"},
    {"PB1", "XTAL2"},
    {"PB3", "RESET"},
    {"PB2", ""},
    {"PA7", ""},
    {"PA6", ""},
    {"PA5", ""},
    {"PA4", ""},
    {"PA3", ""},
    {"PA2", ""},
    {"PA1", ""},
    {"PA0", "AREF"},
    {"GND", ""},
}};

// ATtiny2313/4313.
constexpr std::array<P, 20> Dip20Tiny2313{{
    {"PA2", "RESET"}, {"PD0", ""}, {"PD1", ""}, {"PA1", "XTAL2"}, {"PA0", "XTAL1"},
    {"PD2", ""},      {"PD3", ""}, {"PD4", ""}, {"PD5", ""},      {"GND", ""},
    {"PD6", ""},      {"PB0", ""}, {"PB1", ""}, {"PB2", ""},      {"PB3", ""},
    {"PB4", ""},      {"PB5", ""}, {"PB6", ""}, {"PB7", ""},      {"VCC", ""},
}};

// ATmega8 and ATmega48/88/168/328.
constexpr std::array<P, 28> Dip28Mega328{{
    {"PC6", "RESET"}, {"PD0", ""},  {"PD1", ""},      {"PD2", ""},      {"PD3", ""}, {"PD4", ""},
    {"VCC", ""},      {"GND", ""},  {"PB6", "XTAL1"}, {"PB7", "XTAL2"}, {"PD5", ""}, {"PD6", ""},
    {"PD7", ""},      {"PB0", ""},  {"PB1", ""},      {"PB2", ""},      {"PB3", ""}, {"PB4", ""},
    {"PB5", ""},      {"AVCC", ""}, {"AREF", ""},     {"GND", ""},      {"PC0", ""}, {"PC1", ""},
    {"PC2", ""},      {"PC3", ""},  {"PC4", ""},      {"PC5", ""},
}};

// ATmega16/32 and ATmega164/324/644/1284.
constexpr std::array<P, 40> Dip40Mega1284{{
    {"PB0", ""},   {"PB1", ""},  {"PB2", ""},   {"PB3", ""}, {"PB4", ""}, {"PB5", ""},
    {"PB6", ""},   {"PB7", ""},  {"RESET", ""}, {"VCC", ""}, {"GND", ""}, {"XTAL2", ""},
    {"XTAL1", ""}, {"PD0", ""},  {"PD1", ""},   {"PD2", ""}, {"PD3", ""}, {"PD4", ""},
    {"PD5", ""},   {"PD6", ""},  {"PD7", ""},   {"PC0", ""}, {"PC1", ""}, {"PC2", ""},
    {"PC3", ""},   {"PC4", ""},  {"PC5", ""},   {"PC6", ""}, {"PC7", ""}, {"AVCC", ""},
    {"GND", ""},   {"AREF", ""}, {"PA7", ""},   {"PA6", ""}, {"PA5", ""}, {"PA4", ""},
    {"PA3", ""},   {"PA2", ""},  {"PA1", ""},   {"PA0", ""},
}};

// ATmega32U4.
constexpr std::array<P, 44> Tqfp44Mega32U4{{
    {"PE6", ""},   {"UVCC", ""}, {"D-", ""},  {"D+", ""},    {"UGND", ""},  {"UCAP", ""},
    {"VBUS", ""},  {"PB0", ""},  {"PB1", ""}, {"PB2", ""},   {"PB3", ""},   {"PB7", ""},
    {"RESET", ""}, {"VCC", ""},  {"GND", ""}, {"XTAL2", ""}, {"XTAL1", ""}, {"PD0", ""},
    {"PD1", ""},   {"PD2", ""},  {"PD3", ""}, {"PD5", ""},   {"GND", ""},   {"AVCC", ""},
    {"PD4", ""},   {"PD6", ""},  {"PD7", ""}, {"PB4", ""},   {"PB5", ""},   {"PB6", ""},
    {"PC6", ""},   {"PC7", ""},  {"PE2", ""}, {"VCC", ""},   {"GND", ""},   {"PF7", ""},
    {"PF6", ""},   {"PF5", ""},  {"PF4", ""}, {"PF1", ""},   {"PF0", ""},   {"AREF", ""},
    {"GND", ""},   {"AVCC", ""},
}};

// ATmega640/1280/2560.
// Five pins a row; each row's first pin number beside it.
constexpr std::array<P, 100> Tqfp100Mega2560{{
    {"PG5", ""}, {"PE0", ""}, {"PE1", ""},   {"PE2", ""},   {"PE3", ""},    //  1
    {"PE4", ""}, {"PE5", ""}, {"PE6", ""},   {"PE7", ""},   {"VCC", ""},    //  6
    {"GND", ""}, {"PH0", ""}, {"PH1", ""},   {"PH2", ""},   {"PH3", ""},    // 11
    {"PH4", ""}, {"PH5", ""}, {"PH6", ""},   {"PB0", ""},   {"PB1", ""},    // 16
    {"PB2", ""}, {"PB3", ""}, {"PB4", ""},   {"PB5", ""},   {"PB6", ""},    // 21
    {"PB7", ""}, {"PH7", ""}, {"PG3", ""},   {"PG4", ""},   {"RESET", ""},  // 26
    {"VCC", ""}, {"GND", ""}, {"XTAL2", ""}, {"XTAL1", ""}, {"PL0", ""},    // 31
    {"PL1", ""}, {"PL2", ""}, {"PL3", ""},   {"PL4", ""},   {"PL5", ""},    // 36
    {"PL6", ""}, {"PL7", ""}, {"PD0", ""},   {"PD1", ""},   {"PD2", ""},    // 41
    {"PD3", ""}, {"PD4", ""}, {"PD5", ""},   {"PD6", ""},   {"PD7", ""},    // 46
    {"PG0", ""}, {"PG1", ""}, {"PC0", ""},   {"PC1", ""},   {"PC2", ""},    // 51
    {"PC3", ""}, {"PC4", ""}, {"PC5", ""},   {"PC6", ""},   {"PC7", ""},    // 56
    {"VCC", ""}, {"GND", ""}, {"PJ0", ""},   {"PJ1", ""},   {"PJ2", ""},    // 61
    {"PJ3", ""}, {"PJ4", ""}, {"PJ5", ""},   {"PJ6", ""},   {"PG2", ""},    // 66
    {"PA7", ""}, {"PA6", ""}, {"PA5", ""},   {"PA4", ""},   {"PA3", ""},    // 71
    {"PA2", ""}, {"PA1", ""}, {"PA0", ""},   {"PJ7", ""},   {"VCC", ""},    // 76
    {"GND", ""}, {"PK7", ""}, {"PK6", ""},   {"PK5", ""},   {"PK4", ""},    // 81
    {"PK3", ""}, {"PK2", ""}, {"PK1", ""},   {"PK0", ""},   {"PF7", ""},    // 86
    {"PF6", ""}, {"PF5", ""}, {"PF4", ""},   {"PF3", ""},   {"PF2", ""},    // 91
    {"PF1", ""}, {"PF0", ""}, {"AREF", ""},  {"GND", ""},   {"AVCC", ""},   // 96
}};

// One row of the lookup in ChipPackage. Many rows share a package, because parts that differ only
// in memory size or revision letter have the same pins.
struct TPackageOf {
    // Compared whole and with case, so "atmega328" does not cover "atmega328p"; each variant needs
    // a row of its own.
    std::string_view Mmcu;
    TChipPackage Package;
};

// A TChipPackage holds just a name and a span over one of the arrays above. Those arrays have
// static storage, so copies of the package and pointers to its pins stay valid for the whole run.
// The span takes its length from the array's declared size, here 8, and PinAt uses that as its
// upper limit.
constexpr TChipPackage Dip8_85{"DIP-8", Dip8Tiny85};
// Shows the same name as Dip8_85 but is a different table: pin 2 is CLKI instead of XTAL1, and
// pins 3 and 5 have no second function. The package name alone therefore does not identify a
// pin-out.
constexpr TChipPackage Dip8_13{"DIP-8", Dip8Tiny13};
// The order is that of the physical pins, not of the port bits: pin 4 is PB3 and pin 5 is PB2.
// Sorting the array by name would break PinAt.
constexpr TChipPackage Dip14{"DIP-14", Dip14Tiny84};
constexpr TChipPackage Dip20{"DIP-20", Dip20Tiny2313};
// Pin names can repeat within a package: GND is both pin 8 and pin 22 here. A search by name has
// to expect several hits; only the number is unique.
constexpr TChipPackage Dip28{"DIP-28", Dip28Mega328};
// RESET, XTAL1, XTAL2 and AREF have pins of their own here, so they stand in Name and Function is
// empty. On the DIP-28, reset is Name "PC6" with Function "RESET". Code that looks for such a pin
// has to check both fields.
constexpr TChipPackage Dip40{"DIP-40", Dip40Mega1284};
// The USB supply pins keep names of their own, UVCC and UGND, apart from VCC (pins 14 and 34) and
// GND (pins 15, 23, 35 and 43).
constexpr TChipPackage Tqfp44{"TQFP-44", Tqfp44Mega32U4};
constexpr TChipPackage Tqfp100{"TQFP-100", Tqfp100Mega2560};

// The element count is deduced from the rows, so a part is added by adding a row. The order is
// free, since ChipPackage scans from the start, but of two rows with one name only the first would
// be found. The names are the same set as in the Families table of chip_presets.cpp; a part added
// to just one of them has pins without clock presets, or the reverse.
constexpr std::array Packages{
    TPackageOf{"attiny13", Dip8_13},  TPackageOf{"attiny13a", Dip8_13},
    TPackageOf{"attiny25", Dip8_85},  TPackageOf{"attiny45", Dip8_85},
    TPackageOf{"attiny85", Dip8_85},  TPackageOf{"attiny24", Dip14},
    TPackageOf{"attiny24a", Dip14},   TPackageOf{"attiny44", Dip14},
    TPackageOf{"attiny44a", Dip14},   TPackageOf{"attiny84", Dip14},
    TPackageOf{"attiny84a", Dip14},   TPackageOf{"attiny2313", Dip20},
    TPackageOf{"attiny2313a", Dip20}, TPackageOf{"attiny4313", Dip20},
    TPackageOf{"atmega8", Dip28},     TPackageOf{"atmega8a", Dip28},
    TPackageOf{"atmega48", Dip28},    TPackageOf{"atmega48a", Dip28},
    TPackageOf{"atmega48p", Dip28},   TPackageOf{"atmega48pa", Dip28},
    TPackageOf{"atmega88", Dip28},    TPackageOf{"atmega88a", Dip28},
    TPackageOf{"atmega88p", Dip28},   TPackageOf{"atmega88pa", Dip28},
    TPackageOf{"atmega168", Dip28},   TPackageOf{"atmega168a", Dip28},
    TPackageOf{"atmega168p", Dip28},  TPackageOf{"atmega168pa", Dip28},
    TPackageOf{"atmega328", Dip28},   TPackageOf{"atmega328p", Dip28},
    TPackageOf{"atmega16", Dip40},    TPackageOf{"atmega16a", Dip40},
    TPackageOf{"atmega32", Dip40},    TPackageOf{"atmega32a", Dip40},
    TPackageOf{"atmega164a", Dip40},  TPackageOf{"atmega164p", Dip40},
    TPackageOf{"atmega164pa", Dip40}, TPackageOf{"atmega324a", Dip40},
    TPackageOf{"atmega324p", Dip40},  TPackageOf{"atmega324pa", Dip40},
    TPackageOf{"atmega644", Dip40},   TPackageOf{"atmega644a", Dip40},
    TPackageOf{"atmega644p", Dip40},  TPackageOf{"atmega644pa", Dip40},
    TPackageOf{"atmega1284", Dip40},  TPackageOf{"atmega1284p", Dip40},
    TPackageOf{"atmega32u4", Tqfp44}, TPackageOf{"atmega1280", Tqfp100},
    TPackageOf{"atmega640", Tqfp100}, TPackageOf{"atmega2560", Tqfp100},
};

}  // namespace

// The result points into the pin array itself, not into this object, so for a package from
// ChipPackage it outlives the TChipPackage it was asked of.
const TPackagePin* TChipPackage::PinAt(int number) const {
    // The test for less than 1 has to catch 0: it would pass the size test, and subtracting 1 from
    // an unsigned 0 would wrap to a huge index. On an empty Pins every number gives null.
    if (number < 1 || static_cast<size_t>(number) > Pins.size()) return nullptr;
    // Data sheet numbers start at 1 and the span at 0: on the DIP-28, number 28 reads Pins[27],
    // which is PC5.
    return &Pins[static_cast<size_t>(number) - 1];
}

// Returns a small copy, a name pointer and a span, while the pins stay in the static tables.
// chip.Mmcu must not be null, since it is compared as a string.
std::optional<TChipPackage> ChipPackage(const TChip& chip) {
    for (const TPackageOf& p : Packages)
        if (p.Mmcu == chip.Mmcu) return p.Package;
    // Not an error: the chip table holds many more controllers than have a pin-out here, so
    // callers must handle the empty result.
    return std::nullopt;
}
