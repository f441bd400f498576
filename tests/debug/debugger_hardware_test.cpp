// The debugger with a hardware target, without hardware: the real avr-gdb
// against a board on a pseudo-terminal that speaks the remote protocol
// (the simulator's engine behind it), and against the simulator's own
// debug link served on loopback TCP by a relay that the debugger starts
// first and stops after.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>

#include "debug/debugger.h"
#include "debug_session.h"
#include "toolchain/real_tools.h"

namespace {

// Line numbers matter: the tests name them.
constexpr const char* Program = R"(#include <avr/io.h>
volatile unsigned char counter;
__attribute__((noinline)) unsigned char twice(unsigned char v) {
    return (unsigned char)(v * 2);
}

int main(void) {
    DDRB = 0x20;
    for (;;) {
        counter++;
        PORTB = twice(counter);
        PORTB ^= 0x20;
    }
}
)";
constexpr int LineIncrement = 10;
constexpr int LineCall = 11;
constexpr int LineToggle = 12;

// A helper program with its output read line by line; ended (its group
// too) when it goes.
class TPeer {
public:
    explicit TPeer(const std::vector<std::string>& argv) {
        int in[2], out[2];
        if (pipe(in) != 0 || pipe(out) != 0) return;
        Pid = fork();
        if (Pid == 0) {
            setpgid(0, 0);
            dup2(in[0], 0);
            dup2(out[1], 1);
            close(in[1]);
            close(out[0]);
            std::vector<char*> args;
            for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
            args.push_back(nullptr);
            execv(args[0], args.data());
            _exit(127);
        }
        close(in[0]);
        close(out[1]);
        In = in[1];
        Out = out[0];
    }
    ~TPeer() {
        if (In >= 0) close(In);
        if (Out >= 0) close(Out);
        if (Pid > 0 && !Reaped) {
            kill(-Pid, SIGKILL);
            waitpid(Pid, nullptr, 0);
        }
    }
    // The next line it writes that starts with prefix (the rest of it);
    // none when it wrote none in a while.
    std::optional<std::string> LineAfter(const std::string& prefix) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < end) {
            for (size_t nl; (nl = Buffer.find('\n')) != std::string::npos;) {
                const std::string line = Buffer.substr(0, nl);
                Buffer.erase(0, nl + 1);
                if (line.starts_with(prefix)) return line.substr(prefix.size());
            }
            pollfd p{Out, POLLIN, 0};
            if (poll(&p, 1, 100) <= 0) continue;
            char buf[512];
            const ssize_t n = read(Out, buf, sizeof buf);
            if (n <= 0) return std::nullopt;
            Buffer.append(buf, static_cast<size_t>(n));
        }
        return std::nullopt;
    }
    void Kill() {
        kill(-Pid, SIGKILL);
        waitpid(Pid, nullptr, 0);
        Reaped = true;
    }

private:
    pid_t Pid = -1;
    int In = -1, Out = -1;
    bool Reaped = false;
    std::string Buffer;
};

// Gone, or only a zombie waiting for a parent that is not ours.
bool Gone(pid_t pid) {
    for (int i = 0; i < 200; ++i) {
        if (kill(pid, 0) != 0 && errno == ESRCH) return true;
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string text((std::istreambuf_iterator<char>(stat)), {});
        const size_t paren = text.rfind(')');
        if (paren != std::string::npos && paren + 2 < text.size() && text[paren + 2] == 'Z')
            return true;
        usleep(10000);
    }
    return false;
}

// A port on loopback that nothing listens on now.
int FreePort() {
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
    close(s);
    return ntohs(a.sin_port);
}

bool Has(const std::vector<std::string>& lines, const std::string& part) {
    for (const std::string& l : lines)
        if (l.find(part) != std::string::npos) return true;
    return false;
}

