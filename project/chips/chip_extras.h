// What the controller table's headers do not say outright: the UARTs and
// ports as the simulator, the monitor and the Board window want them
// (derived from the registers each chip has), and for the common parts the
// data sheets' clock presets and the pins of the package their boards use.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "project/chips/chips.h"

// A UART (USART) of a chip, with its registers' data-space addresses.
struct TChipUart {
    // The n of UCSRnA; -1 where the registers carry no number (UCSRA).
    int8_t Number = -1;
    // Ucsrc is 0 where there is none, Ubrrh where the speed register has
    // no high byte of its own.
    uint16_t Ucsra = 0, Ucsrb = 0, Ucsrc = 0, Ubrrl = 0, Ubrrh = 0, Udr = 0;
    uint8_t U2xBit = 0, TxenBit = 0, RxenBit = 0;
    // UBRRH shares its address with UCSRC (ATmega8/16/32): bit 7 (URSEL) of
    // a write picks which of the two it goes to.
    bool UbrrhShared = false;

    // "UART 0"; "UART" for an unnumbered one.
    std::string Name() const;
};

// Every UART, lowest number first; empty for a chip without one (the
// ATtiny25/45/85, 13A and 24/44/84 have a USI instead).
std::vector<TChipUart> ChipUarts(const TChip& chip);
// The UART that the monitor's simulator link and the baud hint use: UART 0,
// or UART 1 on a chip whose UART 0 is missing (ATmega32U4, where the USB
// port takes the place of UART 0). None without a UART.
std::optional<TChipUart> MonitorUart(const TChip& chip);

// An I/O port: its letter, the bits that are pins of this chip, and the
// data-space addresses of PORTx, DDRx and PINx.
struct TChipPort {
    char Letter = 0;
    uint8_t Pins = 0;
    uint16_t Port = 0, Ddr = 0, Pin = 0;

    friend bool operator==(const TChipPort&, const TChipPort&) = default;
};

// Every port the chip has, in letter order.
std::vector<TChipPort> ChipPorts(const TChip& chip);
// The port of that letter; none when the chip lacks it.
std::optional<TChipPort> ChipPort(const TChip& chip, char letter);

// What a clock preset selects, so that a caller can match the settings'
// old three presets and name what has to be fitted to the board.
enum class TClockPresetKind {
    DividedRC,         // the internal RC oscillator divided by 8 (or the ATmega8's 1 MHz)
    InternalRC,        // the internal RC oscillator at its full speed
    Crystal,           // a crystal on XTAL1/XTAL2, low-power oscillator
    FullSwingCrystal,  // a crystal, rail-to-rail oscillator
    Internal128kHz,    // the watchdog's 128 kHz oscillator
    InternalPLL,       // the ATtiny25/45/85's PLL from the RC oscillator
    ExternalClock,     // a clock signal fed to XTAL1/CLKI
};

// A clock preset: the bits it sets in the clock fields of the fuse bytes
// (CKSEL, SUT, CKDIV8, CKOPT only), by fuse byte in the chip's order
// (TChip::Fuses). Every other bit keeps the chip's value when written.
struct TClockPreset {
    TClockPresetKind Kind;
    const char* Label;  // "internal RC 8 MHz / 8 = 1 MHz"
    // The clock the program runs at; for a crystal or a fed clock the one
    // the common boards fit (16 MHz).
    uint32_t ClockHz;
    uint8_t Mask[3];
    uint8_t Bits[3];

    // Without something fitted at XTAL1 (and XTAL2) the chip has no clock.
    bool NeedsExternalParts() const;
};

// The presets of a common part, the settings' old three (divided RC,
// internal RC, crystal) first where the chip has them; empty for a chip
// without hand-written data.
std::span<const TClockPreset> ClockPresets(const TChip& chip);
// The first preset of that kind; null when the chip has none (the ATtiny13A
// takes no crystal) or no presets.
const TClockPreset* ClockPresetOfKind(const TChip& chip, TClockPresetKind kind);
// The preset of the settings' old clock number (0 divided RC, 1 internal
// RC, 2 crystal); null outside or where the chip lacks that kind.
const TClockPreset* ClockPresetOfSetting(const TChip& chip, int32_t clock);

// A pin of a package: a port pin ("PB5") or a supply or dedicated pin
// ("VCC", "GND", "AVCC", "AREF", "RESET", "XTAL1", "D+"...), with the other
// function that matters on a board ("RESET", "XTAL1", "AREF"), or "".
struct TPackagePin {
    const char* Name;
    const char* Function;
};

struct TChipPackage {
    const char* Name;  // "DIP-28", "TQFP-44"
    // Pin 1 first.
    std::span<const TPackagePin> Pins;

    // The pin of that number (1-based); null outside.
    const TPackagePin* PinAt(int number) const;
};

// The package the common boards use for this part; none for a chip
// without hand-written data.
std::optional<TChipPackage> ChipPackage(const TChip& chip);
