#include "tui/app/program.h"

#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "tui/app/desktop.h"
#include "tui/app/menu_bar.h"
#include "tui/app/status_line.h"
#include "tui/core/palettes.h"
#include "tui/core/screen.h"
#include "tui/terminal/termination.h"
#include "tui/widgets/dialog.h"
#include "tui/widgets/window.h"

extern char** environ;

TProgram* TProgram::Application = nullptr;
TDeskTop* TProgram::DeskTop = nullptr;
TStatusLine* TProgram::StatusLine = nullptr;
TMenuBar* TProgram::MenuBar = nullptr;

namespace {
// A held mouse button starts repeating after this long.
constexpr int FirstRepeatMs = 300;
// How often the wait for the OS shell looks for a request to end.
constexpr int ShellPollMs = 50;

// The steady clock never jumps when the system time is changed, so click and repeat intervals stay
// true.
long NowMs() {
    using namespace std::chrono;
    return static_cast<long>(
        duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// What the event loop remembers about the mouse between raw events, to
// make double clicks and auto-repeat out of presses and the clock.
struct TMouseTracker {
    uint8_t Held = 0;
    TPoint Where;
    // Lies far enough in the past that the next press cannot pass for the second half of a double
    // click.
    long LastDown = -100000;
    TPoint LastDownWhere{-1, -1};
    uint8_t LastDownButtons = 0;
    long NextAuto = 0;
    uint16_t Shift = 0;
};
TMouseTracker Mouse;
}  // namespace

TProgram::TProgram(Terminal& term)
    : TGroup(TRect(0, 0, term.Size().X, term.Size().Y)), Term(term) {
    Application = this;
    State = sfVisible | sfSelected | sfFocused | sfModal | sfExposed;
    Options = 0;
    TScreen::Resize(Size.X, Size.Y);
    TScreen::SetRoot(this);
    Term.UseClusters(&TScreen::Clusters());
    TScreen::FlushHook = [this](const std::vector<TCell>& cells, int w, int h, TPoint cur,
                                bool visible, bool block) {
        Term.Present(cells.data(), w, h, cur, visible, block);
    };
    Mouse = TMouseTracker{};
    WatchTermination(true);
}

TProgram::~TProgram() {
    // From here on nobody looks at the request any more: a signal ends us.
    WatchTermination(false);
    // The desktop and its windows go first, while the program still stands.
    if (DeskTop) Destroy(DeskTop);
    DeskTop = nullptr;
    StatusLine = nullptr;
    MenuBar = nullptr;
    // Only cleared when it still points here, so a program constructed later keeps its own
    // registration.
    if (Application == this) Application = nullptr;
    TScreen::FlushHook = nullptr;
    if (TScreen::Root() == this) TScreen::SetRoot(nullptr);
}

// The three views are made first and inserted afterwards, desktop first and menu bar last. An Init
// method may return null; that part is then left out, which is why its static pointer is tested
// before use elsewhere.
void TProgram::InitScreenObjects() {
    TRect r = GetExtent();
    std::unique_ptr<TStatusLine> status = InitStatusLine(r);
    std::unique_ptr<TMenuBar> menu = InitMenuBar(r);
    std::unique_ptr<TDeskTop> desk = InitDesktop(r);
    if (desk) DeskTop = Insert(std::move(desk));
    if (status) StatusLine = Insert(std::move(status));
    if (menu) MenuBar = Insert(std::move(menu));
}

std::unique_ptr<TStatusLine> TProgram::InitStatusLine(TRect) { return nullptr; }

std::unique_ptr<TMenuBar> TProgram::InitMenuBar(TRect) { return nullptr; }

// Leaves the top and bottom rows free for the menu bar and the status line: on 80 x 25 the desktop
// covers rows 1 to 23.
std::unique_ptr<TDeskTop> TProgram::InitDesktop(TRect r) {
    r.A.Y++;
    r.B.Y--;
    return std::make_unique<TDeskTop>(r);
}

TPalette TProgram::GetPalette() const { return cpAppColor; }

void TProgram::Run() { Execute(); }

void TProgram::Flush() { TScreen::Flush(); }

// The screen takes the new size before the views do, so they never draw into a buffer of the old
// size. An unchanged size does nothing.
void TProgram::SetScreenSize(int width, int height) {
    if (width == Size.X && height == Size.Y) return;
    TScreen::Resize(width, height);
    ChangeBounds(TRect(0, 0, width, height));
    TScreen::LayoutChanged();
}

// There is one slot: a second event put back before the next GetEvent replaces the first.
void TProgram::PutEvent(TEvent& event) { Pending = event; }

void TProgram::CheckTermination() {
    int signo = PendingTermination();
    if (signo == 0) return;
    // Later requests wait for this end instead of cutting it short.
    ClaimTermination();
    SaveOnTermination(signo);
    Term.Suspend();
    AfterTermination(signo);
    std::fflush(nullptr);
    // No destructors: they would ask about unsaved text and write settings.
    std::_Exit(1);
}

// Does nothing by default; it runs before the terminal is suspended, while the views still exist.
void TProgram::SaveOnTermination(int) {}

void TProgram::AfterTermination(int) {}

int TProgram::IdleWaitMs() {
    if (IdleWorkReady()) return 0;
    const TIdleClock::time_point now = TIdleClock::now();
    const TIdleClock::time_point due = std::min(NextIdleDeadline(now), now + MaxIdleWait);
    if (due <= now) return 0;
    // Rounded up: a wait that ends a little early would only come back
    // for the same deadline.
    using std::chrono::microseconds;
    const auto us = std::chrono::duration_cast<microseconds>(due - now).count();
    return static_cast<int>((us + 999) / 1000);
}

void TProgram::WaitForEvent(TEvent& event) {
    Flush();
    long now = NowMs();
    int wait = IdleWaitMs();
    if (Mouse.Held)
        wait = static_cast<int>(std::max(0L, std::min<long>(wait, Mouse.NextAuto - now)));
    WakeList.clear();
    WakeDescriptors(WakeList);
    Term.WakeOn(WakeList);
    TEvent raw;
    bool got = Term.GetEvent(raw, wait);
    // A signal cuts the wait short; act on it before the event.
    CheckTermination();
    if (got) {
        IdleDue = true;
        event = raw;
        now = NowMs();
        if (raw.What == evCommand && raw.Message.Command == cmScreenResized) {
            TPoint s = Term.Size();
            SetScreenSize(s.X, s.Y);
            event.What = evNothing;
        } else if (raw.What & (evMouseDown | evMouseUp | evMouseMove | evMouseWheel)) {
            Mouse.Where = raw.Mouse.Where;
            Mouse.Shift = raw.Mouse.ShiftState;
            if (raw.What == evMouseDown) {
                event.Mouse.Double = now - Mouse.LastDown <= DoubleDelay &&
                                     raw.Mouse.Where == Mouse.LastDownWhere &&
                                     raw.Mouse.Buttons == Mouse.LastDownButtons;
                // A third press starts a new pair.
                Mouse.LastDown = event.Mouse.Double ? -100000 : now;
                Mouse.LastDownWhere = raw.Mouse.Where;
                Mouse.LastDownButtons = raw.Mouse.Buttons;
                Mouse.Held = raw.Mouse.Buttons;
                Mouse.NextAuto = now + FirstRepeatMs;
            } else if (raw.What == evMouseUp) {
                Mouse.Held = 0;
            } else if (raw.What == evMouseMove) {
                if (raw.Mouse.Buttons == 0 && Mouse.Held == 0) event.What = evNothing;
            }
        }
    } else if (Mouse.Held && NowMs() >= Mouse.NextAuto) {
        event = TEvent{};
        event.What = evMouseAuto;
        event.Mouse.Where = Mouse.Where;
        event.Mouse.Buttons = Mouse.Held;
        event.Mouse.ShiftState = Mouse.Shift;
        Mouse.NextAuto = NowMs() + RepeatDelay;
        IdleDue = true;
    } else {
        // Woken by a descriptor or a deadline: that is the idle work's.
        event.What = evNothing;
        IdleDue = false;
        Idle();
    }
}

void TProgram::GetEvent(TEvent& event) {
    CheckTermination();
    // The idle work follows a whole batch of typed-ahead keys, and comes
    // before the frame and the wait.
    if (Pending.What == evNothing && IdleDue && !Term.InputReady()) {
        IdleDue = false;
        Idle();
        if (Pending.What != evNothing) IdleDue = true;  // posted by the idle work
    }
    if (Pending.What != evNothing) {
        event = Pending;
        Pending.What = evNothing;
    } else {
        WaitForEvent(event);
    }
    if (StatusLine && event.What != evNothing) {
        bool onStatus = false;
        if (event.What == evMouseDown)
            onStatus = FirstThat([&](TView* v) {
                           return (v->State & sfVisible) && v->MouseInView(event.Mouse.Where);
                       }) == StatusLine;
        if ((event.What & evKeyDown) || onStatus) StatusLine->HandleEvent(event);
    }
}

void TProgram::HandleEvent(TEvent& event) {
    if (event.What == evKeyDown) {
        char c = GetAltChar(event.KeyDown.KeyCode);
        // Alt+1 to Alt+9 ask the desktop for the window of that number. If the broadcast comes
        // back cleared, a window answered and the key is used up; otherwise the key goes on to the
        // views as usual.
        if (c >= '1' && c <= '9' && DeskTop) {
            TEvent sel;
            sel.What = evBroadcast;
            sel.Message.Command = cmSelectWindowNum;
            sel.Message.InfoLong = c - '0';
            DeskTop->HandleEvent(sel);
            if (sel.What == evNothing) ClearEvent(event);
        }
    }
    TGroup::HandleEvent(event);
    // Tested after the views have had the event, so one of them can clear cmQuit and keep the
    // program running.
    if (event.What == evCommand && event.Message.Command == cmQuit) {
        EndModal(cmQuit);
        ClearEvent(event);
    }
}

void TProgram::Idle() {
    if (StatusLine) StatusLine->Update();
    if (CommandSetChanged) {
        // Cleared before the broadcast: if a handler changes the command set again, the new mark
        // survives and the next idle round broadcasts once more.
        CommandSetChanged = false;
        TEvent ev;
        ev.What = evBroadcast;
        ev.Message.Command = cmCommandSetChanged;
        HandleEvent(ev);
    }
}

void TProgram::WakeDescriptors(std::vector<int>&) {}

TProgram::TIdleClock::time_point TProgram::NextIdleDeadline(TIdleClock::time_point now) {
    return now + MaxIdleWait;
}

// The dialog is owned here and destroyed on return, so its values must be copied out through data.
// A dialog that ValidView turns down answers cmCancel, just as a cancelled one does, and leaves
// data untouched.
uint16_t TProgram::ExecuteDialog(std::unique_ptr<TDialog> d, void* data) {
    d = ValidView(std::move(d));
    if (!d) return cmCancel;
    if (data) d->SetData(data);
    TGroup* host = DeskTop ? static_cast<TGroup*>(DeskTop) : this;
    uint16_t c = host->ExecView(d.get());
    if (c != cmCancel && data) d->GetData(data);
    return c;
}

// The host takes ownership, so the returned pointer is only for use while the window stays
// inserted. It is null when ValidView gives nothing back.
TWindow* TProgram::InsertWindow(std::unique_ptr<TWindow> w) {
    w = ValidView(std::move(w));
    if (!w) return nullptr;
    TGroup* host = DeskTop ? static_cast<TGroup*>(DeskTop) : this;
    return host->Insert(std::move(w));
}

// ---------------------------------------------------------------- TApplication

TApplication::TApplication(Terminal& term) : TProgram(term) {}

// The base class goes first; an event it cleared is no longer a command and stops here. Unknown
// commands return from the switch before ClearEvent, so they stay open for others.
void TApplication::HandleEvent(TEvent& event) {
    TProgram::HandleEvent(event);
    if (event.What != evCommand) return;
    switch (event.Message.Command) {
        case cmTile:
            Tile();
            break;
        case cmCascade:
            Cascade();
            break;
        case cmDosShell:
            DosShell();
            break;
        default:
            return;
    }
    ClearEvent(event);
}

TRect TApplication::GetTileRect() { return DeskTop ? DeskTop->GetExtent() : GetExtent(); }

void TApplication::Tile() {
    if (DeskTop) DeskTop->Tile(GetTileRect());
}

void TApplication::Cascade() {
    if (DeskTop) DeskTop->Cascade(GetTileRect());
}

void TApplication::DosShell() {
    Term.Suspend();
    const char* shell = std::getenv("SHELL");
    if (!shell || !*shell) shell = "/bin/sh";
    std::fputs("Type EXIT to return...\n", stdout);
    std::fflush(stdout);
    char* argv[] = {const_cast<char*>(shell), nullptr};
    // We ignore SIGXFSZ and SIGPIPE for our own writing, and may have
    // signals blocked; the shell gets the usual actions and none blocked.
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    posix_spawnattr_setflags(&attr, DefaultSignalsForChild(attr));
    pid_t pid;
    int spawned = posix_spawn(&pid, shell, nullptr, &attr, argv, environ);
    posix_spawnattr_destroy(&attr);
    if (spawned == 0) {
        // Told to end meanwhile: the shell is ended as a closed terminal
        // ends it, so that the rescue need not wait for the user.
        bool hungUp = false;
        int status;
        for (;;) {
            pid_t done = waitpid(pid, &status, WNOHANG);
            if (done == pid || (done < 0 && errno != EINTR)) break;
            if (!hungUp && PendingTermination() != 0) {
                kill(pid, SIGHUP);
                hungUp = true;
            }
            poll(nullptr, 0, ShellPollMs);
        }
    } else {
        std::perror(shell);
    }
    Term.Resume();
    TScreen::LayoutChanged();
}
