#include "debug/debugger.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>

#include "debug/debug_target.h"
#include "debug/mi_record.h"
#include "toolchain/tool_spawn.h"

namespace {

using TClock = std::chrono::steady_clock;

// What an answer belongs to.
enum class TAsk : uint8_t {
    Setting,      // -gdb-set: its error is only reported
    Load,         // -file-exec-and-symbols: the session cannot go on without it
    Connect,      // -target-select
    Breakpoint,   // -break-insert for Breakpoints[Index]
    StartAtMain,  // the temporary breakpoint at main
    Delete,       // -break-delete
    Exec,         // -exec-continue, -next, -step, -finish, -until
    Interrupt,    // -exec-interrupt
    Frames,       // -stack-list-frames
    Locals,       // -stack-list-variables
    Watch,        // -data-evaluate-expression for Watches[Index]
    Disassemble,  // -data-disassemble around the pc
    Assign,       // an assignment; values are refreshed after it
    Select,       // -stack-select-frame Index
    Reset,        // monitor reset
    Console,      // a console command whose answer is only reported
    Download,     // -target-download: the program into a hardware target's flash
};

struct TPending {
    TAsk Ask = TAsk::Console;
    size_t Index = 0;
    uint64_t Generation = 0;  // the refresh it belongs to
    TClock::time_point Sent;
};

// A child process and our ends of its standard streams.
struct TChild {
    pid_t Pid = -1;
    int In = -1;         // a socket, so that a write after its end fails instead of raising SIGPIPE
    int Out = -1;        // its standard output and error, non-blocking
    std::string Buffer;  // what it wrote after its last full line
    bool Eof = false;
    int Status = 0;
    bool Reaped = false;
};

std::string NumberText(uint32_t v, int width) {
    static constexpr char Hex[] = "0123456789abcdef";
    std::string s(static_cast<size_t>(width), '0');
    for (int i = width - 1; i >= 0 && v != 0; --i, v >>= 4) s[static_cast<size_t>(i)] = Hex[v & 15];
    return "0x" + s;
}

uint32_t ParseAddress(std::string_view text) {
    return static_cast<uint32_t>(std::strtoul(std::string(text).c_str(), nullptr, 0));
}

int ParseInt(std::string_view text) {
    return std::atoi(std::string(text).c_str());
}

TDebugLocation LocationOf(const TMiValue& frame) {
    TDebugLocation where;
    where.File = std::string(frame.Str("fullname"));
    if (where.File.empty()) where.File = std::string(frame.Str("file"));
    where.Line = ParseInt(frame.Str("line"));
    if (where.File.empty()) where.Line = 0;
    where.Function = std::string(frame.Str("func"));
    where.Pc = ParseAddress(frame.Str("addr"));
    return where;
}

std::string ExitText(int status) {
    if (WIFSIGNALED(status)) return "killed by signal " + std::to_string(WTERMSIG(status));
    return "exit code " + std::to_string(WEXITSTATUS(status));
}

std::string NameOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool OpenChildStreams(TPipe& in, TPipe& out) {
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, in.Fd) != 0) return false;
    return out.Open();
}

}  // namespace

struct TDebugger::TImpl {
    TDebugObserver& Observer;
    TDebugState State = TDebugState::Idle;
    TDebugStart Config;
    TChild Gdb, Sim;
    TChild Server;       // the command started before a hardware target's server is reached
    std::string Outbox;  // commands gdb has not taken yet
    uint32_t NextToken = 1;
    std::map<uint32_t, TPending> Pending;
    std::string ConsoleLine;  // console text after its last line end
    std::filesystem::path LinkDir;
    uint64_t Session = 0;       // counts the starts: a callback may end one and start another
    std::string SimStopReason;  // why the simulator says the program stopped
    std::string SimError;       // the last fault it reported
    std::string Target;         // what gdb connects to
    TClock::time_point ConnectBy;
    std::optional<TClock::time_point> RetryConnectAt;
    bool AwaitingLink = false;  // for the simulator to open it
    bool Launched = false;      // the program has been run once
    int SelectedLevel = 0;      // the frame the views show
    bool RefreshAgain = false;  // the watches changed during a refresh

    bool EverStopped = false;  // a stop has been shown in this session
    bool Linked = false;       // gdb is connected to the target
    // The last run asked for, whose ^error may still follow its ^running
    // (a target that refuses a breakpoint), and gdb's log since then.
    uint32_t ExecToken = 0;
    std::string RunLog;
    std::optional<TMiValue> ResetStop;  // the stop a reset was to follow
    int DownloadShown = -1;             // the last quarter of the download reported

    // Breakpoints as asked, and the numbers gdb gave them.
    std::vector<TBreakpointSpec> Breakpoints;
    std::vector<int> BreakpointNumbers;
    std::vector<std::string> WatchExpressions;

    bool ExecPending = false;  // an exec command has not been answered yet
    bool Pausing = false;      // an interrupt was sent; a stop must follow
    bool ResetAfterStop = false;
    bool ResumeAfterStop = false;     // paused only to change the breakpoints
    bool BreakpointsChanged = false;  // to be given to gdb at the next stop
    TClock::time_point PauseSent;

    // The state of the last stop and its refresh.
    uint64_t Generation = 0;
    int Outstanding = 0;  // refresh answers still to come
    TDebugLocation Where;
    TDebugLocation Shown;  // the selected frame's place
    std::string Reason;
    std::vector<TDebugFrame> Frames;
    std::vector<TDebugVariable> Locals, Watches;
    std::map<std::string, std::string> LastLocals, LastWatches;  // values at the previous stop
    std::vector<std::string> Disassembly;
    TDebugRegisters Regs;
    std::vector<TDebugMemoryRequest> MemoryRequests;
    std::vector<TDebugMemory> MemoryRead;
    std::vector<TWatchpointSpec> WatchpointSpecs;
    std::optional<uint16_t> DataEnd;

