// A program with a project file: its plans are Build all's plan type, so
// that whatever runs Build all runs them unchanged. Objects go to
// "<project>/.tolve-objects/" mirroring the source folders; the program
// "<name>.elf" / "<name>.hex" to the project folder.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "project/project_file.h"
#include "toolchain/build_all_plan.h"
#include "toolchain/build_record.h"

// The controller a project builds for: its own, or mcuTyp's name (the
// global setting) when it names none; empty when neither is usable.
std::string ProjectController(const TProject& project, int32_t mcuTyp);

// The chip number (project/chosen_chip.h) of a controller name; -1 for one
// that cannot be chosen (which then has no memory bar).
int32_t McuTypOf(const std::string& mcu);

// Every source compiled (those whose objects are out of date, or every one
// after the flags or controller changed), linked with avr-g++ when there
// is a C++ source, then HEX and size as under Build all.
TBuildAllPlan ProjectBuildPlan(const TProject& project, int32_t mcuTyp);

// file alone compiled to its object with the project's flags (F9 in a
// project: a program of several files is linked by Build all).
TBuildAllPlan ProjectCompilePlan(const TProject& project, int32_t mcuTyp, const std::string& file);

// The program as the build record knows it: Front names "<project>/<name>.c",
// so that its HEX, ELF and record are the project's; Flags holds every
// compile and link flag, so that a HEX built with other flags is not current.
TProgramBuild ProjectProgram(const TProject& project, int32_t mcuTyp);
