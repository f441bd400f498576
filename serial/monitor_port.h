// TMonitorPort: the serial monitor's port, with no screen of its own. It
// opens the device the parameters name, reads what arrives (stamped and
// logged as it comes), sends what is queued and the file being sent, and
// follows the device while it is away. What happens reaches the window
// through TMonitorPortObserver; the window only shows it.
//
// The port can be away while the monitor stays:
//   - handed over: a programmer is about to use the same device, so the
//     port lets go of it and takes it back, with the same settings, when
//     the programmer is done;
//   - gone: the device disappeared (a board unplugged: a hang-up, an I/O
//     error, its node removed). The port looks for the same path from
//     Service and opens it again when the same device is back there (the
//     same device number and by-id name: another adapter at that path is not
//     opened); Retry tries at once;
//   - ended: the port cannot come back by its path. The simulated board's
//     terminal lives as long as one simulation, and any other
//     pseudo-terminal that closed gives its number to the next program that
//     asks for one: opening that path again would show another program's
//     terminal and send it what is typed here.
//
// A port that cannot be opened or configured, or that fails in any other
// way, keeps the system's reason in Failure and is not used any more.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "serial/block_serial.h"
#include "serial/port_params.h"
#include "serial/rs232_log.h"
#include "serial/rs232_stamp.h"
#include "serial/same_device.h"

enum class TPortState {
    Open,        // the port is ours and in use
    HandedOver,  // released for a programmer that runs now
    Returning,   // the programmer is done; the device is not back yet
    Gone,        // the device disappeared; looked for now and then
    Stopped,     // released while the user chooses another port
    Ended,       // closed for good: the simulation ended, a pseudo-terminal closed
};

// What the port tells whoever shows it. Every call comes while the port
// does its work; none may destroy the port.
class TMonitorPortObserver {
public:
    // Bytes arrived: raw as they came, shown as the screen and the log take
    // them (with the stamps when stamps are on).
    virtual void PortReceived(std::string_view raw, std::string_view shown) = 0;
    // A line of its own about the port ("-- device gone: ... --").
    virtual void PortNote(const std::string& text) = 0;
    // The state or the log changed (what the title says).
    virtual void PortChanged() = 0;
    // The file being sent moved on: the progress text, empty when it ended.
    virtual void PortProgress(const std::string& text) = 0;

protected:
    ~TMonitorPortObserver() = default;
};

class TMonitorPort {
public:
    using TClock = std::chrono::steady_clock;

    explicit TMonitorPort(TPortParams params, TMonitorPortObserver* observer = nullptr);
    ~TMonitorPort();
    TMonitorPort(const TMonitorPort&) = delete;
    TMonitorPort& operator=(const TMonitorPort&) = delete;

    void SetObserver(TMonitorPortObserver* observer) { Observer = observer; }

    // Opens the port the parameters name; false with the reason in Failure
    // when there is none or it cannot be opened (the port then is Stopped).
    bool Open();

    std::unique_ptr<TBlockSerial> Ser;  // the open port, or null
    void CloseSer() { Ser.reset(); }

    TPortState State() const { return PortState; }
    const TPortParams& Params() const { return Par; }
    // The port as the user knows it ("/dev/ttyS0").
    const std::string& DeviceName() const { return Par.Device; }
    bool Usable() const {
        return PortState == TPortState::Open && Ser && Ser->Connected() && Failure.empty();
    }
    bool Away() const {
        return PortState == TPortState::Returning || PortState == TPortState::Gone;
    }

    // What the event loop waits on besides the terminal: the open port
    // while it can take what arrives; -1 otherwise.
    int Descriptor() const;
    // All the work the port has now: reads what arrived, hands out what
    // waits, and looks for a device that is away when that is due. Cheap
    // when there is nothing to do; safe to call from any loop.
    void Service(TClock::time_point now = TClock::now());
    // When Service next has work that the descriptor does not bring: a
    // device that is away is looked for, bytes the port could not take yet
    // are handed on. An open port's look at its node needs no time of its
    // own: it goes with the next wake-up, and a device that goes away
    // hangs up its descriptor anyway. TClock::time_point::max(): none.
    TClock::time_point NextDue(TClock::time_point now) const {
        if (Away()) return NextLook;
        if (!Outbox.empty()) return now + std::chrono::milliseconds(ReturnPollMs);
        return TClock::time_point::max();
    }

    // Non-empty once the port failed: what to tell the user (the device and
    // the system's message).
    const std::string& PortFailure() const { return Failure; }
    void NotePortError(std::string_view what);
    // The port's last error as it happened while doing what: a device that
    // went away leaves the port waiting for it, anything else is a failure.
    void PortError(std::string_view what);

    // True when the open port is the device that path leads to.
    bool Holds(const std::string& path) const;
    // Lets go of the port for a programmer; what arrived is taken first.
    void HandOver();
    // The programmer is done: the port is opened again at once, else
    // looked for every ReturnPollMs until ReturnGraceMs have passed (a
    // board that restarts may take its device away for a moment).
    void TakeBack(TClock::time_point now = TClock::now());
    // An open port whose node went away or now leads elsewhere is gone; an
    // absent one is looked for.
    void PortIdle(TClock::time_point now = TClock::now());
    // Tries an absent port now; true when it is open again.
    bool Retry();
    // The same, asked for by the user: a port still away is said so.
    void RetryAsked();
    // Once after the port did not come back from a hand-over: what to tell
    // the user. Empty otherwise. The port keeps looking for the device.
    std::string TakeReopenFailure();
    // Lets go of the port while other settings are chosen...
    void Stop();
    // ...and opens the port that params name now; when that fails it says
    // why and waits for that device.
    void Restart(TPortParams params);
    // The simulation whose terminal the port has open ended.
    void SimulationEnded();
    // True once after the port went away or ended: a key refused then is
    // said so once, later ones only beep.
    bool FirstRefusedKey();

