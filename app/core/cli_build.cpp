/*
 * Builds a folder's program from the command line and can also flash it or write
 * compile_commands.json. RunCliBuild settles on a project or a front C file, turns it into one
 * plan, hands that to RunBuildAll and, after a good build, goes on to the flash step for a project
 * or for a plain folder. Tool output gathers in a TToolReport, and TCliWatch copies it to the
 * output stream while polling for a request to end. A step that fails writes one line to the error
 * stream and gives status 1; the rest of the report is printed first so that this line comes last.
 */
#include "app/core/cli_build.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <optional>
#include <sstream>
#include <system_error>
#include <vector>

#include "app/core/touched_programmer.h"
#include "project/project_file.h"
#include "project/project_flags.h"
#include "toolchain/build_all_plan.h"
#include "toolchain/build_all_run.h"
#include "toolchain/build_plan.h"
#include "toolchain/build_record.h"
#include "toolchain/programmer_plan.h"
#include "toolchain/project_build.h"
#include "toolchain/run_watch.h"
#include "toolchain/settings_check.h"
#include "toolchain/tool_message.h"
#include "toolchain/tool_report.h"
#include "tui/terminal/termination.h"

namespace {

// A source larger than this is not searched for main (nobody writes one).
constexpr std::uintmax_t MaxSearched = 16 << 20;

// The steady clock does not jump when the system time is set, so the difference of two readings is
// a true interval. A single reading means nothing by itself.
long NowMs() {
    using namespace std::chrono;
    return static_cast<long>(
        duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

bool IsIdentChar(char c) {
    // The cast matters: isalnum is undefined for negative values, which a plain char above 0x7F
    // can have.
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

// "main" as a name of its own, followed by "(" after optional blanks.
bool HasMain(const std::string& text) {
    for (size_t at = text.find("main"); at != std::string::npos; at = text.find("main", at + 1)) {
        // Checks the left side of the name; the right side is covered by asking for "(" next.
        // "domain(" fails here because of the "o", "mainloop(" fails below because of the "l", and
        // "main (" passes. A line break before the parenthesis does not count as a blank.
        if (at > 0 && IsIdentChar(text[at - 1])) continue;
        size_t after = at + 4;
        while (after < text.size() && (text[after] == ' ' || text[after] == '\t')) ++after;
        if (after < text.size() && text[after] == '(') return true;
    }
    return false;
}

// A message-box text ("\x03" centres, "\r" breaks) as one line.
std::string OneLine(const std::string& boxText) {
    // With "\x03" in front of "No file", then "\r" and "main.c", the result is "No file: main.c".
    std::string line;
    for (char c : boxText) {
        if (c == '\x03') continue;
        if (c == '\r')
            line += ": ";
        else
            line += c;
    }
    return line;
}

std::string JsonString(const std::string& s) {
    std::string out = "\"";
    for (const char c : s) {
        // Compared as unsigned, because a signed char above 0x7F would be negative and be taken
        // for a control character.
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (u < 0x20) {
            // Six characters of escape and the terminating zero need seven bytes.
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", u);
            out += buf;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

// Prints the report's lines as they come, the messages in the form
// editors and CI logs read ("file:line:col: error: text"). The last two
// lines are held back until the end, since the size step takes back the
// two empty lines it ends with. A request to end (Ctrl+C) stops the tools.
class TCliWatch : public TRunWatch {
public:
    TCliWatch(const TToolReport& report, std::ostream& out) : Report(report), Out(out) {}

    void Started(const std::string&) override {}
    // Called while a tool runs. Prints when the report has changed and at least 100 ms have passed
    // since the last print, so a chatty tool does not cause a flush per line. The return value is
    // checked for a request to end on each call, whether or not something was printed.
    bool Pump() override {
        const long now = NowMs();
        if (Report.Version() != Shown && now - LastPrint >= 100) Print(2);
        return PendingTermination() != 0;
    }
    void Ended(const std::string& program, int status) override {
        EndedProgram = program;
        EndedStatus = status;
    }
    // With holdBack 0 it writes what is still outstanding. That call is needed once a run is over,
    // since Pump leaves the last two lines unprinted.
    void Print(size_t holdBack = 0) {
        const std::vector<std::string> lines = Report.Texts();
        Shown = Report.Version();
        LastPrint = NowMs();
        for (; Printed + holdBack < lines.size(); ++Printed) Out << Message(lines[Printed]) << '\n';
        Out.flush();
    }

    // The tool that ended last and its status. A later tool overwrites them, so after a failed run
    // they serve to name the program that stopped it.
    std::string EndedProgram;
    int EndedStatus = 0;

private:
    static std::string Message(const std::string& line) {
        const TToolMessage m = ParseToolLine(line);
        const char* kind = m.Kind == TMessageKind::Error     ? "error"
                           : m.Kind == TMessageKind::Warning ? "warning"
                           : m.Kind == TMessageKind::Note    ? "note"
                                                             : nullptr;
        if (!kind || m.File.empty() || m.Line <= 0) return line;
        std::string text = m.File + ":" + std::to_string(m.Line) + ":";
        if (m.Column > 0) text += std::to_string(m.Column) + ":";
        return text + " " + kind + ": " + m.Text;
    }

    // Held by reference, so the report and the stream must outlive the watch; RunCliBuild declares
    // the report first for that order.
    const TToolReport& Report;
    std::ostream& Out;
    uint64_t Shown = 0;
    long LastPrint = 0;
    // Number of lines written so far, and also the index of the next one in Texts(). It stays
    // right only while the report drops no lines from its front.
    size_t Printed = 0;
};

// Writes a temporary file beside the target and renames it over the target, so a reader finds the
// old content or the new, not half of it. On failure the temporary file is removed and problem
// holds the reason; on success problem is left alone.
bool WriteFileAtomically(const std::string& path, const std::string& text, std::string& problem) {
    const std::string temp = path + ".tmp";
    {
        std::ofstream f(temp, std::ios::binary | std::ios::trunc);
        f << text;
        // Closed before the check, because buffered text may reach the disk only now and a full
        // disk would otherwise go unnoticed. A failed open shows in the same check.
        f.close();
        if (!f) {
            problem = "cannot write " + temp;
            std::remove(temp.c_str());
            return false;
        }
    }
    std::error_code ec;
    std::filesystem::rename(temp, path, ec);
    if (ec) {
        problem = "cannot write " + path + ": " + ec.message();
        std::remove(temp.c_str());
        return false;
    }
    return true;
}

std::string Joined(const std::string& directory, const std::string& name) {
    if (directory.empty()) return name;
    return directory.back() == '/' ? directory + name : directory + "/" + name;
}

// The one line that ends a run that did not do all it should.
int Failed(std::ostream& err, const std::string& what) {
    err << "tolve: " << what << '\n';
    err.flush();
    // Returning the status lets a caller report and leave in one statement.
    return 1;
}

// Runs a flash plan: its problem, a USB port where a serial one is needed,
// a cancel or a failure end the run with their line.
int RunFlash(const TProgrammerPlan& flash, TToolReport& report, TCliWatch& watch,
             std::ostream& err) {
    // Both checks come before the programmer is started, so a plan that cannot work touches no
    // hardware.
    if (!flash.Problem.empty()) return Failed(err, OneLine(flash.Problem));
    if (flash.PortIsUSB) return Failed(err, OneLine(flash.UsbMessage));
    const TProgrammerRun run = RunPlannedProgrammer(flash, report, &watch);
    // Writes the lines held back during the run, so that the programmer's own last words precede
    // the closing line.
    watch.Print();
    if (run.End == TRunEnd::Cancelled) return Failed(err, "flash cancelled");
    // A failure with a reason of its own is told by that reason; without one, the exit status of
    // the tool that ended last has to explain it.
    if (run.End == TRunEnd::Failed && !run.Reason.empty())
        return Failed(err, "flash failed: " + run.Reason);
    if (run.End == TRunEnd::Failed)
        return Failed(err, "flash failed: " + watch.EndedProgram + " ended with exit status " +
                               std::to_string(watch.EndedStatus));
    return 0;
}

int Flash(const TCliBuild& request, const TBuildAllPlan& plan, TToolReport& report,
          TCliWatch& watch, std::ostream& err) {
    if (request.Mcu.Flasher == FlasherSimulator)
        return Failed(err,
                      "the programmer is the simulator: choose a real one in \"Microcontroller & "
                      "Programmer\" to flash from the command line");
    std::string hex = HexOf(plan.Front);
    if (plan.UsesMake) {
        const std::string elf = FindMadeElf(plan);
        // The hex file is expected beside the ELF file under the same name: cutting three
        // characters turns "out/prog.elf" into "out/prog.hex". This relies on the path ending in
        // "elf". When no ELF file is found, the name derived from the front file stays.
        if (!elf.empty()) hex = elf.substr(0, elf.size() - 3) + "hex";
    }
    return RunFlash(MakeFlashPlan(hex, request.Mcu, request.ProgPort, request.VerifyFlash), report,
                    watch, err);
}

int FlashProjectProgram(const TCliBuild& request, const TProject& project, TToolReport& report,
                        TCliWatch& watch, std::ostream& err) {
    // The simulator in the settings is an obstacle only when the project names no programmer; one
    // named in the project is used in spite of it.
    if (project.Programmer.empty() && request.Mcu.Flasher == FlasherSimulator)
        return Failed(err,
                      "the programmer is the simulator: name one in tolve.project or choose a real "
                      "one in \"Microcontroller & Programmer\" to flash from the command line");
    const TProjectTarget target{ProjectController(project, request.Mcu.McuTyp), project.Programmer,
                                project.Port, project.Baud};
    return RunFlash(MakeProjectFlashPlan(ProjectHex(project), target, request.Mcu, request.ProgPort,
                                         request.VerifyFlash),
                    report, watch, err);
}

}  // namespace

std::string ProjectCompileCommandsJson(const TProject& project, const std::string& directory,
                                       int32_t mcuTyp) {
    std::string problem;
    std::string json = "[";
    // Written before an entry rather than after it: a line break for the first, a comma and line
    // break from then on. A skipped source therefore leaves no stray comma, and no entries at all
    // still give a valid empty array.
    const char* separator = "\n";
    for (const std::string& source : ProjectSourceFiles(project, problem)) {
        const TBuildAllPlan single = ProjectCompilePlan(project, mcuTyp, source);
        // A source without a usable compile step is left out, and the others still get their
        // entries.
        if (!single.Problem.empty() || single.Steps.empty()) continue;
        const std::vector<std::string>& argv = single.Steps.front().Command.Argv;
        json += separator;
        json += "  {\n    \"directory\": " + JsonString(directory) +
                ",\n    \"file\": " + JsonString(source) + ",\n    \"arguments\": [";
        for (size_t i = 0; i < argv.size(); ++i) json += (i ? ", " : "") + JsonString(argv[i]);
        json += "]\n  }";
        separator = ",\n";
    }
    return json + "\n]\n";
}

std::string FindFrontFile(const std::string& directory, std::string& problem) {
    const std::string folder = directory.empty() ? "." : directory;
    std::vector<std::string> names;
    std::error_code ec;
    std::filesystem::directory_iterator it(folder, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.size() <= 2 || name.compare(name.size() - 2, 2, ".c") != 0) continue;
        // Kept apart from ec, so a file whose type cannot be read is skipped while the listing
        // goes on. An error in ec itself ends the loop and is reported after it.
        std::error_code typeEc;
        if (it->is_regular_file(typeEc)) names.push_back(name);
    }
    if (ec) {
        problem = "cannot read the folder " + folder + ": " + ec.message();
        return {};
    }
    // Directory order is unspecified; sorting makes the list in the message below the same from
    // run to run.
    std::sort(names.begin(), names.end());
    std::vector<std::string> withMain;
    for (const std::string& name : names) {
        const std::string path = Joined(directory, name);
        std::error_code sizeEc;
        const auto size = std::filesystem::file_size(path, sizeEc);
        // A file passed over here remains in names, so it can still be chosen as the folder's only
        // C file.
        if (sizeEc || size > MaxSearched) continue;
        std::ifstream f(path, std::ios::binary);
        std::ostringstream text;
        text << f.rdbuf();
        if (HasMain(text.str())) withMain.push_back(name);
    }
    // With a.c and b.c, main in b.c alone picks b.c. A lone a.c is picked even without main. Two
    // files without main, or two with it, give an empty result and a reason.
    if (withMain.size() == 1) return Joined(directory, withMain.front());
    if (withMain.empty() && names.size() == 1) return Joined(directory, names.front());
    if (names.empty()) {
        problem = "no C file in " + folder;
    } else if (withMain.empty()) {
        problem = "no C file in " + folder + " has main( in it";
    } else {
        problem = "several C files in " + folder + " have main( in them:";
        for (const std::string& name : withMain) problem += " " + name;
    }
    return {};
}

std::string CompileCommandsJson(const TBuildAllPlan& plan, const std::string& directory,
                                int32_t mcuTyp, int32_t linker) {
    std::string json = "[";
    const char* separator = "\n";
    for (const std::string& source : plan.Sources) {
        const TBuildPlan single = MakeBuildPlan(source, mcuTyp, linker);
        json += separator;
        json += "  {\n    \"directory\": " + JsonString(directory) +
                ",\n    \"file\": " + JsonString(source) + ",\n    \"arguments\": [";
        for (size_t i = 0; i < single.Compile.Argv.size(); ++i)
            json += (i ? ", " : "") + JsonString(single.Compile.Argv[i]);
        json += "]\n  }";
        separator = ",\n";
    }
    return json + "\n]\n";
}

int RunCliBuild(const TCliBuild& request, std::ostream& out, std::ostream& err) {
    if (!request.Directory.empty()) {
        std::error_code ec;
        if (!std::filesystem::is_directory(request.Directory, ec))
            return Failed(err, request.Directory + " is no folder");
    }
    std::string problem;
    // A folder with a project file builds the project's program.
    std::optional<TProject> project;
    {
        std::error_code ec;
        const std::filesystem::path folder =
            std::filesystem::absolute(request.Directory.empty() ? "." : request.Directory, ec);
        if (!ec && std::filesystem::exists(folder / "tolve.project", ec)) {
            TProjectLoad load = LoadProject(folder.lexically_normal().string());
            // A project file that exists but does not load ends the run; falling back to a plain C
            // file would build something else than the folder asks for.
            if (!load.Project) return Failed(err, OneLine(load.Message));
            project = std::move(load.Project);
        }
    }
    std::string front;
    if (!project) {
        front = FindFrontFile(request.Directory, problem);
        if (front.empty()) return Failed(err, problem);
    }
    TBuildAllPlan plan = project ? ProjectBuildPlan(*project, request.Mcu.McuTyp)
                                 : MakeBuildAllPlan(front, request.Mcu.McuTyp, request.Linker);
    plan.Flasher = request.Mcu.Flasher;
    if (!plan.Problem.empty()) return Failed(err, OneLine(plan.Problem));

    if (request.CompileCommands) {
        if (plan.UsesMake)
            return Failed(err,
                          "the folder is built by its makefile: its compile commands are "
                          "make's to tell");
        std::error_code ec;
        // The entries name the working directory, not request.Directory, because a front file's
        // name already holds the folder: for "fw" it is "fw/main.c", which resolves from here.
        const std::string cwd = std::filesystem::current_path(ec).string();
        if (ec) return Failed(err, "cannot tell the working directory: " + ec.message());
        const std::string path = Joined(request.Directory, "compile_commands.json");
        const std::string json =
            project ? ProjectCompileCommandsJson(*project, cwd, request.Mcu.McuTyp)
                    : CompileCommandsJson(plan, cwd, request.Mcu.McuTyp, request.Linker);
        if (!WriteFileAtomically(path, json, problem)) return Failed(err, problem);
        if (!request.Compile) {
            out << "Wrote " << path << '\n';
            return out.flush() ? 0 : 1;
        }
    }

    TToolReport report(std::numeric_limits<size_t>::max());
    TCliWatch watch(report, out);
    WatchTermination(true);
    const TRunEnd end = RunBuildAll(plan, report, &watch, request.Jobs);
    watch.Print();
    // From here on the result is kept instead of returned at once, so that each outcome passes the
    // call below that ends the watching of termination.
    int status = 0;
    if (end == TRunEnd::Cancelled) {
        status = Failed(err, "build cancelled");
    } else if (end == TRunEnd::Failed) {
        // A status of 0 means that the last tool did not fail by itself, so naming it would
        // mislead and the bare message is used.
        status = Failed(
            err, "build failed" + (watch.EndedStatus != 0
                                       ? ": " + watch.EndedProgram + " ended with exit status " +
                                             std::to_string(watch.EndedStatus)
                                       : std::string()));
    } else if (request.Flash) {
        status = project ? FlashProjectProgram(request, *project, report, watch, err)
                         : Flash(request, plan, report, watch, err);
    }
    WatchTermination(false);
    // Output that could not be written, to a full disk for example, makes the status 1 even after
    // a good build.
    if (!out.flush()) return 1;
    return status;
}
