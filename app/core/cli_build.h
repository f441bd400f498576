// Building a folder's program without a terminal ("tolve --build"): Build
// all's plan and runner, the Output lines on standard output, a closing
// line on standard error when it did not build, and optionally the flash
// and a compile_commands.json for other tools. The settings are passed in:
// the caller reads them and nothing here writes them.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>

#include "settings/core/settings.h"

struct TProject;

struct TBuildAllPlan;

struct TCliBuild {
    std::string Directory;  // empty: the working directory
    bool Compile = true, Flash = false, CompileCommands = false;
    McuDataVal Mcu{};
    int32_t Linker = 0;
    int32_t ProgPort = 0;
    bool VerifyFlash = true;
    unsigned Jobs = 1;
};

// The program's front file in directory (empty: the working directory):
// the one C file that has "main(" in it (blanks allowed before the
// parenthesis), or the folder's only C file when none has. The name keeps
// the directory part as given. Empty, with the reason in problem, when
// there is no such file or several have main.
std::string FindFrontFile(const std::string& directory, std::string& problem);

// The compile commands database for a Build all plan: one entry per source
// with the argument vector Build all compiles it with, which runs in
// directory (absolute).
// The same for a project: every source with the flags the project gives it.
std::string ProjectCompileCommandsJson(const TProject& project, const std::string& directory,
                                       int32_t mcuTyp);
std::string CompileCommandsJson(const TBuildAllPlan& plan, const std::string& directory,
                                int32_t mcuTyp, int32_t linker);

// Runs the request; the process exit status: 0 when it built (and, when
// asked, flashed), 1 when not.
int RunCliBuild(const TCliBuild& request, std::ostream& out, std::ostream& err);
