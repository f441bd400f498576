// What an AVR program's ELF file says about the controller it was built
// for: the architecture in its header's flags and, when the tool chain
// wrote one, the device note (".note.gnu.avr.deviceinfo": the controller's
// name and memory sizes). A pure reading of bytes: anything that is not a
// whole, sound ELF of that kind gives no answer, never a crash.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

struct TElfInfo {
    // e_flags; its low seven bits are the architecture (4: avr4, 25: avr25).
    uint32_t Flags = 0;
    // From the device note; empty name and zero sizes when there is none.
    std::string Device;  // "atmega8"
    uint32_t FlashSize = 0, RamStart = 0, RamSize = 0, EepromSize = 0;

    uint32_t Arch() const { return Flags & 0x7F; }

    friend bool operator==(const TElfInfo&, const TElfInfo&) = default;
};

// The information of a 32-bit little-endian ELF file for the AVR machine;
// none for anything else. problem, when given, says why not.
std::optional<TElfInfo> ReadElfInfo(std::span<const uint8_t> bytes, std::string* problem = nullptr);

// The same for a file; none when it cannot be read (or is over 16 MiB).
std::optional<TElfInfo> ReadElfInfoFile(const std::string& path, std::string* problem = nullptr);

// "avr5" for 5; "avr?" for what no controller uses.
std::string ElfArchName(uint32_t arch);

// The compiler's controller name the ELF was built for: the device note's,
// else empty (the architecture alone names no controller).
inline std::string ElfController(const TElfInfo& info) {
    return info.Device;
}

// Whether an ELF fits the controller of compiler name mcu (one of the
// program's list): by the device note when there is one, else by the
// architecture. A controller the program does not know is not judged.
bool ElfFitsController(const TElfInfo& info, const std::string& mcu);