    explicit TImpl(TDebugObserver& observer) : Observer(observer) {}
    ~TImpl() {
        if (Live()) Detach();  // a board is let go even when the IDE just quits
        Shutdown();
    }

    bool Live() const { return State != TDebugState::Idle && State != TDebugState::Ended; }

    // --- processes

    bool SpawnChild(const std::vector<std::string>& argv, TChild& child, int& error) {
        TPipe in, out;
        if (!OpenChildStreams(in, out)) {
            error = errno;
            return false;
        }
        pid_t pid = -1;
        // Its standard error joins its output: gdb's complaints are lines too.
        error = SpawnTool(TToolCommand{argv}, in, out, out, pid);
        if (error != 0) return false;
        child = TChild{};
        child.Pid = pid;
        child.In = in.Fd[1];
        child.Out = out.Fd[0];
        in.Fd[1] = out.Fd[0] = -1;
        fcntl(child.Out, F_SETFL, O_NONBLOCK);
        fcntl(child.In, F_SETFL, O_NONBLOCK);
        return true;
    }

    static void StopChild(TChild& child) {
        if (child.In >= 0) close(child.In);
        if (child.Out >= 0) close(child.Out);
        child.In = child.Out = -1;
        if (child.Pid > 0 && !child.Reaped) {
            // Its whole group: nothing it started outlives the session.
            kill(-child.Pid, SIGKILL);
            kill(child.Pid, SIGKILL);
            while (waitpid(child.Pid, &child.Status, 0) < 0 && errno == EINTR) {
            }
            child.Reaped = true;
        }
        child.Pid = -1;
    }

    // Whether the child has ended (and is reaped).
    static bool Ended(TChild& child) {
        if (child.Pid <= 0) return false;
        if (child.Reaped) return true;
        const pid_t r = waitpid(child.Pid, &child.Status, WNOHANG);
        if (r == child.Pid) {
            child.Reaped = true;
            kill(-child.Pid, SIGKILL);  // what it left in its group
        }
        return child.Reaped;
    }

    // The server command is asked to end first (a probe's server puts its
    // hardware back in order then), and made to a moment later; its whole
    // group either way.
    static void StopServer(TChild& child) {
        if (child.Pid > 0 && !child.Reaped) {
            kill(-child.Pid, SIGTERM);
            kill(child.Pid, SIGTERM);
            for (int i = 0; i < 50 && !Ended(child); ++i) usleep(10000);
        }
        const pid_t group = child.Pid;
        StopChild(child);
        if (group > 0) kill(-group, SIGKILL);  // what it left in its group
    }

    bool Hardware() const { return Config.Kind != TDebugTargetKind::Simulator; }

    // On hardware gdb takes its breakpoints out and lets the program go
    // before it ends: a probe must not be left holding a stopped chip
    // with breakpoints in its flash.
    void Detach() {
        if (!Hardware() || !Linked || Gdb.Pid <= 0 || Gdb.Reaped) return;
        Outbox.clear();
        if (State == TDebugState::Running) Outbox += "-exec-interrupt\n";
        Outbox += "-target-detach\n-gdb-exit\n";
        Flush();
        const auto until = TClock::now() + std::chrono::milliseconds(1500);
        while (!Ended(Gdb) && TClock::now() < until) {
            // Its output is read and dropped, so that it never blocks on a full pipe.
            char buf[4096];
            while (Gdb.Out >= 0 && read(Gdb.Out, buf, sizeof buf) > 0) {
            }
            usleep(10000);
        }
    }

    void Shutdown() {
        StopChild(Gdb);
        StopChild(Sim);
        StopServer(Server);
        Linked = false;
        Outbox.clear();
        Pending.clear();
        if (!LinkDir.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(LinkDir, ignored);
            LinkDir.clear();
        }
    }

    // Ends the session once: nothing left running, the owner told why.
    void Finish(const std::string& why) {
        if (!Live()) return;
        Detach();
        Shutdown();
        State = TDebugState::Ended;
        ExecPending = Pausing = ResetAfterStop = ResumeAfterStop = BreakpointsChanged = false;
        Observer.DebugEnded(why);
    }

    // --- commands

