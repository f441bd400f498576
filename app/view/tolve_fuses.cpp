// Reading the fuses, and what surrounds writing them: the values are checked
// for a lock-out before anything runs, the chip's current values are read
// so that the confirmation shows what changes, and after writing they are
// read back to see that the chip holds them.
#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "app/view/fuse_bits_dialog.h"
#include "app/view/my_message.h"
#include "app/view/port_hand_over.h"
#include "app/view/tolve_app.h"
#include "app/view/tool_run.h"
#include "project/chips/chips.h"
#include "settings/core/settings.h"
#include "toolchain/fuse_bits.h"
#include "toolchain/fuse_chip.h"
#include "toolchain/fuse_editor.h"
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

// Values that would shut the programmer out: the output window shows why
// and what they change, and they are written only when the user types the
// controller's name. Refused, it says so there.
bool PassLockOutGuard(TTOLVE& app, const TFuseLayout& layout,
                      const std::vector<std::string>& change,
                      const std::vector<std::string>& reasons) {
    std::vector<std::string> lines{"The new fuse values would lock the ISP programmer out."};
    lines.insert(lines.end(), reasons.begin(), reasons.end());
    lines.insert(lines.end(), change.begin(), change.end());
    ShowLines(app, lines);
    if (ConfirmLockOut(layout.Controller, reasons)) return true;
    lines[0] = "Flash fuses was refused: the new values would lock the ISP programmer out.";
    ShowLines(app, lines);
    return false;
}

// What a fuse command works on: the layout, and the commands that read
// and write the chip's fuses. The four old controllers keep their typed
// layouts and commands; any other comes from the controller table.
struct TFuseTarget {
    TFuseLayout Layout{};
    TProgrammerPlan ReadPlan;
    const TChip* Chip = nullptr;  // null: the fuse settings' controller number
    FuseDatVal Fuse{};
    int32_t Port = 0;

    TProgrammerPlan WritePlan(const TFuseValues& values) const {
        if (Chip) return MakeChipFuseWritePlan(*Chip, Fuse.Flasher, Port, values);
        return MakeFuseWritePlan(Fuse, Port, values);
    }
};

TFuseTarget SettingsTarget(const FuseDatVal& fuse, int32_t port) {
    TFuseTarget t;
    t.Fuse = fuse;
    t.Port = port;
    t.ReadPlan = MakeFuseReadPlan(fuse, port);
    if (const TFuseLayout* layout = FuseLayout(fuse.McuTyp)) t.Layout = *layout;
    return t;
}

TFuseTarget ChipTarget(const TChip& chip, const FuseDatVal& fuse, int32_t port) {
    const int32_t mcuTyp = McuTypOfChip(chip);
    if (mcuTyp >= 0) return SettingsTarget({mcuTyp, fuse.Clock, fuse.Flasher}, port);
    TFuseTarget t;
    t.Chip = &chip;
    t.Fuse = fuse;
    t.Port = port;
    t.ReadPlan = MakeChipFuseReadPlan(chip, fuse.Flasher, port);
    t.Layout = FuseLayoutOf(chip);
    return t;
}

// False, with the message shown, when the read cannot run.
bool CanRead(const TProgrammerPlan& plan) {
    if (!plan.Problem.empty()) {
        MessageBox(plan.Problem, mfError | mfOKButton);
        return false;
    }
    if (plan.PortIsUSB) {
        // The serial cable on "USB" reaches no chip.
        Kill_Lines();
        LineCount = 0;
        MyMessage(plan.UsbMessage);
        return false;
    }
    return true;
}

void ShowForeign(const std::string& text) {
    // Wide enough for the sentence the output window has on one line.
    const TPoint desk = TProgram::DeskTop->Size;
    const int width = std::min(60, static_cast<int>(desk.X));
    TRect r(0, 0, width, MessageBoxHeight);
    r.Move((desk.X - width) / 2, (desk.Y - MessageBoxHeight) / 2);
    MessageBoxRect(r, text, mfError | mfOKButton);
}

void ShowUnread() {
    MessageBox(
        "\x03The chip's fuses could not be read,\r\x03so nothing was written. The "
        "Output\r\x03window says why.",
        mfError | mfOKButton);
}

