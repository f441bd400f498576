// The tool commands: Compile-Build, Build all, Flash, Reset Controller and
// the fuse programming that the Fuses dialog starts. The command lines and the
// running of the tools are the tool chain's; this is where they meet the
// editor windows, the message boxes and the output window.
#include <optional>
#include <string>
#include <vector>

#include "app/core/touched_programmer.h"
#include "app/view/my_message.h"
#include "app/view/port_hand_over.h"
#include "app/view/tolve_app.h"
#include "app/view/tool_run.h"
#include "editor/edit_window.h"
#include "editor/editor_commands.h"
#include "project/chosen_chip.h"
#include "project/project_file.h"
#include "settings/core/settings.h"
#include "settings/core/settings_ext.h"
#include "toolchain/build_all_plan.h"
#include "toolchain/build_all_run.h"
#include "toolchain/build_plan.h"
#include "toolchain/build_record.h"
#include "toolchain/fuse_read.h"
#include "toolchain/job_runner.h"
#include "toolchain/output_lines.h"
#include "toolchain/programmer_plan.h"
#include "toolchain/project_build.h"
#include "toolchain/settings_check.h"
#include "toolchain/tool_output.h"
#include "tui/app/desktop.h"
#include "tui/app/message_box.h"

namespace {

constexpr const char* Untitled = "Untitled";

// An event with no info pointer, through the application's own handler.
void Send(TTOLVE& app, uint16_t what, uint16_t command) {
    TEvent ev;
    ev.What = what;
    ev.Message.Command = command;
    ev.Message.InfoPtr = nullptr;
    app.HandleEvent(ev);
}

// The front edit window puts its file name into FocusedTitle; empty when
// there is none (a name from before would be a window closed since).
void AskFocusedTitle(TTOLVE& app) {
    FocusedTitle.clear();
    Send(app, evBroadcast, cmSetFocusedTitle);
}

// The front edit window's untitled text asks for its name (the Save-as
// dialog) and is saved under it; false when it was not (Cancel, or the
// shown clipboard, which stays untitled). FocusedTitle then names it.
bool NameUntitled(TTOLVE& app) {
    TEditWindow* front = nullptr;
    if (app.DeskTop)
        app.DeskTop->FirstThat([&](TView* v) {
            auto* w = dynamic_cast<TEditWindow*>(v);
            // As cmSetFocusedTitle is answered: the hidden clipboard does not.
            if (!w || (w == app.ClipboardWindow && !(w->State & sfVisible))) return false;
            front = w;
            return true;
        });
    if (!front || front == app.ClipboardWindow) return false;
    // To the window's editor, which asks for the name and saves.
    Message(front, evCommand, cmSaveAs, nullptr);
    AskFocusedTitle(app);
    return !FocusedTitle.empty() && FocusedTitle != Untitled;
}

// A two-line notice that stays on the screen while a tool runs; the buffer
// is then emptied for the command's own lines.
void ShowToolBanner(TTOLVE& app, const std::string& text) {
    Kill_Lines();
    // A whole string, not a literal: g++ 12 sees a false overlap in
    // assigning a literal to the freshly emptied entry.
    Lines[0] = std::string(" ");
    Lines[1] = text;
    LineCount = 2;
    app.SendOutputUpdate();
    Kill_Lines();
    LineCount = 0;
}

bool EndsWithDotC(const std::string& name) {
    return name.size() >= 2 && name.compare(name.size() - 2, 2, ".c") == 0;
}

// Runs the programmer into run. The monitor lets go of the port the
// command names for the whole run, and of the boot loader's port too when
// a touch brought it up under another name.
TRunEnd RunHandedOver(const TProgrammerPlan& plan, TToolRun& run, std::string& reason) {
    TPortHandOver handOver(plan.Command);
    std::optional<TPortHandOver> bootPort;
    const TProgrammerRun r =
        RunPlannedProgrammer(plan, run.Report, &run, [&](const TToolCommand& command) {
            if (command.Argv != plan.Command.Argv) bootPort.emplace(command);
        });
    reason = r.Reason;
    return r.End;
}

void RunProgrammerCommand(TTOLVE& app, const TProgrammerPlan& plan, const std::string& what,
                          std::vector<std::string> banner = {}) {
    TToolRun run(app, std::move(banner));
    std::string reason;
    const TRunEnd end = RunHandedOver(plan, run, reason);
    run.Finish(end, what, reason);
}

// The folder part of a file name: "dir" for "dir/a.c", "." for "a.c".
std::string FolderOf(const std::string& file) {
    const size_t slash = file.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : file.substr(0, slash);
}

// How the program of the front file front (a .c file) is built today: by
// make in a folder with a makefile, by Build all when that is how it was
// last built, else by Compile-Build. Kind Single with no sources when the
// controller is unknown (the caller checked it).
TProgramBuild ProgramOf(const std::string& front, int32_t mcuTyp, int32_t linker) {
    TProgramBuild program;
    program.Front = front;
    program.Mcu = McuName(mcuTyp).value_or("");
    program.Linker = linker;
    program.Sources = {front};
    const std::string makefile = FindMakefile(FolderOf(front));
    if (!makefile.empty())
        program.Kind = TBuildKind::Make;
    else if (RecordedKind(front) == TBuildKind::All)
        program.Kind = TBuildKind::All;
    if (program.Kind == TBuildKind::Single) return program;
    std::string problem;
    program.Sources = ProgramSources(front, problem);
    if (program.Kind == TBuildKind::Make) program.Sources.push_back(makefile);
    return program;
}

// The front file's program as Compile-Build alone builds it.
TProgramBuild SingleProgram(const std::string& front) {
    TProgramBuild program;
    program.Front = front;
    program.Mcu = McuName(ChosenChipNumber(McuSettings, SettingsExt)).value_or("");
    program.Linker = LinkerSettings;
    program.Sources = {front};
    return program;
}

constexpr const char* BuildWord = "build";
constexpr const char* FlashWord = "flash";

// The checks Compile-Build makes before anything runs; the plan, or one
// whose Header is empty when there is nothing to build.
TBuildPlan CheckedBuildPlan(TTOLVE& app) {
    AskFocusedTitle(app);
    if (FocusedTitle.empty()) return {};
    if (FocusedTitle == Untitled && !NameUntitled(app)) return {};
    const std::string name = FocusedTitle;
    if (!EndsWithDotC(name)) {
        MessageBox(
            "\x03Wrong file or filename\r\x03"
            "File-Extension must be .c",
            mfInformation | mfOKButton);
        return {};
    }
    TBuildPlan plan =
        MakeBuildPlan(name, ChosenChipNumber(McuSettings, SettingsExt), LinkerSettings);
    plan.Flasher = McuSettings.Flasher;
    if (!plan.Problem.empty()) {
        MessageBox(plan.Problem, mfError | mfOKButton);
        return {};
    }
    return plan;
}

constexpr const char* FlashBanner = " AVRDUDE is writing to the device, please wait... ";
constexpr const char* ResetBanner = " AVRDUDE is reading signature (performs a reset)";

}  // namespace