    // For tests, where a pseudo-terminal plays a real device: it is then
    // looked for again as a device is.
    void TreatPseudoTerminalsAsDevices(bool on) { PtysAsDevices = on; }

    static constexpr int GonePollMs = 250;
    static constexpr int ReturnPollMs = 20;
    static constexpr int ReturnGraceMs = 5000;
    // Bytes one read takes at most, so that a flooding device cannot keep
    // the program from answering keys; the rest waits for the next one.
    static constexpr int MaxBytesPerPoll = 64 * 1024;
    // Typed and echoed bytes the device has not taken yet wait here, up to
    // MaxQueued; what does not fit any more is refused.
    static constexpr size_t MaxQueued = 64 * 1024;

    size_t Queued() const { return Outbox.size(); }
    // Room left in the queue.
    size_t Room() const { return MaxQueued > Outbox.size() ? MaxQueued - Outbox.size() : 0; }
    // Queues bytes whole and hands them on at once as far as the port
    // takes them; false (nothing queued) when they do not fit or the port
    // is not in use.
    bool Queue(std::string_view bytes);
    // Hands waiting bytes to the port as far as it takes them now.
    void FlushOutbox();

    // Reads what is waiting, up to MaxBytesPerPoll.
    void Receive();
    // Drops what is waiting at the port (the log still gets it) and starts
    // a new line for the stamps.
    void Discard();

    // "HH:MM:SS.mmm " before each received line, on screen and in the log.
    // atLineStart, afterCR: where the screen stands when they are turned on.
    void SetTimestamps(bool on, bool atLineStart = true, bool afterCR = false);
    bool Timestamps() const { return Stamps; }
    void StampAtLineStart() { Stamp.SetAtLineStart(true); }

    // The log file: every byte received from now on is appended to path.
    // False, with the reason noted, when it cannot be opened.
    bool StartLog(const std::string& path);
    void StopLog();
    bool Logging() const { return Log.On(); }
    const std::string& LogPath() const { return Log.Path(); }
    const std::string& LogError() const { return Log.Error(); }
    // Once after a write to the log failed and ended it: what to tell the
    // user. Empty otherwise.
    std::string TakeLogFailure();
    void SetLogWriter(TRS232Log::TWriteFn write) { Log.SetWriter(std::move(write)); }

    // Sending a file: its bytes go out raw, as fast as the port takes them,
    // from Service; what is typed meanwhile goes first. StartSend reads the
    // file (false, with the reason in SendError, when it cannot or it is
    // larger than MaxSendFile).
    static constexpr size_t MaxSendFile = 16 * 1024 * 1024;
    bool StartSend(const std::string& path);
    bool Sending() const { return SendPos < SendData.size(); }
    const std::string& SendError() const { return SendWhy; }
    void CancelSend();
    // Hands the port the next part of the file.
    void SendIdle();
    // "Sent 12 KB of 40 KB - Esc cancels" while sending, else empty.
    std::string SendProgress() const;

private:
    bool Reopenable() const {
        return !Par.Simulated && (!Identity.PseudoTerminal || PtysAsDevices || PtyHeld());
    }
    // A pseudo-terminal handed over is held by a descriptor of ours, so its
    // number cannot pass to another program meanwhile; true while its other
    // end is still there.
    bool PtyHeld() const;
    void DropPtyHold();
    // Opens the port by its path again, only when it leads to the device
    // first opened; empty on success, else why not (the port is closed).
    std::string ReopenSame();
    void NoteIdentity();
    void EndedNow(const std::string& note);
    // Connects and configures from the parameters; null on success, else
    // the step that failed (the reason is Ser's LastError).
    const char* OpenPort();
    // Releases the port and drops what was typed and not sent, saying so.
    void Release();
    void GoneNow(const std::string& why);
    void Reopened(const std::string& note = "-- port reopened --");
    void Note(const std::string& text);
    void SetState(TPortState s);
    void Show(std::string_view got);
    void LogBytes(std::string_view bytes);
    void EndSend(const std::string& how);

    TMonitorPortObserver* Observer;
    TPortParams Par;
    TPortIdentity Identity;  // of the port when it was opened by the user's choice
    bool PtysAsDevices = false;
    int PtyHold = -1;         // see PtyHeld
    std::string OtherDevice;  // noted: the path leads to another device
    std::string Outbox;       // bytes waiting for the port, oldest first
    std::string Failure;
    TPortState PortState = TPortState::Stopped;
    TClock::time_point NextLook{};     // when an absent port is looked for next
    TClock::time_point ReturnUntil{};  // end of the wait after a hand-over
    std::string ReopenFailure;
    bool KeysNoted = false;
    std::string RetryFailure;  // why the last try did not open the port
    bool Stamps = false;
    TRS232Stamp Stamp;
    TRS232Log Log;
    std::string LogFailure;
    std::string SendData;  // the file being sent
    size_t SendPos = 0;    // bytes of it sent so far
    std::string SendName;
    std::string SendWhy;
};
