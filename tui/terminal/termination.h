// Signals that end the program. A request to end (SIGTERM, SIGHUP, SIGINT)
// is only noted here; the event loop picks it up within its idle wait and
// ends in an orderly way (unsaved text rescued, terminal handed back). A
// crash (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT) and SIGQUIT restore the
// terminal from the guard at once and then take their default action.
#pragma once

// Installs the handlers, and ignores SIGXFSZ so that a write past the file
// size limit fails with EFBIG instead of killing us. Call once, early.
void InstallTerminationHandlers();

// While a loop is watching, an ending request waits for it; otherwise (before
// the program runs, after it ended) the request ends the process at once,
// after restoring the terminal, with the signal's default action. A second
// request while the first still waits does the same: a loop that does not
// come back must not keep the program alive.
void WatchTermination(bool on);

// The ending request waiting to be handled (its signal number), or 0.
int PendingTermination();

// Forgets a pending request (for tests that raise one on purpose).
void ClearTermination();