class DebuggerHardware : public ::testing::Test {
protected:
    void SetUp() override {
        REQUIRE_REAL_TOOL("avr-gcc");
        REQUIRE_REAL_TOOL("avr-gdb");
        Source = (Dir.Path / "loop.c").string();
        std::ofstream(Source) << Program;
        Elf = (Dir.Path / "loop.elf").string();
        const std::string cmd = "avr-gcc -mmcu=atmega328p -g -Og -o '" + Elf + "' '" + Source + "'";
        ASSERT_EQ(std::system(cmd.c_str()), 0);
        Start.Elf = Elf;
        Start.Watches = {"counter"};
        Observer.Debugger = &Debugger;
    }
    // A board on a pseudo-terminal; the debugger's target is its port.
    std::unique_ptr<TPeer> Board(std::vector<std::string> options = {}) {
        std::vector<std::string> argv{GDB_PEER_PATH, "tty", "atmega328p", Elf};
        argv.insert(argv.end(), options.begin(), options.end());
        auto peer = std::make_unique<TPeer>(argv);
        Start.Kind = TDebugTargetKind::SerialServer;
        Start.Port = peer->LineAfter("tty ").value_or("");
        Start.Baud = 115200;
        return peer;
    }
    bool Ended() { return !Observer.Ends.empty(); }
    ::testing::AssertionResult NextStop() {
        const size_t before = Observer.Stops.size();
        if (!Pump(Debugger, [&] { return Observer.Stops.size() > before || Ended(); }))
            return ::testing::AssertionFailure() << "no stop";
        if (Ended()) return ::testing::AssertionFailure() << "ended: " << Observer.Ends[0];
        return ::testing::AssertionSuccess();
    }
    bool WaitForEnd() {
        return Pump(Debugger, [&] { return Ended(); });
    }
    const TRecordingObserver::TStop& Last() { return Observer.Stops.back(); }
    std::string Watch() { return Last().Watches.empty() ? "<no watch>" : Last().Watches[0].Value; }

    TScratchDir Dir;
    std::string Source, Elf;
    TRecordingObserver Observer;
    TDebugger Debugger{Observer};
    TDebugStart Start;
};

TEST_F(DebuggerHardware, SerialBoardTakesTheProgramStopsStepsResetsAndIsLetGo) {
    auto board = Board();
    ASSERT_FALSE(Start.Port.empty());
    Start.Breakpoints = {{Source, LineIncrement, "", 0, true}};
    std::string error;
    ASSERT_TRUE(Debugger.Start(Start, error)) << error;
    ASSERT_TRUE(NextStop());
    EXPECT_EQ(Last().Reason, "breakpoint 1");
    EXPECT_EQ(Last().Where.Line, LineIncrement);
    EXPECT_TRUE(Watch().starts_with("0 ")) << Watch();
    // The program went into the board's flash first, and the user saw it go.
    EXPECT_TRUE(Has(Observer.Output,
                    "Writing loop.elf into the flash of the gdb server on " + Start.Port + "..."));
    EXPECT_TRUE(Has(Observer.Output, "Written: "));

    Debugger.StepOver();
    ASSERT_TRUE(NextStop());
    EXPECT_EQ(Last().Reason, "end of step");
    EXPECT_EQ(Last().Where.Line, LineCall);
    EXPECT_TRUE(Watch().starts_with("1 ")) << Watch();
    Debugger.Continue();
    ASSERT_TRUE(NextStop());
    EXPECT_TRUE(Watch().starts_with("1 ")) << Watch();
    // This board has "monitor reset": from the start again.
    Debugger.ResetProgram();
    ASSERT_TRUE(NextStop());
    EXPECT_EQ(Last().Where.Line, LineIncrement);
    EXPECT_TRUE(Watch().starts_with("0 ")) << Watch();
    // Without breakpoints it runs on until paused (an interrupt down the line).
    Debugger.SetBreakpoints({});
    Debugger.Continue();
    ASSERT_TRUE(Pump(Debugger, [&] { return Debugger.State() == TDebugState::Running; }));
    Debugger.Pause();
    ASSERT_TRUE(NextStop());
    EXPECT_EQ(Last().Reason, "paused");

    Debugger.End();
    EXPECT_EQ(Observer.Ends, std::vector<std::string>{""});
    // gdb detached before it ended: the board's server heard it and let go.
    EXPECT_TRUE(board->LineAfter("detached"));
}

TEST_F(DebuggerHardware, ADebuggerThatGoesWithoutEndLetsTheBoardGoToo) {
    auto board = Board();
    Start.Breakpoints = {{Source, LineIncrement, "", 0, true}};
    auto debugger = std::make_unique<TDebugger>(Observer);
    Observer.Debugger = debugger.get();
    std::string error;
    ASSERT_TRUE(debugger->Start(Start, error)) << error;
    const size_t before = Observer.Stops.size();
    ASSERT_TRUE(Pump(*debugger, [&] { return Observer.Stops.size() > before; }));
    debugger->Continue();  // and it is running when the IDE quits
    ASSERT_TRUE(Pump(*debugger, [&] { return debugger->State() == TDebugState::Running; }));
    Observer.Debugger = nullptr;
    debugger.reset();
    EXPECT_TRUE(board->LineAfter("detached"));
}

