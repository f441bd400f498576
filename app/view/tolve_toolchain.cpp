// The tool commands: Compile-Build, Flash, Reset Controller and the fuse
// programming that the Fuses dialog starts. The command lines and the
// running of the tools are the tool chain's; this is where they meet the
// editor windows, the message boxes and the output window.
#include <string>
#include <vector>

#include "app/core/output_lines.h"
#include "app/core/settings.h"
#include "app/view/my_message.h"
#include "app/view/tolve_app.h"
#include "editor/edit_window.h"
#include "editor/editor_commands.h"
#include "toolchain/build_plan.h"
#include "toolchain/programmer_plan.h"
#include "toolchain/tool_output.h"
#include "tui/app/message_box.h"

namespace {

constexpr const char* Untitled = "Untitled";

// The front edit window puts its file name into FocusedTitle.
void AskFocusedTitle(TTOLVE& app) {
    TEvent ev;
    ev.What = evBroadcast;
    ev.Message.Command = cmSetFocusedTitle;
    ev.Message.InfoPtr = nullptr;
    app.HandleEvent(ev);
}

// A two-line notice that stays on the screen while a tool runs; the buffer
// is then emptied for the command's own lines.
void ShowToolBanner(TTOLVE& app, const std::string& text) {
    Kill_Lines();
    Lines[0] = " ";
    Lines[1] = text;
    LineCount = 2;
    app.SendOutputUpdate();
    Kill_Lines();
    LineCount = 0;
}

void ShowReport(TTOLVE& app, const std::vector<std::string>& report) {
    PublishToolLines(report);
    app.SendOutputUpdate();
}

bool EndsWithDotC(const std::string& name) {
    return name.size() >= 2 && name.compare(name.size() - 2, 2, ".c") == 0;
}

void RunProgrammerCommand(TTOLVE& app, const TProgrammerPlan& plan) {
    ShowReport(app, RunProgrammer(plan));
}

}  // namespace

void TTOLVE::CompileMake() {
    AskFocusedTitle(*this);
    if (FocusedTitle == Untitled) return;
    const std::string name = FocusedTitle;
    if (!EndsWithDotC(name)) {
        MessageBox(
            "\x03Wrong file or filename\r\x03"
            "File-Extension must be .c",
            mfInformation | mfOKButton);
        return;
    }
    const TBuildPlan plan = MakeBuildPlan(name, McuSettings.McuTyp, LinkerSettings);
    if (!plan.Problem.empty()) {
        MessageBox(plan.Problem, mfError | mfOKButton);
        return;
    }
    TEvent save;
    save.What = evCommand;
    save.Message.Command = cmSave;
    save.Message.InfoPtr = nullptr;
    HandleEvent(save);
    // The saved editor is on the screen while the tools run.
    Flush();
    ShowReport(*this, RunBuild(plan));
}

void TTOLVE::FlashMCU() {
    AskFocusedTitle(*this);
    // No file editor has answered yet: there is no HEX file to name.
    if (FocusedTitle == Untitled || FocusedTitle.empty()) return;
    const std::string hex = FocusedTitle.substr(0, FocusedTitle.size() - 1) + "hex";
    const TProgrammerPlan plan = MakeFlashPlan(hex, McuSettings, ProgPortSetting);
    if (!plan.Problem.empty()) {
        MessageBox(plan.Problem, mfError | mfOKButton);
        return;
    }
    ShowToolBanner(*this, " AVRDUDE is writing to the device, please wait... ");
    if (plan.PortIsUSB) {
        MyMessage(PortIsUSBMessage);
        return;
    }
    RunProgrammerCommand(*this, plan);
}

void TTOLVE::ResetMCU() {
    const TProgrammerPlan plan = MakeResetPlan(McuSettings, ProgPortSetting);
    if (!plan.Problem.empty()) {
        MessageBox(plan.Problem, mfError | mfOKButton);
        return;
    }
    ShowToolBanner(*this, " AVRDUDE is reading signature (performs a reset)");
    if (plan.PortIsUSB) {
        MyMessage(PortIsUSBMessage);
        return;
    }
    RunProgrammerCommand(*this, plan);
}

void TTOLVE::FlashFuse() {
    const TProgrammerPlan plan = MakeFusePlan(FuseSettings, ProgPortSetting);
    if (!plan.Problem.empty()) {
        MessageBox(plan.Problem, mfError | mfOKButton);
        return;
    }
    const uint16_t answer = MessageBox(
        "\x03"
        "Flashing the fuse with incorrect\r\x03parameter can damage the\r\x03"
        "MCU. Do you want to continue ?",
        mfWarning | mfYesButton | mfCancelButton);
    Kill_Lines();
    if (answer != cmYes) {
        Lines[0] = "Flash fuses was canceld";
        LineCount = 1;
        SendOutputUpdate();
        return;
    }
    if (plan.PortIsUSB) {
        LineCount = 0;
        MyMessage(PortIsUSBMessage);
        return;
    }
    // No banner: the window keeps its old lines until avrdude is done.
    RunProgrammerCommand(*this, plan);
}
