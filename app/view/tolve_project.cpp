// Programs with a project file: F9, Shift+F9, Ctrl+F9 and F8 for a file of
// a project, and Compile > Project... that edits the file.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <system_error>

#include "app/view/my_message.h"
#include "app/view/port_hand_over.h"
#include "app/view/tolve_app.h"
#include "app/view/tool_run.h"
#include "editor/edit_window.h"
#include "editor/editor_commands.h"
#include "editor/file_editor.h"
#include "project/chosen_chip.h"
#include "project/project_file.h"
#include "project/project_flags.h"
#include "settings/core/settings.h"
#include "settings/core/settings_ext.h"
#include "settings/settings_dialogs.h"
#include "toolchain/build_all_run.h"
#include "toolchain/job_runner.h"
#include "toolchain/output_lines.h"
#include "toolchain/programmer_plan.h"
#include "toolchain/project_build.h"
#include "toolchain/settings_check.h"
#include "tui/app/desktop.h"
#include "tui/app/message_box.h"

namespace fs = std::filesystem;

namespace {

// The title of a window without a file name; FindFileProject and EditProject compare with it
// because such a text has no folder to look for a project in.
constexpr const char* Untitled = "Untitled";

// The event goes straight to HandleEvent rather than through a queue, as the callers read
// FocusedTitle on the very next line.
void AskFocusedTitle(TTOLVE& app) {
    TEvent ev;
    ev.What = evBroadcast;
    ev.Message.Command = cmSetFocusedTitle;
    ev.Message.InfoPtr = nullptr;
    app.HandleEvent(ev);
}

// Binary mode keeps the line ends as they are on disk. A file that cannot be opened gives an empty
// string, the same as an empty file, so a caller cannot tell the two apart.
std::string ReadText(const fs::path& file) {
    std::ifstream f(file, std::ios::binary);
    std::ostringstream text;
    text << f.rdbuf();
    return text.str();
}

// The text of a new project file: today's global settings, so that the
// project builds and flashes as the folder did before it had one.
std::string NewProjectText(const std::string& folder) {
    std::string text = "# The project of " + fs::path(folder).filename().string() +
                       ": how TOLVE builds and flashes it.\n"
                       "# One key = value a line; a key left out has its default.\n";
    // A chip without a name adds no line, which leaves the key to its default.
    if (const auto mcu = McuName(ChosenChipNumber(McuSettings, SettingsExt)))
        text += "controller = " + *mcu + "\n";
    static constexpr const char* Clocks[] = {"1000000", "8000000", "16000000"};
    // The test also guards the array index: Clock 1 writes "clock = 8000000", while a value
    // outside 0 to 2 writes no clock line.
    if (FuseSettings.Clock >= 0 && FuseSettings.Clock <= 2)
        text += std::string("clock = ") + Clocks[FuseSettings.Clock] + "\n";
    // The Leonardo's boot loader is reached through the 1200-baud touch,
    // which only the global choice makes: the project keeps to it.
    if (McuSettings.Flasher != FlasherSimulator && !TouchesAt1200(McuSettings.Flasher))
        if (const auto programmer = ProgrammerName(McuSettings.Flasher)) {
            text += "programmer = " + *programmer + "\n";
            const auto baud = ProgrammerBaud(McuSettings.Flasher);
            // The port line needs both a programmer that uses a port and a device for the port
            // setting; the baud line below does not depend on either.
            if (ProgrammerNeedsPort(McuSettings.Flasher))
                if (const auto device = SerialDevice(ProgPortSetting))
                    text += "port = " + *device + "\n";
            if (baud) text += "baud = " + *baud + "\n";
        }
    // Value 1 adds only the libraries line and value 2 adds this one and the ldflags line; any
    // other value adds neither.
    if (LinkerSettings == 1 || LinkerSettings == 2) text += "libraries = printf_flt m\n";
    // The -u option makes the linker count vfprintf as undefined from the start, so that the
    // libraries are searched for it.
    if (LinkerSettings == 2) text += "ldflags = -Wl,-u,vfprintf\n";
    return text;
}

// Writes text as folder's project file: a whole new file or the old one.
bool WriteProjectFile(const std::string& folder, const std::string& text, std::string& problem) {
    const fs::path file = fs::path(folder) / ProjectFileName;
    // The part file stands in the same folder as its target, so the rename below stays within one
    // file system.
    const fs::path part = file.string() + ".part";
    {
        // The inner block closes the stream before the rename.
        std::ofstream f(part, std::ios::binary | std::ios::trunc);
        f << text;
        // Flushing here brings out errors, such as a full disk, that buffering would hide until
        // the stream closes, when the old file would already be replaced.
        if (!f.flush()) {
            problem = "Cannot write " + part.string() + ": " + std::strerror(errno);
            std::error_code ignored;
            fs::remove(part, ignored);
            return false;
        }
    }
    std::error_code ec;
    // The rename replaces an existing project file in one step; until it succeeds the old file is
    // untouched.
    fs::rename(part, file, ec);
    if (ec) {
        problem = "Cannot write " + file.string() + ": " + ec.message();
        fs::remove(part, ec);
        return false;
    }
    return true;
}

// A message-box text from a one-line message.
std::string Boxed(const std::string& message) {
    // Fits a message of one line only: in longer texts the mark is repeated after each "\r", as in
    // EditProject.
    return "\x03" + message;
}

}  // namespace