    void Flush() {
        while (!Outbox.empty() && Gdb.In >= 0) {
            const ssize_t n = send(Gdb.In, Outbox.data(), Outbox.size(), MSG_NOSIGNAL);
            if (n > 0) {
                Outbox.erase(0, static_cast<size_t>(n));
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
            // gdb is gone; its end is noticed by Service.
            Outbox.clear();
            return;
        }
    }

    uint32_t Send(const std::string& command, TAsk ask, size_t index = 0) {
        const uint32_t token = NextToken++;
        Pending[token] = TPending{ask, index, Generation, TClock::now()};
        Outbox += std::to_string(token) + command + "\n";
        Flush();
        return token;
    }

    std::string BreakInsert(const TBreakpointSpec& b) const {
        std::string cmd = "-break-insert";
        if (!b.Condition.empty()) cmd += " -c " + MiQuote(b.Condition);
        if (b.IgnoreCount > 0) cmd += " -i " + std::to_string(b.IgnoreCount);
        if (!b.Enabled) cmd += " -d";
        cmd += " --source " + MiQuote(b.File) + " --line " + std::to_string(b.Line);
        return cmd;
    }

    void InsertBreakpoints() {
        BreakpointNumbers.assign(Breakpoints.size(), 0);
        for (size_t i = 0; i < Breakpoints.size(); ++i)
            Send(BreakInsert(Breakpoints[i]), TAsk::Breakpoint, i);
    }

    // Runs to the first breakpoint; with none, to the start of main.
    void RunFromTheStart() {
        const bool any = std::any_of(Breakpoints.begin(), Breakpoints.end(),
                                     [](const TBreakpointSpec& b) { return b.Enabled; });
        if (!any) Send("-break-insert -t main", TAsk::StartAtMain);
        Exec("-exec-continue");
    }

    void Exec(const std::string& command) {
        ExecPending = true;
        Launched = true;
        // Stepping goes from where the program is, whatever frame is shown.
        if (SelectedLevel != 0) Send("-stack-select-frame 0", TAsk::Console);
        SelectedLevel = 0;
        ExecToken = Send(command, TAsk::Exec);
        RunLog.clear();
    }

    // Stopped, its views refreshed, no run asked for yet.
    bool CanRun() const {
        return State == TDebugState::Stopped && !ExecPending && Outstanding == 0;
    }

    // --- start

    bool Start(const TDebugStart& start, std::string& error) {
        if (Live()) {
            error = "a debugging session is already running";
            return false;
        }
        Config = start;
        ++Session;
        SimStopReason.clear();
        SimError.clear();
        Breakpoints = start.Breakpoints;
        WatchExpressions = start.Watches;
        Frames.clear();
        Locals.clear();
        Watches.clear();
        LastLocals.clear();
        LastWatches.clear();
        Disassembly.clear();
        Where = {};
        Reason.clear();
        ConsoleLine.clear();
        Pending.clear();
        ExecPending = Pausing = ResetAfterStop = ResumeAfterStop = BreakpointsChanged = false;
        BreakpointNumbers.clear();
        RetryConnectAt.reset();
        AwaitingLink = false;
        Launched = EverStopped = Linked = false;
        ExecToken = 0;
        RunLog.clear();
        ResetStop.reset();
        DownloadShown = -1;
        Outstanding = 0;
        SelectedLevel = 0;
        RefreshAgain = false;

        std::string target = TargetSelect(start);
        int rc = 0;
        if (Hardware()) {
            if (const std::string why = CheckDebugTarget(start); !why.empty()) {
                error = why;
                return false;
            }
            if (start.Kind == TDebugTargetKind::NetworkServer && !start.ServerCommand.empty() &&
                !SpawnChild(start.ServerCommand, Server, rc)) {
                error = "cannot run " + start.ServerCommand[0] + ": " + std::strerror(rc);
                Shutdown();
                return false;
            }
        } else if (!start.SimPath.empty()) {
            // Where a user's sockets belong: $XDG_RUNTIME_DIR, else the
            // temporary folder.
            const char* runtime = std::getenv("XDG_RUNTIME_DIR");
            std::error_code ec;
            const std::filesystem::path base =
                runtime && runtime[0] == '/' ? std::filesystem::path(runtime)
                                             : std::filesystem::temp_directory_path(ec);
            std::string pattern = (base / "tolve-debug-XXXXXX").string();
            if (mkdtemp(pattern.data()) == nullptr) {
                error = std::string("cannot make the debug link's folder: ") + std::strerror(errno);
                return false;
            }
            LinkDir = pattern;  // mkdtemp makes it ours alone (0700)
            const std::string socket = (LinkDir / "link").string();
            // The link first: the program's name ends the usual arguments.
            std::vector<std::string> argv{start.SimPath, "--gdb-socket", socket};
            argv.insert(argv.end(), start.SimArgs.begin(), start.SimArgs.end());
            if (!SpawnChild(argv, Sim, rc)) {
                error = "cannot run " + start.SimPath + ": " + std::strerror(rc);
                Shutdown();
                return false;
            }
            target = "remote " + socket;
        }
        if (!SpawnChild({start.Gdb, "--interpreter=mi3", "-nx", "-q"}, Gdb, rc)) {
            error = rc == ENOENT ? start.Gdb + " was not found: install gdb-avr"
                                 : "cannot run " + start.Gdb + ": " + std::strerror(rc);
            Shutdown();
            return false;
        }
        State = TDebugState::Starting;
        // Commands keep being read while the program runs, so Pause works.
        Send("-gdb-set mi-async on", TAsk::Setting);
        Send("-gdb-set confirm off", TAsk::Setting);
        for (const std::string& setting : TargetSetup(start)) Send(setting, TAsk::Setting);
        Send("-file-exec-and-symbols " + MiQuote(start.Elf), TAsk::Load);
        Target = target;
        // A server started here, or a probe, may take a while to come up.
        ConnectBy =
            TClock::now() + std::chrono::milliseconds(start.AnswerTimeoutMs * (Hardware() ? 5 : 1));
        // The simulator says when its link is open ("gdb PATH").
        AwaitingLink = Sim.Pid > 0;
        if (!AwaitingLink) Send("-target-select " + Target, TAsk::Connect);
        return true;
    }

    // Connected: the breakpoints go in and the program runs.
    void Connected() {
        Linked = true;
        if (Sim.Pid > 0) {
            // The simulator ran the program until gdb came: from the reset on.
            Send("-interpreter-exec console \"monitor reset\"", TAsk::Console);
            Send("-interpreter-exec console \"maintenance flush register-cache\"", TAsk::Console);
        } else if (Hardware() && Config.Download) {
            // Seconds on debugWIRE: the Output window shows it going.
            Observer.DebugOutput("Writing " + NameOf(Config.Elf) + " into the flash of " +
                                 TargetName(Config) + "...");
            Send("-target-download", TAsk::Download);
            return;  // the breakpoints go in once it is written
        }
        InsertBreakpoints();
        RunFromTheStart();
    }

    // The simulator we started may not have opened its link yet: gdb
    // tries again until the time for an answer is up.
    void ConnectFailed(const std::string& message) {
        // A server started here may not listen yet either; a serial port
        // that does not answer will not answer better later.
        if ((Sim.Pid > 0 || (Server.Pid > 0 && !Server.Reaped)) && TClock::now() < ConnectBy) {
            RetryConnectAt = TClock::now() + std::chrono::milliseconds(50);
            return;
        }
        Finish("cannot connect to " + TargetName(Config) + ": " + message);
    }

    // gdb's download report: a line at each quarter.
    void DownloadProgress(const TMiRecord& record) {
        // "+download,{section=..,total-sent=..,total-size=..}": the tuple
        // comes without a name.
        const auto number = [&](std::string_view name) {
            std::string_view text = record.Results.Str(name);
            for (const auto& [unused, item] : record.Results.Items)
                if (text.empty()) text = item.Str(name);
            return std::atof(std::string(text).c_str());
        };
        const double total = number("total-size"), sent = number("total-sent");
        if (total <= 0) return;
        const int quarter = static_cast<int>(4 * sent / total);
        if (quarter <= DownloadShown || quarter <= 0 || quarter >= 4) return;
        DownloadShown = quarter;
        Observer.DebugOutput("Writing: " + std::to_string(quarter * 25) + " %");
    }

    std::string LostText() const { return TargetName(Config) + " closed the link"; }

    // --- what gdb writes

    void Service() {
        if (!Live()) return;
        const uint64_t session = Session;
        const auto same = [&] { return Live() && Session == session; };
        Flush();
        // The simulator first: its word on why the program stopped comes
        // before gdb's stop.
        if (Sim.Out >= 0) ReadLines(Sim, session, [this](const std::string& l) { SimLine(l); });
        if (!same()) return;
        if (Server.Out >= 0) {
            const std::string name = NameOf(Config.ServerCommand[0]);
            ReadLines(Server, session,
                      [&](const std::string& l) { Observer.DebugOutput(name + ": " + l); });
            if (!same()) return;
        }
        if (Server.Pid > 0 && Ended(Server)) {
            const std::string ended =
                NameOf(Config.ServerCommand[0]) + " ended (" + ExitText(Server.Status) + ")";
            StopServer(Server);
            // Before the link: nothing will answer. After it, a server may
            // well have left a child to serve; a lost link says so itself.
            if (!Linked) {
                Finish(ended + " before " + TargetName(Config) + " answered");
                return;
            }
            Observer.DebugOutput(ended);
        }
        ReadLines(Gdb, session, [this](const std::string& l) { HandleGdbLine(l); });
        if (!same()) return;
        if (Gdb.Eof || Ended(Gdb)) {
            Reap(Gdb);
            const bool crashed = WIFSIGNALED(Gdb.Status);
            Finish(std::string(crashed ? "avr-gdb crashed (" : "avr-gdb ended (") +
                   ExitText(Gdb.Status) + ")");
            return;
        }
        if (Sim.Pid > 0 && (Sim.Eof || Ended(Sim))) {
            Reap(Sim);
            Finish("the simulator ended (" + ExitText(Sim.Status) + ")" +
                   (SimError.empty() ? "" : ": " + SimError));
            return;
        }
        CheckTimeouts();
    }

    // A child that closed its output is about to end: a moment for its own
    // exit status, then it is made to.
    static void Reap(TChild& child) {
        for (int i = 0; i < 20 && !Ended(child); ++i) usleep(10000);
        StopChild(child);
    }

    void SimLine(const std::string& line) {
        if (line.starts_with("state stopped ")) SimStopReason = line.substr(14);
        if (line.starts_with("error ")) SimError = line.substr(6);
        if (AwaitingLink && line.starts_with("gdb ")) {
            AwaitingLink = false;
            Target = "remote " + line.substr(4);  // gdb takes it as it is, unquoted
            Send("-target-select " + Target, TAsk::Connect);
        }
        Observer.DebugSimulatorLine(line);
    }

    // Hands each complete line to handle. Bounded per call, so that a child
    // that writes without end cannot hold the caller; the rest waits for
    // the next call.
    template <typename F>
    void ReadLines(TChild& child, uint64_t session, F&& handle) {
        constexpr size_t MaxPerCall = 1 << 20;
        constexpr size_t MaxLine = 8 << 20;  // a line longer than that is dropped
        char buf[8192];
        for (size_t total = 0; total < MaxPerCall;) {
            if (child.Out < 0) return;
            const ssize_t n = read(child.Out, buf, sizeof buf);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) break;  // nothing more for now
            if (n == 0) {
                child.Eof = true;
                break;
            }
            total += static_cast<size_t>(n);
            child.Buffer.append(buf, static_cast<size_t>(n));
            std::string pending;
            pending.swap(child.Buffer);
            size_t start = 0;
            for (size_t nl; (nl = pending.find('\n', start)) != std::string::npos; start = nl + 1) {
                handle(pending.substr(start, nl - start));
                if (!Live() || Session != session) return;
            }
            pending.erase(0, start);
            if (pending.size() > MaxLine) pending.clear();
            child.Buffer = std::move(pending);
        }
        if (child.Eof && !child.Buffer.empty()) {
            std::string last;
            last.swap(child.Buffer);
            handle(last);
        }
    }

