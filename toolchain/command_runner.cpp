#include "toolchain/command_runner.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include "toolchain/line_splitter.h"
#include "toolchain/run_watch.h"
#include "toolchain/tool_spawn.h"

namespace {

// What is still read from a pipe after the tool has exited: all it wrote
// before, but not the endless output of a child it left behind.
constexpr size_t MaxAfterExit = 1 << 20;

// A descriptor that tells when the process has ended (none on old kernels:
// the poll timeout serves then).
struct TExitFd {
    int Fd = -1;
    explicit TExitFd(pid_t pid) {
#ifdef SYS_pidfd_open
        Fd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
#else
        (void)pid;
#endif
    }
    ~TExitFd() {
        if (Fd >= 0) close(Fd);
    }
};

long NowMs() {
    using namespace std::chrono;
    return static_cast<long>(
        duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

std::string SignalText(int sig) {
    const char* name = strsignal(sig);
    return "signal " + std::to_string(sig) + (name ? std::string(" (") + name + ")" : "");
}

TStepStatus StartFailure(const std::string& program, int err, const TToolLineSink& sink) {
    sink("Cannot start " + program + ": " + std::strerror(err));
    return {127, false};
}

// The two output pipes while the tool runs: what comes from a kept one is
// cut into lines for its sink, the other is read and dropped.
class TOutputs {
public:
    // outSink, errSink: null for a stream that is dropped.
    TOutputs(int out, int err, const TToolLineSink* outSink, const TToolLineSink* errSink)
        : Fds{out, err}, Sinks{outSink, errSink} {
        for (int fd : Fds) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    }

    bool Open(int i) const { return Fds[i] >= 0; }
    int Fd(int i) const { return Fds[i]; }

    // One read; the bytes read, 0 at the end of the stream (the pipe is then
    // closed for us) or when nothing is there.
    size_t ReadOnce(int i) {
        if (Fds[i] < 0) return 0;
        const ssize_t n = read(Fds[i], Buf, sizeof Buf);
        if (n > 0) {
            if (Sinks[i])
                Splitters[i].Feed(std::string_view(Buf, static_cast<size_t>(n)), *Sinks[i]);
            return static_cast<size_t>(n);
        }
        if (n == 0 || (errno != EAGAIN && errno != EINTR)) Fds[i] = -1;
        return 0;
    }

    // After the exit: what the pipes hold now, up to MaxAfterExit each.
    void ReadRest() {
        for (int i = 0; i < 2; ++i) {
            size_t total = 0, n;
            while (total < MaxAfterExit && (n = ReadOnce(i)) > 0) total += n;
            if (Sinks[i]) Splitters[i].Finish(*Sinks[i]);
        }
    }

private:
    int Fds[2];  // our read ends (closed with their TPipe); -1 once at an end
    const TToolLineSink* Sinks[2];
    TLineSplitter Splitters[2];
    char Buf[65536];
};

// True once the tool has ended; status then holds how.
// lost: the error number when the process could not be waited for.
bool Reap(pid_t pid, int& status, int& lost) {
    for (;;) {
        const pid_t r = waitpid(pid, &status, WNOHANG);
        if (r == pid) return true;
        if (r == 0) return false;
        if (errno == EINTR) continue;
        lost = errno;
        return true;
    }
}

bool GroupAlive(pid_t group) {
    return kill(-group, 0) == 0 || errno == EPERM;
}

// Runs the tool; lines of standard output to outSink and of standard error
// to errSink (null: dropped), the runner's own lines (why it failed) to
// sink.
TStepStatus RunStep(const TToolCommand& command, const TToolLineSink* outSink,
                    const TToolLineSink* errSink, const TToolLineSink& sink, TRunWatch* watch) {
    const std::string program = command.Program();
    if (program.empty()) return StartFailure("(no program)", ENOENT, sink);
    TPipe in, out, err;
    if (!in.Open() || !out.Open() || !err.Open()) return StartFailure(program, errno, sink);
    pid_t pid = -1;
    if (const int rc = SpawnTool(command, in, out, err, pid); rc != 0)
        return StartFailure(program, rc, sink);

    // Nothing is ever written to the tool: it reads end of file at once.
    in.Close(0);
    in.Close(1);
    out.Close(1);
    err.Close(1);
    if (watch) watch->Started(program);
    TOutputs outputs(out.Fd[0], err.Fd[0], outSink, errSink);
    const TExitFd exitFd(pid);

    int status = 0;
    int lost = 0;
    bool exited = false;
    TGroupStop stop;
    for (;;) {
        if (!exited) exited = Reap(pid, status, lost);
        if (exited) {
            // Whatever a stopped tool started and left behind goes with it.
            if (stop.Cancelled && GroupAlive(pid)) kill(-pid, SIGKILL);
            break;
        }
        pollfd fds[3] = {{outputs.Fd(0), POLLIN, 0},
                         {outputs.Fd(1), POLLIN, 0},
                         {exited ? -1 : exitFd.Fd, POLLIN, 0}};
        if (poll(fds, 3, RunPollMs) > 0) {
            for (int i = 0; i < 2; ++i)
                if (fds[i].revents != 0) outputs.ReadOnce(i);
        }
        stop.Turn(pid, watch, NowMs());
    }
    outputs.ReadRest();

    if (stop.Cancelled) {
        sink(program + " was cancelled");
        return {WIFEXITED(status) && WEXITSTATUS(status) != 0 ? WEXITSTATUS(status) : 128 + SIGTERM,
                true};
    }
    if (lost) {
        sink(program + ": lost track of the process: " + std::strerror(lost));
        return {1, false};
    }
    if (WIFEXITED(status)) return {WEXITSTATUS(status), false};
    if (WIFSIGNALED(status)) {
        sink(program + " was ended by " + SignalText(WTERMSIG(status)));
        return {128 + WTERMSIG(status), false};
    }
    return {1, false};
}

}  // namespace

TStepStatus RunToolStep(const TToolCommand& command, TToolStream stream, const TToolLineSink& sink,
                        TRunWatch* watch) {
    const bool out = stream != TToolStream::StdErr;
    const bool err = stream != TToolStream::StdOut;
    const TStepStatus status =
        RunStep(command, out ? &sink : nullptr, err ? &sink : nullptr, sink, watch);
    if (watch) watch->Ended(command.Program(), status.Status);
    return status;
}

TStepStatus RunToolStep(const TToolCommand& command, const TToolLineSink& outSink,
                        const TToolLineSink& errSink, TRunWatch* watch) {
    const TStepStatus status = RunStep(command, &outSink, &errSink, errSink, watch);
    if (watch) watch->Ended(command.Program(), status.Status);
    return status;
}

TStepResult RunToolStep(const TToolCommand& command, TToolStream stream, TRunWatch* watch) {
    TStepResult result;
    const TStepStatus status = RunToolStep(
        command, stream, [&result](std::string_view line) { result.Lines.emplace_back(line); },
        watch);
    static_cast<TStepStatus&>(result) = status;
    return result;
}
