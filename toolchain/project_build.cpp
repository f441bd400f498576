/*
 * Turns a project into a plan of tool commands without running any of them. A build plan starts
 * with the controller, checks the sources, adds a compile step for each object that cannot be
 * kept, and ends with link, HEX and size. The choice rests on file times and on a record holding
 * the flags text, which must match today's text exactly. A plan with a non-empty Problem is
 * returned at once and must be tested for before its other fields are used. The same flags text
 * also goes into the description handed to the build record.
 */
#include "toolchain/project_build.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include "project/chosen_chip.h"
#include "project/project_flags.h"
#include "toolchain/build_plan.h"
#include "toolchain/settings_check.h"
#include "toolchain/source_inputs.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* FlagsRecordName = ".tolve-objects/project-flags";
// The order here is the order of the lines in FlagsText. Changing it makes existing records
// differ, so every object is compiled once more.
constexpr std::array<TSourceKind, 3> Kinds{TSourceKind::C, TSourceKind::Cxx, TSourceKind::Asm};

std::string RelativeName(const TProject& project, const std::string& file) {
    // Works on the text of the paths alone: folder "/p" and file "/p/src/a.c" give "src/a.c",
    // whether or not the file exists.
    return fs::path(file).lexically_relative(fs::path(project.Folder)).string();
}

// What the objects depend on besides their sources: the flags of each kind.
std::string FlagsText(const TProject& project, const std::string& mcu) {
    // All three kinds are written even if the project has no source of one, so a changed C++ flag
    // also makes the C objects out of date.
    std::string text = "mcu " + mcu + "\n";
    for (TSourceKind kind : Kinds) {
        text += CompilerOf(kind);
        for (const std::string& flag : ProjectCompileFlags(project, mcu, kind)) text += " " + flag;
        text += "\n";
    }
    return text;
}

// Gives the record's time only when its content equals want byte for byte. A missing or different
// record gives none, and ProjectBuildPlan then compiles every source.
std::optional<TFileTime> RecordTime(const std::string& path, const std::string& want) {
    std::ifstream f(path, std::ios::binary);
    if (!f) return std::nullopt;
    std::ostringstream text;
    text << f.rdbuf();
    if (text.str() != want) return std::nullopt;
    return FileTime(path);
}

// The newest header in the include folders: a source may include any of
// them through -I, which the quoted-include search next to the source
// does not follow.
TFileTime NewestIncludeHeader(const TProject& project) {
    // Stays 0 when there is no include folder or no file in one, which leaves the header test in
    // ProjectBuildPlan without effect for ordinary file times.
    TFileTime newest = 0;
    for (const std::string& folder : project.Include) {
        std::error_code ec;
        // An absolute folder replaces the project folder in this join; a relative one is taken
        // below it.
        const fs::path root = fs::path(project.Folder) / folder;
        // The error_code forms keep a missing or unreadable folder from throwing: the walk of that
        // folder ends and the next one is tried.
        for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end;
             it.increment(ec)) {
            std::error_code typeEc;
            if (!it->is_regular_file(typeEc)) continue;
            // The extension is not looked at, so any regular file below the folder counts as a
            // header.
            if (const auto time = FileTime(it->path().string())) newest = std::max(newest, *time);
        }
    }
    return newest;
}

TBuildStep CompileStep(const TProject& project, const std::string& mcu, const std::string& source,
                       const std::string& object) {
    const TSourceKind kind = SourceKindOf(source);
    TToolCommand compile{{CompilerOf(kind)}};
    const std::vector<std::string> flags = ProjectCompileFlags(project, mcu, kind);
    compile.Argv.insert(compile.Argv.end(), flags.begin(), flags.end());
    compile.Argv.insert(compile.Argv.end(), {"-c", source, "-o", object});
    return {"Compile: " + RelativeName(project, source), compile, TToolStream::StdErr, ""};
}

// Several sources usually share a folder; the search keeps each folder in the plan once, in order
// of first use.
void AddObjectFolder(TBuildAllPlan& plan, const std::string& object) {
    const std::string folder = fs::path(object).parent_path().string();
    if (std::find(plan.ObjectFolders.begin(), plan.ObjectFolders.end(), folder) ==
        plan.ObjectFolders.end())
        plan.ObjectFolders.push_back(folder);
}