    void CheckTimeouts() {
        const auto now = TClock::now();
        const auto limit = std::chrono::milliseconds(Config.AnswerTimeoutMs);
        const auto inWords = [](int ms) {
            return ms % 1000 == 0 ? std::to_string(ms / 1000) + " s" : std::to_string(ms) + " ms";
        };
        const std::string seconds = inWords(Config.AnswerTimeoutMs);
        if (AwaitingLink && now >= ConnectBy) {
            Finish("the debug link did not answer in " + seconds);
            return;
        }
        if (RetryConnectAt && now >= *RetryConnectAt) {
            RetryConnectAt.reset();
            Send("-target-select " + Target, TAsk::Connect);
        }

        for (const auto& [token, p] : Pending) {
            // Writing the flash over debugWIRE takes its time; so may a
            // probe to answer at all.
            const int times = p.Ask == TAsk::Download                ? 90
                              : p.Ask == TAsk::Connect && Hardware() ? 5
                                                                     : 1;
            if (now - p.Sent < limit * times) continue;
            const std::string waited = inWords(Config.AnswerTimeoutMs * times);
            if (p.Ask == TAsk::Connect)
                Finish((Hardware() ? TargetName(Config) : std::string("the debug link")) +
                       " did not answer in " + waited);
            else
                Finish("avr-gdb did not answer in " + waited);
            return;
        }
        if (Pausing && now - PauseSent >= limit)
            Finish("the program did not stop in " + seconds + " after Pause");
    }

