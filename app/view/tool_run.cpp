#include "app/view/tool_run.h"

#include <cctype>
#include <chrono>

#include "app/view/message_status_line.h"
#include "app/view/output_window.h"
#include "app/view/tolve_app.h"
#include "settings/core/settings_ext.h"
#include "toolchain/output_lines.h"
#include "toolchain/tool_output.h"
#include "tui/app/clock_view.h"
#include "tui/app/heap_view.h"
#include "tui/terminal/termination.h"

namespace {

long NowMs() {
    using namespace std::chrono;
    return static_cast<long>(
        duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// Ctrl+Break has no code of its own in a terminal; Ctrl+C is what it sends.
bool IsCancelKey(const TEvent& ev) {
    if (ev.What != evKeyDown) return false;
    const uint16_t key = ev.KeyDown.KeyCode;
    return key == kbEsc || key == kbCtrlC || (key & 0xFF) == 0x03;
}

}  // namespace

TToolRun::TToolRun(TTOLVE& app, std::vector<std::string> preamble)
    : Report(static_cast<size_t>(MaxLines)), App(app), Preamble(std::move(preamble)) {
    Report.ShowCommands = SettingsExt.ShowCommandLines;
    App.Flush();
}

TToolRun::~TToolRun() {
    if (!Finished) Finish();
}

void TToolRun::Started(const std::string& program) {
    Program = program;
    if (App.OutWindow) App.OutWindow->SetActivity(program + " running - Esc cancels");
    ShowLines();
}

bool TToolRun::Pump() {
    ReadInput();
    // Told to end (SIGTERM, SIGHUP): the tool is stopped like a cancel, so
    // that the event loop, back from the command, rescues the text and ends
    // without leaving the tool running.
    if (PendingTermination() != 0 && !CancelAsked && !Program.empty()) CancelAsked = true;
    if (App.Clock) App.Clock->Update();
    if (App.Heap) App.Heap->Update();
    // The monitor goes on reading while the tool runs (its port is not the
    // one handed to a programmer, or that one is away meanwhile).
    App.ServeMonitor();
    const long now = NowMs();
    if (Report.Version() != ShownVersion && now - LastShown >= RedrawMs) {
        ShowLines();
    } else if (now - LastFlush >= RedrawMs) {
        App.Flush();
        LastFlush = now;
    }
    return CancelAsked;
}

void TToolRun::ReadInput() {
    TEvent ev;
    while (App.Term.GetEvent(ev, 0)) {
        if (ev.What == evCommand && ev.Message.Command == cmScreenResized) {
            const TPoint size = App.Term.Size();
            App.SetScreenSize(size.X, size.Y);
        } else if (IsCancelKey(ev) && !CancelAsked && !Program.empty()) {
            CancelAsked = true;
            if (App.OutWindow) App.OutWindow->SetActivity("stopping " + Program + "...");
        }
    }
}

void TToolRun::ShowLines() {
    PublishToolLines(Preamble, Report);
    App.SendOutputUpdate(&Report);
    ShownVersion = Report.Version();
    LastShown = LastFlush = NowMs();
}

void TToolRun::Ended(const std::string& program, int status) {
    EndedProgram = program;
    EndedStatus = status;
}

void TToolRun::Finish() {
    Finished = true;
    ReadInput();
    if (App.OutWindow) App.OutWindow->SetActivity("");
    PublishToolLines(Report);
    App.SetMessageTargets(Report);
    App.SendOutputUpdate(&Report);
}

void TToolRun::Finish(TRunEnd end, const std::string& what, const std::string& reason) {
    std::string said;
    if (end == TRunEnd::Failed) {
        std::string line = what + " failed";
        if (!reason.empty())
            line += ": " + reason;
        else if (!EndedProgram.empty() && EndedStatus != 0)
            line += ": " + EndedProgram + " ended with exit status " + std::to_string(EndedStatus);
        line[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(line[0])));
        Report.Add(line, TMessageKind::Failure);
        said = line;
    }
    Finish();
    // A cancel has its own line from the runner and needs no more.
    if (end != TRunEnd::Failed) return;
    if (App.OutWindow) App.OutWindow->SetOutcome(what + " failed");
    if (auto* status = dynamic_cast<TMessageStatusLine*>(App.StatusLine)) status->ShowMessage(said);
    App.Flush();
}
