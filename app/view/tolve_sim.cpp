// The simulated board: "Simulator" as a programmer. Flash starts tolve-sim
// on the front file's ELF file and opens the Board window (and the monitor
// on the board's UART when no monitor is open), Reset resets it; the idle
// step reads what the simulation reports.
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/view/lsp_session.h"
#include "app/view/tolve_app.h"
#include "project/chips/chip_extras.h"
#include "project/chosen_chip.h"
#include "project/project_file.h"
#include "serial/plot_window.h"
#include "serial/port_params.h"
#include "serial/rs232_window.h"
#include "settings/core/settings.h"
#include "settings/core/settings_ext.h"
#include "sim/controllers.h"
#include "sim/sim_client.h"
#include "sim/view/board_window.h"
#include "sim/view/logic_view.h"
#include "toolchain/output_lines.h"
#include "toolchain/settings_check.h"
#include "tui/app/desktop.h"
#include "tui/app/message_box.h"

namespace {

// The lines in the Output window; after what it shows when append is set.
void ShowLines(TTOLVE& app, const std::vector<std::string>& lines, bool append = false) {
    if (!append) {
        Kill_Lines();
        LineCount = 0;
    }
    for (const std::string& l : lines) {
        if (LineCount >= MaxLines) break;
        Lines[static_cast<size_t>(LineCount++)] = l;
    }
    app.SendOutputUpdate();
}

// The simulated board's UART as the monitor's port, with the monitor's
// other settings.
TermSetPara SimulatorMonitorSettings() {
    TermSetPara p = TermParams;
    p.Port = MonitorPortSimulator;
    return p;
}

// The open monitor, when it talks to the simulated board; else null.
TRS232Window* MonitorOnSimulator() {
    return OutWinP && OutWinP->DeviceName() == SimulatorPortName ? OutWinP : nullptr;
}

}  // namespace

TTOLVE::~TTOLVE() {
    EndDebugging();
    // The board window may outlive this part of the object: it must no
    // longer call back.
    if (Board) Board->Closed = nullptr;
    Board = nullptr;
    if (Logic) Logic->Closed = nullptr;
    Logic = nullptr;
    // And the debugged program's board, which may be left when the
    // session went before the window did.
    if (Debug.BoardWindow) Debug.BoardWindow->Closed = nullptr;
    Debug.BoardWindow = nullptr;
    // The same for the plot and the monitor that feeds it.
    if (Plot) Plot->Closed = nullptr;
    Plot = nullptr;
    if (OutWinP) OutWinP->Received = nullptr;
    if (Sim) Sim->Stop();
}

void TTOLVE::EndSimulation() {
    // The monitor lets go of the board's terminal and says so; its number
    // passes to the next program that asks for one.
    if (TRS232Window* monitor = MonitorOnSimulator()) monitor->SimulationEnded();
    if (Sim) Sim->Stop();
}

std::string TTOLVE::SimulatorUart() const {
    // While debugging, the debugged program's board.
    if (Debug.Debugger && !Debug.Board.UartPath.empty()) return Debug.Board.UartPath;
    return Sim && Sim->Active() ? Sim->State().UartPath : std::string();
}

std::string TTOLVE::SimulatedController() const {
    if (Sim && Sim->Active() && !Sim->State().Mcu.empty()) return Sim->State().Mcu;
    return McuName(ChosenChipNumber(McuSettings, SettingsExt)).value_or("");
}