    void ConsoleText(const std::string& text) {
        ConsoleLine += text;
        size_t start = 0;
        for (size_t nl; (nl = ConsoleLine.find('\n', start)) != std::string::npos; start = nl + 1)
            Observer.DebugOutput(ConsoleLine.substr(start, nl - start));
        ConsoleLine.erase(0, start);
    }

    void HandleGdbLine(const std::string& line) {
        std::optional<TMiRecord> record = ParseMiLine(line);
        if (!record) {
            if (!line.empty()) Observer.DebugOutput(line);
            return;
        }
        switch (record->Kind) {
            case TMiRecordKind::Prompt:
                return;
            case TMiRecordKind::LogStream:  // echoes of our own commands, and warnings
                if (Hardware() && Linked && LinkLost(record->Stream)) {
                    Linked = false;
                    Finish(LostText());
                    return;
                }
                // Why a run that gdb has said is running may still fail.
                if (ExecToken != 0 && RunLog.size() < 4096) RunLog += record->Stream;
                return;
            case TMiRecordKind::StatusAsync:
                if (record->Class == "download") DownloadProgress(*record);
                return;
            case TMiRecordKind::ConsoleStream:
            case TMiRecordKind::TargetStream:
                // gdb answers in order: text while one of our own setup
                // commands is the oldest one open is that command's, and
                // says nothing to the user ("Register cache flushed.").
                if (!Pending.empty() && (Pending.begin()->second.Ask == TAsk::Console ||
                                         Pending.begin()->second.Ask == TAsk::Connect ||
                                         Pending.begin()->second.Ask == TAsk::Setting))
                    return;
                ConsoleText(record->Stream);
                return;
            case TMiRecordKind::NotifyAsync:
                // On hardware the program never ends by itself: its
                // group ends when the link does.
                if (Hardware() && Linked && record->Class == "thread-group-exited") {
                    Linked = false;
                    Finish(LostText());
                }
                return;
            case TMiRecordKind::ExecAsync:
                if (record->Class == "stopped") HandleStop(record->Results);
                return;
            case TMiRecordKind::Result:
                HandleResult(*record);
                return;
        }
    }

    void HandleResult(const TMiRecord& record) {
        if (!record.Token) return;
        const bool failed = record.Class == "error";
        const std::string message(record.Results.Str("msg"));
        const auto it = Pending.find(*record.Token);
        if (it == Pending.end()) {
            // gdb said the run began, then could not begin it.
            if (failed && *record.Token == ExecToken) RunAborted(message);
            return;
        }
        const TPending p = it->second;
        Pending.erase(it);
        if (failed && Hardware() && Linked && LinkLost(message)) {
            Linked = false;
            Finish(LostText());
            return;
        }
        switch (p.Ask) {
            case TAsk::Setting:
            case TAsk::Console:
            case TAsk::Delete:
                if (failed) Observer.DebugOutput("gdb: " + message);
                return;
            case TAsk::Load:
                if (failed) Finish("cannot load " + Config.Elf + ": " + message);
                return;
            case TAsk::Connect:
                if (failed)
                    ConnectFailed(message);
                else
                    Connected();
                return;
            case TAsk::Breakpoint:
                return BreakpointAnswer(p.Index, record, failed, message);
            case TAsk::StartAtMain:
                if (failed) Observer.DebugOutput("gdb: " + message);
                return;
            case TAsk::Exec:
                ExecPending = false;
                if (failed && record.Token == ExecToken) {
                    RunAborted(message);
                    return;
                }
                if (failed) {
                    Observer.DebugOutput("gdb: " + message);
                    if (State == TDebugState::Starting)
                        Finish("cannot run the program: " + message);
                    return;
                }
                if (record.Class == "running" && State != TDebugState::Running) {
                    State = TDebugState::Running;
                    Observer.DebugRunning();
                }
                return;
            case TAsk::Interrupt:
                if (failed) {
                    Pausing = ResumeAfterStop = ResetAfterStop = false;
                    Observer.DebugOutput("gdb: " + message);
                }
                return;
            case TAsk::Download:
                if (failed) {
                    Finish("cannot write the program into the flash of " + TargetName(Config) +
                           ": " + message);
                    return;
                }
                Observer.DebugOutput("Written: " + std::string(record.Results.Str("load-size")) +
                                     " bytes");
                InsertBreakpoints();
                RunFromTheStart();
                return;
            case TAsk::Reset:
                if (failed) {
                    ResetRefused(message);
                    return;
                }
                ResetStop.reset();
                // gdb still holds the registers from before.
                Send("-interpreter-exec console \"maintenance flush register-cache\"",
                     TAsk::Console);
                RunFromTheStart();
                return;
            case TAsk::Assign:
                if (failed) Observer.DebugOutput("gdb: " + message);
                if (State == TDebugState::Stopped)
                    Refresh(false, static_cast<size_t>(SelectedLevel));
                return;
            case TAsk::Select:
                if (failed) {
                    Observer.DebugOutput("gdb: " + message);
                    return;
                }
                SelectedLevel = static_cast<int>(p.Index);
                Refresh(false, p.Index);
                return;
            default:
                break;
        }
        if (p.Generation != Generation) return;  // from a refresh that has been replaced
        switch (p.Ask) {
            case TAsk::Frames:
                FramesAnswer(record.Results);
                break;
            case TAsk::Locals:
                LocalsAnswer(record.Results);
                break;
            case TAsk::Watch:
                WatchAnswer(p.Index, failed, record.Results, message);
                break;
            case TAsk::Disassemble:
                DisassemblyAnswer(record.Results);
                break;
            default:
                break;
        }
        if (--Outstanding == 0) {
            if (RefreshAgain) {  // the watches changed meanwhile
                RefreshAgain = false;
                Refresh(false, static_cast<size_t>(SelectedLevel));
                return;
            }
            Observer.DebugStopped(Shown, Reason);
        }
    }

