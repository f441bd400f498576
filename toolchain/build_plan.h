// Compile-Build: the four command lines for a C source file, the header and
// progress lines, and running them one after the other.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "toolchain/command_runner.h"
#include "toolchain/tool_command.h"

class TRunWatch;
class TToolReport;

// One tool of a build and the lines around its messages.
struct TBuildStep {
    std::string Before;  // shown before the tool's messages; empty: none
    TToolCommand Command;
    TToolStream Stream = TToolStream::StdErr;
    std::string After;  // shown when the tool ended well; empty: none
};

// Runs the steps in order into report, each with its lines around it,
// until one fails or the watch stops one; wentWell(i), when given, is told
// of each step i that ended well, before its After line.
TRunEnd RunBuildSteps(std::span<const TBuildStep> steps, TToolReport& report, TRunWatch* watch,
                      const std::function<void(size_t)>& wentWell = {});

// Runs avr-size into report and, when it ended well, takes away the two
// empty lines its report ends with. The first of its lines, as it printed
// them, go to kept when that is given (the memory bar reads them).
TRunEnd RunSizeStep(const TToolCommand& size, TToolReport& report, TRunWatch* watch,
                    std::vector<std::string>* kept = nullptr);

// The objects of a folder's programs live in a folder of their own inside
// it, so that a makefile there never finds (and links) them.
inline constexpr const char* ObjectFolderName = ".tolve-objects";

// "dir/.tolve-objects" for "dir/blink.c"; ".tolve-objects" for a bare name.
std::string ObjectFolderOf(const std::string& source);
// "dir/.tolve-objects/blink.o" for "dir/blink.c".
std::string ObjectOf(const std::string& source);
// Makes the object folder when it is not there (an old record file of the
// same name is replaced); false and a line saying why when it cannot be.
bool MakeObjectFolder(const std::string& folder, std::string& problem);

struct TBuildPlan {
    // Empty when the settings are usable; else the message-box text.
    std::string Problem;
    std::string Header;  // "Compile: blink.c   Target-Controller: atmega8"
    TToolCommand Compile, Link, Copy, Size;
    std::string ElfLine;       // "Generate .elf file from: blink.o"
    std::string HexLine;       // "Generate .hex file from: blink.elf"
    int32_t McuTyp = 0;        // for the memory sizes under the size report
    std::string ObjectFolder;  // made before the compile
    // McuSettings.Flasher: a boot loader keeps the top of the flash. The
    // caller sets it; -1 (none) counts the whole flash.
    int32_t Flasher = -1;
};

// The link line of a linker option (0 to 2) over objects, into stem + "elf"
// (and, for options 1 and 2, the map stem + "map"); mcu is the compiler's
// controller name.
TToolCommand MakeLinkCommand(const std::vector<std::string>& objects, const std::string& stem,
                             const std::string& mcu, int32_t linker);

// source ends in ".c"; its ELF, map and HEX files go next to it, its
// object into the folder's object folder.
TBuildPlan MakeBuildPlan(const std::string& source, int32_t mcuTyp, int32_t linker);

// After a link that failed: when linkLines (what the link printed) say
// that the program or its data did not fit, adds the lines that say by how
// much (see OverflowLines). When ld gave no figure for the program, the
// figure comes from the map the link wrote or, for a link that writes
// none, from a second link into a map in objectFolder that is then removed.
void ReportLinkOverflow(const TToolCommand& link, const std::string& objectFolder,
                        const std::vector<std::string>& linkLines, int32_t mcuTyp, int32_t flasher,
                        TToolReport& report, TRunWatch* watch);

// Runs the plan's steps until one fails or the watch stops one, adding to
// report: the header, each tool's messages with the progress lines between
// them and, after a good build, the size report without the two empty
// lines it ends with, followed by the memory bar; after a link that the
// program or its data did not fit, the lines that say by how much.
TRunEnd RunBuild(const TBuildPlan& plan, TToolReport& report, TRunWatch* watch = nullptr);

inline constexpr const char* SizeSeparator = "----------------";