void TTOLVE::FlashSimulator(const std::string& elf, bool append, const TProject* project) {
    const auto mcu = project && !project->Controller.empty()
                         ? std::optional(project->Controller)
                         : McuName(ChosenChipNumber(McuSettings, SettingsExt));
    if (!mcu) return;  // the caller checked the controller
    // The fuse dialog's clock preset, as that chip's data sheet has it (the
    // ATtiny13A's RC runs at 9.6 MHz), where the project names no clock.
    uint64_t clockHz = project ? project->Clock : PresetClockHz(FuseSettings.Clock);
    if (const TChip* chip = project ? nullptr : FindChip(*mcu))
        if (const TClockPreset* preset = ClockPresetOfSetting(*chip, FuseSettings.Clock))
            clockHz = preset->ClockHz;
    std::vector<std::string> lines{"Flashes Controller using Simulator: " + elf};
    std::error_code ec;
    if (!std::filesystem::exists(elf, ec)) {
        lines.push_back("Simulator: there is no " + GetRawFileName(elf) +
                        " yet: build the program first (F9)");
        ShowLines(*this, lines, append);
        return;
    }
    if (!Sim) Sim = std::make_unique<TSimClient>();
    TracedElf = elf;
    std::string error;
    // Paused until the monitor has the board's terminal open, so the
    // program's first words are not lost.
    const bool started =
        Sim->Start(FindSimProgram(), elf, *mcu, clockHz, error, true) && Sim->WaitUntilUp(5000);
    if (!started) {
        if (error.empty()) error = Sim->State().Reason;
        if (error.empty()) error = Sim->State().LastError;
        if (error.empty()) error = "the simulator did not start";
        lines.push_back("Simulator: " + error);
        for (std::string& l : SimProgramHint(error)) lines.push_back(std::move(l));
        EndSimulation();
        ShowLines(*this, lines, append);
        if (Board) Board->DrawView();
        return;
    }
    const TBoardState& s = Sim->State();
    const auto chip = FindSimController(s.Mcu);
    const std::string uart = chip && chip->Uart ? chip->Uart->Name() : "UART";
    lines.push_back("Simulator: " + ControllerTitle(s.Mcu) + " at " + ClockText(s.ClockHz) +
                    (s.ClockFromElf ? " (named by the program)"
                     : project      ? " (clock in tolve.project)"
                                    : " (clock setting in Fuses)") +
                    (s.NoUart ? ", no UART" : ", " + uart + " on " + s.UartPath));
    if (chip && !chip->Missing.empty()) lines.push_back("Simulator: " + chip->Missing);
    ShowLines(*this, lines, append);
    OpenBoardWindow();
    if (s.NoUart) {
        // Nothing to read: a monitor left on the board before lets go.
        if (TRS232Window* monitor = MonitorOnSimulator()) monitor->SimulationEnded();
        Sim->Send({TSimCommandKind::Resume});
        return;
    }
    // The monitor follows the board: open on it when none is open, or
    // moved to its new terminal when it was on the board before. It comes
    // to the front, so that what is typed goes to the board, beside the
    // Board window where the desktop has room for both.
    if (!TRS232Window::GetState()) {
        const TPoint desk = DeskTop->Size;
        const int width = std::min(80, desk.X - BoardWindowSize().X);
        OpenMonitor(SimulatorMonitorSettings(),
                    width >= 40 ? TRect(0, 0, width, std::min(23, desk.Y)) : TRect());
    } else if (TRS232Window* monitor = MonitorOnSimulator()) {
        monitor->Stop();
        monitor->Restart(SimulatorMonitorSettings(), SimulatorUart());
    }
    Sim->Send({TSimCommandKind::Resume});
    if (TRS232Window* monitor = MonitorOnSimulator()) monitor->Select();
}

void TTOLVE::OpenBoardWindow() {
    const auto chip = FindSimController(Sim->State().Mcu);
    const TPoint size =
        BoardWindowSize(chip ? static_cast<int>(chip->Ports.size()) : 3, Sim->State().AnalogInputs);
    const int height = std::min(size.Y, std::max(DeskTop->Size.Y, 10));
    if (Board) {
        // As tall as this chip's ports want, where it stands; in front, so
        // a program that stops at once shows why.
        if (Board->Size.Y != height) {
            TRect r = Board->GetBounds();
            r.B.Y = r.A.Y + height;
            Board->Locate(r);
        }
        Board->Select();
        Board->DrawView();
        return;
    }
    const TPoint desk = DeskTop->Size;
    // Top right; a chip with many ports gives up note rows on a small desktop.
    TRect r(std::max(0, desk.X - size.X), 0, std::max(0, desk.X - size.X) + size.X, height);
    auto w = std::make_unique<TBoardWindow>(r, Sim->State());
    w->View->Command = [this](const TSimCommand& c) {
        if (Sim) Sim->Send(c);
    };
    WireBoardTraceKeys(w.get());
    w->Closed = [this] {
        Board = nullptr;
        EndSimulation();
    };
    Board = DeskTop->Insert(std::move(w));
}

void TTOLVE::ResetSimulator() {
    if (!Sim || !Sim->Active()) {
        MessageBox(
            "\x03The Simulator is not running.\r\x03"
            "Flash a program into it first (F8).",
            mfInformation | mfOKButton);
        return;
    }
    Sim->Send({TSimCommandKind::Reset});
    ShowLines(*this, {"Simulator: reset"});
}

void TTOLVE::SimulatorIdle() {
    if (!Sim) return;
    const bool changed = Sim->Poll();
    if (changed) TraceArrived(Sim->State());
    if (!Board) return;
    if (changed) FitBoardWindow(Board, Sim->State());
    const TRS232Window* monitor = MonitorOnSimulator();
    const uint32_t monitorBaud = monitor ? static_cast<uint32_t>(monitor->PortParams().Baud) : 0;
    const bool baudChanged = Board->View->MonitorBaud != monitorBaud;
    Board->View->MonitorBaud = monitorBaud;
    // A change that comes too soon after the last redraw waits for the
    // next one, and is never dropped: after a pause nothing else comes.
    BoardStale = BoardStale || changed || baudChanged;
    const auto now = std::chrono::steady_clock::now();
    if (BoardStale && now - LastBoardDraw >= BoardRedrawGap) {
        LastBoardDraw = now;
        BoardStale = false;
        Board->View->DrawView();
    }
}
