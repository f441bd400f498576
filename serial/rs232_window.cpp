#include "serial/rs232_window.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "serial/rs232_commands.h"
#include "serial/rs232_interior.h"
#include "serial/same_device.h"
#include "settings/core/rooted_path.h"
#include "settings/core/settings.h"
#include "tui/app/program.h"
#include "tui/terminal/cp437.h"
#include "tui/widgets/frame.h"
#include "tui/widgets/scroll_bar.h"

TRS232Window* OutWinP = nullptr;

namespace {

// What a device that was unplugged leaves behind: its reads, writes and
// polls fail this way (a hang-up is reported as EIO), its node is gone.
bool DeviceGoneError(int err) {
    return err == EIO || err == ENXIO || err == ENODEV || err == ENOENT;
}

const char* StateSuffix(TPortState s, bool simulated) {
    switch (s) {
        case TPortState::Open:
            return "";
        case TPortState::HandedOver:
            return " - handed to the programmer";
        case TPortState::Returning:
            return " - waiting for the port";
        case TPortState::Gone:
            return " - device gone";
        case TPortState::Stopped:
            return " - stopped";
        case TPortState::Ended:
            return simulated ? " - simulation ended" : " - closed";
    }
    return "";
}

std::string ByIdDir() {
    return RootedPath("/dev/serial/by-id");
}

}  // namespace

TRS232Window::TRS232Window(const TRect& bounds, std::string_view WinTitle,
                           const TermSetPara& settings, std::string_view simulatorUart)
    : TWindow(bounds, WinTitle, wnNoNumber),
      Params(MonitorPortParams(settings, simulatorUart)),
      BaseTitle(WinTitle) {
    if (Active) {
        State = TPortState::Stopped;
        return;
    }
    Active = true;
    OwnsPort = true;
    Options |= ofSelectable;
    TRect r = GetExtent();
    r.Grow(-1, -1);
    Screen.SetSpalMax(r.B.X - 1);
    TScrollBar* bar = StandardScrollBar(sbVertical);
    auto interior = std::make_unique<TRS232_Interior>(r, Screen, bar, &HexBytes);
    interior->SetHexView(HexView);
    if (Params.Path.empty() && Params.Device == SimulatorPortName)
        Failure =
            "\x03The Simulator is not running.\r\x03"
            "Flash a program into it first (F8).";
    else if (Params.Path.empty())
        Failure = "\x03No serial device chosen.\r\x03Choose one in \"RS-232 Settings\".";
    else if (const char* step = OpenPort())
        NotePortError(step);
    else
        NoteIdentity();
    if (!Failure.empty()) {
        // Nothing was opened: the monitor is not active.
        CloseSer();
        OwnsPort = false;
        Active = false;
        State = TPortState::Stopped;
    }
    SetLocalEcho(Params.LocalEcho);
    SetFeedback(Params.Feedback);
    SetCRLFFlag(Params.CRLF);
    Screen.LineEnds = Params.LineEnds;
    Interior = Insert(std::move(interior));
    NextLook = TClock::now() + std::chrono::milliseconds(GonePollMs);
}

TRS232Window::~TRS232Window() {
    DropPtyHold();
    if (OwnsPort) Active = false;
    if (OutWinP == this) OutWinP = nullptr;
}

void TRS232Window::NoteIdentity() {
    Identity = PortIdentityOf(Ser ? Ser->Handle() : -1, ByIdDir());
    OtherDevice.clear();
}

