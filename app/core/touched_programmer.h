// A programmer command run as its plan asks: most run avrdude at once; the
// Leonardo's boot loader is first woken by the 1200-baud touch, and
// avrdude then runs on the port the boot loader came up on, within the
// boot loader's few seconds. The touch's progress goes to the report
// between the header and avrdude's lines.
#pragma once

#include <functional>
#include <string>

#include "toolchain/programmer_plan.h"

class TRunWatch;
class TToolReport;

struct TProgrammerRun {
    TRunEnd End = TRunEnd::Done;
    // Why the run failed before avrdude started (no boot loader port), or
    // empty when avrdude's status tells.
    std::string Reason;
};

// ready is called with the command that runs, just before avrdude starts
// (the serial monitor lets go of the boot loader's port then, if it holds
// it). watch may be null.
TProgrammerRun RunPlannedProgrammer(const TProgrammerPlan& plan, TToolReport& report,
                                    TRunWatch* watch,
                                    const std::function<void(const TToolCommand&)>& ready = {});
