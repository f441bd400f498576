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
// Enter alone never writes: Cancel is the default.
constexpr uint16_t QuestionFlags = mfWarning | mfYesButton | mfCancelButton | mfDefaultLast;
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

// How reading the chip's current fuses ended.
struct TCurrentFuses {
    std::optional<TFuseValues> Values;
    bool Cancelled = false;
    std::string Foreign;  // another chip answered: who, in words
};

// The chip's current fuses, read before a write. The output window keeps
// what the read said, behind the question; when the values cannot be read,
// it says why and that nothing was written.
TCurrentFuses ReadCurrentFuses(TTOLVE& app, const TProgrammerPlan& plan,
                               const TFuseLayout& layout) {
    TPortHandOver handOver(plan.Command);
    TToolRun run(app, {" ", ReadBanner});
    const TFuseRead read = ReadShowingMessages(plan, layout, run);
    TCurrentFuses current;
    current.Cancelled = read.Status.Cancelled;
    if (read.Values) {
        std::string now = "Current fuses:";
        for (size_t b = 0; b < FuseByteCount; ++b)
            if (read.Values->Byte[b])
                now += std::string(b ? ", " : " ") + layout.Bytes[b].Memory + " " +
                       FuseHex(*read.Values->Byte[b]);
        run.Report.Add(now);
        current.Values = read.Values;
    } else if (read.Foreign) {
        current.Foreign = ForeignChipText(layout, *read.Foreign) + ": nothing was written.";
        run.Report.Add(current.Foreign, TMessageKind::Error);
    } else if (!read.Status.Cancelled) {
        run.Report.Add(read.Failure, TMessageKind::Error);
        run.Report.Add("The current fuse values are unknown: nothing was written.",
                       TMessageKind::Error);
    }
    run.Finish();
    return current;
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
        return MessageBoxRect(r, FuseQuestion, QuestionFlags);
    }
    std::string text;
    for (const std::string& line : change) text += line + "\r";
    text += std::string("\r") + FuseQuestion;
    TRect r(0, 0, width, height);
    r.Move((desk.X - width) / 2, (desk.Y - height) / 2);
    return MessageBoxRect(r, text, QuestionFlags);
}

void ShowCancelled(TTOLVE& app) {
    Kill_Lines();
    Lines[0] = "Flash fuses was canceld";
    LineCount = 1;
    app.SendOutputUpdate();
}

void ShowLines(TTOLVE& app, const std::vector<std::string>& lines) {
    Kill_Lines();
    LineCount = 0;
    for (const std::string& line : lines)
        if (LineCount < MaxLines) Lines[static_cast<size_t>(LineCount++)] = line;
    app.SendOutputUpdate();
}

// Values that would shut the programmer out: refused, with what they would
// change and why.
void RefuseLockOut(TTOLVE& app, const std::vector<std::string>& change,
                   const std::vector<std::string>& reasons) {
    std::vector<std::string> lines{
        "Flash fuses was refused: the new values would lock the ISP programmer out."};
    lines.insert(lines.end(), reasons.begin(), reasons.end());
    lines.insert(lines.end(), change.begin(), change.end());
    ShowLines(app, lines);
    MessageBox(
        "\x03These fuse values would lock\r\x03the ISP programmer out.\r\x03"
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

void TTOLVE::WriteFuses(const TFuseEdit& edit) {
    // Every fuse write comes here: the chip is read first, and the values
    // written are the chip's with the edit's bits changed.
    const TProgrammerPlan readPlan = MakeFuseReadPlan(FuseSettings, ProgPortSetting);
    if (!readPlan.Problem.empty()) {
        MessageBox(readPlan.Problem, mfError | mfOKButton);
        return;
    }
    if (readPlan.PortIsUSB) {
        // The serial cable on "USB" reaches no chip.
        Kill_Lines();
        LineCount = 0;
        MyMessage(readPlan.UsbMessage);
        return;
    }
    const TFuseLayout& layout = *FuseLayout(FuseSettings.McuTyp);
    const TCurrentFuses current = ReadCurrentFuses(*this, readPlan, layout);
    if (current.Cancelled) {
        ShowCancelled(*this);
        return;
    }
    if (!current.Foreign.empty()) {
        // Wide enough for the sentence the output window has on one line.
        const TPoint desk = TProgram::DeskTop->Size;
        const int width = std::min(60, static_cast<int>(desk.X));
        TRect r(0, 0, width, MessageBoxHeight);
        r.Move((desk.X - width) / 2, (desk.Y - MessageBoxHeight) / 2);
        MessageBoxRect(r, current.Foreign, mfError | mfOKButton);
        return;
    }
    const auto values = current.Values ? ApplyFuseEdit(edit, *current.Values) : std::nullopt;
    if (!values) {
        MessageBox(
            "\x03The chip's fuses could not be read,\r\x03so nothing was written. The "
            "Output\r\x03window says why.",
            mfError | mfOKButton);
        return;
    }
    const std::vector<std::string> lockOuts = FuseLockOuts(layout, *values, current.Values);
    if (!lockOuts.empty()) {
        RefuseLockOut(
            *this,
            FuseChangeLines(layout, current.Values, *values, static_cast<size_t>(ChangeBoxWidth)),
            lockOuts);
        return;
    }
    if (FusesHold(layout, *values, *current.Values)) {
        std::vector<std::string> lines = FuseReport(layout, *current.Values);
        lines.insert(lines.begin(),
                     "The chip already holds these fuse values: nothing was written.");
        ShowLines(*this, lines);
        return;
    }
    if (AskWithChange(*this, layout, current.Values, *values) != cmYes) {
        ShowCancelled(*this);
        return;
    }
    const TProgrammerPlan plan = MakeFuseWritePlan(FuseSettings, ProgPortSetting, *values);
    // No banner: avrdude's lines come under the header and the command.
    TPortHandOver handOver(plan.Command);
    TToolRun run(*this);
    if (RunProgrammer(plan, run.Report, &run) == TRunEnd::Done) {
        const TFuseRead read = RunFuseRead(readPlan, layout, &run);
        const bool holds = read.Values && FusesHold(layout, *values, *read.Values);
        if (read.Status.Cancelled)
            run.Report.Add("Fuses not verified: reading them back was cancelled.",
                           TMessageKind::Warning);
        else
            run.Report.Add(FuseVerifyLine(layout, *values, read.Values),
                           holds         ? TMessageKind::None
                           : read.Values ? TMessageKind::Error
                                         : TMessageKind::Warning);
    }
    run.Finish();
}
