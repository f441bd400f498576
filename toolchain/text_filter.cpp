/*
 * Feeds a text to a child process and gathers its output and error streams whole, all in one
 * thread. One poll loop both writes the input piece by piece and reads the two outputs, so a tool
 * that answers before it has read everything cannot lock up against full buffers. The loop lasts
 * until both output streams have ended; only then is the child waited for and its status turned
 * into the result.
 */
#include "toolchain/text_filter.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include "toolchain/tool_spawn.h"

namespace {

long NowMs() {
    return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                 std::chrono::steady_clock::now().time_since_epoch())
                                 .count());
}

// Reads what is there; false at the end of the stream or on an error.
bool Drain(int fd, std::string& into) {
    char buf[65536];
    for (;;) {
        const ssize_t n = read(fd, buf, sizeof buf);
        if (n > 0) {
            into.append(buf, static_cast<size_t>(n));
            continue;
        }
        // EINTR counts as still open too: the data stays unread and the next poll reports it
        // again.
        if (n < 0 && (errno == EAGAIN || errno == EINTR)) return true;
        return false;
    }
}

}  // namespace

TFilterResult RunTextFilter(const TToolCommand& command, std::string_view input, TRunWatch* watch) {
    TFilterResult result;
    const std::string program = command.Program();
    TPipe in, out, err;
    // The input is a socket, so that writing to a tool that has ended fails
    // (MSG_NOSIGNAL) instead of raising SIGPIPE.
    if (program.empty() || socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, in.Fd) != 0 ||
        !out.Open() || !err.Open()) {
        result.Status = 127;
        result.Err = (program.empty() ? "(no program)" : program) + ": " + std::strerror(errno);
        return result;
    }
    pid_t pid = -1;
    if (const int rc = SpawnTool(command, in, out, err, pid); rc != 0) {
        result.Status = 127;
        result.Err = program + ": " + std::strerror(rc);
        return result;
    }
    // The child's ends must go here: while this process held a write end of out or err, read would
    // never see the end of the stream.
    in.Close(0);
    out.Close(1);
    err.Close(1);
    if (watch) watch->Started(program);
    // Drain reads until EAGAIN, so on a blocking descriptor it would stall between two pieces of
    // output.
    for (int fd : {in.Fd[1], out.Fd[0], err.Fd[0]})
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    if (input.empty()) in.Close(1);

    size_t sent = 0;
    bool outOpen = true, errOpen = true;
    TGroupStop stop;
    while (outOpen || errOpen) {
        // poll skips a negative descriptor, so a stream that has ended no longer wakes the loop.
        pollfd fds[3] = {{in.Fd[1], POLLOUT, 0},
                         {outOpen ? out.Fd[0] : -1, POLLIN, 0},
                         {errOpen ? err.Fd[0] : -1, POLLIN, 0}};
        if (poll(fds, 3, RunPollMs) > 0) {
            if (fds[0].revents & (POLLOUT | POLLERR | POLLHUP)) {
                const ssize_t n = send(in.Fd[1], input.data() + sent, input.size() - sent,
                                       MSG_NOSIGNAL | MSG_DONTWAIT);
                if (n > 0) sent += static_cast<size_t>(n);
                // All of it, or a reader that went away: the tool sees the end.
                if (sent == input.size() || (n < 0 && errno != EAGAIN && errno != EINTR))
                    in.Close(1);
            }
            if (fds[1].revents != 0) outOpen = Drain(out.Fd[0], result.Out);
            if (fds[2].revents != 0) errOpen = Drain(err.Fd[0], result.Err);
        }
        // Outside the if, so a silent tool still gets its turn after each poll timeout.
        stop.Turn(pid, watch, NowMs());
    }
    // A tool can close both outputs with input still unsent; without this it could wait for more
    // while waitpid waits for it.
    in.Close(1);

    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (stop.Cancelled) {
        // Whatever it started and left behind goes with it.
        kill(-pid, SIGKILL);
        result.Cancelled = true;
        result.Status = 128 + SIGTERM;
        result.Err = program + " was cancelled";
    } else if (WIFEXITED(status)) {
        result.Status = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        // Signal 11 gives 139. The sentence is added after whatever the tool wrote itself, while a
        // cancel replaces that.
        result.Status = 128 + WTERMSIG(status);
        result.Err += program + " was ended by signal " + std::to_string(WTERMSIG(status));
    } else {
        result.Status = 1;
    }
    if (watch) watch->Ended(program, result.Status);
    return result;
}