// Two sources that would write one object ("a.c" and "a.cpp").
std::string ObjectClash(const TProject& project, const std::vector<std::string>& sources) {
    std::vector<std::pair<std::string, std::string>> objects;
    for (const std::string& s : sources) objects.emplace_back(ProjectObjectOf(project, s), s);
    // Sorting by object name puts equal objects next to each other, so comparing neighbours finds
    // a clash. Only the first one is reported.
    std::sort(objects.begin(), objects.end());
    for (size_t i = 1; i < objects.size(); ++i)
        if (objects[i].first == objects[i - 1].first)
            return RelativeName(project, objects[i - 1].second) + " and " +
                   RelativeName(project, objects[i].second) + " would both be compiled to " +
                   RelativeName(project, objects[i].first);
    return {};
}

TBuildAllPlan StartPlan(const TProject& project, int32_t mcuTyp) {
    TBuildAllPlan plan;
    plan.Mcu = ProjectController(project, mcuTyp);
    if (plan.Mcu.empty()) {
        plan.Problem = SettingProblem("controller", mcuTyp, "Microcontroller & Programmer");
        return plan;
    }
    // Taken from the name and not from mcuTyp, because the project's own controller may differ
    // from the global setting. It can be -1 while the plan is still usable.
    plan.McuTyp = McuTypOf(plan.Mcu);
    plan.Directory = project.Folder;
    // The name from which the object folder is derived. Nothing here requires that such a source
    // exists.
    plan.Front = project.Folder + "/" + project.Name + ".c";
    plan.ObjectFolder = ObjectFolderOf(plan.Front);
    return plan;
}

}  // namespace

std::string ProjectController(const TProject& project, int32_t mcuTyp) {
    // The project's own name is returned unchecked, whereas the global number passes through
    // McuName and yields only a chip that can be chosen.
    if (!project.Controller.empty()) return project.Controller;
    return McuName(mcuTyp).value_or("");
}

int32_t McuTypOf(const std::string& mcu) {
    const TChip* chip = FindChip(mcu);
    return chip && chip->Available() ? ChipNumber(chip) : -1;
}

TBuildAllPlan ProjectBuildPlan(const TProject& project, int32_t mcuTyp) {
    TBuildAllPlan plan = StartPlan(project, mcuTyp);
    if (!plan.Problem.empty()) return plan;
    std::string problem;
    plan.Sources = ProjectSourceFiles(project, problem);
    if (!problem.empty()) {
        plan.Problem = "\x03" + std::string(ProjectFileName) + ":\r\x03" + problem;
        return plan;
    }
    if (plan.Sources.empty()) {
        plan.Problem = "\x03The project " + project.Name + "\r\x03has no .c, .cpp, .cc or .S file";
        return plan;
    }
    if (const std::string clash = ObjectClash(project, plan.Sources); !clash.empty()) {
        plan.Problem = "\x03" + clash;
        return plan;
    }
    plan.RecordPath = project.Folder + "/" + FlagsRecordName;
    plan.RecordText = FlagsText(project, plan.Mcu);
    const auto recordTime = RecordTime(plan.RecordPath, plan.RecordText);
    // One time for the whole project: a newer file in an include folder makes every older object
    // out of date, whether its source includes that file or not.
    const TFileTime headers = NewestIncludeHeader(project);
    // Shared by all sources of this plan, so a header included by many of them is read once.
    TSourceInputs inputs;
    std::vector<std::string> objects;
    bool cxx = false;
    for (const std::string& source : plan.Sources) {
        const std::string object = ProjectObjectOf(project, source);
        // Kept objects are listed too, since the link needs all of them and not just those
        // compiled now.
        objects.push_back(object);
        AddObjectFolder(plan, object);
        cxx = cxx || SourceKindOf(source) == TSourceKind::Cxx;
        // An object is kept when it was made by the last good build with
        // today's flags and is newer than everything it reads.
        const auto objectTime = FileTime(object);
        const auto newest = inputs.Newest(source);
        // With a source of time 100, an object of 200 and a record of 300 the object is kept. An
        // object of 400 is newer than the record, so it is compiled again. Equal object and source
        // times also count as out of date. An unreadable source gives no newest time and gets its
        // compile step, which leaves the error to the compiler.
        const bool current = recordTime && objectTime && *objectTime <= *recordTime && newest &&
                             *objectTime > *newest && *objectTime > headers;
        if (!current) plan.Steps.push_back(CompileStep(project, plan.Mcu, source, object));
    }
    // Must be taken before the link, HEX and size steps are added, or they would be counted as
    // compiles.
    plan.Compiles = plan.Steps.size();
    plan.Header = {"Build: " + project.Name + "   Target-Controller: " + plan.Mcu};
    if (plan.Compiles == 0) plan.Header.push_back("Nothing to compile: every object is up to date");

    const std::string elf = ProjectElf(project), hex = ProjectHex(project);
    TToolCommand link{{cxx ? "avr-g++" : "avr-gcc", "-mmcu=" + plan.Mcu}};
    link.Argv.insert(link.Argv.end(), objects.begin(), objects.end());
    link.Argv.insert(link.Argv.end(), {"-o", elf});
    // The link flags follow the objects because the linker searches a static library only for
    // symbols still undefined when it reaches it.
    const std::vector<std::string> ldflags = ProjectLinkFlags(project);
    link.Argv.insert(link.Argv.end(), ldflags.begin(), ldflags.end());
    const std::string elfName = project.Name + ".elf";
    // Linking is planned even when nothing is compiled, so changed link flags take effect although
    // they are not part of the flags record.
    plan.Steps.push_back({"Generate " + elfName + " from " + std::to_string(objects.size()) +
                              (objects.size() == 1 ? " object file" : " object files"),
                          link, TToolStream::StdErr, "Generate .hex file from: " + elfName});
    // Reads the ELF file of the step before, so the order matters. Only .text and .data are
    // copied; other sections such as .eeprom stay out of the HEX file.
    plan.Steps.push_back({"",
                          {{"avr-objcopy", "-j", ".text", "-j", ".data", "-O", "ihex", elf, hex}},
                          TToolStream::StdErr,
                          SizeSeparator});
    plan.Steps.push_back(
        {"", {{"avr-size", "-C", elf, "--mcu=" + plan.Mcu}}, TToolStream::StdOut, ""});
    plan.TrimSizeReport = true;
    return plan;
}

