// Every AVR controller the installed tool chain knows, as one table made at
// build time from the tool chain's own data: avr-gcc's device list and
// architectures, avr-libc's <avr/io*.h> (memory, signature, fuse bits and
// their factory values, I/O registers and their bits), avrdude's
// configuration (its part id, its fuse memories and their masks) and the
// simulator library's cores. Nothing here is typed in by hand but the
// few facts that no header holds (see chip_extras.h).
//
// The first four entries are the controllers of the settings' old list, in
// its order (0 ATtiny2313, 1 ATmega8, 2 ATmega168, 3 ATmega328P), so that a
// stored number keeps its meaning; every other controller follows, sorted
// by label, and is stored by its -mmcu name.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

// An I/O register in data space, with its bits by name.
struct TChipRegister {
    const char* Name;     // "UCSR0A"
    uint16_t Address;     // data-space address (I/O address + 0x20 for _SFR_IO8)
    uint8_t Size;         // 1, or 2 for a 16-bit register (TCNT1, ADC)
    // Bit names from bit 7 down to bit 0, blank-separated, "-" for a bit
    // avr-libc does not name: "RXC0 TXC0 UDRE0 FE0 DOR0 UPE0 U2X0 MPCM0".
    // Empty when the header names no bit of it.
    const char* Bits;
};

// A named field of a fuse byte, one bit ("SPIEN") or several consecutive
// ones ("CKSEL3..0": highest bit first in the name).
struct TChipFuseField {
    const char* Name = nullptr;
    uint8_t Shift = 0;  // its lowest bit
    uint8_t Width = 0;  // bits
};

// The interfaces avrdude can program a controller through.
enum TChipProgMode : uint16_t {
    pmIsp = 1,      // SPI in-system programming, the usual six-pin header
    pmTpi = 2,      // the small ATtiny4/5/9/10/20/40
    pmPdi = 4,      // ATxmega
    pmUpdi = 8,     // the newer one-wire families
    pmHvsp = 0x10,  // high-voltage serial
    pmHvpp = 0x20,  // high-voltage parallel
    pmDebugWire = 0x40,
    pmJtag = 0x80,
    pmBootLoader = 0x100,  // it can write its own flash (a boot loader)
};

// One fuse byte.
struct TChipFuse {
    const char* Memory = nullptr;  // avrdude's memory name: "lfuse", "hfuse", "efuse", "fuse"
    uint8_t Default = 0xFF;        // the factory value, from avr-libc's *FUSE_DEFAULT
    uint8_t Mask = 0xFF;           // the bits that exist (avrdude's bitmask)
    // From the highest bit down; the list ends at the first nameless field.
    std::array<TChipFuseField, 8> Fields{};
};

struct TChip {
    const char* Mmcu;   // avr-gcc's -mmcu name: "atmega328p"
    const char* Label;  // as the data sheet writes it: "ATmega328P"
    const char* Part;   // avrdude's -p id: "m328p"; "" when avrdude lacks it
    const char* SimCore;  // the simulator library's name for it; "" without a core
    uint16_t Arch;      // avr-gcc's architecture: 2, 25, 3, 31, 35, 4, 5, 51, 6, 100, 102..
    uint32_t FlashSize;   // bytes (FLASHEND + 1)
    uint16_t RamStart;    // the first byte of SRAM (RAMSTART)
    uint16_t RamEnd;      // its last (RAMEND)
    uint16_t EepromSize;  // bytes (E2END + 1); 0 without EEPROM
    uint32_t Signature;   // 0x1E950F
    uint8_t FuseCount;    // 0..3 bytes used of Fuses, in avrdude's order (low, high, extended)
    std::array<TChipFuse, 3> Fuses;
    const TChipRegister* Registers;  // sorted by address
    uint16_t RegisterCount;
    // Null when the controller can be chosen; else why not, in words:
    // "avr-gcc 5.4 cannot build for it (UPDI family)".
    const char* Unavailable;
    // How a programmer reaches it: TChipProgMode bits from avrdude's
    // prog_modes; 0 when avrdude lacks it.
    uint16_t ProgModes;

    bool Available() const { return Unavailable == nullptr; }
    // The register of that name; null when the controller has none.
    const TChipRegister* Register(std::string_view name) const;
    // Bytes an interrupt or call pushes: 3 where the program counter is
    // 22 bits wide (more than 128 KB of flash), else 2.
    uint8_t PcBytes() const { return FlashSize > 0x20000 ? 3 : 2; }
};

// The whole table: the four old controllers first, then the others by label.
std::span<const TChip> Chips();
// By -mmcu name (any case); null when unknown.
const TChip* FindChip(std::string_view mmcu);
// By the settings' old controller number 0..3; null outside.
const TChip* ChipOfMcuTyp(int32_t mcuTyp);
// The old controller number of a chip (0..3), or -1 for the ones after.
int32_t McuTypOfChip(const TChip& chip);
// The available chips that answer with this signature (the ATmega328 and the
// ATmega328P differ; the ATmega168P and 168PA share one). Empty when none.
std::vector<const TChip*> ChipsOfSignature(uint32_t signature);
