#include "toolchain/build_all_run.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <limits>
#include <optional>
#include <span>
#include <string_view>
#include <system_error>

#include "project/chosen_chip.h"
#include "toolchain/build_plan.h"
#include "toolchain/elf_info.h"
#include "toolchain/job_runner.h"
#include "toolchain/memory_report.h"
#include "toolchain/output_lines.h"
#include "toolchain/settings_check.h"
#include "toolchain/tool_output.h"
#include "toolchain/tool_report.h"

void WriteObjectRecord(const TBuildAllPlan& plan) {
    if (plan.RecordPath.empty()) return;
    std::ofstream(plan.RecordPath, std::ios::binary | std::ios::trunc) << plan.RecordText;
}

namespace {

// The size report of make's ELF and whether it is for the chosen controller.
TRunEnd ReportMadeElf(const TBuildAllPlan& plan, TToolReport& report, TRunWatch* watch) {
    const std::string elf = FindMadeElf(plan);
    if (elf.empty()) {
        report.Add("make made no .elf file: there is no size report");
        return TRunEnd::Done;
    }
    std::string problem;
    const auto info = ReadElfInfoFile(elf, &problem);
    const std::string name = GetRawFileName(elf);
    if (!info) {
        report.Add(name + ": " + problem, TMessageKind::Warning);
        return TRunEnd::Done;
    }
    const std::string device = info->Device.empty() ? plan.Mcu : info->Device;
    TToolCommand size{{"avr-size", "-C", elf, "--mcu=" + device}};
    report.Add(SizeSeparator);
    std::vector<std::string> sizeLines;
    if (const TRunEnd sized = RunSizeStep(size, report, watch, &sizeLines); sized != TRunEnd::Done)
        return sized;
    if (const TChip* chip = FindChip(device); chip && chip->Available())
        for (const TMemoryLine& line : MemoryReportLines(sizeLines, ChipNumber(chip)))
            report.Add(line.Text, line.Kind);
    if (!ElfFitsController(*info, plan.Mcu))
        report.Add(name + " was built for " +
                       (info->Device.empty() ? ElfArchName(info->Arch()) : info->Device) +
                       ", not for " + plan.Mcu + ": check the makefile's controller",
                   TMessageKind::Warning);
    return TRunEnd::Done;
}

// The compiles, jobs at once. Each compile's block (its line before, its
// messages, its line after) goes into the report whole and in source order:
// the first compile that has not ended yet shows its lines as they come,
// the lines of those after it wait until it has ended. So the report reads
// the same however the compiles overlapped, and a long compile still shows
// what it prints while it runs.
class TCompileBlocks {
public:
    TCompileBlocks(std::span<const TBuildStep> compiles, TToolReport& report)
        : Compiles(compiles),
          Report(report),
          Waiting(compiles.size()),
          LeftOut(compiles.size()),
          Status(compiles.size()) {}

    void Started(size_t i) {
        Begun = std::max(Begun, i + 1);
        Open();
    }
    void Line(size_t i, std::string_view line) {
        if (i == Head)
            Report.Add(line);
        else if (Waiting[i].size() < MaxJobLines)
            Waiting[i].emplace_back(line);
        else
            ++LeftOut[i];
    }
    void Ended(size_t i, const TJobResult& result) {
        Status[i] = result.Status;
        if (i != Head) return;
        // The head is done: its line after, then whatever has ended behind it.
        for (;;) {
            Close();
            ++Head;
            Opened = false;
            if (Head >= Begun || !Status[Head]) break;
            Open();
        }
        Open();
    }

private:
    // The head's line before and what it printed while it waited.
    void Open() {
        if (Opened || Head >= Begun) return;
        Opened = true;
        if (!Compiles[Head].Before.empty()) Report.Add(Compiles[Head].Before);
        for (const std::string& line : Waiting[Head]) Report.Add(line);
        if (LeftOut[Head]) Report.Add(LeftOutLine(LeftOut[Head]));
        Waiting[Head] = {};
    }
    void Close() {
        Open();
        if (*Status[Head] == 0 && !Compiles[Head].After.empty()) Report.Add(Compiles[Head].After);
    }

