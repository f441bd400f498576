// Build all: a program of several C files in one folder. Every .c file of the
// front file's folder is compiled to its own object (with Compile-Build's
// compile line) unless that object is newer than the file and the headers it
// includes; all objects are then linked into the front file's ELF, and the
// HEX and the size report follow as for Compile-Build. A folder with a
// makefile is built by make instead.
//
// The plan is only command lines and report lines; RunBuildAll (build_all_run.h)
// runs it. Make it after the edit windows are saved: it reads the files'
// times.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "toolchain/build_plan.h"
#include "toolchain/command_runner.h"
#include "toolchain/tool_command.h"

struct TBuildAllPlan {
    // Empty when there is something to build; else the message-box text.
    std::string Problem;
    // The front file's folder. make runs there through "make -C Directory",
    // since a tool otherwise runs in the program's working directory.
    std::string Directory;
    bool UsesMake = false;
    std::vector<std::string> Header;
    // The compiles first, then link, object copy and size; or make alone.
    std::vector<TBuildStep> Steps;
    size_t Compiles = 0;
    // The last step is avr-size: after it ended well, the two empty lines
    // that end its report are left out and the memory bar follows, as
    // Compile-Build does.
    bool TrimSizeReport = false;
    // The controller whose memory sizes go under the size report.
    int32_t McuTyp = 0;
    // The programmer (McuSettings.Flasher): a boot loader keeps the top of
    // the flash, which the size report and a link that overflowed say.
    int32_t Flasher = -1;
    // Says which controller the folder's objects were compiled for; written
    // (RecordText into RecordPath) once every compile has gone well. Empty
    // for make.
    std::string RecordPath, RecordText;
    // Where the objects go; made before the compiles. Empty for make.
    std::string ObjectFolder;
    // Folders below it that a project's objects go to (they mirror its
    // source folders); made, with their parents, before the compiles.
    std::vector<std::string> ObjectFolders;
    // The program's C files, the front one first (also for make: what a
    // flash compares with the record of the last build).
    std::vector<std::string> Sources;
    // The front file and the chosen controller's compiler name.
    std::string Front, Mcu;
};

// front: the front edit window's file, ending in ".c" (usually a full path).
TBuildAllPlan MakeBuildAllPlan(const std::string& front, int32_t mcuTyp, int32_t linker);

// The makefile make would read in a folder (GNUmakefile, makefile, Makefile,
// in make's order), or empty when there is none.
std::string FindMakefile(const std::string& directory);

// The ELF that make made for a plan: the one named like the front file
// when there is one, else the newest .elf file of the folder; empty when
// there is none.
std::string FindMadeElf(const TBuildAllPlan& plan);

// The record of the controller a folder's objects are for, beside them.
inline constexpr const char* ObjectRecordName = ".tolve-objects/controller";

// front and the other C files of its folder (byte order), as Build all
// compiles them; names keep front's folder part. Empty, with the
// message-box text in problem, when the folder cannot be read.
std::vector<std::string> ProgramSources(const std::string& front, std::string& problem);
