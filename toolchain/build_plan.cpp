/*
 * Builds the avr-gcc, avr-objcopy and avr-size command lines for one C source and runs such lines
 * one after the other into a report. MakeBuildPlan only puts strings together; the disk is first
 * touched in RunBuild, which makes the object folder, passes three steps to RunBuildSteps and
 * leaves the last to RunSizeStep. The folder has to come first, because the compile writes its
 * object there. A step that fails or is cancelled ends the run, and a failed link goes on to
 * ReportLinkOverflow, which works from the lines the link printed.
 */
#include "toolchain/build_plan.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>

#include "toolchain/command_runner.h"
#include "toolchain/memory_report.h"
#include "toolchain/output_lines.h"
#include "toolchain/settings_check.h"
#include "toolchain/tool_report.h"

namespace {
// avr-size -C prints about a dozen lines; more is not a size report.
constexpr size_t MaxSizeLines = 64;
// A map of a program for these controllers is some ten kilobytes.
constexpr std::streamsize MaxMapBytes = 4 << 20;

// LinkedProgramBytes finds a link's map by this prefix, so it has to match the option
// MakeLinkCommand writes.
constexpr std::string_view MapOption = "-Wl,-Map=";

// Reads at most MaxMapBytes. A shorter file ends the read with the stream in a failed state, which
// is normal here, so the length comes from gcount and not from the stream's state.
std::optional<int64_t> ProgramBytesOfMap(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::string text(static_cast<size_t>(MaxMapBytes), '\0');
    in.read(text.data(), MaxMapBytes);
    text.resize(static_cast<size_t>(in.gcount()));
    return MapProgramBytes(text);
}

// The program's size when ld said only that it did not fit: from the map
// the link wrote, else from a second link that writes one.
std::optional<int64_t> LinkedProgramBytes(const TToolCommand& link, const std::string& objectFolder,
                                          TRunWatch* watch) {
    // A link that names a map settles the answer here, even when that map cannot be read: no
    // second link is tried.
    for (const std::string& arg : link.Argv)
        if (arg.starts_with(MapOption)) return ProgramBytesOfMap(arg.substr(MapOption.size()));
    const auto out = std::find(link.Argv.begin(), link.Argv.end(), "-o");
    if (out == link.Argv.end() || out + 1 == link.Argv.end()) return std::nullopt;
    // For "-o dir/blink.elf" and the folder "dir/.tolve-objects" this is
    // "dir/.tolve-objects/blink.elf.map".
    const std::string map = (objectFolder.empty() ? std::string(".") : objectFolder) + "/" +
                            GetRawFileName(*(out + 1)) + ".map";
    TToolCommand mapped = link;
    mapped.Argv.push_back(std::string(MapOption) + map);
    // This link may well fail as the first did, so its status is not looked at, and its messages
    // are dropped because the report already has them. Only a cancel keeps the map from being
    // read.
    const TStepStatus r = RunToolStep(
        mapped, TToolStream::StdErr, [](std::string_view) {}, watch);
    std::optional<int64_t> bytes;
    if (!r.Cancelled) bytes = ProgramBytesOfMap(map);
    unlink(map.c_str());
    return bytes;
}
}  // namespace

std::string ObjectFolderOf(const std::string& source) {
    const size_t slash = source.rfind('/');
    if (slash == std::string::npos) return ObjectFolderName;
    return source.substr(0, slash + 1) + ObjectFolderName;
}

std::string ObjectOf(const std::string& source) {
    const std::string name = GetRawFileName(source);
    // Only the last letter goes and the dot stays: "blink.c" has 7 characters, the first 6 give
    // "blink." and the "o" makes "blink.o". The extension must therefore be a single letter.
    const std::string stem = name.substr(0, name.size() >= 2 ? name.size() - 1 : name.size());
    return ObjectFolderOf(source) + "/" + stem + "o";
}

bool MakeObjectFolder(const std::string& folder, std::string& problem) {
    struct stat st;
    // Before objects had a folder of their own, a small file of this name
    // said which controller they were for: it is ours to replace.
    if (lstat(folder.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size < 64)
        unlink(folder.c_str());
    // A folder that is already there makes mkdir fail, and stat then turns that into success; a
    // link to a folder passes too, since stat follows it. Only the last level is made, so the
    // parent must exist.
    if (mkdir(folder.c_str(), 0777) == 0 || (stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode)))
        return true;
    // Kept before the message is put together, as the string work may change errno.
    const int error = errno;
    problem = "Cannot make the folder " + folder + " for the objects: " + std::strerror(error);
    return false;
}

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
    // Makes ld look for vfprintf from the start, so that it is taken from printf_flt, the first
    // library named below. Option 1 names the same library without forcing the symbol.
    if (linker != 1) argv.push_back("-Wl,-u,vfprintf");
    argv.push_back("-Wl,-Map=" + stem + "map");
    // The objects go before the libraries: ld takes from an archive only what is still undefined
    // when it reaches it.
    argv.insert(argv.end(), objects.begin(), objects.end());
    argv.insert(argv.end(), {"-lprintf_flt", "-lm", "-o", elf});
    return link;
}