    // A run that gdb could not begin (its ^error, perhaps after its
    // ^running): the program has not moved. What the target refused is
    // said as one message, and the stop is shown again.
    void RunAborted(const std::string& message) {
        ExecToken = 0;
        ExecPending = false;
        std::string text = RunLog + message;
        RunLog.clear();
        if (Hardware() && Linked && LinkLost(text)) {
            Linked = false;
            Finish(LostText());
            return;
        }
        std::string say = RefusedMessage(text, Breakpoints, BreakpointNumbers);
        if (!EverStopped) {
            Finish(say.empty() ? "cannot run the program: " + message : say);
            return;
        }
        if (say.empty()) say = "the program could not run: " + message;
        Observer.DebugOutput("Debugger: " + say);
        Pausing = ResumeAfterStop = false;
        State = TDebugState::Stopped;
        Reason = say;
        Refresh(true);
    }

    // A target without "monitor reset": said so, and it stays where it is.
    void ResetRefused(const std::string& message) {
        ExecPending = false;
        Observer.DebugOutput("Debugger: " + TargetName(Config) +
                             " cannot reset the program (it has no \"monitor reset\"): " + message);
        if (ResetStop) {
            // It was running: the stop it made for the reset is the one shown.
            TMiValue stop = std::move(*ResetStop);
            ResetStop.reset();
            Pausing = true;
            HandleStop(stop);
        }
    }

    void BreakpointAnswer(size_t index, const TMiRecord& record, bool failed,
                          const std::string& message) {
        if (index >= Breakpoints.size()) return;
        const TBreakpointSpec& asked = Breakpoints[index];
        if (failed) {
            Observer.DebugBreakpointPlaced(
                asked, 0, "no breakpoint at line " + std::to_string(asked.Line) + ": " + message);
            return;
        }
        const TMiValue* bkpt = record.Results.Get("bkpt");
        if (bkpt == nullptr) return;
        BreakpointNumbers[index] = ParseInt(bkpt->Str("number"));
        const int line = ParseInt(bkpt->Str("line"));
        std::string note;
        if (line != asked.Line && line > 0)
            note = "moved to line " + std::to_string(line) + ", the next with code";
        Observer.DebugBreakpointPlaced(asked, line > 0 ? line : asked.Line, note);
    }

    // --- stops

