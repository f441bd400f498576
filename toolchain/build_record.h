// The record of what a program's last good build produced and from what:
// the controller, the linker option, how it was built, its HEX and ELF
// files and every source and header it was built from, each with its
// modification time. It is written beside the objects
// (".tolve-objects/blink.build" for blink.c) once a build went well, and
// read before a flash: a HEX file is flashed as it stands only while the
// record still matches the files and today's settings.
//
// The record is a small text file, one item a line:
//   tolve-build 1
//   mcu atmega8
//   linker 0
//   kind single|all|make|project
//   flags <text>            a project's flags; no line when there are none
//   output <time> <path>    the HEX, then the ELF; time -1: there was none
//   input <time> <path>     sources and headers
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "toolchain/source_inputs.h"

// How a program is built: Compile-Build for one file, Build all for the
// folder, make for a folder with a makefile, or from a project file.
enum class TBuildKind { Single, All, Make, Project };

using TTimedFiles = std::vector<std::pair<std::string, TFileTime>>;

struct TBuildRecord {
    std::string Mcu;
    int32_t Linker = 0;
    TBuildKind Kind = TBuildKind::Single;
    TTimedFiles Outputs;  // HEX, ELF; a time of -1 for one that is missing
    TTimedFiles Inputs;
    std::string Flags = {};  // one line; empty without a project

    friend bool operator==(const TBuildRecord&, const TBuildRecord&) = default;
};

std::string EncodeBuildRecord(const TBuildRecord& record);
// None for text that is no whole record of this version.
std::optional<TBuildRecord> DecodeBuildRecord(std::string_view text);

// A program as it is to be built today: the front file, how, for which
// controller and linker option, from which C files.
struct TProgramBuild {
    std::string Front;  // "dir/blink.c"
    TBuildKind Kind = TBuildKind::Single;
    std::string Mcu;
    int32_t Linker = 0;
    std::vector<std::string> Sources;  // Front for Single
    std::string Flags = {};            // a project's flags, one line
};

// "dir/.tolve-objects/blink.build" for "dir/blink.c".
std::string BuildRecordPath(const std::string& front);
// The front file's HEX and ELF: "dir/blink.hex", "dir/blink.elf".
std::string HexOf(const std::string& front);
std::string ElfOf(const std::string& front);

// How the last good build of front was made, when its record says.
std::optional<TBuildKind> RecordedKind(const std::string& front);

// The record of program as its files are now; mcu is the controller the
// ELF was built for (make's may differ from program.Mcu).
TBuildRecord CurrentRecord(const TProgramBuild& program, const std::string& mcu);

// Writes CurrentRecord into the record file (the object folder is made when
// missing). A record that cannot be written only costs a build before the
// next flash, so this says nothing.
void WriteBuildRecord(const TProgramBuild& program, const std::string& mcu);

// Empty when output (front's HEX or ELF) is the one the last good build of
// program made, unchanged, from sources that have not changed since, for
// its controller, linker option and flags; else why not, as one line:
// "blink.hex is older than blink.c", "blink.hex was built for atmega8,
// not for atmega328p".
std::string WhyNotCurrent(const TProgramBuild& program, const std::string& output);
