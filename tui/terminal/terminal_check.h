// Whether the full-screen interface can run on a terminal at all, asked
// before anything is drawn or any file is touched.
#pragma once

#include <string>

// Why the terminal on inFd/outFd, of type termType (the value of TERM, null
// when it is not set), cannot carry the interface: one line for standard
// error that names the terminal type and what to set instead. Empty when it
// can.
std::string TerminalProblem(int inFd, int outFd, const char* termType);
