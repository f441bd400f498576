// TRS232Window: the serial monitor. While open it owns the port: it shows
// what the device sends (command cmRcvRS232, which the application's idle
// work sends when bytes are waiting) and sends the keys typed into it.
// At most one monitor holds a port at a time; the screen buffer and the
// option flags are shared by the class and outlive the window.
//
// The port can be away while the window stays:
//   - handed over: a programmer is about to use the same device, so the
//     monitor lets go of it and takes it back, with the same settings,
//     when the programmer is done;
//   - gone: the device disappeared (a board unplugged: a hang-up, an I/O
//     error, its node removed). The monitor looks for the same path from
//     the idle work and opens it again when the same device is back there
//     (the same device number and by-id name: another adapter at that path
//     is not opened); a key typed in the window or the open command tries
//     at once;
//   - ended: the port cannot come back by its path. The simulated board's
//     terminal lives as long as one simulation, and any other
//     pseudo-terminal that closed gives its number to the next program that
//     asks for one: opening that path again would show another program's
//     terminal and send it what is typed here.
// Each change shows as a line of its own in the window and in the title.
// Keys typed while the port is away are not sent: the window says so once
// and every such key beeps.
//
// A port that cannot be opened or configured, or that fails in any other
// way, is not handled here: the window keeps the system's reason in
// PortFailure, stops using the port, and the application closes it and
// says why.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "serial/block_serial.h"
#include "serial/port_params.h"
#include "serial/rs232_buffer.h"
#include "serial/rs232_hex.h"
#include "serial/rs232_log.h"
#include "serial/rs232_stamp.h"
#include "serial/same_device.h"
#include "tui/widgets/window.h"

class TRS232_Interior;

enum class TPortState {
    Open,        // the port is ours and in use
    HandedOver,  // released for a programmer that runs now
    Returning,   // the programmer is done; the device is not back yet
    Gone,        // the device disappeared; looked for now and then
    Stopped,     // released while the user chooses another port
    Ended,       // closed for good: the simulation ended, a pseudo-terminal closed
};

class TRS232Window : public TWindow {
public:
    using TClock = std::chrono::steady_clock;

    // Opens and configures the port from the settings (TermParams unless
    // others are given; simulatorUart is the simulated board's terminal
    // while a simulation runs), unless a monitor is already active (then
    // the window has no port).
    TRS232Window(const TRect& bounds, std::string_view WinTitle,
                 const TermSetPara& settings = TermParams, std::string_view simulatorUart = {});
    ~TRS232Window() override;

    TRS232_Interior* Interior = nullptr;
    std::unique_ptr<TBlockSerial> Ser;  // the open port, or null

    void HandleEvent(TEvent& event) override;
    // The close box and cmClose: the port is released and the monitor ends.
    void Close() override;

    static void ResetState() { Active = false; }
    static bool GetState() { return Active; }
    using TWindow::GetState;  // the view's state bits
    static void SetFeedback(bool B) { Feedback = B; }
    static void SetLocalEcho(bool B) { LocEcho = B; }
    static void SetCRLFFlag(bool B) { Screen.CRLFFlag = B; }
    static void AddChar(uint8_t Ch) { Screen.AddChar(Ch); }
    void CloseSer() { Ser.reset(); }

    // Non-empty once the port failed: what to tell the user (the device
    // and the system's message).
    const std::string& PortFailure() const { return Failure; }
    // Records the port's last error as the failure (once).
    void NotePortError(std::string_view what);
    // The port's last error as it happened while doing what: a device that
    // went away leaves the window waiting for it, anything else is a
    // failure.
    void PortError(std::string_view what);

    TPortState PortState() const { return State; }
    // The port as the user knows it ("/dev/ttyS0").
    const std::string& DeviceName() const { return Params.Device; }
    const TPortParams& PortParams() const { return Params; }
    // True when the open port is the device that path leads to.
    bool Holds(const std::string& path) const;
    // Lets go of the port for a programmer; what arrived is shown first.
    void HandOver();
    // The programmer is done: the port is opened again at once, else
    // looked for every ReturnPollMs until ReturnGraceMs have passed (a
    // board that restarts may take its device away for a moment).
    void TakeBack(TClock::time_point now = TClock::now());
    // The idle work's share: an open port whose node went away or now
    // leads elsewhere is gone; an absent one is looked for.
    void PortIdle(TClock::time_point now = TClock::now());
    // Tries an absent port now; true when it is open again.
    bool Retry();
    // The same, asked for by the user (the open command): a port still
    // away is said so in the window, with the reason.
    void RetryAsked();
    // Once after the port did not come back from a hand-over: what to tell
    // the user. Empty otherwise. The window keeps looking for the device.
    std::string TakeReopenFailure();
    // Lets go of an absent port while other settings are chosen...
    void Stop();
    // ...and opens the port that the settings (TermParams unless others are
    // given) name now; when that fails the window says why and waits for
    // that device.
    void Restart(const TermSetPara& settings = TermParams, std::string_view simulatorUart = {});
    // The simulation whose terminal the monitor has open ended: the port is
    // closed and the window says so; it opens again only on a new one.
    void SimulationEnded();

    // For tests, where a pseudo-terminal plays a real device: it is then
    // looked for again as a device is.
    void TreatPseudoTerminalsAsDevices(bool on) { PtysAsDevices = on; }