// A plan with a Problem has no command lines, and RunBuild does not look at Problem, so the caller
// has to.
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
    const std::string object = ObjectOf(source);
    const std::string elf = stem + "elf";
    const std::string mmcu = "-mmcu=" + *mcu;

    plan.Header = "Compile: " + shortStem + "c   Target-Controller: " + *mcu;
    plan.Compile.Argv = {"avr-gcc", source, "-c", "-std=c99", "-o", object, "-Os", mmcu};
    plan.Link = MakeLinkCommand({object}, stem, *mcu, linker);
    // Only .text and .data go into the HEX; other sections, such as .eeprom, stay in the ELF
    // alone.
    plan.Copy.Argv = {"avr-objcopy", "-j", ".text", "-j", ".data", "-O", "ihex", elf, stem + "hex"};
    plan.Size.Argv = {"avr-size", "-C", elf, "--mcu=" + *mcu};
    plan.ElfLine = "Generate .elf file from: " + shortStem + "o";
    plan.HexLine = "Generate .hex file from: " + shortStem + "elf";
    plan.McuTyp = mcuTyp;
    plan.ObjectFolder = ObjectFolderOf(source);
    return plan;
}

TRunEnd RunBuildSteps(std::span<const TBuildStep> steps, TToolReport& report, TRunWatch* watch,
                      const std::function<void(size_t)>& wentWell) {
    const TToolLineSink toReport = [&report](std::string_view line) { report.Add(line); };
    for (size_t i = 0; i < steps.size(); ++i) {
        const TBuildStep& step = steps[i];
        if (!step.Before.empty()) report.Add(step.Before);
        report.AddCommand(step.Command);
        const TStepStatus r = RunToolStep(step.Command, step.Stream, toReport, watch);
        // Tested before the status, so that a stopped tool counts as cancelled and not as failed.
        if (r.Cancelled) return TRunEnd::Cancelled;
        if (r.Status != 0) return TRunEnd::Failed;
        if (wentWell) wentWell(i);
        if (!step.After.empty()) report.Add(step.After);
    }
    return TRunEnd::Done;
}

TRunEnd RunSizeStep(const TToolCommand& size, TToolReport& report, TRunWatch* watch,
                    std::vector<std::string>* kept) {
    report.AddCommand(size);
    size_t count = 0;
    const TStepStatus r = RunToolStep(
        size, TToolStream::StdOut,
        [&](std::string_view line) {
            report.Add(line);
            // Counts every line, also those past MaxSizeLines that kept no longer takes, because
            // DropLast below needs the true number.
            ++count;
            if (kept && kept->size() < MaxSizeLines) kept->emplace_back(line);
        },
        watch);
    if (r.Cancelled) return TRunEnd::Cancelled;
    if (r.Status != 0) return TRunEnd::Failed;
    // avr-size ends its report with two empty lines. Only the report's own
    // lines are taken away, never the lines before it.
    report.DropLast(std::min<size_t>(2, count));
    return TRunEnd::Done;
}

void ReportLinkOverflow(const TToolCommand& link, const std::string& objectFolder,
                        const std::vector<std::string>& linkLines, int32_t mcuTyp, int32_t flasher,
                        TToolReport& report, TRunWatch* watch) {
    TLinkOverflow overflow = ReadLinkOverflow(linkLines, mcuTyp);
    // A link that failed for another reason, such as an undefined symbol, adds nothing.
    if (!overflow.Any()) return;
    // The map, and perhaps a second link, is needed only when the program is too big and ld gave
    // no figure; data that did not fit never leads here by itself.
    if (overflow.Text && !overflow.TextBytes)
        overflow.TextBytes = LinkedProgramBytes(link, objectFolder, watch);
    for (const TMemoryLine& line : OverflowLines(overflow, mcuTyp, flasher))
        report.Add(line.Text, line.Kind);
}

TRunEnd RunBuild(const TBuildPlan& plan, TToolReport& report, TRunWatch* watch) {
    report.Add(plan.Header);
    if (std::string problem; !MakeObjectFolder(plan.ObjectFolder, problem)) {
        report.Add(problem);
        return TRunEnd::Failed;
    }
    // Each step's messages, then (when it went well) its progress line.
    const TBuildStep steps[] = {{"", plan.Compile, TToolStream::StdErr, plan.ElfLine},
                                {"", plan.Link, TToolStream::StdErr, plan.HexLine},
                                {"", plan.Copy, TToolStream::StdErr, SizeSeparator}};
    size_t wentWell = 0;
    if (const TRunEnd end =
            RunBuildSteps(steps, report, watch, [&wentWell](size_t i) { wentWell = i + 1; });
        end != TRunEnd::Done) {
        // The compile is step 0 and sets wentWell to 1; a failed link leaves it there, while a
        // failed avr-objcopy finds it at 2.
        if (end == TRunEnd::Failed && wentWell == 1) {
            // The link failed: its lines are those after the ELF line.
            std::vector<std::string> texts = report.Texts();
            // Searched from the end, so the last such line counts. base() points just past it, so
            // the erase takes that line and all before it, from this copy only.
            const auto elfLine = std::find(texts.rbegin(), texts.rend(), plan.ElfLine);
            if (elfLine != texts.rend()) texts.erase(texts.begin(), elfLine.base());
            ReportLinkOverflow(plan.Link, plan.ObjectFolder, texts, plan.McuTyp, plan.Flasher,
                               report, watch);
        }
        return end;
    }
    std::vector<std::string> sizeLines;
    if (const TRunEnd end = RunSizeStep(plan.Size, report, watch, &sizeLines); end != TRunEnd::Done)
        return end;
    for (const TMemoryLine& line : MemoryReportLines(sizeLines, plan.McuTyp, plan.Flasher))
        report.Add(line.Text, line.Kind);
    return TRunEnd::Done;
}