// An empty file means the focused window. Wrong means that the user has already seen the message,
// so a caller need not show another; project is changed only when the result is Loaded.
TTOLVE::TProjectFound TTOLVE::FindFileProject(TProject& project, const std::string& file) {
    std::string name = file;
    if (name.empty()) {
        AskFocusedTitle(*this);
        name = FocusedTitle;
    }
    if (name.empty() || name == Untitled) return TProjectFound::None;
    const std::string folder = FindProject(name);
    if (folder.empty()) return TProjectFound::None;
    TProjectLoad load = LoadProject(folder);
    if (!load.Project) {
        MessageBox(Boxed(load.Message), mfError | mfOKButton);
        return TProjectFound::Wrong;
    }
    project = std::move(*load.Project);
    return TProjectFound::Loaded;
}

// Folders are gathered in a set, so three open files of one project count once and load it, while
// files of two projects give None instead of a guess.
TTOLVE::TProjectFound TTOLVE::OnlyOpenProject(TProject& project) {
    std::set<std::string> folders;
    // FirstThat serves as a plain loop here: the lambda returns false on every path, so that the
    // walk reaches all windows.
    DeskTop->FirstThat([&](TView* v) {
        auto* w = dynamic_cast<TEditWindow*>(v);
        if (!w || w == ClipboardWindow || !w->Editor || w->Editor->FileName.empty()) return false;
        if (std::string folder = FindProject(w->Editor->FileName); !folder.empty())
            folders.insert(std::move(folder));
        return false;
    });
    if (folders.size() != 1) return TProjectFound::None;
    TProjectLoad load = LoadProject(*folders.begin());
    if (!load.Project) {
        MessageBox(Boxed(load.Message), mfError | mfOKButton);
        return TProjectFound::Wrong;
    }
    project = std::move(*load.Project);
    return TProjectFound::Loaded;
}

// Uses FocusedTitle as it stands, so it must be up to date before the call. A problem in the plan
// ends the command before the editor is saved.
void TTOLVE::CompileProject(const TProject& project) {
    const std::string front = FocusedTitle;
    const TBuildAllPlan plan =
        ProjectCompilePlan(project, ChosenChipNumber(McuSettings, SettingsExt), front);
    if (!plan.Problem.empty()) {
        MessageBox(plan.Problem, mfError | mfOKButton);
        return;
    }
    SaveFrontEditor();
    MessageFolder = project.Folder;
    TToolRun run(*this);
    const TRunEnd end = RunBuildAll(plan, run.Report, &run, JobCount(SettingsExt.ParallelJobs));
    run.Finish(end, "build");
    if (end == TRunEnd::Failed) GoToFirstError();
}

// False means that the saves or the run did not go through, and end then says nothing; with true,
// end tells how the build finished.
bool TTOLVE::RunProjectBuild(const TProject& project, TToolRun& run, TRunEnd& end) {
    if (!SaveModifiedEditors()) return false;
    // Planned after the saves: which objects are out of date depends on
    // the times the sources have now.
    TBuildAllPlan plan = ProjectBuildPlan(project, ChosenChipNumber(McuSettings, SettingsExt));
    if (!RunBuildAllPlan(plan, project.Folder, run, end)) return false;
    if (end == TRunEnd::Done) {
        // Only a build that ended as Done gets here, so a failed one does not write a record of a
        // program it did not make.
        const TProgramBuild program =
            ProjectProgram(project, ChosenChipNumber(McuSettings, SettingsExt));
        WriteBuildRecord(program, program.Mcu);
    }
    return true;
}

// A false result is reported as Cancelled, whatever end holds, and only a Failed build moves to
// the first error.
void TTOLVE::BuildProject(const TProject& project) {
    TToolRun run(*this);
    TRunEnd end = TRunEnd::Done;
    if (!RunProjectBuild(project, run, end)) {
        run.Finish(TRunEnd::Cancelled, "build");
        return;
    }
    run.Finish(end, "build");
    if (end == TRunEnd::Failed) GoToFirstError();
}