    void HandleStop(const TMiValue& r) {
        // gdb stops the program when it connects; that is no stop of ours.
        if (!Launched) return;
        ExecPending = false;
        const bool wasPausing = Pausing;
        Pausing = false;
        const std::string_view why = r.Str("reason");
        if (why == "exited-normally" || why == "exited" || why == "exited-signalled") {
            std::string text = "the program ended";
            if (why == "exited") text += " (exit code " + std::string(r.Str("exit-code")) + ")";
            if (why == "exited-signalled")
                text += " (" + std::string(r.Str("signal-meaning")) + ")";
            Finish(text);
            return;
        }
        if (ResetAfterStop) {
            ResetAfterStop = false;
            ResumeAfterStop = false;
            if (BreakpointsChanged) ReplaceBreakpoints();
            ExecPending = true;
            ResetStop = r;
            Send("-interpreter-exec console \"monitor reset\"", TAsk::Reset);
            return;
        }
        if (BreakpointsChanged) ReplaceBreakpoints();
        if (ResumeAfterStop) {
            ResumeAfterStop = false;
            // Stopped only to change the breakpoints: on it goes, unless it
            // stopped at one of its own at the same moment.
            if (wasPausing && why != "breakpoint-hit") {
                Exec("-exec-continue");
                return;
            }
        }
        std::string reason;
        if (why == "breakpoint-hit") {
            reason = r.Str("disp") == "del"
                         ? "start of " +
                               std::string(r.Get("frame") ? r.Get("frame")->Str("func") : "main")
                         : "breakpoint " + std::string(r.Str("bkptno"));
        } else if (why == "end-stepping-range") {
            reason = "end of step";
        } else if (why == "function-finished") {
            reason = "returned";
            const std::string_view value = r.Str("return-value");
            if (!value.empty()) reason += " " + std::string(value);
        } else if (why == "location-reached") {
            reason = "reached";
        } else if (why == "signal-received") {
            const std::string_view name = r.Str("signal-name");
            if (wasPausing && (name == "SIGINT" || name == "SIGTRAP" || name == "0"))
                reason = "paused";
            else if (!SimStopReason.empty())
                reason = SimStopReason;
            else {
                reason = std::string(r.Str("signal-meaning"));
                if (reason.empty()) reason = std::string(name);
            }
        } else if (why.empty()) {
            reason = wasPausing ? "paused" : "stopped";
        } else {
            reason = std::string(why);
        }
        // A run from a breakpoint steps off it first, and stops there when
        // the target then refuses one: that is the reason.
        if (const std::string refused = RefusedMessage(RunLog, Breakpoints, BreakpointNumbers);
            !refused.empty()) {
            Observer.DebugOutput("Debugger: " + refused);
            reason = refused;
        }
        RunLog.clear();
        const TMiValue* frame = r.Get("frame");
        SimStopReason.clear();
        SelectedLevel = 0;  // gdb selects the innermost frame at a stop
        RefreshAgain = false;
        Where = frame ? LocationOf(*frame) : TDebugLocation{};
        Reason = reason;
        LastLocals.clear();
        for (const TDebugVariable& v : Locals)
            if (!v.Error) LastLocals[v.Name] = v.Value;
        LastWatches.clear();
        for (const TDebugVariable& v : Watches)
            if (!v.Error) LastWatches[v.Name] = v.Value;
        // It is stopped from now on, though the owner hears of it only
        // once the views are fresh.
        State = TDebugState::Stopped;
        EverStopped = true;
        ExecToken = 0;
        Refresh(true);
    }

    // Asks for what the views show; the owner hears of the stop when every
    // answer is in. After a stop the whole picture is asked for; after an
    // assignment or a frame selection, what depends on it.
    void Refresh(bool afterStop, size_t frameLevel = 0) {
        ++Generation;
        Outstanding = 0;
        Shown = Where;
        for (const TDebugFrame& f : Frames)
            if (!afterStop && f.Level == static_cast<int>(frameLevel)) Shown = f.Where;
        if (afterStop) {
            Send("-stack-list-frames 0 63", TAsk::Frames);
            ++Outstanding;
            Disassembly.clear();
            if (Where.File.empty() || Where.Line == 0) {
                Send("-data-disassemble -s \"$pc - 16\" -e \"$pc + 16\" -- 0", TAsk::Disassemble);
                ++Outstanding;
            }
        }
        Send("-stack-list-variables --simple-values", TAsk::Locals);
        ++Outstanding;
        Watches.clear();
        for (size_t i = 0; i < WatchExpressions.size(); ++i) {
            Watches.push_back(TDebugVariable{WatchExpressions[i], "", false, false});
            Send("-data-evaluate-expression " + MiQuote(WatchExpressions[i]), TAsk::Watch, i);
            ++Outstanding;
        }
    }

    void FramesAnswer(const TMiValue& r) {
        Frames.clear();
        const TMiValue* stack = r.Get("stack");
        if (stack == nullptr) return;
        for (const auto& [name, frame] : stack->Items) {
            if (name != "frame") continue;
            Frames.push_back(TDebugFrame{ParseInt(frame.Str("level")), LocationOf(frame)});
        }
    }

    void LocalsAnswer(const TMiValue& r) {
        Locals.clear();
        const TMiValue* vars = r.Get("variables");
        if (vars == nullptr) return;
        for (const auto& [unused, v] : vars->Items) {
            TDebugVariable var;
            var.Name = std::string(v.Str("name"));
            if (v.Get("value"))
                var.Value = std::string(v.Str("value"));
            else
                var.Value = "{" + std::string(v.Str("type")) + "}";  // an array or a structure
            const auto last = LastLocals.find(var.Name);
            var.Changed = last != LastLocals.end() && last->second != var.Value;
            Locals.push_back(std::move(var));
        }
    }

    void WatchAnswer(size_t index, bool failed, const TMiValue& r, const std::string& message) {
        if (index >= Watches.size()) return;
        TDebugVariable& w = Watches[index];
        w.Error = failed;
        w.Value = failed ? message : std::string(r.Str("value"));
        const auto last = LastWatches.find(w.Name);
        w.Changed = !failed && last != LastWatches.end() && last->second != w.Value;
    }

    void DisassemblyAnswer(const TMiValue& r) {
        Disassembly.clear();
        const TMiValue* insns = r.Get("asm_insns");
        if (insns == nullptr) return;
        for (const auto& [unused, insn] : insns->Items) {
            std::string line = NumberText(ParseAddress(insn.Str("address")), 8);
            const std::string_view func = insn.Str("func-name");
            if (!func.empty())
                line += " <" + std::string(func) + "+" + std::string(insn.Str("offset")) + ">";
            // gdb parts the operands with tabs; one space reads the same in a window.
            std::string inst(insn.Str("inst"));
            std::replace(inst.begin(), inst.end(), '\t', ' ');
            line += ":\t" + inst;
            Disassembly.push_back(std::move(line));
        }
    }

    // --- control

    void Pause() {
        if (State != TDebugState::Running || Pausing) return;
        Pausing = true;
        PauseSent = TClock::now();
        Send("-exec-interrupt", TAsk::Interrupt);
    }

    void Reset() {
        if (State == TDebugState::Running) {
            ResetAfterStop = true;
            Pause();
            return;
        }
        if (!CanRun()) return;
        ExecPending = true;  // until the run after the reset answers
        Send("-interpreter-exec console \"monitor reset\"", TAsk::Reset);
    }

