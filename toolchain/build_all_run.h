// Runs a Build all plan with the blocking tool runner, step by step, and
// returns the report for the output window.
#pragma once

#include <string>
#include <vector>

#include "toolchain/build_all_plan.h"

// The header, then for each step its line before, the tool's messages and,
// when the tool ended well, its line after. The first tool that fails ends
// the build with its messages last. After a good size step its report loses
// the two empty lines it ends with. A plan with a problem runs nothing.
std::vector<std::string> RunBuildAll(const TBuildAllPlan& plan);

// Notes which controller the objects are for, once every compile of the
// plan went well. A record that cannot be written only costs a full
// compile next time, so failing here is not a build failure.
void WriteObjectRecord(const TBuildAllPlan& plan);
