// Runs several tools at once (the compiles of a build), each as the runner
// of one tool runs it: an argument vector, no shell, a process group of its
// own, both streams drained, no wait longer than RunPollMs between two
// calls of the watch. Each tool's lines are kept apart and handed over
// whole when it has ended, so that the lines of two compiles never mix.
//
// Once a tool has failed no further one starts; those running are left to
// finish. When the watch asks to stop, every running group gets SIGTERM,
// and SIGKILL when anything of it is left after StopGraceMs; nothing that
// is still waiting starts.
#pragma once

#include <cstddef>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "toolchain/command_runner.h"
#include "toolchain/tool_command.h"

class TRunWatch;

struct TJobResult : TStepStatus {
    // The kept stream's lines, then the line that says why the tool could
    // not start or was ended by a signal (a cancel says nothing here: the
    // caller says it once for all).
    std::vector<std::string> Lines;
};

// The most lines a job keeps; further ones are counted and said in one line.
inline constexpr size_t MaxJobLines = 10000;
// The most jobs at once, whatever the setting or the machine says.
inline constexpr unsigned MaxParallelJobs = 64;

// The number of jobs for a setting: 0 is as many as the machine has cores.
unsigned JobCount(unsigned setting);

// What RunJobs tells as the jobs go. Started and Line may be empty; without
// Line, each job's lines are kept and handed over whole in its result.
struct TJobSinks {
    std::function<void(size_t)> Started;
    // A line of job i as it comes, including the line that says why it could
    // not start or was ended by a signal; the result then holds none.
    std::function<void(size_t, std::string_view)> Line;
    std::function<void(size_t, TJobResult&&)> Ended;
};

TRunEnd RunJobs(std::span<const TToolCommand> commands, TToolStream stream, unsigned jobs,
                TRunWatch* watch, const TJobSinks& sinks);

// Runs commands[i], at most jobs of them at once (at least one), starting
// them in index order; ended(i, result) is called as each one ends, in the
// order they end. Jobs that never started are never reported. The watch is
// told of each start and end; after a failure, last of the first failed
// job again, so that what it remembers as the last end is that one.
// Done when every job ended well, Cancelled when the watch stopped them,
// else Failed.
TRunEnd RunJobs(std::span<const TToolCommand> commands, TToolStream stream, unsigned jobs,
                TRunWatch* watch, const std::function<void(size_t, TJobResult&&)>& ended);
