// The serial monitor's commands and idle steps.
#include <algorithm>
#include <chrono>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "app/view/commands.h"
#include "app/view/menu_find.h"
#include "app/view/my_message.h"
#include "app/view/tolve_app.h"
#include "serial/plot_window.h"
#include "serial/port_choice.h"
#include "serial/port_discovery.h"
#include "serial/port_params.h"
#include "serial/rs232_window.h"
#include "serial/term_set_dialog.h"
#include "settings/core/settings.h"
#include "settings/core/settings_ext.h"
#include "sim/board_state.h"
#include "sim/controllers.h"
#include "sim/sim_client.h"
#include "tui/app/clock_view.h"
#include "tui/app/desktop.h"
#include "tui/app/file_dialog.h"
#include "tui/app/menu_bar.h"
#include "tui/app/message_box.h"
#include "tui/core/palettes.h"

namespace {

// Hundredths of the current second of the wall clock, 0..99.
int Hundredths() {
    using namespace std::chrono;
    auto ms = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
    return static_cast<int>(ms % 1000 / 10);
}

// The RS-232 settings dialog; TermParams changes only when it ends with OK.
// The port list shows the devices present now and the one stored, and last
// the simulated board's UART.
void ChooseTermParams(TTOLVE& app) {
    const TPortChoice stored{TermParams.Port, SettingsExt.MonitorDevice};
    const std::string chosen = stored.Value == MonitorPortDevice ? stored.Device : "";
    // All of them: the dialog's device list scrolls.
    const std::vector<TSerialDevice> devices = DiscoverSerialDevices(chosen);
    const auto simulatorItem = static_cast<int32_t>(MonitorPortDevice + devices.size());
    TTermSetData data{TermParams, SettingsExt.MonitorLineEnds, {}};
    if (SettingsExt.MonitorBaud != 0) {
        const std::string typed = std::to_string(SettingsExt.MonitorBaud);
        typed.copy(data.OtherBaud, sizeof data.OtherBaud - 1);
    }
    data.Para.Port = stored.Value == MonitorPortSimulator
                         ? simulatorItem
                         : PortItemOf(stored, MonitorPortDevice, devices);
    std::vector<std::string> labels = DeviceLabels(devices);
    labels.push_back(std::string(SimulatorPortName) + "  (" +
                     SimulatorLinkText(app.SimulatedController()) + ")");
    auto d = std::make_unique<TTermSetDialog>(labels);
    if (app.ExecuteDialog(std::move(d), &data) != cmOK) return;
    const TPortChoice c = data.Para.Port == simulatorItem
                              ? TPortChoice{MonitorPortSimulator, stored.Device}
                              : PortChoiceOf(data.Para.Port, stored, MonitorPortDevice, devices);
    TermParams = data.Para;
    if (data.LineEnds >= 0 && data.LineEnds <= MaxLineEndsSetting)
        SettingsExt.MonitorLineEnds = static_cast<uint8_t>(data.LineEnds);
    TermParams.Port = c.Value;
    SettingsExt.MonitorDevice = c.Device;
    // The dialog takes "other" only with a rate; a rate typed without it
    // is kept for later.
    if (const auto typed = ParseTypedBaud(data.OtherBaud)) SettingsExt.MonitorBaud = *typed;
}

// The port did not come back after a programmer used it (a board that
// restarted under another name): the user may choose another one. The
// monitor is stopped while the dialog is open, as the settings demand,
// and then opens what was chosen in the same window; without a choice it
// goes on waiting for its device.
void OfferOtherPort(TTOLVE& app, const std::string& why) {
    const TPoint desk = TProgram::DeskTop->Size;
    const TPoint size{52, 10};
    const TRect r(TPoint{(desk.X - size.X) / 2, (desk.Y - size.Y) / 2},
                  TPoint{(desk.X + size.X) / 2, (desk.Y + size.Y) / 2});
    const uint16_t answer = MessageBoxRect(r,
                                           why +
                                               "\r\x03\r\x03"
                                               "Choose another port for the monitor?",
                                           mfConfirmation | mfYesButton | mfNoButton);
    // The device may have come back while the question was open.
    TRS232Window* w = OutWinP;
    if (answer != cmYes || !w || w->PortState() != TPortState::Gone) return;
    w->Stop();
    ChooseTermParams(app);
    if (OutWinP == w) w->Restart(TermParams, app.SimulatorUart());
}

}  // namespace

void TTOLVE::SetTermPara() {
    if (TRS232Window::GetState()) {
        MyMessage(
            "Changing RS-232 settings\r\x03"
            "can only be done if\r\x03Monitor is stopped");
        return;
    }
    ChooseTermParams(*this);
}

void TTOLVE::RS232Window() {
    if (TRS232Window::GetState()) {
        // A monitor whose device is away tries it again at once.
        if (OutWinP) OutWinP->RetryAsked();
        return;
    }
    OpenMonitor(TermParams);
}

