// Compile-Build: the four command lines for a C source file, the header and
// progress lines, and running them one after the other.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "toolchain/command_runner.h"
#include "toolchain/tool_command.h"

class TRunWatch;
class TToolReport;

struct TBuildPlan {
    // Empty when the settings are usable; else the message-box text.
    std::string Problem;
    std::string Header;  // "Compile: blink.c   Target-Controller: atmega8"
    TToolCommand Compile, Link, Copy, Size;
    std::string ElfLine;  // "Generate .elf file from: blink.o"
    std::string HexLine;  // "Generate .hex file from: blink.elf"
    int32_t McuTyp = 0;   // for the memory sizes under the size report
};

// The link line of a linker option (0 to 2) over objects, into stem + "elf"
// (and, for options 1 and 2, the map stem + "map"); mcu is the compiler's
// controller name.
TToolCommand MakeLinkCommand(const std::vector<std::string>& objects, const std::string& stem,
                             const std::string& mcu, int32_t linker);

// source ends in ".c"; its object, ELF, map and HEX files go next to it.
TBuildPlan MakeBuildPlan(const std::string& source, int32_t mcuTyp, int32_t linker);

// Runs the plan's steps until one fails or the watch stops one, adding to
// report: the header, each tool's messages with the progress lines between
// them and, after a good build, the size report without the two empty
// lines it ends with, followed by the memory bar.
TRunEnd RunBuild(const TBuildPlan& plan, TToolReport& report, TRunWatch* watch = nullptr);

inline constexpr const char* SizeSeparator = "----------------";
