// Starting a tool as a child process: shared by the runner of one tool and
// the runner of several at once.
#pragma once

#include <fcntl.h>
#include <sys/types.h>
#include <unistd.h>

#include "toolchain/tool_command.h"

// A pipe whose ends close themselves; both ends are close-on-exec, so no
// child sees more of them than its own dup2'ed copy.
struct TPipe {
    int Fd[2] = {-1, -1};
    TPipe() = default;
    TPipe(const TPipe&) = delete;
    TPipe& operator=(const TPipe&) = delete;
    bool Open() { return pipe2(Fd, O_CLOEXEC) == 0; }
    void Close(int end) {
        if (Fd[end] >= 0) close(Fd[end]);
        Fd[end] = -1;
    }
    ~TPipe() {
        Close(0);
        Close(1);
    }
};

// Starts argv (found through PATH) in a process group of its own with the
// three pipe ends as its standard streams, every signal at its default and
// none blocked; 0 or the error number.
int SpawnTool(const TToolCommand& command, TPipe& in, TPipe& out, TPipe& err, pid_t& pid);
