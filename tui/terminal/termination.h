// Signals that end the program, and those that stop it.
//
// A request to end (SIGTERM, SIGHUP, SIGINT and every other signal whose
// default action ends the process and that is no crash: SIGUSR1, SIGALRM,
// SIGXCPU, SIGPWR, the real-time signals ...) is only noted here; the event
// loop picks it up within its idle wait and ends in an orderly way (unsaved
// text rescued, terminal handed back). Further requests while the first
// waits do not end the program sooner: they only cut waiting short (a
// running tool is stopped, see PendingTermination). Should the loop not
// come back within its patience (it hangs somewhere), the next request, or
// the alarm (SIGALRM) that the first one set, rescues from the handler
// itself through the emergency hook and ends the process with status 1.
//
// A crash (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS) and
// SIGQUIT restore the terminal from the guard at once, run the emergency
// hook and then take their default action.
//
// SIGTSTP, SIGTTIN and SIGTTOU hand the terminal back before the process
// stops; after SIGCONT, TakeContinued tells the terminal to take it again.
// SIGPIPE and SIGXFSZ are ignored: a write to a closed pipe or past the file
// size limit fails with EPIPE or EFBIG instead.
#pragma once

#include <spawn.h>

// Installs the handlers and the ignored signals. Call once, early.
void InstallTerminationHandlers();

// What is set up here (handlers, ignored SIGPIPE and SIGXFSZ, blocked
// signals) is no business of a child: sets attr so that a process spawned
// with it starts with every signal at its default action and none blocked,
// and returns the flags that the attribute's flags must then include.
short DefaultSignalsForChild(posix_spawnattr_t& attr);

// While a loop is watching, an ending request waits for it; otherwise (before
// the program runs, after it ended) the request ends the process at once,
// after restoring the terminal and running the emergency hook, with the
// signal's default action.
void WatchTermination(bool on);

// The ending request waiting to be handled (its signal number), or 0.
int PendingTermination();

// The loop has begun its orderly end for the pending request: requests
// from here on are ignored and the alarm is off.
void ClaimTermination();

// How long an end request waits for the loop before the handler rescues
// (5000 ms unless set; tests shorten it).
void SetTerminationPatience(int ms);

// Forgets a pending request (for tests that raise one on purpose).
void ClearTermination();

// The last rescue, run from a signal handler after the terminal was handed
// back: it may use async-signal-safe calls only. signo is the signal that
// ends the process. nullptr: none.
using TEmergencyRescue = void (*)(int signo);
void SetEmergencyRescue(TEmergencyRescue hook);

// Puts the stop handlers back after curses set up a terminal (curses takes
// SIGTSTP for itself when it finds the default there, as in a process that
// set up a terminal before the handlers came). Nothing before
// InstallTerminationHandlers.
void KeepStopHandlers();

// Readable once a request to end or a continue came in since the last
// DrainSignalWake; a wait for input watches it. -1 before
// InstallTerminationHandlers.
int SignalWakeFd();
void DrainSignalWake();

// True once after the process was stopped and continued (or got SIGCONT):
// the terminal is to be taken back, its size read again and all redrawn.
bool TakeContinued();