std::string TRS232Window::ReopenSame() {
    if (!Reopenable()) return "not opened again by its name";
    // Looked at before it is opened: opening another program's terminal or
    // another board's port (which restarts that board) is already too much.
    // A port never opened yet (it was away when chosen) may be any device,
    // but no pseudo-terminal: whose it is now nobody can tell.
    auto refused = [this](const TPortIdentity& now) {
        return Identity.Known ? !SamePort(now, Identity) : now.PseudoTerminal && !PtysAsDevices;
    };
    auto other = [this] {
        const bool known = Identity.Known;
        if (OtherDevice != Params.Path) {
            OtherDevice = Params.Path;
            Note("-- " + Params.Device +
                 (known ? " now leads to another device: not opened --"
                        : " leads to a pseudo-terminal: not opened by a retry --"));
        }
        return std::string(known ? "another device is there now" : "a pseudo-terminal");
    };
    const TPortIdentity there = PortIdentityAt(Params.Path, ByIdDir());
    if (!there.Known) return std::strerror(errno);
    if (refused(there)) return other();
    if (const char* step = OpenPort()) {
        std::string why = std::string(step) + ": " + Ser->LastErrorDesc();
        CloseSer();
        return why;
    }
    // What was opened is checked too: the node may have changed in between.
    if (refused(PortIdentityOf(Ser->Handle(), ByIdDir()))) {
        CloseSer();
        return other();
    }
    if (!Identity.Known) NoteIdentity();
    OtherDevice.clear();
    DropPtyHold();
    return {};
}

bool TRS232Window::PtyHeld() const {
    if (PtyHold < 0) return false;
    pollfd p{PtyHold, POLLIN, 0};
    return poll(&p, 1, 0) >= 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL)) == 0;
}

void TRS232Window::DropPtyHold() {
    if (PtyHold >= 0) close(PtyHold);
    PtyHold = -1;
}

void TRS232Window::EndedNow(const std::string& note) {
    Release();
    DropPtyHold();
    KeysNoted = false;
    SetPortState(TPortState::Ended);
    Note(note);
}

void TRS232Window::SimulationEnded() {
    if (!OwnsPort || !Params.Simulated || State == TPortState::Ended) return;
    // What the program wrote last is shown before the port goes.
    if (PortUsable()) Receive();
    if (State != TPortState::Ended) EndedNow("-- the simulation ended --");
}

const char* TRS232Window::OpenPort() {
    Ser = std::make_unique<TBlockSerial>();
    if (!Ser->Connect(Params.Path)) return "Cannot open";
    if (!Ser->Config(Params.Baud, Params.DataBits, Params.Parity, Params.StopBits, false, false))
        return "Cannot configure";
    return nullptr;
}

void TRS232Window::NotePortError(std::string_view what) {
    if (!Failure.empty()) return;
    const std::string why = Ser ? Ser->LastErrorDesc() : "not open";
    Failure.append("\x03").append(what).append(" ").append(Params.Device);
    Failure.append(":\r\x03").append(why);
}

void TRS232Window::PortError(std::string_view what) {
    if (Ser && DeviceGoneError(Ser->LastError()))
        GoneNow(Ser->LastErrorDesc());
    else
        NotePortError(what);
}

void TRS232Window::Close() {
    if (!Valid(cmClose)) return;
    if (OwnsPort) ResetState();
    OwnsPort = false;
    CloseSer();
    DropPtyHold();
    if (OutWinP == this) OutWinP = nullptr;
    TWindow::Close();  // destroys this
}

void TRS232Window::SetPortState(TPortState s) {
    State = s;
    UpdateTitle();
}

void TRS232Window::UpdateTitle() {
    Title = BaseTitle + (Log.On() ? " LOG" : "") + StateSuffix(State, Params.Simulated);
    if (Frame) Frame->DrawView();
}

bool TRS232Window::StartLog(const std::string& path) {
    if (!Log.Open(path)) {
        Note("-- cannot log to " + path + " (" + Log.Error() + ") --");
        UpdateTitle();
        return false;
    }
    Note("-- logging to " + path + " --");
    UpdateTitle();
    return true;
}

void TRS232Window::StopLog() {
    if (!Log.On()) return;
    Log.Close();
    Note("-- log " + Log.Path() + " closed --");
    UpdateTitle();
}

void TRS232Window::LogBytes(std::string_view bytes) {
    if (bytes.empty() || !Log.On() || Log.Write(bytes)) return;
    // What the screen shows stays; only the log ends.
    Note("-- logging stopped: " + Log.Path() + " (" + Log.Error() + ") --");
    LogFailure = "\x03Writing the log failed:\r\x03" + Log.Path() + "\r\x03" + Log.Error() +
                 "\r\x03Logging stopped.";
    UpdateTitle();
}