TEST_F(DebuggerHardware, BreakpointsPastWhatTheBoardTakesAreOneClearMessage) {
    auto board = Board({"--breakpoints", "2"});
    Start.Breakpoints = {{Source, LineIncrement, "", 0, true}, {Source, LineCall, "", 0, true}};
    std::string error;
    ASSERT_TRUE(Debugger.Start(Start, error)) << error;
    ASSERT_TRUE(NextStop());
    EXPECT_EQ(Last().Where.Line, LineIncrement);

    // A third one: the run is refused, the program stays where it is.
    auto three = Start.Breakpoints;
    three.push_back({Source, LineToggle, "", 0, true});
    Debugger.SetBreakpoints(three);
    Debugger.Continue();
    ASSERT_TRUE(NextStop());
    // Which one gdb finds refused depends on the order it puts them in.
    const std::string says = "the target took no more breakpoints (the breakpoint at loop.c:";
    EXPECT_NE(Last().Reason.find(says), std::string::npos) << Last().Reason;
    EXPECT_NE(Last().Reason.find("was refused; debugWIRE has few): remove some and go on"),
              std::string::npos)
        << Last().Reason;
    EXPECT_EQ(Last().Where.Line, LineIncrement);
    EXPECT_EQ(Debugger.State(), TDebugState::Stopped);
    EXPECT_TRUE(Has(Observer.Output, says));

    // With one fewer it goes on.
    Debugger.SetBreakpoints({{Source, LineCall, "", 0, true}, {Source, LineToggle, "", 0, true}});
    Debugger.Continue();
    ASSERT_TRUE(NextStop());
    EXPECT_EQ(Last().Where.Line, LineCall);
    Debugger.End();
}

TEST_F(DebuggerHardware, TooManyBreakpointsAtTheStartEndTheSessionSayingSo) {
    auto board = Board({"--breakpoints", "1"});
    Start.Breakpoints = {{Source, LineIncrement, "", 0, true}, {Source, LineCall, "", 0, true}};
    std::string error;
    ASSERT_TRUE(Debugger.Start(Start, error)) << error;
    ASSERT_TRUE(WaitForEnd());
    EXPECT_NE(Observer.Ends[0].find("no more breakpoints (the breakpoint at loop.c:11 was refused"),
              std::string::npos)
        << Observer.Ends[0];
    EXPECT_TRUE(Observer.Stops.empty());
}

TEST_F(DebuggerHardware, ABoardWithoutResetSaysSoAndGoesOn) {
    auto board = Board({"--no-monitor"});
    Start.Download = false;  // the program is already in the board's flash
    Start.Breakpoints = {{Source, LineIncrement, "", 0, true}};
    std::string error;
    ASSERT_TRUE(Debugger.Start(Start, error)) << error;
    ASSERT_TRUE(NextStop());
    EXPECT_FALSE(Has(Observer.Output, "Writing"));
    Debugger.ResetProgram();
    ASSERT_TRUE(Pump(Debugger, [&] { return Has(Observer.Output, "cannot reset"); }));
    EXPECT_TRUE(
        Has(Observer.Output, "the gdb server on " + Start.Port +
                                 " cannot reset the program (it has no \"monitor reset\")"));
    // Still stopped, and it still runs.
    Debugger.Continue();
    ASSERT_TRUE(NextStop());
    EXPECT_EQ(Last().Reason, "breakpoint 1");
    Debugger.End();
}

