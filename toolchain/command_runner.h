// Runs one tool as a child process and collects one of its output streams.
// The child gets the argument vector as it is (no shell, no splitting), the
// program's environment and working directory, and an input pipe that is
// closed at once. It runs in a process group of its own, so that stopping
// it reaches whatever it started too. Both output streams are drained
// while it runs, so a tool that writes more than a pipe holds never
// stalls; the stream not asked for is read and thrown away.
//
// The run ends when the tool has exited: what its pipes still hold then is
// read, but a child it left behind that keeps them open does not hold the
// run. The runner never blocks for longer than RunPollMs without calling
// the watch, which may ask to stop the tool: the group then gets SIGTERM,
// and SIGKILL when anything of it is left after StopGraceMs.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "toolchain/tool_command.h"

class TRunWatch;

// Which of a tool's streams is shown; Both for a tool like make, whose
// standard output (the commands it runs) belongs with its messages.
enum class TToolStream { StdErr, StdOut, Both };

struct TStepStatus {
    // The child's exit code; non-zero for every failure, including a tool
    // that could not be started (127) or was ended by a signal (128 + n).
    int Status = 0;
    // The watch asked to stop the tool (its status is then non-zero too).
    bool Cancelled = false;
};

struct TStepResult : TStepStatus {
    // The collected stream's lines, then, for a failure of the process
    // itself, one line that says what happened.
    std::vector<std::string> Lines;
};

// How a tool command (a chain of steps) ended.
enum class TRunEnd { Done, Failed, Cancelled };

using TToolLineSink = std::function<void(std::string_view)>;

// Each line of the collected stream goes to sink as it comes, and last the
// line that says why the tool failed to start, was ended by a signal or
// was cancelled ("avr-gcc was cancelled"). watch may be null.
TStepStatus RunToolStep(const TToolCommand& command, TToolStream stream, const TToolLineSink& sink,
                        TRunWatch* watch);

// Both streams kept, each cut into lines of its own: standard output's go
// to outSink (a tool's answer, such as the values it read), standard
// error's and the line that says why the tool failed to errSink.
TStepStatus RunToolStep(const TToolCommand& command, const TToolLineSink& outSink,
                        const TToolLineSink& errSink, TRunWatch* watch);

// The same, with the lines gathered whole.
TStepResult RunToolStep(const TToolCommand& command, TToolStream stream,
                        TRunWatch* watch = nullptr);
