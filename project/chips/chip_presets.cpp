// The clock presets of the common parts, from their data sheets' clock
// tables. Where parts share a clock coding they share the values the old
// presets have always written for it (internal RC with SUT 01, the crystal
// as CKSEL 1111 with SUT 00), so that a board moved from an ATmega328P to
// an ATmega1284P gets the same fuses; the added presets start with the
// data sheets' slow start-up (SUT 10, or 11 for a crystal).
#include <array>
#include <string_view>

#include "project/chips/chip_extras.h"

namespace {

using K = TClockPresetKind;

constexpr uint32_t MHz = 1'000'000;

// The low byte as most parts lay it out: CKDIV8 (bit 7), CKOUT, SUT1..0,
// CKSEL3..0; the clock fields are all but CKOUT. CKDIV8 reads 0 when
// programmed, that is when the clock is divided by 8.
constexpr TClockPreset Low(K kind, const char* label, uint32_t hz, unsigned ckdiv8, unsigned sut,
                           unsigned cksel) {
    return {kind,
            label,
            hz,
            {0xBF, 0, 0},
            {static_cast<uint8_t>(ckdiv8 << 7 | sut << 4 | cksel), 0, 0}};
}

// The ATtiny13A's low byte: CKDIV8 (bit 4), SUT1..0, CKSEL1..0 below the
// programming bits.
constexpr TClockPreset Tiny13(K kind, const char* label, uint32_t hz, unsigned ckdiv8, unsigned sut,
                              unsigned cksel) {
    return {kind,
            label,
            hz,
            {0x1F, 0, 0},
            {static_cast<uint8_t>(ckdiv8 << 4 | sut << 2 | cksel), 0, 0}};
}

// The ATmega8/16/32: SUT1..0 and CKSEL3..0 in the low byte, CKOPT (bit 4)
// in the high byte; no CKDIV8, the RC oscillator runs at 1 to 8 MHz.
constexpr TClockPreset Mega8(K kind, const char* label, uint32_t hz, unsigned sut, unsigned cksel,
                             unsigned ckopt) {
    return {kind,
            label,
            hz,
            {0x3F, 0x10, 0},
            {static_cast<uint8_t>(sut << 4 | cksel), static_cast<uint8_t>(ckopt << 4), 0}};
}

constexpr const char* Rc1 = "internal RC 8 MHz / 8 = 1 MHz";
constexpr const char* Rc8 = "internal RC 8 MHz";
constexpr const char* Crystal16 = "crystal 16 MHz";
constexpr const char* FullSwing16 = "crystal 16 MHz, full swing";
constexpr const char* Rc128k = "internal 128 kHz";
constexpr const char* Fed = "external clock on XTAL1";

// ATmega48/88/168/328, 164/324/644/1284, 640/1280/2560: CKSEL 0010 RC,
// 0011 128 kHz, 0110/0111 full-swing crystal, 1xxx low-power crystal.
constexpr std::array Mega168{
    Low(K::DividedRC, Rc1, 1 * MHz, 0, 1, 0b0010),
    Low(K::InternalRC, Rc8, 8 * MHz, 1, 1, 0b0010),
    Low(K::Crystal, Crystal16, 16 * MHz, 1, 0, 0b1111),
    Low(K::FullSwingCrystal, FullSwing16, 16 * MHz, 1, 3, 0b0111),
    Low(K::Internal128kHz, Rc128k, 128'000, 1, 2, 0b0011),
    Low(K::ExternalClock, Fed, 16 * MHz, 1, 2, 0b0000),
};

// ATmega32U4: no full-swing oscillator and no 128 kHz system clock.
constexpr std::array Mega32U4{
    Low(K::DividedRC, Rc1, 1 * MHz, 0, 1, 0b0010),
    Low(K::InternalRC, Rc8, 8 * MHz, 1, 1, 0b0010),
    Low(K::Crystal, Crystal16, 16 * MHz, 1, 0, 0b1111),
    Low(K::ExternalClock, Fed, 16 * MHz, 1, 2, 0b0000),
};

// ATmega8/16/32: the crystal above 8 MHz needs CKOPT programmed (0); a
// fed clock leaves it unprogrammed, so that no capacitor of the chip's own
// loads XTAL1.
constexpr std::array Mega8Family{
    Mega8(K::DividedRC, "internal RC 1 MHz", 1 * MHz, 1, 0b0001, 1),
    Mega8(K::InternalRC, Rc8, 8 * MHz, 1, 0b0100, 1),
    Mega8(K::Crystal, Crystal16, 16 * MHz, 0, 0b1111, 0),
    Mega8(K::ExternalClock, Fed, 16 * MHz, 2, 0b0000, 1),
};

// ATtiny2313/4313: CKSEL 0100 is the 8 MHz RC (0010 its 4 MHz), 0110 the
// 128 kHz oscillator.
constexpr std::array Tiny2313{
    Low(K::DividedRC, Rc1, 1 * MHz, 0, 1, 0b0100),
    Low(K::InternalRC, Rc8, 8 * MHz, 1, 1, 0b0100),
    Low(K::Crystal, Crystal16, 16 * MHz, 1, 3, 0b1110),
    Low(K::Internal128kHz, Rc128k, 128'000, 1, 2, 0b0110),
    Low(K::ExternalClock, Fed, 16 * MHz, 1, 2, 0b0000),
};

// ATtiny24/44/84: CKSEL 0010 RC, 0011 128 kHz, 1xxx crystal.
constexpr std::array Tiny84{
    Low(K::DividedRC, Rc1, 1 * MHz, 0, 1, 0b0010),
    Low(K::InternalRC, Rc8, 8 * MHz, 1, 1, 0b0010),
    Low(K::Crystal, Crystal16, 16 * MHz, 1, 0, 0b1111),
    Low(K::Internal128kHz, Rc128k, 128'000, 1, 2, 0b0011),
    Low(K::ExternalClock, Fed, 16 * MHz, 1, 2, 0b0000),
};

// ATtiny25/45/85: CKSEL 0001 is the PLL (64 MHz from the RC, 16 MHz to
// the core), 0100 the 128 kHz oscillator.
constexpr std::array Tiny85{
    Low(K::DividedRC, Rc1, 1 * MHz, 0, 1, 0b0010),
    Low(K::InternalRC, Rc8, 8 * MHz, 1, 1, 0b0010),
    Low(K::Crystal, Crystal16, 16 * MHz, 1, 0, 0b1111),
    Low(K::InternalPLL, "internal PLL 16 MHz", 16 * MHz, 1, 2, 0b0001),
    Low(K::Internal128kHz, Rc128k, 128'000, 1, 2, 0b0100),
    Low(K::ExternalClock, Fed, 16 * MHz, 1, 2, 0b0000),
};

// ATtiny13A: RC at 9.6 or 4.8 MHz, no crystal oscillator; a fed clock
// goes to CLKI (PB3).
constexpr std::array Tiny13Family{
    Tiny13(K::DividedRC, "internal RC 9.6 MHz / 8 = 1.2 MHz", 1'200'000, 0, 2, 0b10),
    Tiny13(K::InternalRC, "internal RC 9.6 MHz", 9'600'000, 1, 2, 0b10),
    Tiny13(K::InternalRC, "internal RC 4.8 MHz", 4'800'000, 1, 2, 0b01),
    Tiny13(K::Internal128kHz, Rc128k, 128'000, 1, 2, 0b11),
    Tiny13(K::ExternalClock, "external clock on CLKI", 16 * MHz, 1, 2, 0b00),
};

struct TFamily {
    std::string_view Mmcu;
    std::span<const TClockPreset> Presets;
};

constexpr std::array Families{
    TFamily{"attiny13", Tiny13Family}, TFamily{"attiny13a", Tiny13Family},
    TFamily{"attiny25", Tiny85},       TFamily{"attiny45", Tiny85},
    TFamily{"attiny85", Tiny85},       TFamily{"attiny24", Tiny84},
    TFamily{"attiny24a", Tiny84},      TFamily{"attiny44", Tiny84},
    TFamily{"attiny44a", Tiny84},      TFamily{"attiny84", Tiny84},
    TFamily{"attiny84a", Tiny84},      TFamily{"attiny2313", Tiny2313},
    TFamily{"attiny2313a", Tiny2313},  TFamily{"attiny4313", Tiny2313},
    TFamily{"atmega8", Mega8Family},   TFamily{"atmega8a", Mega8Family},
    TFamily{"atmega16", Mega8Family},  TFamily{"atmega16a", Mega8Family},
    TFamily{"atmega32", Mega8Family},  TFamily{"atmega32a", Mega8Family},
    TFamily{"atmega48", Mega168},      TFamily{"atmega48a", Mega168},
    TFamily{"atmega48p", Mega168},     TFamily{"atmega48pa", Mega168},
    TFamily{"atmega88", Mega168},      TFamily{"atmega88a", Mega168},
    TFamily{"atmega88p", Mega168},     TFamily{"atmega88pa", Mega168},
    TFamily{"atmega168", Mega168},     TFamily{"atmega168a", Mega168},
    TFamily{"atmega168p", Mega168},    TFamily{"atmega168pa", Mega168},
    TFamily{"atmega328", Mega168},     TFamily{"atmega328p", Mega168},
    TFamily{"atmega164a", Mega168},    TFamily{"atmega164p", Mega168},
    TFamily{"atmega164pa", Mega168},   TFamily{"atmega324a", Mega168},
    TFamily{"atmega324p", Mega168},    TFamily{"atmega324pa", Mega168},
    TFamily{"atmega644", Mega168},     TFamily{"atmega644a", Mega168},
    TFamily{"atmega644p", Mega168},    TFamily{"atmega644pa", Mega168},
    TFamily{"atmega1284", Mega168},    TFamily{"atmega1284p", Mega168},
    TFamily{"atmega640", Mega168},     TFamily{"atmega1280", Mega168},
    TFamily{"atmega2560", Mega168},    TFamily{"atmega32u4", Mega32U4},
};

}  // namespace

bool TClockPreset::NeedsExternalParts() const {
    return Kind == K::Crystal || Kind == K::FullSwingCrystal || Kind == K::ExternalClock;
}

std::span<const TClockPreset> ClockPresets(const TChip& chip) {
    for (const TFamily& family : Families)
        if (family.Mmcu == chip.Mmcu) return family.Presets;
    return {};
}

const TClockPreset* ClockPresetOfKind(const TChip& chip, TClockPresetKind kind) {
    for (const TClockPreset& preset : ClockPresets(chip))
        if (preset.Kind == kind) return &preset;
    return nullptr;
}

const TClockPreset* ClockPresetOfSetting(const TChip& chip, int32_t clock) {
    static constexpr std::array Kinds{K::DividedRC, K::InternalRC, K::Crystal};
    if (clock < 0 || static_cast<size_t>(clock) >= Kinds.size()) return nullptr;
    return ClockPresetOfKind(chip, Kinds[static_cast<size_t>(clock)]);
}