// Always compiles, without looking at any times, and sets neither RecordPath nor RecordText.
TBuildAllPlan ProjectCompilePlan(const TProject& project, int32_t mcuTyp, const std::string& file) {
    TBuildAllPlan plan = StartPlan(project, mcuTyp);
    if (!plan.Problem.empty()) return plan;
    if (SourceKindOf(file) == TSourceKind::None) {
        plan.Problem =
            "\x03Wrong file or filename\r\x03"
            "File-Extension must be .c, .cpp, .cc or .S";
        return plan;
    }
    const std::string object = ProjectObjectOf(project, file);
    AddObjectFolder(plan, object);
    plan.Sources = {file};
    plan.Header = {"Compile: " + RelativeName(project, file) + "   Target-Controller: " + plan.Mcu};
    TBuildStep step = CompileStep(project, plan.Mcu, file, object);
    // The header already shows the "Compile:" line, so the step's own copy is removed to avoid
    // showing it twice.
    step.Before.clear();
    step.After = "Compiled without errors: " + RelativeName(project, object);
    plan.Steps.push_back(std::move(step));
    plan.Compiles = 1;
    return plan;
}

TProgramBuild ProjectProgram(const TProject& project, int32_t mcuTyp) {
    TProgramBuild program;
    program.Front = project.Folder + "/" + project.Name + ".c";
    program.Kind = TBuildKind::Project;
    program.Mcu = ProjectController(project, mcuTyp);
    std::string problem;
    program.Sources = ProjectSourceFiles(project, problem);
    // Headers reached through -I are inputs too.
    for (const std::string& folder : project.Include) {
        std::error_code ec;
        for (fs::recursive_directory_iterator it(fs::path(project.Folder) / folder, ec), end;
             !ec && it != end; it.increment(ec)) {
            std::error_code typeEc;
            if (it->is_regular_file(typeEc)) program.Sources.push_back(it->path().string());
        }
    }
    program.Flags = FlagsText(project, program.Mcu);
    // Link flags are added here and not in FlagsText, because the objects do not depend on them
    // but the finished HEX does.
    for (const std::string& flag : ProjectLinkFlags(project)) program.Flags += " " + flag;
    // The record is one line a field.
    std::replace(program.Flags.begin(), program.Flags.end(), '\n', ';');
    return program;
}
