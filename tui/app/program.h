// TProgram: the root group that owns the screen, runs the event loop,
// feeds the idle work and sends frames to the terminal. TApplication adds
// the standard commands (tile, cascade, OS shell).
#pragma once

#include <chrono>
#include <memory>
#include <vector>

#include "tui/core/group.h"
#include "tui/terminal/terminal.h"

class TDeskTop;
class TStatusLine;
class TMenuBar;
class TWindow;
class TDialog;

class TProgram : public TGroup {
public:
    // Takes the screen of term; the terminal must outlive the program.
    explicit TProgram(Terminal& term);
    ~TProgram() override;

    static TProgram* Application;
    static TDeskTop* DeskTop;
    static TStatusLine* StatusLine;
    static TMenuBar* MenuBar;

    // Builds status line, menu bar and desktop through the Init* hooks, in
    // that order, and inserts them. The most derived constructor calls it
    // (virtual hooks cannot run from the base constructor).
    void InitScreenObjects();
    virtual std::unique_ptr<TStatusLine> InitStatusLine(TRect r);
    virtual std::unique_ptr<TMenuBar> InitMenuBar(TRect r);
    virtual std::unique_ptr<TDeskTop> InitDesktop(TRect r);

    // Runs the event loop until cmQuit ends it (after every window agreed).
    void Run();
    void GetEvent(TEvent& event) override;
    void PutEvent(TEvent& event) override;
    void HandleEvent(TEvent& event) override;
    using TIdleClock = std::chrono::steady_clock;
    // The longest the loop sleeps when no idle work named a deadline: a
    // floor for work that keeps no time of its own (the free-memory figure).
    static constexpr std::chrono::milliseconds MaxIdleWait{1000};

    // Called once after each batch of events (when no more input is
    // waiting), at once when one of the WakeDescriptors is ready, and when
    // the NextIdleDeadline has come.
    virtual void Idle();
    // When the idle work next needs a turn that no input and no descriptor
    // brings (a clock to tick, a timer to run out); the wait for input ends
    // then at the latest. Overrides answer the earliest of their parts and
    // of this one, which is now + MaxIdleWait.
    virtual TIdleClock::time_point NextIdleDeadline(TIdleClock::time_point now);
    // Adds the descriptors whose readiness brings idle work (an open serial
    // port) to fds; every wait for input, in every loop that runs through
    // GetEvent (dialogs, message boxes, menus), also ends when one is ready.
    virtual void WakeDescriptors(std::vector<int>& fds);
    // True while idle work is ready to go on at once (a file being sent
    // through a port): the wait for input then only looks, so the loop
    // comes back to the work without sleeping.
    virtual bool IdleWorkReady() const { return false; }
    // When a request to end (SIGTERM, SIGHUP, SIGINT) is waiting: runs
    // SaveOnTermination, hands the terminal back as a normal end does, runs
    // AfterTermination and ends the process with status 1. Returns only
    // when nothing is waiting. GetEvent calls it; any loop that keeps the
    // program busy for longer than a moment calls it too.
    void CheckTermination();
    TPalette GetPalette() const override;

    // Null when p failed its validity check (it is then destroyed).
    template <class T>
    std::unique_ptr<T> ValidView(std::unique_ptr<T> p) {
        if (p && !p->Valid(cmValid)) p.reset();
        return p;
    }
    // Fills the dialog from data, runs it modally on the desktop, copies the
    // data back unless it ended with cmCancel, destroys it; returns the
    // command that ended it (cmCancel when it was not valid).
    uint16_t ExecuteDialog(std::unique_ptr<TDialog> d, void* data);
    // Inserts w into the desktop when it is valid; returns it or null.
    TWindow* InsertWindow(std::unique_ptr<TWindow> w);

    // Puts everything drawn so far on the terminal (cursor included).
    // Called after every event; callers about to block call it themselves.
    void Flush();
    // Adapts to a new terminal size: screen, desktop, menu, status line.
    // An application whose windows keep a layout of their own overrides it.
    virtual void SetScreenSize(int width, int height);

    Terminal& Term;
    // Milliseconds between auto-repeat events while a mouse button is held,
    // and the longest gap between the two presses of a double click.
    int RepeatDelay = 80;
    int DoubleDelay = 400;

protected:
    // Rescues what must not be lost; the screen is still ours, but nothing
    // may be asked of the user any more.
    virtual void SaveOnTermination(int signo);
    // Runs on the plain terminal, just before the process ends.
    virtual void AfterTermination(int signo);

    TEvent Pending;
    std::vector<int> WakeList;  // see WakeDescriptors
    // How long the next wait for input may last, in milliseconds.
    int IdleWaitMs();
    // Draws, waits for input, a descriptor or the idle work's deadline, and
    // makes the event of what came (evNothing after Idle when none did).
    void WaitForEvent(TEvent& event);
    // An event was handed out since the last Idle: the idle work follows
    // the batch before the loop sleeps.
    bool IdleDue = true;
};

class TApplication : public TProgram {
public:
    explicit TApplication(Terminal& term);
    void HandleEvent(TEvent& event) override;
    void Tile();
    void Cascade();
    // Suspends the screen, runs the user's shell, restores the screen.
    void DosShell();
    virtual TRect GetTileRect();
};
