#include "toolchain/build_all_run.h"

#include <algorithm>
#include <fstream>

void WriteObjectRecord(const TBuildAllPlan& plan) {
    if (plan.RecordPath.empty()) return;
    std::ofstream(plan.RecordPath, std::ios::binary | std::ios::trunc) << plan.RecordText;
}

std::vector<std::string> RunBuildAll(const TBuildAllPlan& plan) {
    if (!plan.Problem.empty()) return {};
    std::vector<std::string> report = plan.Header;
    size_t lastLines = 0;
    for (size_t i = 0; i < plan.Steps.size(); ++i) {
        const TBuildStep& step = plan.Steps[i];
        if (!step.Before.empty()) report.push_back(step.Before);
        TStepResult r = RunToolStep(step.Command, step.Stream);
        report.insert(report.end(), r.Lines.begin(), r.Lines.end());
        if (r.Status != 0) return report;
        if (i + 1 == plan.Compiles) WriteObjectRecord(plan);
        if (!step.After.empty()) report.push_back(step.After);
        lastLines = r.Lines.size();
    }
    if (plan.TrimSizeReport) {
        // Only the size report's own lines go, never those before it.
        report.resize(report.size() - std::min<size_t>(2, lastLines));
    }
    return report;
}