    std::span<const TBuildStep> Compiles;
    TToolReport& Report;
    // What a compile printed while one before it ran, up to MaxJobLines,
    // and how much more.
    std::vector<std::vector<std::string>> Waiting;
    std::vector<size_t> LeftOut;
    std::vector<std::optional<int>> Status;  // set once a compile has ended
    size_t Head = 0;                         // the first compile that has not been shown whole
    size_t Begun = 0;                        // compiles [0, Begun) have started
    bool Opened = false;
};

TRunEnd RunCompiles(std::span<const TBuildStep> compiles, TToolReport& report, TRunWatch* watch,
                    unsigned jobs) {
    std::vector<TToolCommand> commands;
    for (const TBuildStep& step : compiles) commands.push_back(step.Command);
    TCompileBlocks blocks(compiles, report);
    const TRunEnd end =
        RunJobs(commands, compiles.front().Stream, jobs, watch,
                TJobSinks{[&](size_t i) { blocks.Started(i); },
                          [&](size_t i, std::string_view line) { blocks.Line(i, line); },
                          [&](size_t i, TJobResult&& result) { blocks.Ended(i, result); }});
    if (end == TRunEnd::Cancelled)
        report.Add(compiles.front().Command.Program() + " was cancelled");
    return end;
}

}  // namespace

std::string MadeElfController(const TBuildAllPlan& plan) {
    const std::string elf = FindMadeElf(plan);
    const auto info = elf.empty() ? std::nullopt : ReadElfInfoFile(elf);
    if (!info) return "an unknown controller";
    if (!info->Device.empty()) return info->Device;
    return ElfFitsController(*info, plan.Mcu) ? plan.Mcu : ElfArchName(info->Arch());
}

TRunEnd RunBuildAll(const TBuildAllPlan& plan, TToolReport& report, TRunWatch* watch,
                    unsigned jobs) {
    if (!plan.Problem.empty()) return TRunEnd::Failed;
    for (const std::string& line : plan.Header) report.Add(line);
    if (std::string problem;
        !plan.ObjectFolder.empty() && !MakeObjectFolder(plan.ObjectFolder, problem)) {
        report.Add(problem);
        return TRunEnd::Failed;
    }
    for (const std::string& folder : plan.ObjectFolders) {
        std::error_code ec;
        std::filesystem::create_directories(folder, ec);
        if (ec) {
            report.Add("Cannot make the folder " + folder + " for the objects: " + ec.message());
            return TRunEnd::Failed;
        }
    }
    // With a size report, the last step is avr-size, run as Compile-Build runs it.
    std::span<const TBuildStep> steps(plan.Steps);
    if (plan.TrimSizeReport && !steps.empty()) steps = steps.first(steps.size() - 1);
    const bool parallel = jobs > 1 && !plan.UsesMake && plan.Compiles > 0;
    if (parallel) {
        const TRunEnd compiled = RunCompiles(steps.first(plan.Compiles), report, watch, jobs);
        if (compiled != TRunEnd::Done) return compiled;
        WriteObjectRecord(plan);
        steps = steps.subspan(plan.Compiles);
    }
    size_t wentWell = 0;
    const TRunEnd end = RunBuildSteps(steps, report, watch, [&](size_t i) {
        wentWell = i + 1;
        if (!parallel && i + 1 == plan.Compiles) WriteObjectRecord(plan);
    });
    // A link that failed may have said that the program does not fit: then
    // by how much. Its lines are those after the line before it.
    const size_t linkAt = parallel ? 0 : plan.Compiles;
    if (end == TRunEnd::Failed && !plan.UsesMake && plan.TrimSizeReport && wentWell == linkAt &&
        linkAt < steps.size()) {
        const TBuildStep& link = steps[linkAt];
        std::vector<std::string> texts = report.Texts();
        if (!link.Before.empty()) {
            const auto before = std::find(texts.rbegin(), texts.rend(), link.Before);
            if (before != texts.rend()) texts.erase(texts.begin(), before.base());
        }
        ReportLinkOverflow(link.Command, plan.ObjectFolder, texts, plan.McuTyp, plan.Flasher,
                           report, watch);
    }
    if (end == TRunEnd::Done && plan.UsesMake) return ReportMadeElf(plan, report, watch);
    if (end != TRunEnd::Done || !plan.TrimSizeReport || plan.Steps.empty()) return end;
    const TBuildStep& size = plan.Steps.back();
    if (!size.Before.empty()) report.Add(size.Before);
    std::vector<std::string> sizeLines;
    if (const TRunEnd sized = RunSizeStep(size.Command, report, watch, &sizeLines);
        sized != TRunEnd::Done)
        return sized;
    for (const TMemoryLine& line : MemoryReportLines(sizeLines, plan.McuTyp, plan.Flasher))
        report.Add(line.Text, line.Kind);
    return TRunEnd::Done;
}

std::vector<std::string> RunBuildAll(const TBuildAllPlan& plan) {
    TToolReport report(std::numeric_limits<size_t>::max());
    RunBuildAll(plan, report);
    return report.Texts();
}