void TTOLVE::OpenMonitor(const TermSetPara& settings, TRect bounds) {
    if (TRS232Window::GetState()) return;
    if (settings.Port == MonitorPortSimulator) {
        const std::string mcu = SimulatedController();
        if (!SimulatorHasUart(mcu)) {
            MessageBox("\x03The simulated " + ControllerTitle(mcu) +
                           " has no UART:\r\x03the monitor has nothing to read.\r\x03"
                           "Choose another port in \"RS-232 Settings\".",
                       mfError | mfOKButton);
            return;
        }
    }
    TRS232Window::Screen.ZeilCnt = 0;
    TRS232Window::Screen.SpalCnt = 1;
    TRS232Window::Screen.ClearBuffer();
    TRS232Window::Timestamps = SettingsExt.MonitorTimestamps;
    TRS232Window::HexBytes.Clear();
    TRS232Window::HexView = SettingsExt.MonitorHexView;
    TRS232Window::Screen.Utf8 = !SettingsExt.MonitorCodePage;
    TRect r = bounds;
    if (r.Empty()) {
        r = TRect(0, 0, 80, 23);
        r.Move(10, 5);
        // A desktop too small for that place (an 80 x 25 terminal) would
        // hide the newest lines below its edge: the window then moves up and
        // left as far as needed to be seen whole. Its size stays.
        const TPoint desk = DeskTop->Size;
        r.Move(std::max(-r.A.X, std::min(0, desk.X - r.B.X)),
               std::max(-r.A.Y, std::min(0, desk.Y - r.B.Y)));
    }
    auto w = std::make_unique<TRS232Window>(r, "RS-232", settings, SimulatorUart());
    if (!w->PortFailure().empty()) {
        std::string why = w->PortFailure();
        w.reset();
        MessageBox(why, mfError | mfOKButton);
        return;
    }
    w->SetState(sfCursorVis, true);
    w->Palette = wpGrayWindow;
    w->Received = [this](std::string_view raw) {
        if (Plot) Plot->View->AddBytes(raw);
    };
    OutWinP = DeskTop->Insert(std::move(w));
    MonitorLinesOpened();
}

void TTOLVE::RS232Plot() {
    if (Plot) {
        Plot->Select();
        return;
    }
    const TPoint desk = DeskTop->Size;
    const TRect r(0, std::max(0, desk.Y - 16), std::min(desk.X, 70), desk.Y);
    auto w = std::make_unique<TPlotWindow>(r);
    w->Closed = [this] { Plot = nullptr; };
    w->View->Save = [this](const std::string& csv) { SavePlot(csv); };
    Plot = DeskTop->Insert(std::move(w));
}

void TTOLVE::SavePlot(const std::string& csv) {
    char fileName[TFileDialog::RecordSize] = "plot.csv";
    auto d = std::make_unique<TFileDialog>("*.csv", "Save plot as", "~N~ame", fdOKButton, 4);
    if (ExecuteDialog(std::move(d), fileName) == cmCancel) return;
    std::string error;
    if (!WritePlotCsv(fileName, csv, error))
        MessageBox(
            "\x03"
            "Cannot save the plot to\r\x03" +
                std::string(fileName) + ":\r\x03" + error,
            mfError | mfOKButton);
}

void TTOLVE::RS232WindowClose() {
    TRS232Window* w = OutWinP;
    if (!w) return;
    TRS232Window::ResetState();
    w->CloseSer();
    OutWinP = nullptr;
    if (w->Owner) w->Owner->Destroy(w);
}

void TTOLVE::RS232Log() {
    TRS232Window* w = OutWinP;
    if (!w) {
        MyMessage("Open the monitor first:\r\x03the log holds what it receives");
        return;
    }
    if (w->Logging()) {
        w->StopLog();
        return;
    }
    char fileName[TFileDialog::RecordSize] = {};
    const std::string proposal = TRS232Log::DefaultName(std::time(nullptr));
    proposal.copy(fileName, sizeof fileName - 1);
    auto d = std::make_unique<TFileDialog>("*.log", "Log to file", "~L~og file", fdOKButton, 2);
    if (ExecuteDialog(std::move(d), fileName) == cmCancel) return;
    // The dialog may have outlived the monitor (its device failed meanwhile).
    if (OutWinP != w) return;
    if (!w->StartLog(fileName))
        MessageBox(
            "\x03"
            "Cannot log to\r\x03" +
                std::string(fileName) + ":\r\x03" + w->LogError(),
            mfError | mfOKButton);
}

void TTOLVE::ToggleMonitorTimestamps() {
    SettingsExt.MonitorTimestamps = !SettingsExt.MonitorTimestamps;
    TRS232Window::SetTimestamps(SettingsExt.MonitorTimestamps);
    if (MenuBar)
        if (TMenuItem* Item = FindItem(MenuBar->Menu, cmRSTimestamps))
            Item->Param = SettingsExt.MonitorTimestamps ? "On" : "Off";
}

