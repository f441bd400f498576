// The tool commands: Compile-Build, Build all, Flash, Reset Controller and
// the fuse programming that the Fuses dialog starts. The command lines and the
// running of the tools are the tool chain's; this is where they meet the
// editor windows, the message boxes and the output window.
#include <string>
#include <vector>

#include "app/view/my_message.h"
#include "app/view/port_hand_over.h"
#include "app/view/tolve_app.h"
#include "app/view/tool_run.h"
#include "editor/edit_window.h"
#include "editor/editor_commands.h"
#include "settings/core/settings.h"
#include "toolchain/build_all_plan.h"
#include "toolchain/build_all_run.h"
#include "toolchain/build_plan.h"
#include "toolchain/fuse_read.h"
#include "toolchain/output_lines.h"
#include "toolchain/programmer_plan.h"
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

// The front edit window puts its file name into FocusedTitle.
void AskFocusedTitle(TTOLVE& app) {
    Send(app, evBroadcast, cmSetFocusedTitle);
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

void RunProgrammerCommand(TTOLVE& app, const TProgrammerPlan& plan,
                          std::vector<std::string> banner = {}) {
    TPortHandOver handOver(plan.Command);
    TToolRun run(app, std::move(banner));
    RunProgrammer(plan, run.Report, &run);
    run.Finish();
}

// The focused file editor saves its file, if its text has changed: saving
// an unchanged text would only put that same text into its backup, and the
// backup would no longer hold the version before the last save. An
// unchanged text takes the file's newer version, if another program wrote
// one, so that the messages fit the text the user sees.
void SaveFrontEditor(TTOLVE& app) {
    auto* front = dynamic_cast<TEditWindow*>(app.DeskTop ? app.DeskTop->Current : nullptr);
    if (front && !front->TextModified()) {
        front->CheckDisk();
        return;
    }
    Send(app, evCommand, cmSave);
}

// The checks Compile-Build makes before anything runs; the plan, or one
// whose Header is empty when there is nothing to build.
TBuildPlan CheckedBuildPlan(TTOLVE& app) {
    AskFocusedTitle(app);
    if (FocusedTitle == Untitled) return {};
    const std::string name = FocusedTitle;
    if (!EndsWithDotC(name)) {
        MessageBox(
            "\x03Wrong file or filename\r\x03"
            "File-Extension must be .c",
            mfInformation | mfOKButton);
        return {};
    }
    TBuildPlan plan = MakeBuildPlan(name, McuSettings.McuTyp, LinkerSettings);
    if (!plan.Problem.empty()) {
        MessageBox(plan.Problem, mfError | mfOKButton);
        return {};
    }
    return plan;
}

constexpr const char* FlashBanner = " AVRDUDE is writing to the device, please wait... ";
constexpr const char* ResetBanner = " AVRDUDE is reading signature (performs a reset)";

}  // namespace

void TTOLVE::CompileMake() {
    const TBuildPlan plan = CheckedBuildPlan(*this);
    if (plan.Header.empty()) return;
    SaveFrontEditor(*this);
    MessageFolder.clear();
    TToolRun run(*this);
    const TRunEnd end = RunBuild(plan, run.Report, &run);
    run.Finish();
    if (end == TRunEnd::Failed) GoToFirstError();
}

void TTOLVE::BuildAndFlash() {
    const TBuildPlan build = CheckedBuildPlan(*this);
    if (build.Header.empty()) return;
    if (McuSettings.Flasher == FlasherSimulator) {
        const std::string elf = FocusedTitle.substr(0, FocusedTitle.size() - 1) + "elf";
        SaveFrontEditor(*this);
        MessageFolder.clear();
        TToolRun run(*this);
        const TRunEnd end = RunBuild(build, run.Report, &run);
        run.Finish();
        if (end == TRunEnd::Done) FlashSimulator(elf, true);
        if (end == TRunEnd::Failed) GoToFirstError();
        return;
    }
    // The HEX file that the build writes: the source's name ending in "hex".
    const std::string hex = FocusedTitle.substr(0, FocusedTitle.size() - 1) + "hex";
    const TProgrammerPlan flash = MakeFlashPlan(hex, McuSettings, ProgPortSetting);
    if (!flash.Problem.empty()) {
        MessageBox(flash.Problem, mfError | mfOKButton);
        return;
    }
    if (flash.PortIsUSB) {
        MyMessage(flash.UsbMessage);
        return;
    }
    SaveFrontEditor(*this);
    MessageFolder.clear();
    TToolRun run(*this);
    const TRunEnd end = RunBuild(build, run.Report, &run);
    if (end == TRunEnd::Done) {
        TPortHandOver handOver(flash.Command);
        RunProgrammer(flash, run.Report, &run);
    }
    run.Finish();
    if (end == TRunEnd::Failed) GoToFirstError();
}

void TTOLVE::BuildAll() {
    // The front file passes Compile-Build's checks, with its messages.
    if (CheckedBuildPlan(*this).Header.empty()) return;
    const std::string front = FocusedTitle;
    if (!SaveModifiedEditors()) return;
    // Planned after the saves: which objects are out of date depends on
    // the times the sources have now.
    const TBuildAllPlan plan = MakeBuildAllPlan(front, McuSettings.McuTyp, LinkerSettings);
    if (!plan.Problem.empty()) {
        MessageBox(plan.Problem, mfError | mfOKButton);
        return;
    }
    MessageFolder = plan.Directory;
    TToolRun run(*this);
    const TRunEnd end = RunBuildAll(plan, run.Report, &run);
    run.Finish();
    if (end == TRunEnd::Failed) GoToFirstError();
}

void TTOLVE::FlashMCU() {
    AskFocusedTitle(*this);
    // No file editor has answered yet: there is no HEX file to name.
    if (FocusedTitle == Untitled || FocusedTitle.empty()) return;
    if (McuSettings.Flasher == FlasherSimulator) {
        if (!McuName(McuSettings.McuTyp)) {
            MessageBox(
                SettingProblem("controller", McuSettings.McuTyp, "Microcontroller & Programmer"),
                mfError | mfOKButton);
            return;
        }
        FlashSimulator(FocusedTitle.substr(0, FocusedTitle.size() - 1) + "elf");
        return;
    }
    const std::string hex = FocusedTitle.substr(0, FocusedTitle.size() - 1) + "hex";
    const TProgrammerPlan plan = MakeFlashPlan(hex, McuSettings, ProgPortSetting);
    if (!plan.Problem.empty()) {
        MessageBox(plan.Problem, mfError | mfOKButton);
        return;
    }
    ShowToolBanner(*this, FlashBanner);
    if (plan.PortIsUSB) {
        MyMessage(plan.UsbMessage);
        return;
    }
    RunProgrammerCommand(*this, plan, {" ", FlashBanner});
}

void TTOLVE::ResetMCU() {
    if (McuSettings.Flasher == FlasherSimulator) {
        ResetSimulator();
        return;
    }
    const TProgrammerPlan plan = MakeResetPlan(McuSettings, ProgPortSetting);
    if (!plan.Problem.empty()) {
        MessageBox(plan.Problem, mfError | mfOKButton);
        return;
    }
    ShowToolBanner(*this, ResetBanner);
    if (plan.PortIsUSB) {
        MyMessage(plan.UsbMessage);
        return;
    }
    RunProgrammerCommand(*this, plan, {" ", ResetBanner});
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
