#include "toolchain/build_all_plan.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <system_error>

#include "toolchain/build_plan.h"
#include "toolchain/output_lines.h"
#include "toolchain/settings_check.h"
#include "toolchain/source_inputs.h"

namespace {

constexpr size_t MaxShownLine = 255;

bool EndsWithDotC(const std::string& name) {
    return name.size() >= 2 && name.compare(name.size() - 2, 2, ".c") == 0;
}

bool IsRegularFile(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The names of the folder's C files other than the front one, in byte
// order; none when the folder cannot be read (message in problem).
std::vector<std::string> OtherSources(const std::string& directory, const std::string& front,
                                      std::string& problem) {
    std::vector<std::string> names;
    std::error_code ec;
    std::filesystem::directory_iterator it(directory, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        // A file named just ".c" has no stem to name its object after.
        if (name == front || name.size() <= 2 || !EndsWithDotC(name)) continue;
        if (IsRegularFile(it->path().string())) names.push_back(name);
    }
    if (ec)
        problem =
            "\x03"
            "Cannot read the folder\r\x03" +
            directory + "\r\x03" + ec.message();
    std::sort(names.begin(), names.end());
    return names;
}

// The controller the folder's objects were compiled for, as the record
// says, and when it was written.
struct TRecord {
    bool Matches = false;
    TFileTime Time = 0;
};

TRecord ReadRecord(const std::string& path, const std::string& want) {
    TRecord record;
    std::ifstream f(path, std::ios::binary);
    if (!f) return record;
    std::ostringstream text;
    text << f.rdbuf();
    const auto time = FileTime(path);
    record.Matches = time && text.str() == want;
    record.Time = time.value_or(0);
    return record;
}

// An object is kept when it is newer than its source and the source's
// headers, and no newer than the record of the last Build all: an object
// written since then (by Compile-Build, perhaps for another controller) is
// compiled again rather than trusted.
bool MustCompile(const std::string& source, const std::string& object, const TRecord& record,
                 TSourceInputs& inputs) {
    if (!record.Matches) return true;
    const auto objectTime = FileTime(object);
    if (!objectTime || *objectTime > record.Time) return true;
    const auto newest = inputs.Newest(source);
    return !newest || *objectTime <= *newest;
}

std::string ElfLine(const std::vector<std::string>& objectNames) {
    std::string line = "Generate .elf file from:";
    for (const std::string& name : objectNames) line += " " + name;
    if (line.size() <= MaxShownLine) return line;
    return "Generate .elf file from: " + std::to_string(objectNames.size()) + " object files";
}

void PlanMake(TBuildAllPlan& plan, const std::string& makefile, const std::string& mcu) {
    plan.UsesMake = true;
    plan.Header = {"Make: " + makefile + "   Target-Controller: " + mcu};
    // make's own errors and the compiler's messages go to its standard
    // error, the commands it runs (and what its recipes print) to its
    // standard output: both are shown, as they come.
    // The controller under each name that common makefiles use for it; a
    // variable given to make overrides the makefile's own setting.
    plan.Steps.push_back(
        {"",
         {{"make", "-C", plan.Directory, "MCU=" + mcu, "MCU_TARGET=" + mcu, "DEVICE=" + mcu}},
         TToolStream::Both,
         "Make finished without errors"});
}

// f9: Compile-Build's plan for the front file, whose link line is replaced
// by one over every object.
void PlanCompileAndLink(TBuildAllPlan& plan, const TBuildPlan& f9, const std::string& front,
                        const std::string& prefix, const std::string& mcu, int32_t mcuTyp,
                        int32_t linker) {
    const std::string frontName = GetRawFileName(front);
    const std::vector<std::string> sources = plan.Sources;

    plan.RecordPath = prefix + ObjectRecordName;
    plan.RecordText = mcu + "\n";
    const TRecord record = ReadRecord(plan.RecordPath, plan.RecordText);
    TSourceInputs inputs;
    std::vector<std::string> objects, objectNames;
    for (const std::string& source : sources) {
        // Compile-Build's own lines for this file: its compile line and object.
        const TBuildPlan single = MakeBuildPlan(source, mcuTyp, linker);
        const std::string object = ObjectOf(source);
        objects.push_back(object);
        objectNames.push_back(GetRawFileName(object));
        if (MustCompile(source, object, record, inputs))
            plan.Steps.push_back(
                {"Compile: " + GetRawFileName(source), single.Compile, TToolStream::StdErr, ""});
    }
    plan.Compiles = plan.Steps.size();

    plan.Header = {"Build all: " + frontName + "   Target-Controller: " + mcu};
    if (plan.Compiles == 0) plan.Header.push_back("Nothing to compile: every object is up to date");
    const std::string stem = front.substr(0, front.size() - 1);
    plan.Steps.push_back({ElfLine(objectNames), MakeLinkCommand(objects, stem, mcu, linker),
                          TToolStream::StdErr, f9.HexLine});
    plan.Steps.push_back({"", f9.Copy, TToolStream::StdErr, SizeSeparator});
    plan.Steps.push_back({"", f9.Size, TToolStream::StdOut, ""});
    plan.TrimSizeReport = true;
    plan.McuTyp = mcuTyp;
    plan.ObjectFolder = ObjectFolderOf(front);
}

}  // namespace

std::vector<std::string> ProgramSources(const std::string& front, std::string& problem) {
    const size_t slash = front.rfind('/');
    const std::string prefix = slash == std::string::npos ? "" : front.substr(0, slash + 1);
    std::vector<std::string> sources{front};
    for (const std::string& name :
         OtherSources(prefix.empty() ? "." : prefix, GetRawFileName(front), problem))
        sources.push_back(prefix + name);
    if (!problem.empty()) return {};
    return sources;
}

std::string FindMadeElf(const TBuildAllPlan& plan) {
    const std::string named = plan.Front.substr(0, plan.Front.size() - 1) + "elf";
    if (IsRegularFile(named)) return named;
    std::string newest;
    TFileTime newestTime = 0;
    std::error_code ec;
    std::filesystem::directory_iterator it(plan.Directory, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        const std::string path = it->path().string();
        if (it->path().extension() != ".elf" || !IsRegularFile(path)) continue;
        const auto time = FileTime(path);
        if (time && (newest.empty() || *time > newestTime)) {
            newest = path;
            newestTime = *time;
        }
    }
    return newest;
}

std::string FindMakefile(const std::string& directory) {
    const std::string prefix =
        directory.empty() || directory.back() == '/' ? directory : directory + "/";
    for (const char* name : {"GNUmakefile", "makefile", "Makefile"})
        if (IsRegularFile(prefix + name)) return prefix + name;
    return {};
}

TBuildAllPlan MakeBuildAllPlan(const std::string& front, int32_t mcuTyp, int32_t linker) {
    TBuildAllPlan plan;
    if (!EndsWithDotC(front)) {
        plan.Problem =
            "\x03Wrong file or filename\r\x03"
            "File-Extension must be .c";
        return plan;
    }
    // The controller and linker checks are Compile-Build's.
    const TBuildPlan f9 = MakeBuildPlan(front, mcuTyp, linker);
    if (!f9.Problem.empty()) {
        plan.Problem = f9.Problem;
        return plan;
    }
    const std::string mcu = *McuName(mcuTyp);
    plan.Front = front;
    plan.Mcu = mcu;
    plan.McuTyp = mcuTyp;
    // "/home/u/" for "/home/u/main.c"; empty for a bare name, which, like the
    // tools, means the working directory.
    const size_t slash = front.rfind('/');
    const std::string prefix = slash == std::string::npos ? "" : front.substr(0, slash + 1);
    plan.Directory = prefix.empty() ? "." : prefix.size() == 1 ? "/" : prefix.substr(0, slash);

    plan.Sources = ProgramSources(front, plan.Problem);
    if (!plan.Problem.empty()) return plan;
    const std::string makefile = FindMakefile(plan.Directory);
    if (!makefile.empty())
        PlanMake(plan, makefile, mcu);
    else
        PlanCompileAndLink(plan, f9, front, prefix, mcu, mcuTyp, linker);
    return plan;
}
