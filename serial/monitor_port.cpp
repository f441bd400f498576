#include "serial/monitor_port.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "settings/core/rooted_path.h"

namespace {

// What a device that was unplugged leaves behind: its reads, writes and
// polls fail this way (a hang-up is reported as EIO), its node is gone.
bool DeviceGoneError(int err) {
    return err == EIO || err == ENXIO || err == ENODEV || err == ENOENT;
}

std::string ByIdDir() {
    return RootedPath("/dev/serial/by-id");
}

}  // namespace

TMonitorPort::TMonitorPort(TPortParams params, TMonitorPortObserver* observer)
    : Observer(observer), Par(std::move(params)) {
    NextLook = TClock::now() + std::chrono::milliseconds(GonePollMs);
}

TMonitorPort::~TMonitorPort() {
    DropPtyHold();
}

bool TMonitorPort::Open() {
    if (Par.Path.empty() && Par.Device == SimulatorPortName)
        Failure =
            "\x03The Simulator is not running.\r\x03"
            "Flash a program into it first (F8).";
    else if (Par.Path.empty())
        Failure = "\x03No serial device chosen.\r\x03Choose one in \"RS-232 Settings\".";
    else if (const char* step = OpenPort())
        NotePortError(step);
    else
        NoteIdentity();
    if (!Failure.empty()) {
        CloseSer();
        PortState = TPortState::Stopped;
        return false;
    }
    PortState = TPortState::Open;
    NextLook = TClock::now() + std::chrono::milliseconds(GonePollMs);
    return true;
}

int TMonitorPort::Descriptor() const {
    if (!Usable()) return -1;
    // Echoes wait in the same queue as typed bytes: while it is full, what
    // arrived stays at the port and must not wake the loop again and again.
    if (Par.Feedback && Outbox.size() >= MaxQueued) return -1;
    return Ser->Handle();
}

void TMonitorPort::Service(TClock::time_point now) {
    PortIdle(now);
    FlushOutbox();
    SendIdle();
    if (!Usable()) return;
    const int waiting = Ser->WaitingDataEx();
    if (Ser->LastError() != 0)
        PortError("Lost");
    else if (waiting > 0)
        Receive();
}

void TMonitorPort::NoteIdentity() {
    Identity = PortIdentityOf(Ser ? Ser->Handle() : -1, ByIdDir());
    OtherDevice.clear();
}

std::string TMonitorPort::ReopenSame() {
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
        if (OtherDevice != Par.Path) {
            OtherDevice = Par.Path;
            Note("-- " + Par.Device +
                 (known ? " now leads to another device: not opened --"
                        : " leads to a pseudo-terminal: not opened by a retry --"));
        }
        return std::string(known ? "another device is there now" : "a pseudo-terminal");
    };
    const TPortIdentity there = PortIdentityAt(Par.Path, ByIdDir());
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

bool TMonitorPort::PtyHeld() const {
    if (PtyHold < 0) return false;
    pollfd p{PtyHold, POLLIN, 0};
    return poll(&p, 1, 0) >= 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL)) == 0;
}

void TMonitorPort::DropPtyHold() {
    if (PtyHold >= 0) close(PtyHold);
    PtyHold = -1;
}

void TMonitorPort::EndedNow(const std::string& note) {
    Release();
    DropPtyHold();
    KeysNoted = false;
    SetState(TPortState::Ended);
    Note(note);
}

void TMonitorPort::SimulationEnded() {
    if (!Par.Simulated || PortState == TPortState::Ended) return;
    // What the program wrote last is shown before the port goes.
    if (Usable()) Receive();
    if (PortState != TPortState::Ended) EndedNow("-- the simulation ended --");
}

const char* TMonitorPort::OpenPort() {
    Ser = std::make_unique<TBlockSerial>();
    if (!Ser->Connect(Par.Path)) return "Cannot open";
    if (!Ser->Config(Par.Baud, Par.DataBits, Par.Parity, Par.StopBits, false, false))
        return "Cannot configure";
    return nullptr;
}

