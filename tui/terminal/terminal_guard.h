// The last word on the terminal when the process dies by a signal: the
// bytes and the line modes that hand it back as a normal end would, kept
// ready so that a signal handler can send them without allocating, locking
// or asking the terminal database.
#pragma once

#include <termios.h>

#include <string_view>

// Remembers what to send to fd and which modes to put back. The driver arms
// it once it owns the terminal and re-arms it after every change it makes to
// either (a shell run, a new cursor shape). Bytes past the guard's room
// (some hundred bytes) are dropped.
void ArmTerminalGuard(int fd, const struct termios& modes, std::string_view bytes);
// Nothing to restore: the terminal is the shell's again (or never was ours).
void DisarmTerminalGuard();
bool TerminalGuardArmed();
// Sends the bytes and restores the modes, once; async-signal-safe.
void RestoreTerminalNow();
