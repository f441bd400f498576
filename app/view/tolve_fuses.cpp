// Reading the fuses, and what surrounds writing them: the values are checked
// for a lock-out before anything runs, the chip's current values are read
// so that the confirmation shows what changes, and after writing they are
// read back to see that the chip holds them.
#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "app/view/my_message.h"
#include "app/view/port_hand_over.h"
#include "app/view/tolve_app.h"
#include "app/view/tool_run.h"
#include "settings/core/settings.h"
#include "toolchain/fuse_bits.h"
#include "toolchain/fuse_read.h"
#include "toolchain/fuse_text.h"
#include "toolchain/output_lines.h"
#include "toolchain/programmer_plan.h"
#include "tui/app/desktop.h"
#include "tui/app/message_box.h"

namespace {

constexpr const char* ReadBanner = " AVRDUDE is reading the fuses, please wait...";
constexpr const char* FuseQuestion =
    "\x03"
    "Flashing the fuse with incorrect\r\x03parameter can damage the\r\x03"
    "MCU. Do you want to continue ?";
constexpr int QuestionLines = 3;
// The widest confirmation box; its text is five columns narrower.
constexpr int ChangeBoxWidth = 76;

// avrdude's messages show while it reads, so that a read that hangs says
// why; once the values are there they take the messages' place.
TFuseRead ReadShowingMessages(const TProgrammerPlan& plan, const TFuseLayout& layout,
                              TToolRun& run) {
    size_t shown = 0;
    TFuseRead read = RunFuseRead(plan, layout, &run, [&run, &shown](std::string_view line) {
        run.Report.Add(line);
        ++shown;
    });
    if (read.Values) run.Report.DropLast(shown);
    return read;
}

// The chip's current fuses; none when they cannot be read. The output
// window keeps what the read said, behind the confirmation.
std::optional<TFuseValues> ReadCurrentFuses(TTOLVE& app, const TFuseLayout& layout) {
    const TProgrammerPlan plan = MakeFuseReadPlan(FuseSettings, ProgPortSetting);
    if (!plan.Problem.empty() || plan.PortIsUSB) return std::nullopt;
    TPortHandOver handOver(plan.Command);
    TToolRun run(app, {" ", ReadBanner});
    const TFuseRead read = ReadShowingMessages(plan, layout, run);
    if (read.Values) {
        std::string now = "Current fuses:";
        for (size_t b = 0; b < FuseByteCount; ++b)
            if (read.Values->Byte[b])
                now += std::string(b ? ", " : " ") + layout.Bytes[b].Memory + " " +
                       FuseHex(*read.Values->Byte[b]);
        run.Report.Add(now);
    } else {
        run.Report.Add(read.Failure);
        run.Report.Add("The current fuse values are unknown.");
    }
    run.Finish();
    return read.Values;
}

// The warning question with the change above it, in a box as big as it
// needs. When the desktop is too low for that, the change goes to the
// output window and the question comes in the usual box.
uint16_t AskWithChange(TTOLVE& app, const TFuseLayout& layout,
                       const std::optional<TFuseValues>& from, const TFuseValues& to) {
    const TPoint desk = TProgram::DeskTop->Size;
    const int width = std::min(ChangeBoxWidth, static_cast<int>(desk.X));
    const std::vector<std::string> change =
        FuseChangeLines(layout, from, to, static_cast<size_t>(std::max(width - 5, 20)));
    const int height = static_cast<int>(change.size()) + 1 + QuestionLines + 5;
    if (height > desk.Y || width < MessageBoxWidth) {
        Kill_Lines();
        for (size_t i = 0; i < change.size() && i < static_cast<size_t>(MaxLines); ++i)
            Lines[i] = change[i];
        LineCount = static_cast<int16_t>(std::min(change.size(), static_cast<size_t>(MaxLines)));
        app.SendOutputUpdate();
        // At the top, so that the output window's last lines stay in sight.
        TRect r(0, 0, MessageBoxWidth, MessageBoxHeight);
        r.Move((desk.X - MessageBoxWidth) / 2, 0);
        return MessageBoxRect(r, FuseQuestion, mfWarning | mfYesButton | mfCancelButton);
    }
    std::string text;
    for (const std::string& line : change) text += line + "\r";
    text += std::string("\r") + FuseQuestion;
    TRect r(0, 0, width, height);
    r.Move((desk.X - width) / 2, (desk.Y - height) / 2);
    return MessageBoxRect(r, text, mfWarning | mfYesButton | mfCancelButton);
}

void ShowCancelled(TTOLVE& app) {
    Kill_Lines();
    Lines[0] = "Flash fuses was canceld";
    LineCount = 1;
    app.SendOutputUpdate();
}

// Values no preset has: refused before anything runs.
void RefuseLockOut(TTOLVE& app, const std::vector<std::string>& reasons) {
    Kill_Lines();
    Lines[0] = "Flash fuses was refused: the new values would lock the ISP programmer out.";
    LineCount = 1;
    for (const std::string& reason : reasons)
        if (LineCount < MaxLines) Lines[static_cast<size_t>(LineCount++)] = reason;
    app.SendOutputUpdate();
    MessageBox(
        "\x03These fuse values would lock\r\x03the ISP programmer out for good.\r\x03"
        "Nothing was written; the Output\r\x03window says why.",
        mfError | mfOKButton);
}

}  // namespace