TEST_F(DebuggerHardware, ServerStartedFirstIsReachedRetriedAndStoppedWithItsGroup) {
    // The simulator's own debug link, served on loopback by the relay.
    const std::string socket = (Dir.Path / "link").string();
    TPeer sim({TOLVE_SIM_PATH, "--gdb-socket", socket, "--mcu", "atmega328p", "--clock", "16000000",
               Elf});
    ASSERT_EQ(sim.LineAfter("gdb "), std::optional<std::string>(socket));
    const int port = FreePort();
    const std::string pids = (Dir.Path / "pids").string();
    Start.Kind = TDebugTargetKind::NetworkServer;
    Start.Port = "127.0.0.1:" + std::to_string(port);
    Start.ServerCommand = {GDB_PEER_PATH, "relay", std::to_string(port), socket, pids};
    Start.Breakpoints = {{Source, LineIncrement, "", 0, true}};
    std::string error;
    ASSERT_TRUE(Debugger.Start(Start, error)) << error;
    ASSERT_TRUE(NextStop());
    EXPECT_EQ(Last().Reason, "breakpoint 1");
    EXPECT_EQ(Last().Where.Line, LineIncrement);
    // What the server says is shown, under its name.
    EXPECT_TRUE(Has(Observer.Output, "gdb_peer: relay listening on " + Start.Port));
    Debugger.StepOver();
    ASSERT_TRUE(NextStop());
    EXPECT_EQ(Last().Where.Line, LineCall);

    pid_t relay = 0, helper = 0;
    std::ifstream(pids) >> relay >> helper;
    ASSERT_GT(relay, 0);
    ASSERT_GT(helper, 0);
    EXPECT_EQ(kill(helper, 0), 0);
    Debugger.End();
    EXPECT_EQ(Observer.Ends, std::vector<std::string>{""});
    EXPECT_TRUE(Gone(relay));
    EXPECT_TRUE(Gone(helper));
}

TEST_F(DebuggerHardware, AServerThatGoesAwayEndsTheSessionSayingWhich) {
    const std::string socket = (Dir.Path / "link").string();
    TPeer sim({TOLVE_SIM_PATH, "--gdb-socket", socket, "--mcu", "atmega328p", "--clock", "16000000",
               Elf});
    ASSERT_EQ(sim.LineAfter("gdb "), std::optional<std::string>(socket));
    const int port = FreePort();
    Start.Kind = TDebugTargetKind::NetworkServer;
    Start.Port = "127.0.0.1:" + std::to_string(port);
    Start.ServerCommand = {GDB_PEER_PATH, "relay", std::to_string(port), socket,
                           (Dir.Path / "pids").string()};
    Start.Breakpoints = {{Source, LineIncrement, "", 0, true}};
    std::string error;
    ASSERT_TRUE(Debugger.Start(Start, error)) << error;
    ASSERT_TRUE(NextStop());
    Debugger.Continue();
    ASSERT_TRUE(NextStop());
    // The board goes: the relay's far end closes, and so does the relay.
    sim.Kill();
    Debugger.Continue();
    ASSERT_TRUE(WaitForEnd());
    EXPECT_EQ(Observer.Ends[0], "the gdb server at " + Start.Port + " closed the link");
}

TEST_F(DebuggerHardware, AServerThatCannotBeReachedOrStarted) {
    // Nothing listens, and the command ends at once.
    Start.Kind = TDebugTargetKind::NetworkServer;
    Start.Port = "127.0.0.1:" + std::to_string(FreePort());
    Start.ServerCommand = {"/bin/sh", "-c", "echo no probe found; exit 3"};
    std::string error;
    ASSERT_TRUE(Debugger.Start(Start, error)) << error;
    ASSERT_TRUE(WaitForEnd());
    EXPECT_EQ(Observer.Ends[0],
              "sh ended (exit code 3) before the gdb server at " + Start.Port + " answered");
    EXPECT_TRUE(Has(Observer.Output, "sh: no probe found"));

    // No command: refused at once, with gdb's words.
    Observer.Ends.clear();
    Start.ServerCommand.clear();
    ASSERT_TRUE(Debugger.Start(Start, error)) << error;
    ASSERT_TRUE(WaitForEnd());
    EXPECT_EQ(Observer.Ends[0], "cannot connect to the gdb server at " + Start.Port + ": " +
                                    Start.Port + ": Connection refused.");

    // A command that is not there, and a place that is no place.
    Start.ServerCommand = {"/nonexistent/avarice", ":4242"};
    EXPECT_FALSE(Debugger.Start(Start, error));
    EXPECT_EQ(error, "cannot run /nonexistent/avarice: No such file or directory");
    Start.Port = "|nc:4242";
    EXPECT_FALSE(Debugger.Start(Start, error));
    EXPECT_NE(error.find("no host name"), std::string::npos) << error;
}

}  // namespace