// The focused file editor saves its file, if its text has changed: saving
// an unchanged text would only put that same text into its backup, and the
// backup would no longer hold the version before the last save. An
// unchanged text takes the file's newer version, if another program wrote
// one, so that the messages fit the text the user sees.
void TTOLVE::SaveFrontEditor() {
    auto* front = dynamic_cast<TEditWindow*>(DeskTop ? DeskTop->Current : nullptr);
    if (front && !front->TextModified()) {
        front->CheckDisk();
        return;
    }
    Send(*this, evCommand, cmSave);
}

void TTOLVE::CompileMake() {
    TProject project;
    if (const TProjectFound found = FindFileProject(project); found != TProjectFound::None) {
        if (found == TProjectFound::Loaded) CompileProject(project);
        return;
    }
    const TBuildPlan plan = CheckedBuildPlan(*this);
    if (plan.Header.empty()) return;
    const std::string front = FocusedTitle;
    SaveFrontEditor();
    MessageFolder.clear();
    TToolRun run(*this);
    const TRunEnd end = RunBuild(plan, run.Report, &run);
    if (end == TRunEnd::Done) WriteBuildRecord(SingleProgram(front), *McuName(plan.McuTyp));
    run.Finish(end, BuildWord);
    if (end == TRunEnd::Failed) GoToFirstError();
}

bool TTOLVE::RunBuildAllPlan(TBuildAllPlan& plan, const std::string& folder, TToolRun& run,
                             TRunEnd& end) {
    plan.Flasher = McuSettings.Flasher;
    if (!plan.Problem.empty()) {
        MessageBox(plan.Problem, mfError | mfOKButton);
        return false;
    }
    MessageFolder = folder;
    end = RunBuildAll(plan, run.Report, &run, JobCount(SettingsExt.ParallelJobs));
    return true;
}