void TTOLVE::ReadFuses() {
    const TProgrammerPlan plan = MakeFuseReadPlan(FuseSettings, ProgPortSetting);
    if (!plan.Problem.empty()) {
        MessageBox(plan.Problem, mfError | mfOKButton);
        return;
    }
    if (plan.PortIsUSB) {
        MyMessage(plan.UsbMessage);
        return;
    }
    const TFuseLayout& layout = *FuseLayout(FuseSettings.McuTyp);
    TPortHandOver handOver(plan.Command);
    TToolRun run(*this, {" ", ReadBanner});
    for (const std::string& line : plan.Header) run.Report.Add(line);
    const TFuseRead read = ReadShowingMessages(plan, layout, run);
    if (read.Values) {
        for (const std::string& line : FuseReport(layout, *read.Values)) run.Report.Add(line);
    } else {
        run.Report.Add(read.Failure,
                       read.Status.Cancelled ? TMessageKind::Warning : TMessageKind::Error);
    }
    run.Finish();
}

void TTOLVE::WriteFuses(const TProgrammerPlan& plan) {
    const TFuseLayout* layout = FuseLayout(FuseSettings.McuTyp);
    const auto values = FuseValuesFromArgs(plan.Command.Argv);
    if (layout && values) {
        const std::vector<std::string> lockOuts = FuseLockOuts(*layout, *values);
        if (!lockOuts.empty()) {
            RefuseLockOut(*this, lockOuts);
            return;
        }
    }
    // The serial cable on "USB" reaches no chip: only the question, as ever.
    const bool reachable = layout && values && !plan.PortIsUSB;
    const std::optional<TFuseValues> current =
        reachable ? ReadCurrentFuses(*this, *layout) : std::nullopt;
    const uint16_t answer =
        reachable ? AskWithChange(*this, *layout, current, *values)
                  : MessageBox(FuseQuestion, mfWarning | mfYesButton | mfCancelButton);
    if (answer != cmYes) {
        ShowCancelled(*this);
        return;
    }
    if (plan.PortIsUSB) {
        Kill_Lines();
        LineCount = 0;
        MyMessage(plan.UsbMessage);
        return;
    }
    // No banner: avrdude's lines come under the header and the command.
    TPortHandOver handOver(plan.Command);
    TToolRun run(*this);
    if (RunProgrammer(plan, run.Report, &run) == TRunEnd::Done && reachable) {
        const TProgrammerPlan readBack = MakeFuseReadPlan(FuseSettings, ProgPortSetting);
        const TFuseRead read = RunFuseRead(readBack, *layout, &run);
        const bool holds = read.Values && FusesHold(*layout, *values, *read.Values);
        if (read.Status.Cancelled)
            run.Report.Add("Fuses not verified: reading them back was cancelled.",
                           TMessageKind::Warning);
        else
            run.Report.Add(FuseVerifyLine(*layout, *values, read.Values),
                           holds         ? TMessageKind::None
                           : read.Values ? TMessageKind::Error
                                         : TMessageKind::Warning);
    }
    run.Finish();
}
