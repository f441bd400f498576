/*
 * Runs a programmer command, with the 1200-baud touch before it when the plan asks for one and the
 * command names a port. After a successful touch, a copy of the plan is pointed at the device
 * found and run; otherwise the run ends there, and ready is never called.
 */
#include "app/core/touched_programmer.h"

#include "serial/boot_touch.h"
#include "toolchain/run_watch.h"
#include "toolchain/tool_report.h"

namespace {

// The name the output window's frame shows while the touch waits.
constexpr const char* TouchName = "1200-baud touch";

// The device after "-P".
std::string PortOf(const TToolCommand& command) {
    const auto& argv = command.Argv;
    // Stops one short of the end, so a "-P" without a value counts as no port.
    for (size_t i = 0; i + 1 < argv.size(); ++i)
        if (argv[i] == "-P") return argv[i + 1];
    return "";
}

}  // namespace

TProgrammerRun RunPlannedProgrammer(const TProgrammerPlan& plan, TToolReport& report,
                                    TRunWatch* watch,
                                    const std::function<void(const TToolCommand&)>& ready) {
    TProgrammerRun run;
    if (!plan.Touch1200 || PortOf(plan.Command).empty()) {
        if (ready) ready(plan.Command);
        run.End = RunProgrammer(plan, report, watch);
        return run;
    }
    for (const std::string& line : plan.Header) report.Add(line);
    // Each Started is matched by an Ended on both ways out, with status 1 or 0.
    if (watch) watch->Started(TouchName);
    const TTouchResult touch = TouchForBootLoader(
        PortOf(plan.Command), [&report](const std::string& line) { report.Add(line); },
        [watch] { return watch && watch->Pump(); });
    if (!touch.Found) {
        if (watch) watch->Ended(TouchName, 1);
        report.Add(touch.Problem, touch.Cancelled ? TMessageKind::None : TMessageKind::Error);
        run.End = touch.Cancelled ? TRunEnd::Cancelled : TRunEnd::Failed;
        if (!touch.Cancelled) run.Reason = "no boot loader port";
        return run;
    }
    if (watch) watch->Ended(TouchName, 0);
    TProgrammerPlan flash = plan;
    // The header lines are already in the report, ahead of the touch's progress; the copy must not
    // bring them again.
    flash.Header.clear();
    flash.Command = TouchedCommand(plan.Command, touch.Device);
    if (ready) ready(flash.Command);
    run.End = RunProgrammer(flash, report, watch);
    return run;
}