std::string TRS232Window::TakeLogFailure() {
    std::string s;
    s.swap(LogFailure);
    return s;
}

void TRS232Window::Note(const std::string& text) {
    Screen.PutNote(text);
    if (Interior) Interior->DrawView();
}

void TRS232Window::Release() {
    if (Sending()) EndSend("stopped, the port went away");
    if (!Outbox.empty()) {
        Note("-- " + std::to_string(Outbox.size()) + " typed bytes were not sent --");
        Outbox.clear();
    }
    CloseSer();
}

bool TRS232Window::StartSend(const std::string& path) {
    if (Sending()) {
        SendWhy = "A file is being sent already.";
        return false;
    }
    // Only a regular file, opened so that nothing can wait: a FIFO would
    // hold the program in open() until a writer comes, and then until it
    // ends; a device or socket has no end at all.
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) {
        SendWhy = std::strerror(errno);
        return false;
    }
    if (const char* why = NotARegularFile(st.st_mode)) {
        SendWhy = why;
        return false;
    }
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        SendWhy = std::strerror(errno);
        return false;
    }
    std::string data;
    const char* why = nullptr;
    int err = 0;
    if (fstat(fd, &st) != 0)
        err = errno;
    else if (!(why = NotARegularFile(st.st_mode))) {
        if (static_cast<uint64_t>(st.st_size) > MaxSendFile) why = "It is larger than 16 MB.";
        char buf[65536];
        while (!why && !err) {
            const ssize_t n = read(fd, buf, sizeof buf);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) err = errno;
            if (n <= 0) break;
            data.append(buf, static_cast<size_t>(n));
            // A file that grows past the bound while it is read is refused too.
            if (data.size() > MaxSendFile) why = "It is larger than 16 MB.";
        }
    }
    close(fd);
    if (err || why) {
        SendWhy = why ? why : std::strerror(err);
        return false;
    }
    if (data.empty()) {
        SendWhy = "It is empty.";
        return false;
    }
    SendData = std::move(data);
    SendPos = 0;
    SendName = path;
    SendWhy.clear();
    Note("-- sending " + path + " --");
    SendIdle();
    return true;
}

std::string TRS232Window::SendProgress() const {
    if (!Sending()) return {};
    auto kb = [](size_t n) { return std::to_string((n + 1023) / 1024) + " KB"; };
    return "Sent " + kb(SendPos) + " of " + kb(SendData.size()) + " - Esc cancels";
}

void TRS232Window::EndSend(const std::string& how) {
    const std::string note = "-- " + SendName + ": " + std::to_string(SendPos) + " of " +
                             std::to_string(SendData.size()) + " bytes sent, " + how + " --";
    SendData.clear();
    SendPos = 0;
    if (Interior) Interior->Progress.clear();
    Note(note);
}

void TRS232Window::CancelSend() {
    if (Sending()) EndSend("cancelled");
}

void TRS232Window::SendIdle() {
    if (!Sending() || !PortUsable() || !Outbox.empty()) return;
    const size_t sent = Ser->SendNow(reinterpret_cast<const uint8_t*>(SendData.data()) + SendPos,
                                     SendData.size() - SendPos);
    SendPos += sent;
    if (Ser->LastError() != 0) {
        PortError("Cannot write to");
        return;
    }
    if (!Sending()) {
        EndSend("done");
        return;
    }
    if (Interior && sent > 0) {
        Interior->Progress = SendProgress();
        Interior->DrawView();
    }
}

bool TRS232Window::Holds(const std::string& path) const {
    return PortUsable() && SameDevice(Ser->Handle(), path);
}

void TRS232Window::HandOver() {
    if (!PortUsable()) return;
    // What the device sent up to now is shown before the port goes.
    Receive();
    if (!PortUsable()) return;
    if (Identity.PseudoTerminal && !PtysAsDevices) {
        // Held, not locked: the programmer gets the terminal to itself.
        DropPtyHold();
        PtyHold = fcntl(Ser->Handle(), F_DUPFD_CLOEXEC, 0);
        if (PtyHold >= 0) flock(PtyHold, LOCK_UN);
    }
    Release();
    SetPortState(TPortState::HandedOver);
    Note("-- port handed to the programmer --");
}

