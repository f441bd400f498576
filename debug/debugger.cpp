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
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>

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
    Quiet,        // a command whose answer, even an error, says nothing
    Registers,    // -data-list-register-values
    Cycles,       // monitor cycles: only the simulator knows it
    Memory,       // -data-read-memory-bytes for MemoryRequests[Index]
    MemoryCheck,  // the last byte of a short read of MemoryRequests[Index], read alone
    DataEnd,      // the end of the static data: Index 0 __heap_start, 1 _end
    Watchpoint,   // -break-watch for WatchpointSpecs[Index]
    WatchInfo,    // -break-info for WatchpointSpecs[Index]: hardware or not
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

// gdb's hex digits ("0a1b") as bytes; empty for anything else.
std::optional<std::string> HexBytes(std::string_view hex) {
    if (hex.size() % 2 != 0) return std::nullopt;
    std::string out;
    out.reserve(hex.size() / 2);
    const auto digit = [](char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    for (size_t i = 0; i < hex.size(); i += 2) {
        const int hi = digit(hex[i]), lo = digit(hex[i + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        out.push_back(static_cast<char>(hi << 4 | lo));
    }
    return out;
}

std::string HexOf(std::string_view bytes) {
    static constexpr char Hex[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (const char c : bytes) {
        out.push_back(Hex[static_cast<uint8_t>(c) >> 4]);
        out.push_back(Hex[static_cast<uint8_t>(c) & 15]);
    }
    return out;
}

// What gdb says when the target cannot watch data for it.
bool WatchpointRefusal(std::string_view message) {
    for (const char* text : {"Could not insert hardware watchpoint",
                             "Target does not support this type of hardware watchpoint",
                             "Expression cannot be implemented with read/access watchpoint",
                             "Hardware watchpoints used exceeds limit"})
        if (message.find(text) != std::string_view::npos) return true;
    return false;
}

std::string FirstLine(std::string_view text) {
    return std::string(text.substr(0, text.find('\n')));
}

// Where a stop happened, short: "blink.c:17", else the function or the pc.
std::string PlaceText(const TMiValue* frame) {
    if (frame == nullptr) return "";
    std::string file(frame->Str("file"));
    const size_t slash = file.rfind('/');
    if (slash != std::string::npos) file.erase(0, slash + 1);
    if (!file.empty() && !frame->Str("line").empty())
        return file + ":" + std::string(frame->Str("line"));
    if (!frame->Str("func").empty()) return std::string(frame->Str("func"));
    return NumberText(ParseAddress(frame->Str("addr")), 4);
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
    std::vector<int> WatchpointNumbers;  // gdb's, 0 for none
    bool WatchpointsChanged = false;     // to be given to gdb at the next stop
    bool WatchpointsRefused = false;     // the target said no: not asked again until changed
    std::string LastExec;                // the last run command, tried again without them
    // Watchpoints whose kind gdb has not told yet; a run waits for them,
    // so that no software watchpoint ever steps the program.
    int WatchpointsAnswering = 0;
    std::string DeferredExec;
    std::optional<uint16_t> DataEnd;
    enum class TSupport : uint8_t { Unknown, Yes, No } CyclesSupport = TSupport::Unknown;
    std::string CyclesText;   // the monitor's answer, as it comes
    std::string AccessPlace;  // where the instruction that hit a watchpoint is, when said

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
        // A probe over debugWIRE, or a busy machine, may take a while.
        const auto until = TClock::now() + std::chrono::milliseconds(3000);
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
        LastExec = command;
        Launched = true;
        // Stepping goes from where the program is, whatever frame is shown.
        if (SelectedLevel != 0) Send("-stack-select-frame 0", TAsk::Console);
        SelectedLevel = 0;
        RunLog.clear();
        if (WatchpointsAnswering > 0)
            DeferredExec = command;
        else
            ExecToken = Send(command, TAsk::Exec);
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
        WatchpointSpecs = start.Watchpoints;
        WatchpointNumbers.clear();
        WatchpointsChanged = WatchpointsRefused = false;
        WatchpointsAnswering = 0;
        DeferredExec.clear();
        MemoryRequests = start.Memory;
        MemoryRead.clear();
        Regs = {};
        DataEnd.reset();
        CyclesSupport = TSupport::Unknown;
        CyclesText.clear();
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
            const std::filesystem::path base = runtime && runtime[0] == '/'
                                                   ? std::filesystem::path(runtime)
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
        InsertWatchpoints();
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
        for (size_t nl; (nl = ConsoleLine.find('\n', start)) != std::string::npos; start = nl + 1) {
            const std::string line = ConsoleLine.substr(start, nl - start);
            if (!WatchedAccess(line)) Observer.DebugOutput(line);
        }
        ConsoleLine.erase(0, start);
    }

    // tolve-sim says, before a watchpoint's stop, which instruction made
    // the access: "tolve-sim: watched data at 0x0100 accessed by the
    // instruction at 0x00B6 (blink.c:11)". Its line goes into the stop's
    // reason; the stop's own reason says the rest.
    bool WatchedAccess(const std::string& line) {
        static constexpr std::string_view Head = "tolve-sim: watched data at ";
        static constexpr std::string_view By = " accessed by the instruction at ";
        const size_t by = line.find(By);
        if (!line.starts_with(Head) || by == std::string::npos) return false;
        // Only a source line: without one gdb's frame names the function
        // better than a label of the start-up code would.
        const size_t open = line.find(" (", by), close = line.rfind(')');
        if (open == std::string::npos || close == std::string::npos || close <= open + 2)
            return true;
        const std::string place = line.substr(open + 2, close - open - 2);
        const size_t colon = place.rfind(':');
        if (colon != std::string::npos && colon + 1 < place.size() &&
            place.find_first_not_of("0123456789", colon + 1) == std::string::npos)
            AccessPlace = place;
        return true;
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
                if (!Pending.empty() && Pending.begin()->second.Ask == TAsk::Cycles) {
                    CyclesText += record->Stream;
                    return;
                }
                if (!Pending.empty() && (Pending.begin()->second.Ask == TAsk::Console ||
                                         Pending.begin()->second.Ask == TAsk::Connect ||
                                         Pending.begin()->second.Ask == TAsk::Setting ||
                                         Pending.begin()->second.Ask == TAsk::Quiet))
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
            case TAsk::Quiet:
                return;
            case TAsk::Load:
                if (failed) {
                    Finish("cannot load " + Config.Elf + ": " + message);
                    return;
                }
                // Watchpoints go to the target's own data breakpoints:
                // software ones would step the whole program.
                Send("-gdb-set can-use-hw-watchpoints 1", TAsk::Setting);
                Send("-data-evaluate-expression \"(unsigned)&__heap_start\"", TAsk::DataEnd, 0);
                return;
            case TAsk::DataEnd:
                return DataEndAnswer(p.Index, failed, record.Results);
            case TAsk::Watchpoint:
                // Settled now, unless gdb was asked for its kind.
                if (!WatchpointAnswer(p.Index, failed, record.Results, message))
                    WatchpointSettled();
                return;
            case TAsk::WatchInfo:
                WatchInfoAnswer(p.Index, failed, record.Results);
                WatchpointSettled();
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
            case TAsk::Registers:
                if (!failed) RegistersAnswer(record.Results);
                break;
            case TAsk::Cycles:
                CyclesAnswer(failed);
                break;
            case TAsk::Memory:
                MemoryAnswer(p.Index, failed, record.Results, message);
                break;
            case TAsk::MemoryCheck:
                MemoryCheckAnswer(p.Index, failed, record.Results);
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
        if (WatchpointRefusal(text) && !WatchpointsRefused) {
            // Inserted as the program goes: without them it goes on.
            Refused(text);
            Exec(LastExec);
            return;
        }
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
            if (WatchpointsChanged) ReplaceWatchpoints();
            ExecPending = true;
            ResetStop = r;
            Send("-interpreter-exec console \"monitor reset\"", TAsk::Reset);
            return;
        }
        if (BreakpointsChanged) ReplaceBreakpoints();
        if (WatchpointsChanged) ReplaceWatchpoints();
        const bool watchHit = why == "watchpoint-trigger" || why == "read-watchpoint-trigger" ||
                              why == "access-watchpoint-trigger" || why == "watchpoint-scope";
        if (ResumeAfterStop) {
            ResumeAfterStop = false;
            // Stopped only to change the breakpoints: on it goes, unless it
            // stopped at one of its own at the same moment.
            if (wasPausing && why != "breakpoint-hit" && !watchHit) {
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
        } else if (watchHit) {
            reason = WatchpointReason(r);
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
        AccessPlace.clear();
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
        // The controller's own registers, whatever frame is shown.
        Regs.Valid = false;
        Send("-data-list-register-values --thread 1 --frame 0 x", TAsk::Registers);
        ++Outstanding;
        Regs.Cycles.reset();
        Regs.LowestSp.reset();
        if (CyclesSupport != TSupport::No) {
            CyclesText.clear();
            Send("-interpreter-exec console \"monitor cycles\"", TAsk::Cycles);
            ++Outstanding;
        }
        MemoryRead.assign(MemoryRequests.size(), TDebugMemory{});
        for (size_t i = 0; i < MemoryRequests.size(); ++i) {
            if (MemoryRequests[i].Length == 0) continue;
            Send("-data-read-memory-bytes " + MiQuote(MemoryRequests[i].Address) + " " +
                     std::to_string(MemoryRequests[i].Length),
                 TAsk::Memory, i);
            ++Outstanding;
        }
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

    void RegistersAnswer(const TMiValue& r) {
        const TMiValue* values = r.Get("register-values");
        if (values == nullptr) return;
        TDebugRegisters regs = Regs;
        int seen = 0;
        for (const auto& [unused, v] : values->Items) {
            const int n = ParseInt(v.Str("number"));
            const uint32_t value = ParseAddress(v.Str("value"));
            if (n >= 0 && n < 32) {
                regs.R[static_cast<size_t>(n)] = static_cast<uint8_t>(value);
            } else if (n == 32) {
                regs.Sreg = static_cast<uint8_t>(value);
            } else if (n == 33) {
                // gdb shows it without the data space's 0x800000.
                regs.Sp = static_cast<uint16_t>(value);
            } else if (n == 34) {
                regs.Pc = value;  // in bytes (register 35, "pc", counts words)
            } else {
                continue;
            }
            ++seen;
        }
        regs.Valid = seen == 35;
        Regs = regs;
    }

    void CyclesAnswer(bool failed) {
        unsigned long long cycles = 0;
        unsigned sp = 0;
        if (!failed &&
            std::sscanf(CyclesText.c_str(), "cycles %llu lowest-sp 0x%x", &cycles, &sp) == 2 &&
            sp <= 0xFFFF) {
            CyclesSupport = TSupport::Yes;
            Regs.Cycles = cycles;
            Regs.LowestSp = static_cast<uint16_t>(sp);
        } else {
            // A target without it (a board's gdb server): not asked again.
            CyclesSupport = TSupport::No;
        }
        CyclesText.clear();
    }

    void MemoryAnswer(size_t index, bool failed, const TMiValue& r, const std::string& message) {
        if (index >= MemoryRead.size()) return;
        TDebugMemory& m = MemoryRead[index];
        m = {};
        const TMiValue* blocks = r.Get("memory");
        if (failed || blocks == nullptr || blocks->Items.empty()) {
            m.Error = failed && !message.empty() ? message : "Unable to read memory.";
            return;
        }
        // What could be read: the first block and the ones that follow it
        // without a gap.
        bool first = true;
        uint32_t next = 0;
        for (const auto& [unused, block] : blocks->Items) {
            const uint32_t begin = ParseAddress(block.Str("begin"));
            const std::optional<std::string> bytes = HexBytes(block.Str("contents"));
            if (!bytes || (!first && begin != next)) break;
            if (first) m.Address = begin;
            first = false;
            m.Bytes += *bytes;
            next = begin + static_cast<uint32_t>(bytes->size());
        }
        if (first) {
            m.Error = "Unable to read memory.";
            return;
        }
        // A read that runs off the end of a space comes back from avr-gdb
        // with one byte more than the target gave, whose value is anything:
        // that byte is read again alone, and dropped when it cannot be.
        if (index < MemoryRequests.size() && m.Bytes.size() < MemoryRequests[index].Length) {
            Send("-data-read-memory-bytes " + NumberText(next - 1, 8) + " 1", TAsk::MemoryCheck,
                 index);
            ++Outstanding;
        }
    }

    void MemoryCheckAnswer(size_t index, bool failed, const TMiValue& r) {
        if (index >= MemoryRead.size() || MemoryRead[index].Bytes.empty()) return;
        std::string& bytes = MemoryRead[index].Bytes;
        const TMiValue* blocks = r.Get("memory");
        const TMiValue* block =
            blocks && !blocks->Items.empty() ? &blocks->Items.front().second : nullptr;
        const std::optional<std::string> one =
            block ? HexBytes(block->Str("contents")) : std::nullopt;
        if (failed || !one || one->size() != 1)
            bytes.pop_back();
        else
            bytes.back() = (*one)[0];
    }

    void DataEndAnswer(size_t index, bool failed, const TMiValue& r) {
        if (failed) {
            // avr-libc's linker scripts provide __heap_start only when
            // something uses it; _end marks the same place and is always there.
            if (index == 0) Send("-data-evaluate-expression \"(unsigned)&_end\"", TAsk::DataEnd, 1);
            // gdb knows no _end where the linker left it a debugging symbol
            // (a program with .bss and no .data); __bss_end is the same place.
            if (index == 1)
                Send("-data-evaluate-expression \"(unsigned)&__bss_end\"", TAsk::DataEnd, 2);
            return;
        }
        const std::string value(r.Str("value"));
        char* end = nullptr;
        unsigned long address = std::strtoul(value.c_str(), &end, 0);
        if (end == value.c_str()) return;
        if (address >= 0x800000 && address < 0x810000) address -= 0x800000;
        if (address <= 0xFFFF) DataEnd = static_cast<uint16_t>(address);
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

    // --- data watchpoints

    std::string WatchInsert(const TWatchpointSpec& w) const {
        std::string cmd = "-break-watch";
        if (w.Kind == TWatchpointSpec::TKind::Read) cmd += " -r";
        if (w.Kind == TWatchpointSpec::TKind::Access) cmd += " -a";
        return cmd + " " + MiQuote(w.Expression);
    }

    void InsertWatchpoints() {
        WatchpointNumbers.assign(WatchpointSpecs.size(), 0);
        if (WatchpointsRefused) return;
        for (size_t i = 0; i < WatchpointSpecs.size(); ++i) {
            Send(WatchInsert(WatchpointSpecs[i]), TAsk::Watchpoint, i);
            ++WatchpointsAnswering;
        }
    }

    // One watchpoint is settled: placed in hardware, or not at all.
    void WatchpointSettled() {
        if (WatchpointsAnswering > 0 && --WatchpointsAnswering == 0 && !DeferredExec.empty()) {
            std::string command;
            command.swap(DeferredExec);
            ExecToken = Send(command, TAsk::Exec);
        }
    }

    void DeleteWatchpoints() {
        std::string numbers;
        for (int& n : WatchpointNumbers) {
            if (n > 0) numbers += " " + std::to_string(n);
            n = 0;
        }
        // One that went out of scope is gone already: its error says nothing.
        if (!numbers.empty()) Send("-break-delete" + numbers, TAsk::Quiet);
    }

    void ReplaceWatchpoints() {
        WatchpointsChanged = false;
        DeleteWatchpoints();
        InsertWatchpoints();
    }

    // The target cannot watch data: said once, and the watchpoints go, so
    // that the program can run without them.
    void Refused(const std::string& message) {
        DeleteWatchpoints();
        if (WatchpointsRefused) return;
        WatchpointsRefused = true;
        // The line that says it, out of what gdb said about the run.
        std::string_view why = message;
        for (size_t at = 0; at < message.size();) {
            const size_t end = std::min(message.find('\n', at), message.size());
            const std::string_view line = std::string_view(message).substr(at, end - at);
            if (WatchpointRefusal(line)) {
                why = line;
                break;
            }
            at = end + 1;
        }
        const std::string text = "the target refuses data watchpoints: " + FirstLine(why);
        Observer.DebugOutput(text);
        for (const TWatchpointSpec& w : WatchpointSpecs) Observer.DebugWatchpointPlaced(w, text);
    }

    // True when gdb is asked for the watchpoint's kind.
    bool WatchpointAnswer(size_t index, bool failed, const TMiValue& r,
                          const std::string& message) {
        if (index >= WatchpointSpecs.size() || index >= WatchpointNumbers.size()) return false;
        const TWatchpointSpec& asked = WatchpointSpecs[index];
        if (failed && WatchpointRefusal(message)) {
            Refused(message);
            return false;
        }
        if (failed) {
            const std::string text = "no watchpoint on " + asked.Expression + ": " + message;
            Observer.DebugOutput(text);
            Observer.DebugWatchpointPlaced(asked, text);
            return false;
        }
        const TMiValue* wpt = r.Get("wpt");
        if (wpt == nullptr) wpt = r.Get("hw-rwpt");
        if (wpt == nullptr) wpt = r.Get("hw-awpt");
        if (wpt == nullptr) return false;
        const int number = ParseInt(wpt->Str("number"));
        WatchpointNumbers[index] = number;
        if (!asked.Enabled) Send("-break-disable " + std::to_string(number), TAsk::Console);
        // A write watchpoint gdb cannot give the target would be a software
        // one, checked at every single instruction: asked for its kind.
        Send("-break-info " + std::to_string(number), TAsk::WatchInfo, index);
        return true;
    }

    void WatchInfoAnswer(size_t index, bool failed, const TMiValue& r) {
        if (failed || index >= WatchpointSpecs.size() || index >= WatchpointNumbers.size()) return;
        const TMiValue* table = r.Get("BreakpointTable");
        const TMiValue* body = table ? table->Get("body") : nullptr;
        const TMiValue* bkpt = body ? body->Get("bkpt") : nullptr;
        if (bkpt == nullptr) return;
        const TWatchpointSpec& asked = WatchpointSpecs[index];
        if (bkpt->Str("type") == "watchpoint") {
            Send("-break-delete " + std::to_string(WatchpointNumbers[index]), TAsk::Quiet);
            WatchpointNumbers[index] = 0;
            const std::string text = "no watchpoint on " + asked.Expression +
                                     ": the target cannot watch it (a value kept in a register, "
                                     "or too large), and stepping the program to watch it would "
                                     "make it crawl";
            Observer.DebugOutput(text);
            Observer.DebugWatchpointPlaced(asked, text);
            return;
        }
        Observer.DebugWatchpointPlaced(asked, "");
    }

    std::string WatchpointExpression(const TMiValue& r) const {
        for (const char* name : {"wpt", "hw-rwpt", "hw-awpt"})
            if (const TMiValue* w = r.Get(name)) return std::string(w->Str("exp"));
        // Out of scope: only its number.
        const int number = ParseInt(r.Str("wpnum"));
        for (size_t i = 0; i < WatchpointNumbers.size() && i < WatchpointSpecs.size(); ++i)
            if (number > 0 && WatchpointNumbers[i] == number) return WatchpointSpecs[i].Expression;
        return "watchpoint " + std::string(r.Str("wpnum"));
    }

    // "watchpoint on counter: 4 -> 5 at blink.c:17", "counter read: 5 at blink.c:20".
    std::string WatchpointReason(const TMiValue& r) {
        const std::string expression = WatchpointExpression(r);
        const std::string place = PlaceText(r.Get("frame"));
        // The line of the instruction that made the access, when the
        // simulator told it; else where gdb stopped, just after it.
        const std::string at = !AccessPlace.empty() ? " at " + AccessPlace
                               : place.empty()      ? ""
                                                    : " at " + place;
        if (r.Str("reason") == "watchpoint-scope") {
            // gdb deleted it: its function returned.
            const std::string text = "the watchpoint on " + expression +
                                     " went out of scope and was deleted" +
                                     (place.empty() ? "" : ", at " + place);
            const int number = ParseInt(r.Str("wpnum"));
            for (size_t i = 0; i < WatchpointNumbers.size(); ++i) {
                if (number <= 0 || WatchpointNumbers[i] != number) continue;
                WatchpointNumbers[i] = 0;
                if (i < WatchpointSpecs.size())
                    Observer.DebugWatchpointPlaced(WatchpointSpecs[i], text);
            }
            return text;
        }
        const TMiValue* value = r.Get("value");
        if (value && value->Get("new"))
            return "watchpoint on " + expression + ": " + std::string(value->Str("old")) + " -> " +
                   std::string(value->Str("new")) + at;
        if (value && value->Get("value"))
            return expression + " read: " + std::string(value->Str("value")) + at;
        return "watchpoint on " + expression + at;
    }

    void SetWatchpoints(const std::vector<TWatchpointSpec>& all) {
        // The same ones again (a view that says what it shows at each stop):
        // nothing changes, nor is the target asked again.
        if (Live() && all == WatchpointSpecs) return;
        WatchpointSpecs = all;
        WatchpointsRefused = false;  // asked again: the target is asked again
        if (!Live()) return;
        WatchpointsChanged = true;
        if (State == TDebugState::Running) {
            if (!ResetAfterStop) ResumeAfterStop = true;
            Pause();
            return;
        }
        if (State == TDebugState::Stopped && !ExecPending) ReplaceWatchpoints();
    }

    // --- memory and edits

    void SetMemoryRequests(const std::vector<TDebugMemoryRequest>& all) {
        // The same again, as a view may say at every stop: read already, and
        // a new refresh would be a new stop for it, without end.
        if (all == MemoryRequests) return;
        MemoryRequests = all;
        if (State == TDebugState::Stopped && Outstanding > 0) {
            RefreshAgain = true;
        } else if (State == TDebugState::Stopped && !ExecPending) {
            Refresh(false, static_cast<size_t>(SelectedLevel));
        } else {
            MemoryRead.assign(all.size(), TDebugMemory{});  // read at the next stop
        }
    }

    // An edit: the views are read again when gdb has done it.
    bool Edit(const std::string& command) {
        if (State != TDebugState::Stopped) {
            if (Live()) Observer.DebugOutput("Pause the program to change a value");
            return false;
        }
        Send(command, TAsk::Assign);
        return true;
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
    Impl->SetWatchpoints(all);
}
void TDebugger::SetMemoryRequests(const std::vector<TDebugMemoryRequest>& all) {
    Impl->SetMemoryRequests(all);
}
void TDebugger::SetRegister(int n, uint32_t value) {
    if (n < 0 || n > 34) return;
    // avr-gdb's names: r0..r31, SREG, SP, and pc (in bytes, as PC is shown).
    const std::string name = n < 32    ? "r" + std::to_string(n)
                             : n == 32 ? "SREG"
                             : n == 33 ? "SP"
                                       : "pc";
    const uint32_t v = n <= 32 ? value & 0xFF : n == 33 ? value & 0xFFFF : value;
    // Frame 0: the controller's registers, not what an outer frame saved.
    Impl->Edit("-data-evaluate-expression --thread 1 --frame 0 " +
               MiQuote("$" + name + " = " + std::to_string(v)));
}
void TDebugger::WriteMemory(uint32_t address, const std::string& bytes) {
    if (bytes.empty()) return;
    char at[16];
    std::snprintf(at, sizeof at, "0x%x", address);
    Impl->Edit(std::string("-data-write-memory-bytes ") + at + " " + HexOf(bytes));
}
