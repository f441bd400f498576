/*
 * Turns ending signals into a note for the event loop or into death with the terminal handed back.
 * While Watching is set, OnEndRequest stores the first request in Pending. A further request, one
 * that finds nobody watching, or a fatal signal goes to DieBy, which restores the terminal and
 * raises the signal again under its default action.
 */
#include "tui/terminal/termination.h"

#include <csignal>
#include <cstdlib>

#include "tui/terminal/terminal_guard.h"

namespace {

volatile sig_atomic_t Pending = 0;
volatile sig_atomic_t Watching = 0;

constexpr int kEndRequests[] = {SIGTERM, SIGHUP, SIGINT};
constexpr int kFatal[] = {SIGQUIT, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

// A crash may be a stack overflow: the handler needs a stack of its own.
alignas(16) char AltStack[64 * 1024];

void DieBy(int sig) {
    RestoreTerminalNow();
    std::signal(sig, SIG_DFL);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, sig);
    // An ending signal stays blocked while its own handler runs, so without this raise would leave
    // it pending and _Exit would hide the death by signal.
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    raise(sig);
    _Exit(128 + sig);  // only if the default action did not end us
}

extern "C" void OnEndRequest(int sig) {
    if (!Watching || Pending) DieBy(sig);
    Pending = sig;
}

extern "C" void OnFatal(int sig) {
    DieBy(sig);
}

void Install(int sig, void (*handler)(int), int flags) {
    struct sigaction sa {};
    sa.sa_handler = handler;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = flags;
    sigaction(sig, &sa, nullptr);
}

}  // namespace

void InstallTerminationHandlers() {
    std::signal(SIGXFSZ, SIG_IGN);
    stack_t ss{};
    ss.ss_sp = AltStack;
    ss.ss_size = sizeof AltStack;
    sigaltstack(&ss, nullptr);
    for (int sig : kEndRequests) Install(sig, OnEndRequest, SA_RESTART);
    for (int sig : kFatal) Install(sig, OnFatal, SA_ONSTACK | SA_NODEFER);
}

void WatchTermination(bool on) {
    Watching = on ? 1 : 0;
}

int PendingTermination() {
    return Pending;
}

void ClearTermination() {
    Pending = 0;
}
