// TRS232Window: the serial monitor. While open it owns the port: it shows
// what the device sends (command cmRcvRS232, which the application's idle
// work sends when bytes are waiting) and sends the keys typed into it.
// At most one monitor holds a port at a time; the screen buffer and the
// option flags are shared by the class and outlive the window.
//
// A port that cannot be opened or configured, or that fails later, is not
// handled here: the window keeps the system's reason in PortFailure, stops
// using the port, and the application closes it and says why.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "serial/block_serial.h"
#include "serial/rs232_buffer.h"
#include "tui/widgets/window.h"

class TRS232_Interior;

class TRS232Window : public TWindow {
public:
    // Opens and configures the port from TermParams, unless a monitor is
    // already active (then the window has no port).
    TRS232Window(const TRect& bounds, std::string_view WinTitle);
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

    // The monitor's shared state.
    static inline TRS232Buffer Screen;
    static inline bool Active = false;
    static inline bool LocEcho = false;
    static inline bool Feedback = false;

private:
    void Receive();
    void Discard();
    void SendKey(uint8_t Ch);
    bool PortUsable() const { return Ser && Ser->Connected() && Failure.empty(); }

    std::string Outbox;     // bytes waiting for the port, oldest first
    std::string Device;     // "/dev/ttyS0" ..., for messages
    bool OwnsPort = false;  // this window is the active monitor
    std::string Failure;
};

// The open monitor window, or null.
extern TRS232Window* OutWinP;
