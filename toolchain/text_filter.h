// Runs a tool as a filter of a text: the text goes to its standard input,
// its standard output comes back whole (a formatter's rewritten file). The
// same rules as the runner of other tools: an argument vector, no shell, a
// process group of its own, the watch called at least every RunPollMs, and
// stopping it (the watch says so) ends the whole group.
#pragma once

#include <string>
#include <string_view>

#include "toolchain/run_watch.h"
#include "toolchain/tool_command.h"

struct TFilterResult {
    // The exit code; 127 when the tool could not be started, 128 + n for a
    // signal.
    int Status = 0;
    bool Cancelled = false;
    std::string Out;
    // What it wrote to standard error, or why it could not be started.
    std::string Err;
    bool Ok() const { return Status == 0 && !Cancelled; }
};

TFilterResult RunTextFilter(const TToolCommand& command, std::string_view input,
                            TRunWatch* watch = nullptr);