    static constexpr int GonePollMs = 250;
    static constexpr int ReturnPollMs = 20;
    static constexpr int ReturnGraceMs = 5000;

    // Bytes one cmRcvRS232 takes at most, so that a flooding device cannot
    // keep the program from answering keys; the rest waits for the next poll.
    static constexpr int MaxBytesPerPoll = 64 * 1024;

    // Typed and echoed bytes the device has not taken yet wait here, up to
    // MaxQueued; a key that does not fit any more is refused with a beep.
    // A device that reads slowly is thus no failure of the port.
    static constexpr size_t MaxQueued = 64 * 1024;
    size_t Queued() const { return Outbox.size(); }
    // Hands waiting bytes to the port as far as it takes them now. The idle
    // work calls it, so they drain also while other windows are in front.
    void FlushOutbox();

    // The log file: every byte received from now on is appended to path.
    // False, with the reason in the window, when it cannot be opened.
    bool StartLog(const std::string& path);
    void StopLog();
    bool Logging() const { return Log.On(); }
    const std::string& LogPath() const { return Log.Path(); }
    const std::string& LogError() const { return Log.Error(); }
    // Once after a write to the log failed and ended it: what to tell the
    // user. Empty otherwise.
    std::string TakeLogFailure();
    // Where writes to the log go; tests put a failing one in.
    void SetLogWriter(TRS232Log::TWriteFn write) { Log.SetWriter(std::move(write)); }

    // Sending a file: its bytes go out raw, as fast as the port takes them,
    // from the idle work, so the program keeps answering; what is typed
    // meanwhile goes first. StartSend reads the file (false, with the reason
    // in SendError, when it cannot or it is larger than MaxSendFile).
    static constexpr size_t MaxSendFile = 16 * 1024 * 1024;
    bool StartSend(const std::string& path);
    bool Sending() const { return SendPos < SendData.size(); }
    const std::string& SendError() const { return SendWhy; }
    // Esc while sending: what was not sent yet is dropped.
    void CancelSend();
    // Hands the port the next part of the file; the idle work calls it.
    void SendIdle();
    // "Sent 12 KB of 40 KB - Esc cancels" while sending, else empty.
    std::string SendProgress() const;

    // The monitor's shared state.
    static inline TRS232Buffer Screen;
    static inline bool Active = false;
    static inline bool LocEcho = false;
    static inline bool Feedback = false;
    // "HH:MM:SS.mmm " in front of each received line, on screen and in the log.
    static inline bool Timestamps = false;
    static inline TRS232Stamp Stamp;
    static void SetTimestamps(bool on);
    // The received bytes, raw, for the hex view; shown instead of the text
    // while HexView is on.
    static inline TRS232HexStore HexBytes;
    static inline bool HexView = false;
    static void SetHexView(bool on);

private:
    void Receive();
    // Puts received bytes on the screen and in the log, stamped when asked.
    void Show(std::string_view got);
    void Discard();
    // PgUp, PgDn, Ctrl+PgUp and End (Ctrl+PgDn) move through the lines kept
    // instead of going to the device; true when key was one of them.
    bool ScrollKey(uint16_t key);
    void SendKey(uint8_t Ch);
    // Sends a paste as if it were typed: each line break as Enter, every
    // other character as its key. What the queue has no room for is not
    // sent, with one beep and a note saying how much.
    void SendPaste(std::string_view text);
    bool PortUsable() const {
        return State == TPortState::Open && Ser && Ser->Connected() && Failure.empty();
    }
    bool Away() const { return State == TPortState::Returning || State == TPortState::Gone; }
    // The port may be looked for again by its path.
    bool Reopenable() const {
        return !Params.Simulated && (!Identity.PseudoTerminal || PtysAsDevices || PtyHeld());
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
    // Connects and configures from Params; null on success, else the step
    // that failed (the reason is Ser's LastError).
    const char* OpenPort();
    // Releases the port and drops what was typed and not sent, saying so.
    void Release();
    void GoneNow(const std::string& why);
    void Reopened(const std::string& note = "-- port reopened --");
    void KeyWhileAway();
    void KeyWhileEnded();
    void Note(const std::string& text);
    void SetPortState(TPortState s);
    void UpdateTitle();
    // Appends what was received to the log, ending it when that fails.
    void LogBytes(std::string_view bytes);

    TPortParams Params;
    TPortIdentity Identity;  // of the port when it was opened by the user's choice
    bool PtysAsDevices = false;
    int PtyHold = -1;         // see PtyHeld
    std::string OtherDevice;  // noted: the path leads to another device
    std::string BaseTitle;
    std::string Outbox;     // bytes waiting for the port, oldest first
    bool OwnsPort = false;  // this window is the active monitor
    std::string Failure;
    TPortState State = TPortState::Open;
    TClock::time_point NextLook{};     // when an absent port is looked for next
    TClock::time_point ReturnUntil{};  // end of the wait after a hand-over
    std::string ReopenFailure;
    bool KeysNoted = false;    // the window said keys are not sent
    std::string RetryFailure;  // why the last try did not open the port
    TRS232Log Log;
    std::string LogFailure;
    std::string SendData;  // the file being sent
    size_t SendPos = 0;    // bytes of it sent so far
    std::string SendName;
    std::string SendWhy;
    void EndSend(const std::string& how);
};

// The open monitor window, or null.
extern TRS232Window* OutWinP;
