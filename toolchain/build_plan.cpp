#include "toolchain/build_plan.h"

#include <algorithm>

#include "app/core/output_lines.h"
#include "toolchain/command_runner.h"
#include "toolchain/settings_check.h"

TToolCommand MakeLinkCommand(const std::vector<std::string>& objects, const std::string& stem,
                             const std::string& mcu, int32_t linker) {
    const std::string mmcu = "-mmcu=" + mcu;
    const std::string elf = stem + "elf";
    TToolCommand link;
    auto& argv = link.Argv;
    argv = {"avr-gcc"};
    if (linker == 0) {
        argv.insert(argv.end(), objects.begin(), objects.end());
        argv.insert(argv.end(), {"-o", elf, mmcu});
        return link;
    }
    argv.push_back(mmcu);
    if (linker != 1) argv.push_back("-Wl,-u,vfprintf");
    argv.push_back("-Wl,-Map=" + stem + "map");
    argv.insert(argv.end(), objects.begin(), objects.end());
    argv.insert(argv.end(), {"-lprintf_flt", "-lm", "-o", elf});
    return link;
}

TBuildPlan MakeBuildPlan(const std::string& source, int32_t mcuTyp, int32_t linker) {
    TBuildPlan plan;
    const auto mcu = McuName(mcuTyp);
    if (!mcu) {
        plan.Problem = SettingProblem("controller", mcuTyp, "Microcontroller & Programmer");
        return plan;
    }
    if (linker < 0 || linker > 2) {
        plan.Problem = SettingProblem("linker", linker, "Linker");
        return plan;
    }
    // blink.c -> blink. ; every file name is that stem and an extension.
    const std::string stem = source.substr(0, source.empty() ? 0 : source.size() - 1);
    const std::string rawName = GetRawFileName(source);
    const std::string shortStem = rawName.substr(0, rawName.empty() ? 0 : rawName.size() - 1);
    const std::string object = stem + "o";
    const std::string elf = stem + "elf";
    const std::string mmcu = "-mmcu=" + *mcu;

    plan.Header = "Compile: " + shortStem + "c   Target-Controller: " + *mcu;
    plan.Compile.Argv = {"avr-gcc", source, "-c", "-std=c99", "-o", object, "-Os", mmcu};
    plan.Link = MakeLinkCommand({object}, stem, *mcu, linker);
    plan.Copy.Argv = {"avr-objcopy", "-j", ".text", "-j", ".data", "-O", "ihex", elf, stem + "hex"};
    plan.Size.Argv = {"avr-size", "-C", elf, "--mcu=" + *mcu};
    plan.ElfLine = "Generate .elf file from: " + shortStem + "o";
    plan.HexLine = "Generate .hex file from: " + shortStem + "elf";
    return plan;
}

std::vector<std::string> RunBuild(const TBuildPlan& plan) {
    std::vector<std::string> report{plan.Header};
    // Each step's messages, then (when it went well) its progress line.
    struct TStep {
        const TToolCommand& Command;
        TToolStream Stream;
        std::string After;
    };
    const TStep steps[] = {{plan.Compile, TToolStream::StdErr, plan.ElfLine},
                           {plan.Link, TToolStream::StdErr, plan.HexLine},
                           {plan.Copy, TToolStream::StdErr, SizeSeparator}};
    for (const TStep& step : steps) {
        TStepResult r = RunToolStep(step.Command, step.Stream);
        report.insert(report.end(), r.Lines.begin(), r.Lines.end());
        if (r.Status != 0) return report;
        report.push_back(step.After);
    }
    TStepResult size = RunToolStep(plan.Size, TToolStream::StdOut);
    report.insert(report.end(), size.Lines.begin(), size.Lines.end());
    if (size.Status != 0) return report;
    // avr-size ends its report with two empty lines. Only the report's own
    // lines are taken away, never the lines before it.
    const size_t trim = std::min<size_t>(2, size.Lines.size());
    report.resize(report.size() - trim);
    return report;
}