// The controller, the programmer plan and the port are checked in turn before FlashProgram is
// called, so a wrong setting stops the command before anything is built or written.
void TTOLVE::FlashProject(const TProject& project, bool build) {
    const std::string mcu = ProjectController(project, ChosenChipNumber(McuSettings, SettingsExt));
    if (mcu.empty()) {
        MessageBox(SettingProblem("controller", ChosenChipNumber(McuSettings, SettingsExt),
                                  "Microcontroller & Programmer"),
                   mfError | mfOKButton);
        return;
    }
    // The simulator is used only when the project names no programmer of its own; it gets the ELF
    // file and no plan, where a real programmer gets the hex file.
    if (project.Programmer.empty() && McuSettings.Flasher == FlasherSimulator) {
        FlashProgram(ProjectElf(project), build, {}, nullptr, &project);
        return;
    }
    const TProjectTarget target{mcu, project.Programmer, project.Port, project.Baud};
    const TProgrammerPlan flash =
        MakeProjectFlashPlan(ProjectHex(project), target, ChosenMcuData(McuSettings, SettingsExt),
                             ProgPortSetting, SettingsExt.VerifyFlash);
    if (!flash.Problem.empty()) {
        MessageBox(flash.Problem, mfError | mfOKButton);
        return;
    }
    if (flash.PortIsUSB) {
        MyMessage(flash.UsbMessage);
        return;
    }
    std::vector<std::string> banner;
    // With a build first the banner stays empty, as writing to the device does not start at once.
    if (!build) banner = {" ", " AVRDUDE is writing to the device, please wait... "};
    // The plan is a local passed by address, so it lasts only until this method returns.
    FlashProgram(ProjectHex(project), build, std::move(banner), &flash, &project);
}

void TTOLVE::EditProject() {
    AskFocusedTitle(*this);
    if (FocusedTitle.empty() || FocusedTitle == Untitled) {
        MessageBox(
            "\x03Save the file first:\r\x03"
            "a project is the folder of its files.",
            mfInformation | mfOKButton);
        return;
    }
    std::string folder = FindProject(FocusedTitle);
    const bool isNew = folder.empty();
    if (isNew) {
        std::error_code ec;
        // The title may be a relative path, whose parent could be empty; made absolute first,
        // "main.c" gives the current folder.
        folder = fs::absolute(fs::path(FocusedTitle), ec).parent_path().string();
    }
    std::string text =
        isNew ? NewProjectText(folder) : ReadText(fs::path(folder) / ProjectFileName);
    TProjectDialogData data;
    for (size_t i = 0; i < ProjectDialogFields; ++i)
        std::snprintf(data.Value[i], sizeof data.Value[i], "%s",
                      ProjectValue(text, ProjectDialogKeys[i]).c_str());
    // Copied after snprintf has cut long values to their fields, so an untouched value compares
    // equal below even when it was cut.
    const TProjectDialogData shown = data;
    const std::string ioHeader = ReadText(fs::path(LibcIncludeDir) / "avr" / "io.h");
    // Until the values are right or the user gives up: a wrong value is
    // said and the dialog comes back with what was typed.
    for (;;) {
        // Leaving the dialog returns before any write, so giving up on a new project creates no
        // file.
        if (ExecuteDialog(std::make_unique<TProjectDialog>(folder), &data) != cmOK) return;
        // Only the values the user changed are written: a line left alone
        // keeps its own spelling, and a value longer than its field keeps
        // the part the field could not show.
        std::string edited = text;
        // Each round starts again from the text as read, so a value typed in one round and put
        // back in the next leaves no trace.
        for (size_t i = 0; i < ProjectDialogFields; ++i)
            if (std::strcmp(data.Value[i], shown.Value[i]) != 0)
                edited = SetProjectValue(edited, ProjectDialogKeys[i], data.Value[i]);
        // The edited text is parsed as a whole before it is written, so a value that the parser
        // refuses does not reach the disk.
        const TProjectLoad load = ParseProject(edited, folder, ioHeader);
        if (!load.Project) {
            MessageBox(Boxed(load.Message), mfError | mfOKButton);
            continue;
        }
        std::string problem;
        // A failed write also brings the dialog back with the typed values, for another try.
        if (!WriteProjectFile(folder, edited, problem)) {
            MessageBox(Boxed(problem), mfError | mfOKButton);
            continue;
        }
        return;
    }
}
