// TRS232Window: the serial monitor. While open it owns the port (a
// TMonitorPort, which reads what arrives whatever window is in front: the
// application serves it from its loops) and shows what the port reports;
// the keys typed into it go to the device. At most one monitor holds a port
// at a time; the screen buffer and the option flags are shared by the class
// and outlive the window.
//
// Each change of the port (handed over, gone, ended, reopened) shows as a
// line of its own in the window and in the title. Keys typed while the port
// is away are not sent: the window says so once and every such key beeps.
//
// A port that cannot be opened or configured, or that fails in any other
// way, is not handled here: the window keeps the system's reason in
// PortFailure, stops using the port, and the application closes it and
// says why.
#pragma once

#include <chrono>
#include <functional>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "serial/monitor_port.h"
#include "serial/port_params.h"
#include "serial/rs232_buffer.h"
#include "serial/rs232_hex.h"
#include "tui/widgets/window.h"

class TRS232_Interior;

class TRS232Window : public TWindow, private TMonitorPortObserver {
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
    // Told of every byte received, as it came (the plotter reads it).
    std::function<void(std::string_view raw)> Received;
    // The port this window shows; it does all the port's work.
    TMonitorPort Port;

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
    // Typed text beyond ASCII, as the bytes go to the device (echoed when on).
    void SendText(const std::string& bytes);
    void CloseSer() { Port.CloseSer(); }

    // What the event loop waits on for this monitor (-1: nothing), and the
    // port's work whenever that is ready or the loop is idle.
    int Descriptor() const { return OwnsPort ? Port.Descriptor() : -1; }
    void Serve(TClock::time_point now = TClock::now()) {
        if (OwnsPort) Port.Service(now);
    }
    TClock::time_point NextServe(TClock::time_point now) const {
        return OwnsPort ? Port.NextDue(now) : TClock::time_point::max();
    }

    // Non-empty once the port failed: what to tell the user (the device
    // and the system's message).
    const std::string& PortFailure() const { return Port.PortFailure(); }
    void NotePortError(std::string_view what) { Port.NotePortError(what); }
    void PortError(std::string_view what) { Port.PortError(what); }

    TPortState PortState() const { return OwnsPort ? Port.State() : TPortState::Stopped; }
    // The port as the user knows it ("/dev/ttyS0").
    const std::string& DeviceName() const { return Port.DeviceName(); }
    const TPortParams& PortParams() const { return Port.Params(); }
    // True when the open port is the device that path leads to.
    bool Holds(const std::string& path) const { return OwnsPort && Port.Holds(path); }
    // The port's hand-over, gone and retry steps; see TMonitorPort.
    void HandOver() {
        if (OwnsPort) Port.HandOver();
    }
    void TakeBack(TClock::time_point now = TClock::now()) {
        if (OwnsPort) Port.TakeBack(now);
    }
    void PortIdle(TClock::time_point now = TClock::now()) {
        if (OwnsPort) Port.PortIdle(now);
    }
    bool Retry() { return OwnsPort && Port.Retry(); }
    void RetryAsked() {
        if (OwnsPort) Port.RetryAsked();
    }
    std::string TakeReopenFailure() { return Port.TakeReopenFailure(); }
    void Stop() {
        if (OwnsPort) Port.Stop();
    }
    // Opens the port that the settings (TermParams unless others are given)
    // name now; when that fails the window says why and waits for that device.
    void Restart(const TermSetPara& settings = TermParams, std::string_view simulatorUart = {});
    void SimulationEnded() {
        if (OwnsPort) Port.SimulationEnded();
    }
    void TreatPseudoTerminalsAsDevices(bool on) { Port.TreatPseudoTerminalsAsDevices(on); }

    static constexpr int GonePollMs = TMonitorPort::GonePollMs;
    static constexpr int ReturnPollMs = TMonitorPort::ReturnPollMs;
    static constexpr int ReturnGraceMs = TMonitorPort::ReturnGraceMs;
    static constexpr int MaxBytesPerPoll = TMonitorPort::MaxBytesPerPoll;
    // A key that does not fit the port's queue any more is refused with a beep.
    static constexpr size_t MaxQueued = TMonitorPort::MaxQueued;
    size_t Queued() const { return Port.Queued(); }
    void FlushOutbox() { Port.FlushOutbox(); }

    bool StartLog(const std::string& path) { return Port.StartLog(path); }
    void StopLog() { Port.StopLog(); }
    bool Logging() const { return Port.Logging(); }
    const std::string& LogPath() const { return Port.LogPath(); }
    const std::string& LogError() const { return Port.LogError(); }
    std::string TakeLogFailure() { return Port.TakeLogFailure(); }
    void SetLogWriter(TRS232Log::TWriteFn write) { Port.SetLogWriter(std::move(write)); }

    static constexpr size_t MaxSendFile = TMonitorPort::MaxSendFile;
    bool StartSend(const std::string& path) { return Port.StartSend(path); }
    bool Sending() const { return Port.Sending(); }
    const std::string& SendError() const { return Port.SendError(); }
    void CancelSend() { Port.CancelSend(); }
    void SendIdle() { Port.SendIdle(); }
    std::string SendProgress() const { return Port.SendProgress(); }

    // The monitor's shared state.
    static inline TRS232Buffer Screen;
    static inline bool Active = false;
    static inline bool LocEcho = false;
    static inline bool Feedback = false;
    // "HH:MM:SS.mmm " in front of each received line, on screen and in the log.
    static inline bool Timestamps = false;
    static void SetTimestamps(bool on);
    // The received bytes, raw, for the hex view; shown instead of the text
    // while HexView is on.
    static inline TRS232HexStore HexBytes;
    static inline bool HexView = false;
    static void SetHexView(bool on);

private:
    void PortReceived(std::string_view raw, std::string_view shown) override;
    void PortNote(const std::string& text) override;
    void PortChanged() override { UpdateTitle(); }
    void PortProgress(const std::string& text) override;

    void Receive();
    void Discard();
    // PgUp, PgDn, Ctrl+PgUp and End (Ctrl+PgDn) move through the lines kept
    // instead of going to the device; true when key was one of them.
    bool ScrollKey(uint16_t key);
    void SendKey(uint8_t Ch);
    // Sends a paste as if it were typed: each line break as Enter, every
    // other character as its key. What the queue has no room for is not
    // sent, with one beep and a note saying how much.
    void SendPaste(std::string_view text);
    bool PortUsable() const { return OwnsPort && Port.Usable(); }
    bool Away() const { return OwnsPort && Port.Away(); }
    void KeyWhileAway();
    void KeyWhileEnded();
    void Note(const std::string& text);
    void UpdateTitle();

    std::string BaseTitle;
    bool OwnsPort = false;  // this window is the active monitor
};

// The open monitor window, or null.
extern TRS232Window* OutWinP;
