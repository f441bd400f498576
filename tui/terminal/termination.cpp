#include "tui/terminal/termination.h"

#include <fcntl.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <ctime>

#include "tui/terminal/terminal_guard.h"

namespace {

volatile sig_atomic_t Pending = 0;
volatile sig_atomic_t Watching = 0;
volatile sig_atomic_t Claimed = 0;
volatile sig_atomic_t Dying = 0;
volatile sig_atomic_t Continued = 0;
// When the pending request came; written by the handler alone, which no
// other end request interrupts (they are masked while it runs).
struct timespec FirstRequest {};
TEmergencyRescue volatile Hook = nullptr;
volatile sig_atomic_t PatienceMs = 5000;
bool Installed = false;
// A byte in here ends the event loop's wait: a request noted just before the
// wait began would otherwise wait for its timeout.
int WakePipe[2] = {-1, -1};

void WakeTheLoop() {
    if (WakePipe[1] < 0) return;
    const char byte = 1;
    const ssize_t n = write(WakePipe[1], &byte, 1);
    (void)n;  // a full pipe already carries the news
}

// Every signal whose default action ends the process and that does not
// mean a fault: the user, the terminal or the system asks us to end.
constexpr int kEndRequests[] = {SIGTERM, SIGHUP,    SIGINT,  SIGUSR1,   SIGUSR2, SIGALRM,
                                SIGXCPU, SIGVTALRM, SIGPROF, SIGSTKFLT, SIGIO,   SIGPWR};
constexpr int kFatal[] = {SIGQUIT, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS};
constexpr int kStops[] = {SIGTSTP, SIGTTIN, SIGTTOU};

// A crash may be a stack overflow: the handler needs a stack of its own.
alignas(16) char AltStack[64 * 1024];

void SetAction(int sig, void (*handler)(int), int flags, const sigset_t* mask = nullptr) {
    struct sigaction sa {};
    sa.sa_handler = handler;
    if (mask)
        sa.sa_mask = *mask;
    else
        sigemptyset(&sa.sa_mask);
    sa.sa_flags = flags;
    sigaction(sig, &sa, nullptr);
}

[[noreturn]] void DefaultAction(int sig) {
    SetAction(sig, SIG_DFL, 0);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, sig);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    raise(sig);
    _Exit(128 + sig);  // only if the default action did not end us
}

// The terminal back, then what the application can still save.
void LastRescue(int sig) {
    Dying = 1;
    RestoreTerminalNow();
    if (TEmergencyRescue hook = Hook) hook(sig);
}

[[noreturn]] void DieBy(int sig) {
    // A fault inside the last rescue comes back here: then only the
    // default action is left.
    if (!Dying) LastRescue(sig);
    DefaultAction(sig);
}

long MsSince(const struct timespec& then) {
    struct timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (now.tv_sec - then.tv_sec) * 1000L + (now.tv_nsec - then.tv_nsec) / 1000000L;
}

// The watchdog's alarm, ms from now; 0 turns it off.
void SetAlarm(long ms) {
    struct itimerval t {};
    t.it_value.tv_sec = ms / 1000;
    t.it_value.tv_usec = static_cast<suseconds_t>((ms % 1000) * 1000);
    setitimer(ITIMER_REAL, &t, nullptr);
}

extern "C" void OnEndRequest(int sig) {
    if (Dying) return;  // a rescue from a handler is under way
    if (!Watching) DieBy(sig);
    if (Claimed) return;  // the loop is ending us already
    int saved = errno;
    if (!Pending) {
        Pending = sig;
        clock_gettime(CLOCK_MONOTONIC, &FirstRequest);
        // The watchdog: should the loop not come, this alarm is the later
        // request that rescues from here.
        SetAlarm(PatienceMs);
        WakeTheLoop();
    } else if (MsSince(FirstRequest) >= PatienceMs - PatienceMs / 10) {
        LastRescue(Pending);
        _exit(1);
    }
    errno = saved;
}

extern "C" void OnFatal(int sig) {
    DieBy(sig);
}

extern "C" void OnStop(int sig) {
    int saved = errno;
    // The shell gets its terminal as we found it; an armed guard means the
    // terminal was ours, so it is to be taken back after the stop.
    bool ours = TerminalGuardArmed();
    RestoreTerminalNow();
    struct sigaction old {};
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    sigaction(sig, &dfl, &old);
    sigset_t set, before;
    sigemptyset(&set);
    sigaddset(&set, sig);
    sigprocmask(SIG_UNBLOCK, &set, &before);
    raise(sig);  // stops here until SIGCONT (not in an orphaned process group)
    sigprocmask(SIG_SETMASK, &before, nullptr);
    sigaction(sig, &old, nullptr);
    if (ours) Continued = 1;
    WakeTheLoop();
    errno = saved;
}

extern "C" void OnContinue(int) {
    int saved = errno;
    Continued = 1;
    WakeTheLoop();
    errno = saved;
}

}  // namespace

short DefaultSignalsForChild(posix_spawnattr_t& attr) {
    sigset_t all, none;
    sigfillset(&all);
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attr, &all);
    posix_spawnattr_setsigmask(&attr, &none);
    return POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK;
}

void InstallTerminationHandlers() {
    if (WakePipe[0] < 0 && pipe2(WakePipe, O_NONBLOCK | O_CLOEXEC) != 0)
        WakePipe[0] = WakePipe[1] = -1;
    SetAction(SIGXFSZ, SIG_IGN, 0);
    SetAction(SIGPIPE, SIG_IGN, 0);
    stack_t ss{};
    ss.ss_sp = AltStack;
    ss.ss_size = sizeof AltStack;
    sigaltstack(&ss, nullptr);
    // End requests do not interrupt one another, nor a stop.
    sigset_t quiet;
    sigemptyset(&quiet);
    for (int sig : kEndRequests) sigaddset(&quiet, sig);
    for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) sigaddset(&quiet, sig);
    for (int sig : kStops) sigaddset(&quiet, sig);
    for (int sig : kEndRequests) SetAction(sig, OnEndRequest, SA_RESTART, &quiet);
    for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig)
        SetAction(sig, OnEndRequest, SA_RESTART, &quiet);
    for (int sig : kFatal) SetAction(sig, OnFatal, SA_ONSTACK | SA_NODEFER);
    Installed = true;
    KeepStopHandlers();
    SetAction(SIGCONT, OnContinue, SA_RESTART);
}

void KeepStopHandlers() {
    if (!Installed) return;
    // While the terminal is handed back, a second stop signal waits.
    sigset_t stops;
    sigemptyset(&stops);
    for (int sig : kStops) sigaddset(&stops, sig);
    for (int sig : kStops) SetAction(sig, OnStop, SA_RESTART, &stops);
}

void WatchTermination(bool on) {
    Watching = on ? 1 : 0;
}

int PendingTermination() {
    return Pending;
}

void ClaimTermination() {
    Claimed = 1;
    SetAlarm(0);
}

void ClearTermination() {
    Claimed = 0;
    Pending = 0;
    SetAlarm(0);
}

void SetTerminationPatience(int ms) {
    PatienceMs = ms > 0 ? ms : 1;
}

void SetEmergencyRescue(TEmergencyRescue hook) {
    Hook = hook;
}

int SignalWakeFd() {
    return WakePipe[0];
}

void DrainSignalWake() {
    char buf[64];
    while (WakePipe[0] >= 0 && read(WakePipe[0], buf, sizeof buf) > 0) {
    }
}

bool TakeContinued() {
    if (!Continued) return false;
    Continued = 0;
    return true;
}
