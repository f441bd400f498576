// What the debugger says to avr-gdb for a target on real hardware (a gdb
// server on a serial port, or at host:port), and how it reads what such a
// target refuses. Pure: words in, words out.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "debug/debugger.h"

// Why the target's place cannot be used; empty when it can. A serial port
// is a device path; a server is HOST:PORT (a name, an address, or [v6]
// in brackets). Either way nothing that gdb would take for a command to
// run ("| prog") or for more than one word gets through.
std::string CheckDebugTarget(const TDebugStart& start);

// The settings gdb needs before it connects ("-gdb-set serial baud 115200").
std::vector<std::string> TargetSetup(const TDebugStart& start);
// The argument of -target-select: "remote /dev/ttyACM0", "remote host:4242".
std::string TargetSelect(const TDebugStart& start);
// The target in words, for messages and the status line:
// "the gdb server on /dev/ttyACM0", "the gdb server at localhost:4242".
std::string TargetName(const TDebugStart& start);

// Whether gdb's words say that the link to the server is gone.
bool LinkLost(std::string_view gdbText);

// gdb's words when a run could not start because the target refused a
// breakpoint or a watchpoint ("Cannot insert breakpoint 3.", "Could not
// insert hardware watchpoint 4."), as one message that says what to do;
// empty when they say nothing of the kind. numbers[i] is gdb's number for
// breakpoints[i] (0 when it has none).
std::string RefusedMessage(std::string_view gdbText,
                           const std::vector<TBreakpointSpec>& breakpoints,
                           const std::vector<int>& numbers);
