#include "toolchain/command_runner.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

extern char** environ;

namespace {

// A pipe whose ends close themselves; both ends are close-on-exec, so no
// child sees more of them than its own dup2'ed copy.
struct TPipe {
    int Fd[2] = {-1, -1};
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

std::string SignalText(int sig) {
    const char* name = strsignal(sig);
    return "signal " + std::to_string(sig) + (name ? std::string(" (") + name + ")" : "");
}

TStepResult StartFailure(const std::string& program, int err) {
    return {127, {"Cannot start " + program + ": " + std::strerror(err)}};
}

// Reads both pipes until the child has closed them; keeps what wanted
// delivers.
void Drain(TPipe& out, TPipe& err, std::string& kept, bool keepOut) {
    pollfd fds[2] = {{out.Fd[0], POLLIN, 0}, {err.Fd[0], POLLIN, 0}};
    char buf[65536];
    int open = 2;
    while (open > 0) {
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0) continue;
            ssize_t n = read(fds[i].fd, buf, sizeof buf);
            if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
            if (n <= 0) {
                fds[i].fd = -1;
                --open;
                continue;
            }
            if ((i == 0) == keepOut) kept.append(buf, static_cast<size_t>(n));
        }
    }
}

}  // namespace

std::vector<std::string> SplitToolLines(std::string_view text) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\n' && text[i] != '\r') continue;
        lines.emplace_back(text.substr(start, i - start));
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        start = i + 1;
    }
    if (start < text.size()) lines.emplace_back(text.substr(start));
    return lines;
}

TStepResult RunToolStep(const TToolCommand& command, TToolStream stream) {
    const std::string program = command.Program();
    if (program.empty()) return StartFailure("(no program)", ENOENT);
    TPipe in, out, err;
    if (!in.Open() || !out.Open() || !err.Open()) return StartFailure(program, errno);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in.Fd[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out.Fd[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err.Fd[1], 2);
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 34))
    // Nothing else we hold open (a serial port, say) reaches the tool.
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
#endif
    // The tool starts with every signal at its default and none blocked,
    // whatever the terminal layer set up for us.
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t all, none;
    sigfillset(&all);
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attr, &all);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

    std::vector<char*> argv;
    for (const std::string& a : command.Argv) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int rc = posix_spawnp(&pid, program.c_str(), &actions, &attr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    if (rc != 0) return StartFailure(program, rc);

    // Nothing is ever written to the tool: it reads end of file at once.
    in.Close(0);
    in.Close(1);
    out.Close(1);
    err.Close(1);
    std::string collected;
    Drain(out, err, collected, stream == TToolStream::StdOut);

    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            return {1, {program + ": lost track of the process: " + std::strerror(errno)}};
    }
    TStepResult result;
    result.Lines = SplitToolLines(collected);
    if (WIFEXITED(status)) {
        result.Status = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        result.Status = 128 + WTERMSIG(status);
        result.Lines.push_back(program + " was ended by " + SignalText(WTERMSIG(status)));
    } else {
        result.Status = 1;
    }
    return result;
}