// Saves what the program's build reads and runs that build into run,
// noting what it made when it went well. False when a file could not be
// saved (the editor said so): nothing was built then.
bool TTOLVE::BuildProgram(const TProgramBuild& program, TToolRun& run, TRunEnd& end,
                          const TProject* project) {
    if (project) return RunProjectBuild(*project, run, end);
    if (program.Kind == TBuildKind::Single) {
        SaveFrontEditor();
        MessageFolder.clear();
        TBuildPlan plan = MakeBuildPlan(program.Front, ChosenChipNumber(McuSettings, SettingsExt),
                                        LinkerSettings);
        plan.Flasher = McuSettings.Flasher;
        end = RunBuild(plan, run.Report, &run);
        if (end == TRunEnd::Done) WriteBuildRecord(program, program.Mcu);
        return true;
    }
    if (!SaveModifiedEditors()) return false;
    TBuildAllPlan plan =
        MakeBuildAllPlan(program.Front, ChosenChipNumber(McuSettings, SettingsExt), LinkerSettings);
    if (!RunBuildAllPlan(plan, plan.Directory, run, end)) return false;
    if (end == TRunEnd::Done)
        WriteBuildRecord(program, plan.UsesMake ? MadeElfController(plan) : program.Mcu);
    return true;
}

// Flashes output (the front file's HEX, or its ELF for the simulated
// board) when it is what the program's sources make today; else builds
// first and flashes only after a good build. build: always build first
// (Ctrl+F9). flash runs the programmer into run; the simulator's start
// comes after the run is finished (it shows lines of its own).
void TTOLVE::FlashProgram(const std::string& output, bool build, std::vector<std::string> banner,
                          const TProgrammerPlan* flash, const TProject* project) {
    const std::string front = FocusedTitle;
    const TProgramBuild program =
        project ? ProjectProgram(*project, ChosenChipNumber(McuSettings, SettingsExt))
                : ProgramOf(front, ChosenChipNumber(McuSettings, SettingsExt), LinkerSettings);
    std::string why = build ? "" : WhyNotCurrent(program, output);
    const bool building = build || !why.empty();
    TToolRun run(*this, building ? std::vector<std::string>{} : std::move(banner));
    if (building) {
        if (!why.empty()) run.Report.Add(why + ": building first");
        TRunEnd end = TRunEnd::Done;
        if (!BuildProgram(program, run, end, project)) {
            run.Finish(TRunEnd::Cancelled, BuildWord);
            return;
        }
        if (end != TRunEnd::Done) {
            run.Finish(end, BuildWord);
            if (end == TRunEnd::Failed) GoToFirstError();
            return;
        }
        why = WhyNotCurrent(program, output);
        if (!why.empty()) {
            run.Finish(TRunEnd::Failed, FlashWord, why);
            return;
        }
    }
    if (!flash) {
        run.Finish();
        FlashSimulator(output, true, project);
        return;
    }
    std::string reason;
    const TRunEnd end = RunHandedOver(*flash, run, reason);
    run.Finish(end, FlashWord, reason);
}

void TTOLVE::BuildAndFlash() {
    TProject project;
    if (const TProjectFound found = FindFileProject(project); found != TProjectFound::None) {
        if (found == TProjectFound::Loaded) FlashProject(project, true);
        return;
    }
    const TBuildPlan build = CheckedBuildPlan(*this);
    if (build.Header.empty()) return;
    if (McuSettings.Flasher == FlasherSimulator) {
        FlashProgram(ElfOf(FocusedTitle), true, {}, nullptr);
        return;
    }
    // The HEX file that the build writes: the source's name ending in "hex".
    const std::string hex = HexOf(FocusedTitle);
    const TProgrammerPlan flash = MakeFlashPlan(hex, ChosenMcuData(McuSettings, SettingsExt),
                                                ProgPortSetting, SettingsExt.VerifyFlash);
    if (!flash.Problem.empty()) {
        MessageBox(flash.Problem, mfError | mfOKButton);
        return;
    }
    if (flash.PortIsUSB) {
        MyMessage(flash.UsbMessage);
        return;
    }
    FlashProgram(hex, true, {}, &flash);
}