// The one way fuses are written, whatever asks for it.
void WriteFusesTo(TTOLVE& app, const TFuseTarget& target, const TFuseEdit& edit) {
    // The chip is read first, and the values written are the chip's with
    // the edit's bits changed.
    const TProgrammerPlan& readPlan = target.ReadPlan;
    if (!CanRead(readPlan)) return;
    const TFuseLayout& layout = target.Layout;
    const TCurrentFuses current = ReadCurrentFuses(app, readPlan, layout);
    if (current.Cancelled) {
        ShowCancelled(app);
        return;
    }
    if (!current.Foreign.empty()) {
        ShowForeign(current.Foreign);
        return;
    }
    const auto values = current.Values ? ApplyFuseEdit(edit, *current.Values) : std::nullopt;
    if (!values) {
        ShowUnread();
        return;
    }
    const std::vector<std::string> lockOuts = FuseLockOuts(layout, *values, current.Values);
    if (!lockOuts.empty() &&
        !PassLockOutGuard(
            app, layout,
            FuseChangeLines(layout, current.Values, *values, static_cast<size_t>(ChangeBoxWidth)),
            lockOuts))
        return;
    if (FusesHold(layout, *values, *current.Values)) {
        std::vector<std::string> lines = FuseReport(layout, *current.Values);
        lines.insert(lines.begin(),
                     "The chip already holds these fuse values: nothing was written.");
        ShowLines(app, lines);
        return;
    }
    if (AskWithChange(app, layout, current.Values, *values) != cmYes) {
        ShowCancelled(app);
        return;
    }
    const TProgrammerPlan plan = target.WritePlan(*values);
    // No banner: avrdude's lines come under the header and the command.
    TPortHandOver handOver(plan.Command);
    TToolRun run(app);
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

// Read Fuses: the bytes decoded, then the signature (who answered) and
// the lock byte.
void ReadAndShowFuses(TTOLVE& app, TFuseTarget target) {
    AddIdentityRead(target.ReadPlan);
    const TProgrammerPlan& plan = target.ReadPlan;
    if (!plan.Problem.empty()) {
        MessageBox(plan.Problem, mfError | mfOKButton);
        return;
    }
    if (plan.PortIsUSB) {
        MyMessage(plan.UsbMessage);
        return;
    }
    TPortHandOver handOver(plan.Command);
    TToolRun run(app, {" ", ReadBanner});
    for (const std::string& line : plan.Header) run.Report.Add(line);
    const TFuseRead read = ReadShowingMessages(plan, target.Layout, run);
    if (read.Values) {
        for (const std::string& line : FuseReport(target.Layout, *read.Values))
            run.Report.Add(line);
        // One line, so that the header stays in sight in the output window.
        std::string identity = read.Signature ? SignatureText(*read.Signature) : "";
        if (read.Lock) {
            std::string lock = LockByteText(*read.Lock);
            if (!identity.empty()) {
                lock[0] = 'l';
                identity += "; ";
            }
            identity += lock;
        }
        if (!identity.empty()) run.Report.Add(identity);
    } else {
        run.Report.Add(read.Failure,
                       read.Status.Cancelled ? TMessageKind::Warning : TMessageKind::Error);
    }
    run.Finish();
}

}  // namespace

void TTOLVE::ReadFuses() {
    ReadAndShowFuses(*this, SettingsTarget(FuseSettings, ProgPortSetting));
}

void TTOLVE::ReadFusesOf(const TChip& chip) {
    ReadAndShowFuses(*this, ChipTarget(chip, FuseSettings, ProgPortSetting));
}

void TTOLVE::WriteFuses(const TFuseEdit& edit) {
    WriteFusesTo(*this, SettingsTarget(FuseSettings, ProgPortSetting), edit);
}

void TTOLVE::WriteFusesOf(const TChip& chip, const TFuseEdit& edit) {
    WriteFusesTo(*this, ChipTarget(chip, FuseSettings, ProgPortSetting), edit);
}

void TTOLVE::EditFuseBits(const TChip& chip) {
    const TFuseTarget target = ChipTarget(chip, FuseSettings, ProgPortSetting);
    if (!CanRead(target.ReadPlan)) return;
    // The editor starts from what the chip holds.
    const TCurrentFuses current = ReadCurrentFuses(*this, target.ReadPlan, target.Layout);
    if (current.Cancelled) return;
    if (!current.Foreign.empty()) {
        ShowForeign(current.Foreign);
        return;
    }
    if (!current.Values) {
        MessageBox(
            "\x03The chip's fuses could not be read.\r\x03The Output window says why.",
            mfError | mfOKButton);
        return;
    }
    TFuseBitEdit edit(target.Layout, *current.Values, FactoryFuseValues(chip));
    auto d = ValidView(std::make_unique<TFuseBitsDialog>(edit, target.Layout.Controller));
    if (!d) return;
    const uint16_t c = DeskTop->ExecView(d.get());
    d.reset();
    if (c != cmOK) return;
    if (!edit.AnyChange()) {
        MessageBox("\x03No field was changed:\r\x03nothing was written.", mfInformation | mfOKButton);
        return;
    }
    WriteFusesTo(*this, target, edit.Edit());
}