void TRS232Window::TakeBack(TClock::time_point now) {
    if (State != TPortState::HandedOver) return;
    if (!Reopenable()) {
        EndedNow("-- " + Params.Device + " closed while it was handed over --");
        return;
    }
    if (ReopenSame().empty()) {
        Reopened();
        return;
    }
    SetPortState(TPortState::Returning);
    ReturnUntil = now + std::chrono::milliseconds(ReturnGraceMs);
    NextLook = now + std::chrono::milliseconds(ReturnPollMs);
    Note("-- waiting for " + Params.Device + " to come back --");
}

void TRS232Window::Reopened(const std::string& note) {
    SetPortState(TPortState::Open);
    KeysNoted = false;
    NextLook = TClock::now() + std::chrono::milliseconds(GonePollMs);
    Note(note);
}

void TRS232Window::GoneNow(const std::string& why) {
    if (Params.Simulated) {
        // Its terminal closed with the simulator.
        EndedNow("-- the simulation ended --");
        return;
    }
    if (!Reopenable()) {
        Note("-- device gone: " + Params.Device + " (" + why + ") --");
        EndedNow("-- a pseudo-terminal: not opened again by its name --");
        return;
    }
    Release();
    SetPortState(TPortState::Gone);
    NextLook = TClock::now() + std::chrono::milliseconds(GonePollMs);
    Note("-- device gone: " + Params.Device + " (" + why + ") --");
}

bool TRS232Window::Retry() {
    if (!Away()) return PortUsable();
    if (std::string why = ReopenSame(); !why.empty()) {
        RetryFailure = why;
        return false;
    }
    Reopened();
    return true;
}

void TRS232Window::RetryAsked() {
    if (State == TPortState::Ended) {
        Note(Params.Simulated ? "-- the simulation ended: flash a program into it (F8) --"
                              : "-- " + Params.Device +
                                    " closed: close and open the monitor again for a new one --");
        return;
    }
    if (!Away() || Retry()) return;
    Note("-- " + Params.Device + " is still away (" + RetryFailure + ") --");
}

void TRS232Window::PortIdle(TClock::time_point now) {
    if (!OwnsPort || now < NextLook) return;
    switch (State) {
        case TPortState::Open:
            NextLook = now + std::chrono::milliseconds(GonePollMs);
            // An unplugged adapter's node is removed, and a new device may
            // take its name: either way the descriptor no longer is that path.
            if (PortUsable() && !SameDevice(Ser->Handle(), Params.Path))
                GoneNow("node removed or replaced");
            return;
        case TPortState::Returning:
        case TPortState::Gone: {
            const bool returning = State == TPortState::Returning;
            NextLook = now + std::chrono::milliseconds(returning ? ReturnPollMs : GonePollMs);
            if (!Reopenable()) {
                // A pseudo-terminal held while handed over whose other end
                // closed meanwhile.
                EndedNow("-- " + Params.Device + " closed while it was handed over --");
                return;
            }
            // A stat is all an absent device costs; opening waits until the
            // node is there, and the same device.
            const std::string why = ReopenSame();
            if (why.empty()) {
                Reopened();
                return;
            }
            if (returning && now >= ReturnUntil) {
                SetPortState(TPortState::Gone);
                Note("-- " + Params.Device + " did not come back (" + why + ") --");
                ReopenFailure = "\x03The monitor cannot reopen " + Params.Device + ":\r\x03" + why;
            }
            return;
        }
        case TPortState::HandedOver:
        case TPortState::Stopped:
        case TPortState::Ended:
            return;
    }
}

std::string TRS232Window::TakeReopenFailure() {
    std::string s;
    s.swap(ReopenFailure);
    return s;
}

void TRS232Window::Stop() {
    if (!OwnsPort) return;
    Release();
    DropPtyHold();
    SetPortState(TPortState::Stopped);
}

