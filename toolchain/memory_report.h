// The memory bar under a good build's size report: one line per memory with
// a bar, the share used and the byte counts, from the "Program:", "Data:"
// and "EEPROM:" lines that avr-size -C printed. The percentage is worked out
// from the bytes and the controller's own sizes (the same figures avr-size
// uses), so the line also says how large the memory is. When the linker
// refused the program instead, the same figures come from its messages.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "toolchain/tool_message.h"

struct TMemoryLine {
    std::string Text;
    TMessageKind Kind = TMessageKind::None;  // Warning above 90 %; Error above 100 %
};

struct TMemorySizes {
    int64_t Flash;     // bytes of program memory
    int64_t Ram;       // bytes of SRAM
    int64_t Eeprom;    // bytes of EEPROM
    int64_t RamStart;  // the first SRAM byte in data space (after the registers)
    const char* Name;  // "ATmega328P", as the data sheets write it
};

// For a chip number (project/chosen_chip.h); nothing for a number that
// names no chip that can be chosen.
std::optional<TMemorySizes> McuMemory(int32_t mcuTyp);

// The bytes at the top of the flash that the boot loader of a boot-loader
// programmer (McuSettings.Flasher 3, 4, 7, 8, 9 or 10) keeps for itself; 0
// for every other programmer and for a controller without a boot section.
int64_t BootLoaderBytes(int32_t mcuTyp, int32_t flasher);

// 2412 -> "2,412".
std::string GroupedBytes(int64_t bytes);

// "Flash [##########..........]  52.3 %  8,572 of 16,384 bytes", the same
// for "RAM" and, when the program has any, "EEPROM"; each followed, when
// that memory is over-full, by an Error line "RAM is over-full by 120
// bytes". With a boot-loader programmer the flash is what the boot loader
// leaves, and its line ends in "(the boot loader keeps 512)". Empty when
// the report holds none of the figures or the controller is unknown.
std::vector<TMemoryLine> MemoryReportLines(const std::vector<std::string>& sizeReport,
                                           int32_t mcuTyp, int32_t flasher = -1);

// What the linker said when a memory region could not hold the program.
struct TLinkOverflow {
    bool Text = false, Data = false;   // the region overflowed
    std::optional<int64_t> TextBytes;  // the program's size, when ld gave a figure
    std::optional<int64_t> DataBytes;  // the data's size, likewise

    bool Any() const { return Text || Data; }
};

// Reads ld's messages: "region `text' overflowed by 364 bytes", "section
// `.text' will not fit in region `text'" (no figure), "address 0x8004ac of
// a.elf section `.bss' is not within region `data'" (the data's end).
TLinkOverflow ReadLinkOverflow(const std::vector<std::string>& linkLines, int32_t mcuTyp);

// The program's flash bytes (.text, .data and .bootloader) from the map
// file ld writes, which it writes even when the program did not fit.
std::optional<int64_t> MapProgramBytes(std::string_view mapText);

// "Program: 2,412 bytes, 364 more than the ATtiny2313's 2,048" and "Data:
// 1,100 bytes, 972 more than the ATtiny2313's 128", as Error lines; without
// ld's figure "Program: more than the ATtiny2313's 2,048 bytes". With a
// boot-loader programmer the limit is what the boot loader leaves.
std::vector<TMemoryLine> OverflowLines(const TLinkOverflow& overflow, int32_t mcuTyp,
                                       int32_t flasher = -1);