void TMonitorPort::NotePortError(std::string_view what) {
    if (!Failure.empty()) return;
    const std::string why = Ser ? Ser->LastErrorDesc() : "not open";
    Failure.append("\x03").append(what).append(" ").append(Par.Device);
    Failure.append(":\r\x03").append(why);
}

void TMonitorPort::PortError(std::string_view what) {
    if (Ser && DeviceGoneError(Ser->LastError()))
        GoneNow(Ser->LastErrorDesc());
    else
        NotePortError(what);
}

void TMonitorPort::SetState(TPortState s) {
    PortState = s;
    if (Observer) Observer->PortChanged();
}

void TMonitorPort::Note(const std::string& text) {
    if (Observer) Observer->PortNote(text);
}

bool TMonitorPort::StartLog(const std::string& path) {
    if (!Log.Open(path)) {
        Note("-- cannot log to " + path + " (" + Log.Error() + ") --");
        if (Observer) Observer->PortChanged();
        return false;
    }
    Note("-- logging to " + path + " --");
    if (Observer) Observer->PortChanged();
    return true;
}

void TMonitorPort::StopLog() {
    if (!Log.On()) return;
    Log.Close();
    Note("-- log " + Log.Path() + " closed --");
    if (Observer) Observer->PortChanged();
}

void TMonitorPort::LogBytes(std::string_view bytes) {
    if (bytes.empty() || !Log.On() || Log.Write(bytes)) return;
    // What the screen shows stays; only the log ends.
    Note("-- logging stopped: " + Log.Path() + " (" + Log.Error() + ") --");
    LogFailure = "\x03Writing the log failed:\r\x03" + Log.Path() + "\r\x03" + Log.Error() +
                 "\r\x03Logging stopped.";
    if (Observer) Observer->PortChanged();
}

std::string TMonitorPort::TakeLogFailure() {
    std::string s;
    s.swap(LogFailure);
    return s;
}

void TMonitorPort::Release() {
    if (Sending()) EndSend("stopped, the port went away");
    if (!Outbox.empty()) {
        Note("-- " + std::to_string(Outbox.size()) + " typed bytes were not sent --");
        Outbox.clear();
    }
    CloseSer();
}

