// What tolve-sim takes from a program's ELF file: the bytes for flash and
// EEPROM, and what the file says of the controller it was built for (the
// tool chain's device note, the architecture in e_flags, and the simulator's
// own .mmcu section when the program has one). Pure: bytes in, a record out,
// and no input can make it read outside what it was given.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct TSimImage {
    std::vector<uint8_t> Flash;   // from address 0; empty: no program
    std::vector<uint8_t> Eeprom;  // from address 0
    std::string NoteDevice;       // "atmega328p" from .note.gnu.avr.deviceinfo
    int Arch = -1;                // e_flags' architecture (5 for avr5); -1 none
    std::string MmcuName;         // from the .mmcu section
    uint32_t MmcuFrequency = 0;   // from the .mmcu section; 0 none
};

// The file is no ELF file for the AVR: why, in words that follow its name.
enum class TSimElfError { None, NotElf, NotAvr, Damaged };

// Reads an image from the bytes of an ELF file.
TSimElfError ReadSimElf(const uint8_t* bytes, std::size_t size, TSimImage& image);

// The controller the file names, and from where: "atmega8", "its
// .note.gnu.avr.deviceinfo"; empty when it names none.
struct TSimElfDevice {
    std::string Name;
    std::string Source;
};
TSimElfDevice ElfDevice(const TSimImage& image);