void TRS232Window::Restart(const TermSetPara& settings, std::string_view simulatorUart) {
    if (!OwnsPort || State != TPortState::Stopped) return;
    Params = MonitorPortParams(settings, simulatorUart);
    SetLocalEcho(Params.LocalEcho);
    SetFeedback(Params.Feedback);
    SetCRLFFlag(Params.CRLF);
    Screen.LineEnds = Params.LineEnds;
    if (Params.Path.empty()) {
        CloseSer();
        EndedNow(Params.Simulated ? "-- the Simulator is not running --"
                                  : "-- no serial device chosen --");
        return;
    }
    if (const char* step = OpenPort()) {
        const std::string why = Ser->LastErrorDesc();
        CloseSer();
        if (Params.Simulated) {
            EndedNow("-- " + std::string(step) + " " + Params.Device + " (" + why + ") --");
            return;
        }
        // Not opened yet: the device to wait for is whatever device first
        // opens there (no pseudo-terminal, see ReopenSame).
        Identity = {};
        SetPortState(TPortState::Gone);
        NextLook = TClock::now() + std::chrono::milliseconds(GonePollMs);
        Note("-- " + std::string(step) + " " + Params.Device + " (" + why + ") --");
        return;
    }
    NoteIdentity();
    Reopened("-- " + Params.Device + " opened --");
}