void TTOLVE::ToggleMonitorHexView() {
    SettingsExt.MonitorHexView = !SettingsExt.MonitorHexView;
    TRS232Window::SetHexView(SettingsExt.MonitorHexView);
    if (MenuBar)
        if (TMenuItem* Item = FindItem(MenuBar->Menu, cmRSHexView))
            Item->Param = SettingsExt.MonitorHexView ? "On" : "Off";
}

void TTOLVE::ToggleMonitorUtf8() {
    SettingsExt.MonitorCodePage = !SettingsExt.MonitorCodePage;
    TRS232Window::Screen.Utf8 = !SettingsExt.MonitorCodePage;
    if (MenuBar)
        if (TMenuItem* Item = FindItem(MenuBar->Menu, cmRSUtf8))
            Item->Param = SettingsExt.MonitorCodePage ? "Off" : "On";
}

void TTOLVE::RS232SendFile() {
    TRS232Window* w = OutWinP;
    if (!w || w->PortState() != TPortState::Open) {
        MyMessage("Open the monitor first:\r\x03the file goes through its port");
        return;
    }
    if (w->Sending()) {
        MyMessage("A file is being sent:\r\x03Esc in the monitor cancels it");
        return;
    }
    char fileName[TFileDialog::RecordSize] = "*.*";
    auto d = std::make_unique<TFileDialog>("*.*", "Send file", "~F~ile name", fdOKButton, 3);
    if (ExecuteDialog(std::move(d), fileName) == cmCancel) return;
    if (OutWinP != w) return;
    if (!w->StartSend(fileName))
        MessageBox(
            "\x03"
            "Cannot send\r\x03" +
                std::string(fileName) + ":\r\x03" + w->SendError(),
            mfError | mfOKButton);
}

void TTOLVE::ServeMonitor() {
    if (TRS232Window::GetState() && OutWinP) OutWinP->Serve();
}

int TTOLVE::MonitorDescriptor() const {
    return TRS232Window::GetState() && OutWinP ? OutWinP->Descriptor() : -1;
}

bool TTOLVE::IdleWorkReady() const {
    return (OutWinP && OutWinP->Sending()) || FilesLoading || EditorsBusy;
}

void TTOLVE::WakeDescriptors(std::vector<int>& fds) {
    TApplication::WakeDescriptors(fds);
    if (const int fd = MonitorDescriptor(); fd >= 0) fds.push_back(fd);
    if (Sim && Sim->Descriptor() >= 0) fds.push_back(Sim->Descriptor());
    if (Debug.Debugger)
        for (int fd : Debug.Debugger->Descriptors()) fds.push_back(fd);
    LspDescriptors(fds);
}

TProgram::TIdleClock::time_point TTOLVE::MonitorDeadline(TIdleClock::time_point now) const {
    auto due = TIdleClock::time_point::max();
    if (!TRS232Window::GetState() || !OutWinP) return due;
    // The cursor blinks where it can be seen: in the window in front. Behind
    // it blinks on as the other wake-ups come.
    if (DeskTop && DeskTop->Current == OutWinP) {
        const int h = Hundredths();
        const int step = (h + TRS232Buffer::HundredthsToBlink(h)) % 100;
        due = NextWallMoment(step * 10, now);
    }
    due = std::min(due, OutWinP->NextServe(now));
    if (LinesUpAt) due = std::min(due, *LinesUpAt);
    return due;
}

void TTOLVE::SerialIdle() {
    if (!TRS232Window::GetState() || !OutWinP) return;
    auto command = [this](uint16_t c) {
        TEvent ev;
        ev.What = evCommand;
        ev.Message.Command = c;
        HandleEvent(ev);
    };
    const int h = Hundredths();
    if (TRS232Window::Screen.CursorOff(h)) command(cmRSUpdate);
    if (TRS232Window::Screen.CursorOn(h)) command(cmRSUpdate);
    ServeMonitor();
    MonitorLinesIdle();
    if (!OutWinP) return;
    if (const std::string why = OutWinP->TakeLogFailure(); !why.empty())
        MessageBox(why, mfError | mfOKButton);
    if (!OutWinP) return;
    if (const std::string why = OutWinP->TakeReopenFailure(); !why.empty()) {
        OfferOtherPort(*this, why);
        return;
    }
    // A port that failed ends the monitor; the user is told why. The
    // monitor is closed first, so the message's own idle calls find it gone.
    if (OutWinP && !OutWinP->PortFailure().empty()) {
        std::string why = OutWinP->PortFailure();
        RS232WindowClose();
        MessageBox(why + "\r\x03The monitor was closed.", mfError | mfOKButton);
    }
}
