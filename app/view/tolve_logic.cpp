// The simulated board's pins over time: recording switched on and off,
// the trace fetched from tolve-sim (it writes it into the IDE's private
// folder on "trace save", then says "trace saved"), shown in the Logic
// analyser window or written as VCD. While debugging, the debugged
// program's simulator takes the same commands through the debugger.
#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/view/tolve_app.h"
#include "project/chips/chip_extras.h"
#include "project/chips/chips.h"
#include "sim/controllers.h"
#include "sim/pin_trace.h"
#include "sim/view/board_window.h"
#include "sim/view/logic_view.h"
#include "toolchain/output_lines.h"
#include "tui/app/desktop.h"
#include "tui/app/file_dialog.h"
#include "tui/app/message_box.h"

namespace {

// Compares pointers without following v, so it can be asked about a window that may be gone; a
// null v or desk gives false.
bool OnDesk(TDeskTop* desk, const TView* v) {
    return v && desk && desk->FirstThat([v](TView* w) { return w == v; });
}

// The board the trace commands are about: the debugged program's while
// debugging, else the running simulation's; null without either.
const TBoardState* TracedBoard(const TTOLVE& app) {
    // A debugger takes precedence even before its board has a chip name: the answer is then null,
    // not the other simulation's board.
    if (app.Debug.Debugger) return app.Debug.Board.Mcu.empty() ? nullptr : &app.Debug.Board;
    if (app.Sim && app.Sim->Active()) return &app.Sim->State();
    return nullptr;
}

// Makes the same choice as TracedBoard, so a command goes to the board whose state was looked at.
// The debugger gets it as formatted text, the simulation as the command itself.
bool SendToTraced(TTOLVE& app, const TSimCommand& c) {
    if (app.Debug.Debugger) return app.Debug.Debugger->SendToSimulator(FormatSimCommand(c));
    if (!app.Sim || !app.Sim->Active()) return false;
    app.Sim->Send(c);
    return true;
}

void NotRunning() {
    MessageBox(
        "\x03The Simulator is not running.\r\x03"
        "Flash a program into it (F8) or debug one (Ctrl+F7).",
        mfInformation | mfOKButton);
}

// The bits of each of the trace's ports that are pins of the chip.
std::vector<uint8_t> PinsOfTrace(const TPinTrace& trace, const std::string& mcu) {
    // All eight bits count as pins until the chip says otherwise, so an unknown chip or port keeps
    // 0xFF.
    std::vector<uint8_t> pins(trace.Ports.size(), 0xFF);
    const TChip* chip = FindChip(mcu);
    if (!chip) return pins;
    for (std::size_t i = 0; i < trace.Ports.size(); ++i)
        if (const auto port = ChipPort(*chip, trace.Ports[i])) pins[i] = port->Pins;
    return pins;
}

// Asks tolve-sim for what it recorded; it comes back in TraceArrived.
// Quiet: no message where there is nothing to fetch.
bool RequestTrace(TTOLVE& app, TTOLVE::TTraceWant want, bool quiet = false) {
    const TBoardState* board = TracedBoard(app);
    if (!board) {
        if (!quiet) NotRunning();
        return false;
    }
    // While recording is on, a count of 0 is accepted; with it off there must be at least one
    // recorded change.
    if (!board->TraceKnown || (!board->Recording && board->TraceCount == 0)) {
        if (!quiet)
            MessageBox(
                "\x03Nothing has been recorded yet.\r\x03"
                "Switch recording on first (T in the Board window).",
                mfInformation | mfOKButton);
        return false;
    }
    std::string error;
    const std::string path = app.TraceFolder.NextPath(error);
    TSimCommand save{TSimCommandKind::TraceSave};
    save.Path = path;
    // Without a path nothing is sent, and error holds the reason. If the send is refused instead,
    // error is empty and the general message is shown.
    if (path.empty() || !SendToTraced(app, save)) {
        if (!quiet)
            MessageBox("\x03" + (error.empty() ? std::string("The simulator takes no commands now.")
                                               : "The trace cannot be fetched:\r\x03" + error),
                       mfError | mfOKButton);
        return false;
    }
    // Noted only once the command is accepted, so a failed request leaves an earlier one waiting.
    // The save counter tells when the answer comes: asked at 2, TraceArrived acts when the board
    // reports 3.
    app.TraceFile = path;
    app.TraceWant = want;
    app.TraceSavesSeen = board->TraceSaves;
    return true;
}

// "build/blink.elf" becomes "build/blink.vcd", beside the program.
std::string DefaultVcdName(const std::string& elf) {
    if (elf.empty()) return "trace.vcd";
    std::filesystem::path p(elf);
    p.replace_extension(".vcd");
    return p.string();
}

}  // namespace

void TTOLVE::ToggleTraceRecording() {
    const TBoardState* board = TracedBoard(*this);
    if (!board) {
        NotRunning();
        return;
    }
    // Sends the opposite of what the board last reported; Recording itself is not changed here.
    if (!SendToTraced(*this,
                      {board->Recording ? TSimCommandKind::TraceOff : TSimCommandKind::TraceOn}))
        MessageBox("\x03The simulator takes no commands now.", mfError | mfOKButton);
}

void TTOLVE::ShowTrace() {
    RequestTrace(*this, TTraceWant::Show);
}

