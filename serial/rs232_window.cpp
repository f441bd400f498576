#include "serial/rs232_window.h"

#include <cerrno>

#include "serial/port_params.h"
#include "serial/rs232_commands.h"
#include "serial/rs232_interior.h"
#include "settings/core/settings.h"
#include "tui/app/program.h"

TRS232Window* OutWinP = nullptr;

TRS232Window::TRS232Window(const TRect& bounds, std::string_view WinTitle)
    : TWindow(bounds, WinTitle, wnNoNumber) {
    const TPortParams p = MonitorPortParams(TermParams);
    Device = p.Device;
    if (Active) return;
    Active = true;
    OwnsPort = true;
    Options |= ofSelectable;
    TRect r = GetExtent();
    r.Grow(-1, -1);
    Screen.SetSpalMax(r.B.X - 1);
    auto interior = std::make_unique<TRS232_Interior>(r, Screen);
    Ser = std::make_unique<TBlockSerial>();
    if (p.Path.empty())
        Failure = "\x03No serial device chosen.\r\x03Choose one in \"RS-232 Settings\".";
    else if (!Ser->Connect(p.Path))
        NotePortError("Cannot open");
    else if (!Ser->Config(p.Baud, p.DataBits, p.Parity, p.StopBits, false, false))
        NotePortError("Cannot configure");
    if (!Failure.empty()) {
        // Nothing was opened: the monitor is not active.
        CloseSer();
        OwnsPort = false;
        Active = false;
    }
    SetLocalEcho(p.LocalEcho);
    SetFeedback(p.Feedback);
    SetCRLFFlag(p.CRLF);
    Interior = Insert(std::move(interior));
}

TRS232Window::~TRS232Window() {
    if (OwnsPort) Active = false;
    if (OutWinP == this) OutWinP = nullptr;
}

void TRS232Window::NotePortError(std::string_view what) {
    if (!Failure.empty()) return;
    const std::string why = Ser ? Ser->LastErrorDesc() : "not open";
    Failure.append("\x03").append(what).append(" ").append(Device);
    Failure.append(":\r\x03").append(why);
}

void TRS232Window::Close() {
    if (!Valid(cmClose)) return;
    if (OwnsPort) ResetState();
    OwnsPort = false;
    CloseSer();
    if (OutWinP == this) OutWinP = nullptr;
    TWindow::Close();  // destroys this
}

void TRS232Window::FlushOutbox() {
    if (Outbox.empty() || !PortUsable()) return;
    const size_t sent =
        Ser->SendNow(reinterpret_cast<const uint8_t*>(Outbox.data()), Outbox.size());
    Outbox.erase(0, sent);
    if (Ser->LastError() != 0) NotePortError("Cannot write to");
}

void TRS232Window::SendKey(uint8_t Ch) {
    const bool crlf = Ch == 13 && Screen.CRLFFlag;
    if (Outbox.size() + (crlf ? 2 : 1) > MaxQueued) {
        // The device has not taken what was typed before: the key is
        // refused, audibly, and not shown either.
        if (TProgram::Application) TProgram::Application->Term.Bell();
        return;
    }
    if (LocEcho) AddChar(Ch);
    Outbox.push_back(static_cast<char>(Ch));
    if (crlf) Outbox.push_back('\n');
    FlushOutbox();
    Interior->DrawView();
}

void TRS232Window::Receive() {
    for (int n = 0; n < MaxBytesPerPoll && Ser->WaitingDataEx() > 0; ++n) {
        // Echoes wait in the same queue as typed bytes. While it is full the
        // rest stays at the port, shown and echoed once the device reads.
        if (Feedback && Outbox.size() >= MaxQueued) break;
        int ch = Ser->RecvByte(1);
        if (ch < 0) break;
        AddChar(static_cast<uint8_t>(ch));
        if (Feedback) Outbox.push_back(static_cast<char>(ch));
    }
    // A byte that was announced and did not come is no failure of the port.
    const int err = Ser->LastError();
    if (err != 0 && err != ETIMEDOUT) NotePortError("Lost");
    FlushOutbox();
    Interior->DrawView();
}

void TRS232Window::Discard() {
    for (int n = 0; n < MaxBytesPerPoll && Ser->WaitingDataEx() > 0; ++n)
        if (Ser->RecvByte(1) < 0) break;
    Screen.ZeilCnt = 0;
    Screen.SpalCnt = 1;
    Screen.ClearBuffer();
    Interior->DrawView();
}

void TRS232Window::HandleEvent(TEvent& event) {
    // A close from the frame destroys this window in there and leaves the
    // event cleared: nothing below may touch the window then.
    TWindow::HandleEvent(event);
    if (event.What == evKeyDown) {
        if (!PortUsable()) return;
        SendKey(event.KeyDown.CharCode());
        ClearEvent(event);
    } else if (event.What == evCommand) {
        if (!Active || !OwnsPort) return;
        switch (event.Message.Command) {
            case cmRcvRS232:
                if (PortUsable()) Receive();
                break;
            case cmRSClear:
                if (PortUsable()) Discard();
                break;
            case cmRSUpdate:
                Interior->DrawView();
                break;
            default:
                return;
        }
        ClearEvent(event);
    }
}
