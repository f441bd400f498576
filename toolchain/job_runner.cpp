/*
 * Runs a list of commands as child processes, at most a given number at a time, and hands each
 * result to a callback as its tool ends, so results may arrive out of list order. One thread does
 * it all: every round of RunJobs starts what fits, polls the pipes and exits of the running tools,
 * reads, reaps and then looks at the watch. A failure stops new starts but lets running tools
 * finish; a cancel asks them to stop and kills them after a grace time. Each TJob owns one child
 * from Start through Reap to Result, in that order.
 */
#include "toolchain/job_runner.h"

#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>
#include <thread>

#include "toolchain/line_splitter.h"
#include "toolchain/run_watch.h"
#include "toolchain/tool_output.h"
#include "toolchain/tool_spawn.h"

namespace {

// What is still read from a pipe after the tool has exited: all it wrote
// before, but not the endless output of a child it left behind.
constexpr size_t MaxAfterExit = 1 << 20;

// The steady clock keeps the grace time right when the system time is changed.
long NowMs() {
    using namespace std::chrono;
    return static_cast<long>(
        duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// Signal 0 only tests for existence, and EPERM means the group is there but may not be signalled.
bool GroupAlive(pid_t group) {
    return kill(-group, 0) == 0 || errno == EPERM;
}

// One running tool: its pipes, its lines so far and how it ended.
class TJob {
public:
    // Live is kept as a reference, so the function passed in must outlive the job.
    TJob(size_t index, const TToolCommand& command, TToolStream stream,
         const std::function<void(size_t, std::string_view)>& live)
        : Index(index), Program(command.Program()), Live(live) {
        Keep[0] = stream != TToolStream::StdErr;
        Keep[1] = stream != TToolStream::StdOut;
    }
    ~TJob() {
        if (ExitFd >= 0) close(ExitFd);
    }
    TJob(const TJob&) = delete;
    TJob& operator=(const TJob&) = delete;

    // False, with the reason in the result, when the tool could not start.
    bool Start(const TToolCommand& command) {
        if (Program.empty()) return StartFailed("(no program)", ENOENT);
        if (!In.Open() || !Out.Open() || !Err.Open()) return StartFailed(Program, errno);
        if (const int rc = SpawnTool(command, In, Out, Err, Pid); rc != 0)
            return StartFailed(Program, rc);
        // With both ends of its input closed here, the tool reads end of file instead of waiting
        // for typing.
        In.Close(0);
        In.Close(1);
        // The parent has to drop its write ends, or its own copies would keep the pipes from ever
        // reaching end of file.
        Out.Close(1);
        Err.Close(1);
        // Reap drains the pipes until nothing is left; a blocking read would hang there if a
        // surviving child still held the other end.
        for (int fd : {Out.Fd[0], Err.Fd[0]}) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
#ifdef SYS_pidfd_open
        // Makes poll wake as soon as the tool exits. Where this is unavailable ExitFd stays -1,
        // which poll ignores, and the exit is noticed after the poll timeout.
        ExitFd = static_cast<int>(syscall(SYS_pidfd_open, Pid, 0));
#endif
        return true;
    }

    // The descriptors to wait on: the two pipes and the exit.
    void AddFds(std::vector<pollfd>& fds) const {
        // Always three entries, even for closed descriptors, because RunJobs finds a job's entries
        // at 3 * i.
        fds.push_back({Out.Fd[0], POLLIN, 0});
        fds.push_back({Err.Fd[0], POLLIN, 0});
        fds.push_back({ExitFd, POLLIN, 0});
    }
    void Read(const pollfd* fds, char* buf, size_t size) {
        // Any event counts, not just POLLIN: a hang-up must be read too, so that the pipe gets
        // closed and stops waking poll.
        for (int i = 0; i < 2; ++i)
            if (fds[i].revents != 0) ReadOnce(i, buf, size);
    }

    // True once the tool has exited and its pipes are read.
    bool Reap(char* buf, size_t size) {
        for (;;) {
            const pid_t r = waitpid(Pid, &Status, WNOHANG);
            if (r == 0) return false;
            if (r == Pid) break;
            if (errno == EINTR) continue;
            Lost = errno;
            break;
        }
        // Whatever a stopped tool started and left behind goes with it.
        if (Stopping && GroupAlive(Pid)) kill(-Pid, SIGKILL);
        for (int i = 0; i < 2; ++i) {
            // The exit can be seen before the last output was read, so both pipes are drained
            // here, each up to about 1 MiB, before the splitter is finished.
            size_t total = 0, n;
            while (total < MaxAfterExit && (n = ReadOnce(i, buf, size)) > 0) total += n;
            if (Keep[i]) Splitters[i].Finish(Sink());
        }
        return true;
    }

    void Stop() {
        if (Stopping) return;
        Stopping = true;
        // The negative number signals the whole process group, so the tool's own children are
        // reached; this needs the tool to lead its group.
        kill(-Pid, SIGTERM);
    }
    void Kill() {
        if (!Killed) kill(-Pid, SIGKILL);
        Killed = true;
    }

    // Call it once, after Reap or a failed Start, since it moves the result out. A stop outranks
    // how the tool ended: exit 0 becomes 128 + 15 = 143, while exit 2 stays 2.
    TJobResult Result() {
        if (NotStarted) return std::move(Result_);
        if (Skipped) Add(LeftOutLine(Skipped));
        if (Stopping) {
            Result_.Cancelled = true;
            Result_.Status =
                WIFEXITED(Status) && WEXITSTATUS(Status) != 0 ? WEXITSTATUS(Status) : 128 + SIGTERM;
        } else if (Lost) {
            Result_.Lines.push_back(Program +
                                    ": lost track of the process: " + std::strerror(Lost));
            Result_.Status = 1;
        } else if (WIFEXITED(Status)) {
            Result_.Status = WEXITSTATUS(Status);
        } else if (WIFSIGNALED(Status)) {
            const int sig = WTERMSIG(Status);
            const char* name = strsignal(sig);
            Add(Program + " was ended by signal " + std::to_string(sig) +
                (name ? std::string(" (") + name + ")" : ""));
            // The shell's convention: a tool ended by signal 11 gets status 139.
            Result_.Status = 128 + sig;
        } else {
            Result_.Status = 1;
        }
        return std::move(Result_);
    }

    const size_t Index;
    const std::string Program;

private:
    const std::function<void(size_t, std::string_view)>& Live;
    bool StartFailed(const std::string& program, int err) {
        Add("Cannot start " + program + ": " + std::strerror(err));
        Result_.Status = 127;
        NotStarted = true;
        return false;
    }

    void Add(std::string_view line) {
        if (Live)
            Live(Index, line);
        else
            Result_.Lines.emplace_back(line);
    }

    TToolLineSink Sink() {
        return [this](std::string_view line) {
            // The limit holds only for collected lines; live ones are passed on without counting.
            if (Live || Result_.Lines.size() < MaxJobLines)
                Add(line);
            else
                ++Skipped;
        };
    }

    size_t ReadOnce(int i, char* buf, size_t size) {
        int& fd = (i == 0 ? Out : Err).Fd[0];
        if (fd < 0) return 0;
        const ssize_t n = read(fd, buf, size);
        if (n > 0) {
            // A stream that is not kept is still read and dropped, as a full pipe would block the
            // tool.
            if (Keep[i]) Splitters[i].Feed(std::string_view(buf, static_cast<size_t>(n)), Sink());
            return static_cast<size_t>(n);
        }
        // EAGAIN and EINTR leave the pipe open for a later round; end of file or another error
        // closes it.
        if (n == 0 || (errno != EAGAIN && errno != EINTR)) (i == 0 ? Out : Err).Close(0);
        return 0;
    }

    TPipe In, Out, Err;
    pid_t Pid = -1;
    int ExitFd = -1;
    bool Keep[2] = {false, true};
    TLineSplitter Splitters[2];
    int Status = 0;
    int Lost = 0;
    bool Stopping = false, Killed = false, NotStarted = false;
    size_t Skipped = 0;
    TJobResult Result_;
};

}  // namespace

unsigned JobCount(unsigned setting) {
    unsigned n = setting;
    if (n == 0) n = std::thread::hardware_concurrency();
    // hardware_concurrency may return 0 when the number is unknown.
    if (n == 0) n = 1;
    return n > MaxParallelJobs ? MaxParallelJobs : n;
}

TRunEnd RunJobs(std::span<const TToolCommand> commands, TToolStream stream, unsigned jobs,
                TRunWatch* watch, const std::function<void(size_t, TJobResult&&)>& ended) {
    return RunJobs(commands, stream, jobs, watch, TJobSinks{{}, {}, ended});
}

TRunEnd RunJobs(std::span<const TToolCommand> commands, TToolStream stream, unsigned jobs,
                TRunWatch* watch, const TJobSinks& sinks) {
    // With 0 no tool would start, and the empty running list would end the loop as Done.
    if (jobs == 0) jobs = 1;
    std::vector<std::unique_ptr<TJob>> running;
    std::vector<char> buf(65536);
    std::vector<pollfd> fds;
    size_t next = 0;
    bool failed = false, cancelled = false, killed = false;
    long stopAt = 0;
    std::string failedProgram;
    int failedStatus = 0;

    auto finish = [&](TJob& job, TJobResult&& result) {
        if (watch) watch->Ended(job.Program, result.Status);
        // Only the first real failure is kept; tools stopped by a cancel do not count.
        if (result.Status != 0 && !result.Cancelled && !failed) {
            failed = true;
            failedProgram = job.Program;
            failedStatus = result.Status;
        }
        sinks.Ended(job.Index, std::move(result));
    };

    for (;;) {
        while (!failed && !cancelled && next < commands.size() && running.size() < jobs) {
            auto job = std::make_unique<TJob>(next, commands[next], stream, sinks.Line);
            ++next;
            if (sinks.Started) sinks.Started(job->Index);
            if (!job->Start(commands[job->Index])) {
                // A tool that could not start still reports its result but never joins the running
                // list.
                finish(*job, job->Result());
                continue;
            }
            if (watch) watch->Started(job->Program);
            running.push_back(std::move(job));
        }
        if (running.empty()) break;

        fds.clear();
        for (const auto& job : running) job->AddFds(fds);
        // Reading comes before reaping because erasing a job shifts the indexes that match fds.
        if (poll(fds.data(), fds.size(), RunPollMs) > 0)
            for (size_t i = 0; i < running.size(); ++i)
                running[i]->Read(&fds[3 * i], buf.data(), buf.size());
        for (size_t i = 0; i < running.size();) {
            if (running[i]->Reap(buf.data(), buf.size())) {
                std::unique_ptr<TJob> job = std::move(running[i]);
                running.erase(running.begin() + static_cast<std::ptrdiff_t>(i));
                finish(*job, job->Result());
            } else {
                ++i;
            }
        }
        // Pump comes before the cancelled test so that it is still called every round while tools
        // are being stopped.
        if (watch && watch->Pump() && !cancelled) {
            cancelled = true;
            for (const auto& job : running) job->Stop();
            stopAt = NowMs() + StopGraceMs;
        }
        if (cancelled && !killed && NowMs() >= stopAt) {
            for (const auto& job : running) job->Kill();
            killed = true;
        }
    }
    if (cancelled) return TRunEnd::Cancelled;
    if (failed) {
        // Tools that ended after the failure have reported since, so the failed one is reported
        // again to be the last the watch hears.
        if (watch) watch->Ended(failedProgram, failedStatus);
        return TRunEnd::Failed;
    }
    return TRunEnd::Done;
}