void TTOLVE::BuildAll() {
    TProject project;
    if (const TProjectFound found = FindFileProject(project); found != TProjectFound::None) {
        if (found == TProjectFound::Loaded) BuildProject(project);
        return;
    }
    // The front file passes Compile-Build's checks, with its messages.
    if (CheckedBuildPlan(*this).Header.empty()) return;
    const std::string front = FocusedTitle;
    if (!SaveModifiedEditors()) return;
    // Planned after the saves: which objects are out of date depends on
    // the times the sources have now.
    TBuildAllPlan plan =
        MakeBuildAllPlan(front, ChosenChipNumber(McuSettings, SettingsExt), LinkerSettings);
    plan.Flasher = McuSettings.Flasher;
    if (!plan.Problem.empty()) {
        MessageBox(plan.Problem, mfError | mfOKButton);
        return;
    }
    MessageFolder = plan.Directory;
    TToolRun run(*this);
    const TRunEnd end = RunBuildAll(plan, run.Report, &run, JobCount(SettingsExt.ParallelJobs));
    if (end == TRunEnd::Done) {
        TProgramBuild program =
            ProgramOf(front, ChosenChipNumber(McuSettings, SettingsExt), LinkerSettings);
        program.Kind = plan.UsesMake ? TBuildKind::Make : TBuildKind::All;
        program.Sources = plan.Sources;
        if (plan.UsesMake) program.Sources.push_back(FindMakefile(plan.Directory));
        WriteBuildRecord(program, plan.UsesMake ? MadeElfController(plan) : program.Mcu);
    }
    run.Finish(end, BuildWord);
    if (end == TRunEnd::Failed) GoToFirstError();
}

void TTOLVE::FlashMCU() {
    TProject project;
    TProjectFound found = FindFileProject(project);
    if (found == TProjectFound::None && (FocusedTitle == Untitled || FocusedTitle.empty()))
        found = OnlyOpenProject(project);
    if (found != TProjectFound::None) {
        if (found == TProjectFound::Loaded) FlashProject(project, false);
        return;
    }
    AskFocusedTitle(*this);
    // No file editor has answered: there is no HEX file to name.
    if (FocusedTitle.empty()) return;
    if (FocusedTitle == Untitled && !NameUntitled(*this)) return;
    if (McuSettings.Flasher == FlasherSimulator) {
        if (!McuName(ChosenChipNumber(McuSettings, SettingsExt))) {
            MessageBox(SettingProblem("controller", ChosenChipNumber(McuSettings, SettingsExt),
                                      "Microcontroller & Programmer"),
                       mfError | mfOKButton);
            return;
        }
        const std::string elf = FocusedTitle.substr(0, FocusedTitle.size() - 1) + "elf";
        if (EndsWithDotC(FocusedTitle))
            FlashProgram(elf, false, {}, nullptr);
        else
            FlashSimulator(elf);
        return;
    }
    const std::string hex = FocusedTitle.substr(0, FocusedTitle.size() - 1) + "hex";
    const TProgrammerPlan plan = MakeFlashPlan(hex, ChosenMcuData(McuSettings, SettingsExt),
                                               ProgPortSetting, SettingsExt.VerifyFlash);
    if (!plan.Problem.empty()) {
        MessageBox(plan.Problem, mfError | mfOKButton);
        return;
    }
    ShowToolBanner(*this, FlashBanner);
    if (plan.PortIsUSB) {
        MyMessage(plan.UsbMessage);
        return;
    }
    // A file that is no C source has no build to check: it is flashed as
    // it is named.
    if (!EndsWithDotC(FocusedTitle)) {
        RunProgrammerCommand(*this, plan, FlashWord, {" ", FlashBanner});
        return;
    }
    FlashProgram(hex, false, {" ", FlashBanner}, &plan);
}

void TTOLVE::ResetMCU() {
    if (McuSettings.Flasher == FlasherSimulator) {
        ResetSimulator();
        return;
    }
    const TProgrammerPlan plan =
        MakeResetPlan(ChosenMcuData(McuSettings, SettingsExt), ProgPortSetting);
    if (!plan.Problem.empty()) {
        MessageBox(plan.Problem, mfError | mfOKButton);
        return;
    }
    ShowToolBanner(*this, ResetBanner);
    if (plan.PortIsUSB) {
        MyMessage(plan.UsbMessage);
        return;
    }
    RunProgrammerCommand(*this, plan, "reset", {" ", ResetBanner});
}

void TTOLVE::FlashFuse() {
    const TProgrammerPlan plan = MakeFusePlan(FuseSettings, ProgPortSetting);
    if (!plan.Problem.empty()) {
        MessageBox(plan.Problem, mfError | mfOKButton);
        return;
    }
    // A preset sets the clock fields; the chip's other bits stay as they are.
    WriteFuses(*PresetFuseEdit(FuseSettings.McuTyp, FuseSettings.Clock));
}
