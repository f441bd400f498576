// Runs a Build all plan step by step through the tool runner and the
// report, as Compile-Build runs its own.
#pragma once

#include <string>
#include <vector>

#include "toolchain/build_all_plan.h"

class TRunWatch;
class TToolReport;

// The header, then for each step its line before, the tool's messages and,
// when the tool ended well, its line after. The first tool that fails (or
// that the watch stops) ends the build with its messages last. After a good
// size step its report loses the two empty lines it ends with and the
// memory bar follows, as under Compile-Build. A plan with a problem runs
// nothing.
//
// After a good make, the size report of the ELF it made (FindMadeElf)
// follows, for the controller the ELF names, and a warning line when that
// is not the chosen one.
//
// With jobs above one, the compiles run that many at once (RunJobs), each
// one's lines kept together and put into the report in source order; the
// link waits for all of them, and the first that fails lets no further one
// start.
TRunEnd RunBuildAll(const TBuildAllPlan& plan, TToolReport& report, TRunWatch* watch = nullptr,
                    unsigned jobs = 1);

// The compiler name of the controller make's ELF was built for (its device
// note); the chosen one when the ELF names none but fits it; else the
// architecture ("avr4"), or "an unknown controller" without a sound ELF.
std::string MadeElfController(const TBuildAllPlan& plan);

// The same, with the report's lines gathered whole.
std::vector<std::string> RunBuildAll(const TBuildAllPlan& plan);

// Notes which controller the objects are for, once every compile of the
// plan went well. A record that cannot be written only costs a full
// compile next time, so failing here is not a build failure.
void WriteObjectRecord(const TBuildAllPlan& plan);