void TTOLVE::ExportTraceVcd() {
    // Checked before the dialog, so that no file name is asked for in vain.
    if (!TracedBoard(*this)) {
        NotRunning();
        return;
    }
    char fileName[TFileDialog::RecordSize] = {};
    // copy adds no terminating zero; the zeroed buffer and the byte held back supply it.
    DefaultVcdName(TracedElf).copy(fileName, sizeof fileName - 1);
    auto d = std::make_unique<TFileDialog>("*.vcd", "Export trace as VCD", "~N~ame", fdOKButton, 5);
    if (ExecuteDialog(std::move(d), fileName) == cmCancel) return;
    std::error_code ec;
    if (std::filesystem::exists(fileName, ec) &&
        MessageBox("\x03" + std::string(fileName) + "\r\x03is there already. Replace it?",
                   mfConfirmation | mfYesButton | mfNoButton) != cmYes)
        return;
    // Must be set before the request, because TraceArrived writes to this name later.
    VcdFile = fileName;
    RequestTrace(*this, TTraceWant::Vcd);
}

void TTOLVE::RefreshTraceOnStop() {
    if (OnDesk(DeskTop, Logic)) RequestTrace(*this, TTraceWant::Refresh, true);
}

void TTOLVE::TraceArrived(const TBoardState& board) {
    // Board reports also come without a new save; those, and saves nobody waits for, end here.
    if (TraceWant == TTraceWant::None || board.TraceSaves == TraceSavesSeen) return;
    // Counted before the path is compared, so an overtaken file is dealt with once. TraceWant
    // stays set: after requests A and B, A's arrival is dropped and B's is still awaited.
    TraceSavesSeen = board.TraceSaves;
    if (board.TraceSavedPath != TraceFile) {
        // An earlier request's file, overtaken by the last one: not wanted.
        std::error_code ignored;
        // The path comes from the simulator's report, so a file is removed only if it lies
        // directly in the trace folder.
        if (!TraceFolder.Path().empty() &&
            std::filesystem::path(board.TraceSavedPath).parent_path() == TraceFolder.Path())
            std::filesystem::remove(board.TraceSavedPath, ignored);
        return;
    }
    const TTraceWant want = TraceWant;
    // Cleared before the work starts, so every return below leaves no request pending.
    TraceWant = TTraceWant::None;
    TPinTrace trace;
    std::string error;
    const bool loaded = LoadTrace(TraceFile, trace, error);
    std::error_code ignored;
    // Removed whether or not it could be read; from here on the trace is in memory.
    std::filesystem::remove(TraceFile, ignored);
    if (!loaded) {
        MessageBox("\x03The trace cannot be read:\r\x03" + error, mfError | mfOKButton);
        return;
    }
    // Worked out while trace is still whole, as it is moved into the window below.
    std::vector<uint8_t> pins = PinsOfTrace(trace, board.Mcu);
    if (want == TTraceWant::Vcd) {
        const std::size_t events = trace.Size();
        if (!WriteVcd(trace, pins, VcdFile, error)) {
            MessageBox("\x03The VCD file cannot be written:\r\x03" + error, mfError | mfOKButton);
            return;
        }
        AddOutputLine("Trace: " + std::to_string(events) + " changes saved as " + VcdFile);
        return;
    }
    if (OnDesk(DeskTop, Logic)) {
        Logic->Replace(std::move(trace), std::move(pins));
        // A refresh after a stop renews the contents but does not bring the window to the front.
        if (want == TTraceWant::Show) Logic->Select();
        return;
    }
    // The window was closed while its refresh was on the way; it is not opened again.
    if (want != TTraceWant::Show) return;
    // Along the bottom of the desktop, the width of it.
    const TPoint desk = DeskTop->Size;
    // On a desktop 23 rows high the window takes rows 7 to 22; one of 12 rows is filled from top
    // to bottom.
    const int height = std::min(desk.Y, 16);
    auto w = std::make_unique<TLogicWindow>(TRect(0, desk.Y - height, desk.X, desk.Y),
                                            std::move(trace), std::move(pins));
    // Closing the window resets the pointer, so the next ShowTrace makes a new one.
    w->Closed = [this] { Logic = nullptr; };
    Logic = DeskTop->Insert(std::move(w));
}

void TTOLVE::FitBoardWindow(TBoardWindow* w, const TBoardState& board) {
    if (!w || !DeskTop) return;
    const auto chip = FindSimController(board.Mcu);
    // For an unknown controller the reported ports are counted, but at least 3.
    const int ports = chip ? static_cast<int>(chip->Ports.size())
                           : std::max(3, static_cast<int>(board.Ports.size()));
    // The desktop's height is the limit, though never below 10: a wanted 18 becomes 15 on a
    // desktop of 15 rows and 10 on one of 6.
    const int height =
        std::min(BoardWindowSize(ports, board.AnalogInputs).Y, std::max(DeskTop->Size.Y, 10));
    if (w->Size.Y == height) return;
    TRect r = w->GetBounds();
    // The top edge stays and only the bottom moves.
    r.B.Y = r.A.Y + height;
    w->Locate(r);
}

void TTOLVE::WireBoardTraceKeys(TBoardWindow* w) {
    if (!w) return;
    // The handlers hold this, so the application must outlive the window's view.
    w->View->ShowTrace = [this] { ShowTrace(); };
    w->View->ExportVcd = [this] { ExportTraceVcd(); };
}
