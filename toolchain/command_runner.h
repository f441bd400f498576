// Runs one tool as a child process and collects one of its output streams.
// The child gets the argument vector as it is (no shell, no splitting), the
// program's environment and working directory, and an input pipe that is
// closed at once. Both output streams are drained while it runs, so a tool
// that writes more than a pipe holds never stalls; the stream not asked for
// is read and thrown away.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "toolchain/tool_command.h"

enum class TToolStream { StdErr, StdOut };

struct TStepResult {
    // The child's exit code; non-zero for every failure, including a tool
    // that could not be started (127) or was ended by a signal (128 + n).
    int Status = 0;
    // The collected stream's lines, then, for a failure of the process
    // itself, one line that says what happened.
    std::vector<std::string> Lines;
};

TStepResult RunToolStep(const TToolCommand& command, TToolStream stream);

// Splits at LF, CR and CR LF; no empty line after a final line break.
std::vector<std::string> SplitToolLines(std::string_view text);