void TRS232Window::FlushOutbox() {
    if (Outbox.empty() || !PortUsable()) return;
    const size_t sent =
        Ser->SendNow(reinterpret_cast<const uint8_t*>(Outbox.data()), Outbox.size());
    Outbox.erase(0, sent);
    if (Ser->LastError() != 0) PortError("Cannot write to");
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

void TRS232Window::SendPaste(std::string_view text) {
    // Each line break goes as Enter does; the bytes are those typing the
    // characters would give (a key carries its code page 437 byte).
    const std::string keys = Utf8ToCp437(WithLineBreaks(text, "\r"));
    const size_t room = MaxQueued > Outbox.size() ? MaxQueued - Outbox.size() : 0;
    std::string bytes;
    size_t dropped = 0;
    for (const char c : keys) {
        const bool crlf = c == '\r' && Screen.CRLFFlag;
        if (dropped > 0 || bytes.size() + (crlf ? 2 : 1) > room) {
            dropped += crlf ? 2 : 1;
            continue;
        }
        if (LocEcho) AddChar(static_cast<uint8_t>(c));
        bytes.push_back(c);
        if (crlf) bytes.push_back('\n');
    }
    if (dropped > 0) {
        if (TProgram::Application) TProgram::Application->Term.Bell();
        Note("-- " + std::to_string(dropped) +
             " pasted bytes were not sent: the device is not taking them --");
    }
    Outbox += bytes;
    FlushOutbox();
    Interior->DrawView();
}

void TRS232Window::KeyWhileAway() {
    // The key asked for the port: it is not sent once the port is back.
    if (Retry()) return;
    if (TProgram::Application) TProgram::Application->Term.Bell();
    if (KeysNoted) return;
    KeysNoted = true;
    Note("-- keys are not sent while " + Params.Device + " is away --");
}

void TRS232Window::KeyWhileEnded() {
    if (TProgram::Application) TProgram::Application->Term.Bell();
    if (KeysNoted) return;
    KeysNoted = true;
    Note(Params.Simulated ? "-- keys are not sent: the simulation ended --"
                          : "-- keys are not sent: " + Params.Device + " is closed --");
}

void TRS232Window::Show(std::string_view got) {
    if (got.empty()) return;
    HexBytes.Add(got);
    std::string stamped;
    if (Timestamps) {
        Stamp.Feed(got, TRS232Stamp::TTime::clock::now(), Screen.LineEnds, stamped);
        got = stamped;
    }
    for (const char c : got) AddChar(static_cast<uint8_t>(c));
    LogBytes(got);
}

void TRS232Window::SetHexView(bool on) {
    HexView = on;
    if (OutWinP && OutWinP->Interior) OutWinP->Interior->SetHexView(on);
}

void TRS232Window::SetTimestamps(bool on) {
    if (on == Timestamps) return;
    Timestamps = on;
    // Turned on in the middle of a line, the stamps begin with the next.
    Stamp.SetAtLineStart(Screen.SpalCnt == 1, Screen.AfterCR);
}

void TRS232Window::Receive() {
    std::string got;
    for (int n = 0; n < MaxBytesPerPoll && Ser->WaitingDataEx() > 0; ++n) {
        // Echoes wait in the same queue as typed bytes. While it is full the
        // rest stays at the port, shown and echoed once the device reads.
        if (Feedback && Outbox.size() >= MaxQueued) break;
        int ch = Ser->RecvByte(1);
        if (ch < 0) break;
        got.push_back(static_cast<char>(ch));
        if (Feedback) Outbox.push_back(static_cast<char>(ch));
    }
    Show(got);
    // A byte that was announced and did not come is no failure of the port.
    const int err = Ser->LastError();
    if (err != 0 && err != ETIMEDOUT) PortError("Lost");
    FlushOutbox();
    Interior->DrawView();
}

void TRS232Window::Discard() {
    // Cleared from the screen, but received all the same: the log keeps them.
    std::string got;
    if (PortUsable())
        for (int n = 0; n < MaxBytesPerPoll && Ser->WaitingDataEx() > 0; ++n) {
            const int ch = Ser->RecvByte(1);
            if (ch < 0) break;
            if (Log.On()) got.push_back(static_cast<char>(ch));
        }
    if (!got.empty() && Timestamps) {
        std::string stamped;
        Stamp.Feed(got, TRS232Stamp::TTime::clock::now(), Screen.LineEnds, stamped);
        got.swap(stamped);
    }
    LogBytes(got);
    Stamp.SetAtLineStart(true);
    Screen.ZeilCnt = 0;
    Screen.SpalCnt = 1;
    Screen.ClearBuffer();
    HexBytes.Clear();
    Interior->Scroll.ToLive();
    Interior->HexScroll.ToLive();
    Interior->DrawView();
}

bool TRS232Window::ScrollKey(uint16_t key) {
    switch (key) {
        case kbPgUp:
            Interior->PageUp();
            return true;
        case kbPgDn:
            Interior->PageDown();
            return true;
        case kbCtrlPgUp:
            Interior->ToTop();
            return true;
        case kbEnd:
        case kbCtrlPgDn:
            Interior->ToLive();
            return true;
        default:
            return false;
    }
}

void TRS232Window::HandleEvent(TEvent& event) {
    // A close from the frame destroys this window in there and leaves the
    // event cleared: nothing below may touch the window then.
    TWindow::HandleEvent(event);
    if (event.What == evKeyDown && event.KeyDown.KeyCode == kbEsc && Sending()) {
        CancelSend();
        ClearEvent(event);
        return;
    }
    if (event.What == evKeyDown && Interior && ScrollKey(event.KeyDown.KeyCode)) {
        ClearEvent(event);
        return;
    }
    if (event.What == evKeyDown) {
        // Typing returns the view to the live end.
        if (Interior) Interior->ToLive();
        if (OwnsPort && Away()) {
            KeyWhileAway();
            ClearEvent(event);
            return;
        }
        if (OwnsPort && State == TPortState::Ended) {
            KeyWhileEnded();
            ClearEvent(event);
            return;
        }
        if (!PortUsable()) return;
        SendKey(event.KeyDown.CharCode());
        ClearEvent(event);
    } else if (event.What == evPaste) {
        if (Interior) Interior->ToLive();
        if (OwnsPort && Away()) {
            KeyWhileAway();
            ClearEvent(event);
            return;
        }
        if (!PortUsable()) return;
        SendPaste(event.Paste.Text());
        ClearEvent(event);
    } else if (event.What == evCommand) {
        if (!Active || !OwnsPort) return;
        switch (event.Message.Command) {
            case cmRcvRS232:
                if (PortUsable()) Receive();
                break;
            case cmRSClear:
                Discard();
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