    void SetBreakpoints(const std::vector<TBreakpointSpec>& all) {
        Breakpoints = all;
        if (!Live()) return;
        BreakpointsChanged = true;
        if (State == TDebugState::Running) {
            // gdb cannot change them under a running program: it is paused
            // for the change and goes on.
            if (!ResetAfterStop) ResumeAfterStop = true;
            Pause();
            return;
        }
        if (State == TDebugState::Stopped && !ExecPending) ReplaceBreakpoints();
        // Starting, or an answer to a run is due: done at the next stop.
    }

    void ReplaceBreakpoints() {
        BreakpointsChanged = false;
        std::string numbers;
        for (int n : BreakpointNumbers)
            if (n > 0) numbers += " " + std::to_string(n);
        if (!numbers.empty()) Send("-break-delete" + numbers, TAsk::Delete);
        InsertBreakpoints();
    }

    void SetWatches(const std::vector<std::string>& expressions) {
        WatchExpressions = expressions;
        if (State == TDebugState::Stopped && Outstanding > 0) {
            RefreshAgain = true;
        } else if (State == TDebugState::Stopped && !ExecPending) {
            Refresh(false, static_cast<size_t>(SelectedLevel));
        } else {
            // Shown at the next stop.
            Watches.clear();
            for (const std::string& e : expressions)
                Watches.push_back(TDebugVariable{e, "", false, false});
        }
    }
};

TDebugger::TDebugger(TDebugObserver& observer) : Impl(std::make_unique<TImpl>(observer)) {}
TDebugger::~TDebugger() = default;

bool TDebugger::Start(const TDebugStart& start, std::string& error) {
    return Impl->Start(start, error);
}
int TDebugger::Descriptor() const {
    return Impl->Live() ? Impl->Gdb.Out : -1;
}
std::vector<int> TDebugger::Descriptors() const {
    std::vector<int> fds;
    if (!Impl->Live()) return fds;
    for (int fd : {Impl->Gdb.Out, Impl->Sim.Out})
        if (fd >= 0) fds.push_back(fd);
    return fds;
}
void TDebugger::Service() {
    Impl->Service();
}
TDebugState TDebugger::State() const {
    return Impl->State;
}

void TDebugger::Continue() {
    if (Impl->CanRun()) Impl->Exec("-exec-continue");
}
void TDebugger::StepOver() {
    if (Impl->CanRun()) Impl->Exec("-exec-next");
}
void TDebugger::StepInto() {
    if (Impl->CanRun()) Impl->Exec("-exec-step");
}
void TDebugger::StepOut() {
    if (Impl->CanRun()) Impl->Exec("-exec-finish");
}
void TDebugger::RunToLine(const std::string& file, int line) {
    if (Impl->CanRun()) Impl->Exec("-exec-until " + MiQuote(file + ":" + std::to_string(line)));
}
void TDebugger::Pause() {
    Impl->Pause();
}
void TDebugger::ResetProgram() {
    Impl->Reset();
}
void TDebugger::End() {
    Impl->Finish("");
}

void TDebugger::SetBreakpoints(const std::vector<TBreakpointSpec>& all) {
    Impl->SetBreakpoints(all);
}
void TDebugger::SetWatches(const std::vector<std::string>& expressions) {
    Impl->SetWatches(expressions);
}
void TDebugger::Assign(const std::string& expression, const std::string& value) {
    if (Impl->State != TDebugState::Stopped) {
        if (Impl->Live()) Impl->Observer.DebugOutput("Pause the program to change a value");
        return;
    }
    Impl->Send("-data-evaluate-expression " + MiQuote(expression + " = " + value), TAsk::Assign);
}
void TDebugger::SelectFrame(int level) {
    if (Impl->State != TDebugState::Stopped || level < 0) return;
    Impl->Send("-stack-select-frame " + std::to_string(level), TAsk::Select,
               static_cast<size_t>(level));
}

bool TDebugger::SendToSimulator(const std::string& line) {
    if (!Impl->Live() || Impl->Sim.In < 0 || line.find('\n') != std::string::npos) return false;
    const std::string text = line + "\n";
    // A short line into a socket the simulator reads all the time: it fits.
    return send(Impl->Sim.In, text.data(), text.size(), MSG_NOSIGNAL) ==
           static_cast<ssize_t>(text.size());
}

const std::vector<TDebugFrame>& TDebugger::Stack() const {
    return Impl->Frames;
}
const std::vector<TDebugVariable>& TDebugger::Locals() const {
    return Impl->Locals;
}
const std::vector<TDebugVariable>& TDebugger::Watches() const {
    return Impl->Watches;
}
const std::vector<std::string>& TDebugger::Disassembly() const {
    return Impl->Disassembly;
}
const TDebugRegisters& TDebugger::Registers() const {
    return Impl->Regs;
}
const std::vector<TDebugMemory>& TDebugger::Memory() const {
    return Impl->MemoryRead;
}
std::optional<uint16_t> TDebugger::StaticDataEnd() const {
    return Impl->DataEnd;
}
void TDebugger::SetWatchpoints(const std::vector<TWatchpointSpec>& all) {
    Impl->WatchpointSpecs = all;
}
void TDebugger::SetMemoryRequests(const std::vector<TDebugMemoryRequest>& all) {
    Impl->MemoryRequests = all;
}
void TDebugger::SetRegister(int n, uint32_t value) {
    (void)n;
    (void)value;
}
void TDebugger::WriteMemory(uint32_t address, const std::string& bytes) {
    (void)address;
    (void)bytes;
}
