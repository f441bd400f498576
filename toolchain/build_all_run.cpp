/*
 * Runs the command lines of a Build all plan through RunBuildSteps and gathers their output in the
 * report. A closing avr-size step is held back and run by RunSizeStep, whose kept lines feed the
 * memory bar. The controller record is written in between, as soon as the last compile has gone
 * well.
 */
#include "toolchain/build_all_run.h"

#include <fstream>
#include <limits>
#include <span>

#include "toolchain/memory_report.h"
#include "toolchain/tool_report.h"

void WriteObjectRecord(const TBuildAllPlan& plan) {
    if (plan.RecordPath.empty()) return;
    std::ofstream(plan.RecordPath, std::ios::binary | std::ios::trunc) << plan.RecordText;
}

TRunEnd RunBuildAll(const TBuildAllPlan& plan, TToolReport& report, TRunWatch* watch) {
    if (!plan.Problem.empty()) return TRunEnd::Failed;
    for (const std::string& line : plan.Header) report.Add(line);
    // With a size report, the last step is avr-size, run as Compile-Build runs it.
    std::span<const TBuildStep> steps(plan.Steps);
    if (plan.TrimSizeReport && !steps.empty()) steps = steps.first(steps.size() - 1);
    const TRunEnd end = RunBuildSteps(steps, report, watch, [&plan](size_t i) {
        // Steps count from 0 and the compiles come first: with 3 compiles the record is written
        // after step 2, before the link, so a failing link still leaves it. With no compiles
        // nothing matches.
        if (i + 1 == plan.Compiles) WriteObjectRecord(plan);
    });
    // Equal sizes mean that no size step was held back, so the build ends here.
    if (end != TRunEnd::Done || steps.size() == plan.Steps.size()) return end;
    const TBuildStep& size = plan.Steps.back();
    if (!size.Before.empty()) report.Add(size.Before);
    std::vector<std::string> sizeLines;
    if (const TRunEnd sized = RunSizeStep(size.Command, report, watch, &sizeLines);
        sized != TRunEnd::Done)
        return sized;
    for (const TMemoryLine& line : MemoryReportLines(sizeLines, plan.McuTyp))
        report.Add(line.Text, line.Kind);
    return TRunEnd::Done;
}

std::vector<std::string> RunBuildAll(const TBuildAllPlan& plan) {
    TToolReport report(std::numeric_limits<size_t>::max());
    RunBuildAll(plan, report);
    return report.Texts();
}