bool TMonitorPort::StartSend(const std::string& path) {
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

std::string TMonitorPort::SendProgress() const {
    if (!Sending()) return {};
    auto kb = [](size_t n) { return std::to_string((n + 1023) / 1024) + " KB"; };
    return "Sent " + kb(SendPos) + " of " + kb(SendData.size()) + " - Esc cancels";
}

void TMonitorPort::EndSend(const std::string& how) {
    const std::string note = "-- " + SendName + ": " + std::to_string(SendPos) + " of " +
                             std::to_string(SendData.size()) + " bytes sent, " + how + " --";
    SendData.clear();
    SendPos = 0;
    if (Observer) Observer->PortProgress({});
    Note(note);
}

void TMonitorPort::CancelSend() {
    if (Sending()) EndSend("cancelled");
}

void TMonitorPort::SendIdle() {
    if (!Sending() || !Usable() || !Outbox.empty()) return;
    // As much as the port takes in a few milliseconds: the loop comes here
    // only every so often, and a port's queue holds a few kilobytes, so one
    // write a visit would send a file at a fraction of the speed the device
    // reads. The budget keeps keys and the screen going meanwhile.
    constexpr auto Budget = std::chrono::milliseconds(8);
    const auto until = TClock::now() + Budget;
    size_t sent = 0;
    while (Sending()) {
        const size_t n =
            Ser->SendNow(reinterpret_cast<const uint8_t*>(SendData.data()) + SendPos,
                         SendData.size() - SendPos);
        SendPos += n;
        sent += n;
        if (Ser->LastError() != 0) {
            PortError("Cannot write to");
            return;
        }
        if (n > 0) {
            if (TClock::now() < until) continue;
            break;
        }
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(until - TClock::now()).count();
        if (left <= 0) break;
        pollfd f{Ser->Handle(), POLLOUT, 0};
        if (poll(&f, 1, static_cast<int>(left)) <= 0) break;
    }
    if (!Sending()) {
        EndSend("done");
        return;
    }
    if (Observer && sent > 0) Observer->PortProgress(SendProgress());
}

bool TMonitorPort::Holds(const std::string& path) const {
    return Usable() && SameDevice(Ser->Handle(), path);
}

void TMonitorPort::HandOver() {
    if (!Usable()) return;
    // What the device sent up to now is taken before the port goes.
    Receive();
    if (!Usable()) return;
    if (Identity.PseudoTerminal && !PtysAsDevices) {
        // Held, not locked: the programmer gets the terminal to itself.
        DropPtyHold();
        PtyHold = fcntl(Ser->Handle(), F_DUPFD_CLOEXEC, 0);
        if (PtyHold >= 0) flock(PtyHold, LOCK_UN);
    }
    Release();
    SetState(TPortState::HandedOver);
    Note("-- port handed to the programmer --");
}

void TMonitorPort::TakeBack(TClock::time_point now) {
    if (PortState != TPortState::HandedOver) return;
    if (!Reopenable()) {
        EndedNow("-- " + Par.Device + " closed while it was handed over --");
        return;
    }
    if (ReopenSame().empty()) {
        Reopened();
        return;
    }
    SetState(TPortState::Returning);
    ReturnUntil = now + std::chrono::milliseconds(ReturnGraceMs);
    NextLook = now + std::chrono::milliseconds(ReturnPollMs);
    Note("-- waiting for " + Par.Device + " to come back --");
}

void TMonitorPort::Reopened(const std::string& note) {
    SetState(TPortState::Open);
    KeysNoted = false;
    NextLook = TClock::now() + std::chrono::milliseconds(GonePollMs);
    Note(note);
}

void TMonitorPort::GoneNow(const std::string& why) {
    if (Par.Simulated) {
        // Its terminal closed with the simulator.
        EndedNow("-- the simulation ended --");
        return;
    }
    if (!Reopenable()) {
        Note("-- device gone: " + Par.Device + " (" + why + ") --");
        EndedNow("-- a pseudo-terminal: not opened again by its name --");
        return;
    }
    Release();
    SetState(TPortState::Gone);
    NextLook = TClock::now() + std::chrono::milliseconds(GonePollMs);
    Note("-- device gone: " + Par.Device + " (" + why + ") --");
}

bool TMonitorPort::Retry() {
    if (!Away()) return Usable();
    if (std::string why = ReopenSame(); !why.empty()) {
        RetryFailure = why;
        return false;
    }
    Reopened();
    return true;
}

void TMonitorPort::RetryAsked() {
    if (PortState == TPortState::Ended) {
        Note(Par.Simulated ? "-- the simulation ended: flash a program into it (F8) --"
                           : "-- " + Par.Device +
                                 " closed: close and open the monitor again for a new one --");
        return;
    }
    if (!Away() || Retry()) return;
    Note("-- " + Par.Device + " is still away (" + RetryFailure + ") --");
}

bool TMonitorPort::FirstRefusedKey() {
    if (KeysNoted) return false;
    KeysNoted = true;
    return true;
}

void TMonitorPort::PortIdle(TClock::time_point now) {
    if (now < NextLook) return;
    switch (PortState) {
        case TPortState::Open:
            NextLook = now + std::chrono::milliseconds(GonePollMs);
            // An unplugged adapter's node is removed, and a new device may
            // take its name: either way the descriptor no longer is that path.
            if (Usable() && !SameDevice(Ser->Handle(), Par.Path))
                GoneNow("node removed or replaced");
            return;
        case TPortState::Returning:
        case TPortState::Gone: {
            const bool returning = PortState == TPortState::Returning;
            NextLook = now + std::chrono::milliseconds(returning ? ReturnPollMs : GonePollMs);
            if (!Reopenable()) {
                // A pseudo-terminal held while handed over whose other end
                // closed meanwhile.
                EndedNow("-- " + Par.Device + " closed while it was handed over --");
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
                SetState(TPortState::Gone);
                Note("-- " + Par.Device + " did not come back (" + why + ") --");
                ReopenFailure = "\x03The monitor cannot reopen " + Par.Device + ":\r\x03" + why;
            }
            return;
        }
        case TPortState::HandedOver:
        case TPortState::Stopped:
        case TPortState::Ended:
            return;
    }
}

std::string TMonitorPort::TakeReopenFailure() {
    std::string s;
    s.swap(ReopenFailure);
    return s;
}

void TMonitorPort::Stop() {
    Release();
    DropPtyHold();
    SetState(TPortState::Stopped);
}

void TMonitorPort::Restart(TPortParams params) {
    if (PortState != TPortState::Stopped) return;
    Par = std::move(params);
    if (Par.Path.empty()) {
        CloseSer();
        EndedNow(Par.Simulated ? "-- the Simulator is not running --"
                               : "-- no serial device chosen --");
        return;
    }
    if (const char* step = OpenPort()) {
        const std::string why = Ser->LastErrorDesc();
        CloseSer();
        if (Par.Simulated) {
            EndedNow("-- " + std::string(step) + " " + Par.Device + " (" + why + ") --");
            return;
        }
        // Not opened yet: the device to wait for is whatever device first
        // opens there (no pseudo-terminal, see ReopenSame).
        Identity = {};
        SetState(TPortState::Gone);
        NextLook = TClock::now() + std::chrono::milliseconds(GonePollMs);
        Note("-- " + std::string(step) + " " + Par.Device + " (" + why + ") --");
        return;
    }
    NoteIdentity();
    Reopened("-- " + Par.Device + " opened --");
}

bool TMonitorPort::Queue(std::string_view bytes) {
    if (!Usable() || bytes.size() > Room()) return false;
    Outbox.append(bytes);
    FlushOutbox();
    return true;
}

void TMonitorPort::FlushOutbox() {
    if (Outbox.empty() || !Usable()) return;
    const size_t sent =
        Ser->SendNow(reinterpret_cast<const uint8_t*>(Outbox.data()), Outbox.size());
    Outbox.erase(0, sent);
    if (Ser->LastError() != 0) PortError("Cannot write to");
}

void TMonitorPort::SetTimestamps(bool on, bool atLineStart, bool afterCR) {
    if (on == Stamps) return;
    Stamps = on;
    // Turned on in the middle of a line, the stamps begin with the next.
    Stamp.SetAtLineStart(atLineStart, afterCR);
}

void TMonitorPort::Show(std::string_view got) {
    if (got.empty()) return;
    std::string stamped;
    std::string_view shown = got;
    if (Stamps) {
        Stamp.Feed(got, TRS232Stamp::TTime::clock::now(), Par.LineEnds, stamped);
        shown = stamped;
    }
    if (Observer) Observer->PortReceived(got, shown);
    LogBytes(shown);
}

void TMonitorPort::Receive() {
    if (!Usable()) return;
    std::string got;
    for (int n = 0; n < MaxBytesPerPoll && Ser->WaitingDataEx() > 0; ++n) {
        // Echoes wait in the same queue as typed bytes. While it is full the
        // rest stays at the port, shown and echoed once the device reads.
        if (Par.Feedback && Outbox.size() >= MaxQueued) break;
        int ch = Ser->RecvByte(1);
        if (ch < 0) break;
        got.push_back(static_cast<char>(ch));
        if (Par.Feedback) Outbox.push_back(static_cast<char>(ch));
    }
    Show(got);
    // A byte that was announced and did not come is no failure of the port.
    const int err = Ser ? Ser->LastError() : 0;
    if (err != 0 && err != ETIMEDOUT) PortError("Lost");
    FlushOutbox();
}

void TMonitorPort::Discard() {
    // Cleared from the screen, but received all the same: the log keeps them.
    std::string got;
    if (Usable())
        for (int n = 0; n < MaxBytesPerPoll && Ser->WaitingDataEx() > 0; ++n) {
            const int ch = Ser->RecvByte(1);
            if (ch < 0) break;
            if (Log.On()) got.push_back(static_cast<char>(ch));
        }
    if (!got.empty() && Stamps) {
        std::string stamped;
        Stamp.Feed(got, TRS232Stamp::TTime::clock::now(), Par.LineEnds, stamped);
        got.swap(stamped);
    }
    LogBytes(got);
    Stamp.SetAtLineStart(true);
}
