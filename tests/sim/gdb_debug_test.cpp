// Source-level debugging through tolve-sim's debug link with the installed
// avr-gdb, on a program built by the installed avr-gcc with -g -Og.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "sim/pin_trace.h"
#include "sim/sim_protocol.h"
#include "sim_process.h"
#include "toolchain/real_tools.h"

namespace {

using namespace std::chrono_literals;
using ::testing::HasSubstr;

constexpr const char* Program = R"(#include <avr/io.h>
volatile unsigned counter;
volatile unsigned char calls;

__attribute__((noinline)) unsigned twice(unsigned x) {
    calls++;  // TWICE
    return x * 2;
}

void loop(void) {
    counter++;
    PORTB = (unsigned char)twice(counter);  // CALL
    PORTD = calls;  // AFTER
}

int main(void) {
    DDRB = 0xFF;
    if (GPIOR0 == 0x5A) ((void (*)(void))0x3000)();  // a jump into empty flash, on request
    for (;;) loop();
}
)";

// The line of the source that carries marker.
int LineOf(const std::string& marker) {
    // The marker has to occur in Program. Lines count from 1 and each newline before the marker
    // adds one: TWICE gives 6, CALL 12 and AFTER 13.
    const std::string text = Program;
    const auto at = text.find("// " + marker);
    int line = 1;
    for (std::size_t i = 0; i < at; ++i) line += text[i] == '\n';
    return line;
}

// A child process with a pipe into its input and its output and errors
// read with a time limit.
class TChild {
public:
    // On a failed pipe the object keeps Pid, In and Out at -1, which the destructor leaves alone.
    explicit TChild(const std::vector<std::string>& argv) {
        int in[2], out[2];
        // With O_CLOEXEC the original pipe ends vanish at exec, while the copies made by dup2 stay
        // open. A child that kept the write end of its own input would not see that input end.
        if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) return;
        Pid = fork();
        if (Pid == 0) {
            dup2(in[0], 0);
            // Output and errors share one pipe, so Text holds them in the order they were written.
            dup2(out[1], 1);
            dup2(out[1], 2);
            std::vector<char*> args;
            // The pointers lead into argv's strings, which live until exec replaces the process.
            // The cast is there because execvp takes char* and not const char*.
            for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
            args.push_back(nullptr);
            execvp(args[0], args.data());
            // Reached only when execvp fails. _exit skips the exit handlers and the stdio buffers
            // copied from the test process, which would otherwise run or be written twice.
            _exit(127);
        }
        // The parent must drop the child's ends: while it held the write end of the output itself,
        // read would not report the end after the child is gone.
        close(in[0]);
        close(out[1]);
        In = in[1];
        Out = out[0];
    }
    ~TChild() {
        if (In >= 0) close(In);
        if (Out >= 0) close(Out);
        // The guard matters beyond a child that did not start: kill with a pid of -1 would signal
        // all processes the user may signal. waitpid then collects the killed child, so no zombie
        // is left.
        if (Pid > 0) {
            kill(Pid, SIGKILL);
            waitpid(Pid, nullptr, 0);
        }
    }
    void Send(const std::string& line) {
        const std::string l = line + "\n";
        (void)!write(In, l.data(), l.size());
    }
    // Reads until the output holds want (true) or the time is up or the
    // output ends (false); everything read is in Text.
    bool WaitFor(const std::string& want, std::chrono::milliseconds limit = 10s) {
        // One deadline for the whole call, so output that trickles in does not extend the limit.
        const auto end = std::chrono::steady_clock::now() + limit;
        // The search covers the collected text and not just the last read, so a match split over
        // two reads is still found. It starts at Seen, so a match from an earlier call does not
        // count again.
        while (Text.find(want, Seen) == std::string::npos) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                end - std::chrono::steady_clock::now());
            if (left.count() <= 0) return false;
            pollfd p{Out, POLLIN, 0};
            // A timeout or an interrupted poll goes back to the deadline check, which decides
            // whether to give up.
            if (poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
            char buf[4096];
            const ssize_t n = read(Out, buf, sizeof buf);
            if (n <= 0) return false;
            Text.append(buf, static_cast<std::size_t>(n));
        }
        // The next wait begins behind this match. After a failed wait Seen stays where it was.
        Seen = Text.find(want, Seen) + want.size();
        return true;
    }
    // Everything up to the end of the output.
    const std::string& All(std::chrono::milliseconds limit = 20s) {
        // Waits for a NUL byte, which the debugger's text is not expected to hold, so the wait
        // runs to the end of the output or to the limit. The string is built with a length because
        // the literal "\0" would convert to an empty string, which is found at once.
        WaitFor(std::string(1, '\0'), limit);
        return Text;
    }
    std::string Text;

private:
    pid_t Pid = -1;
    int In = -1, Out = -1;
    std::size_t Seen = 0;
};

// The program is built once for the suite and shared through the static members, while each test
// starts its own simulator. The build's result is only recorded in Built; SetUp asserts it for
// each test, after asking for the tools.
class GdbDebug : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        Dir = std::make_unique<TScratchDir>();
        const auto c = Dir->Path / "loop.c";
        std::ofstream(c) << Program;
        Elf = (Dir->Path / "loop.elf").string();
        const std::string cmd =
            "avr-gcc -mmcu=atmega328p -g -Og -o '" + Elf + "' '" + c.string() + "' 2>&1";
        Built = std::system(cmd.c_str()) == 0;
    }
    static void TearDownTestSuite() { Dir.reset(); }

    void SetUp() override {
        REQUIRE_REAL_TOOL("avr-gcc");
        REQUIRE_REAL_TOOL("avr-gdb");
        ASSERT_TRUE(Built);
    }

    // tolve-sim with the debug link, paused at the start; the link's path.
    std::string StartSim(const std::vector<std::string>& more = {}) {
        // Starting paused lets the debugger meet the program before its first instruction, so the
        // values the tests expect do not depend on how fast avr-gdb connects.
        std::vector<std::string> args = {"--gdb",      "--paused", "--mcu",
                                         "atmega328p", "--clock",  "16000000"};
        args.insert(args.end(), more.begin(), more.end());
        args.push_back(Elf);
        Sim = std::make_unique<TSimProcess>(args);
        // The simulator names its socket in a line starting with "gdb ". If none comes, the result
        // is an empty string.
        const auto line = Sim->WaitForPrefix("gdb ");
        return line ? ParseSimMessage(*line).Text : "";
    }

    // avr-gdb in batch mode with these commands, after connecting.
    std::string Batch(const std::string& link, const std::vector<std::string>& commands) {
        // -nx keeps the user's own gdb start-up files from changing the output, and -batch makes
        // gdb exit after the last command. The -ex commands run in the order given, so the
        // connection comes first.
        std::vector<std::string> argv = {"avr-gdb", "-batch", "-nx", "-ex",
                                         "target remote " + link};
        for (const std::string& c : commands) {
            argv.push_back("-ex");
            argv.push_back(c);
        }
        argv.push_back(Elf);
        TChild gdb(argv);
        // Returns at the end of gdb's output or after the 20 second limit; a gdb still running
        // then is killed as the local object goes.
        return gdb.All();
    }

    static inline std::unique_ptr<TScratchDir> Dir;
    static inline std::string Elf;
    static inline bool Built = false;
    std::unique_ptr<TSimProcess> Sim;
};

TEST_F(GdbDebug, ABreakpointInALoopIsHitEachTimeRound) {
    const std::string link = StartSim();
    ASSERT_FALSE(link.empty());
    // The breakpoint stops ahead of counter++, so the first stop shows 0 and each further round
    // adds one. $1 to $3 are gdb's numbers for the printed values.
    const std::string out = Batch(link, {"break loop", "continue", "print counter", "continue",
                                         "print counter", "continue", "print counter"});
    EXPECT_THAT(out, HasSubstr("Breakpoint 1, loop () at"));
    EXPECT_THAT(out, HasSubstr("$1 = 0\n"));
    EXPECT_THAT(out, HasSubstr("$2 = 1\n"));
    EXPECT_THAT(out, HasSubstr("$3 = 2\n"));
    // The driver saw the program run and stop for each.
    EXPECT_TRUE(Sim->WaitFor([](const std::string& l) { return l == "state running"; }));
    EXPECT_TRUE(Sim->WaitFor([](const std::string& l) { return l == "state paused"; }));
}

TEST_F(GdbDebug, StepOverACallThenIntoItAndOut) {
    const std::string link = StartSim();
    const std::string call = "loop.c:" + std::to_string(LineOf("CALL"));
    // In the first round counter is 1, next runs twice(1) as a whole and calls becomes 1. The
    // second continue stops at the call with counter at 2, so step enters twice with x=2 and
    // finish returns 4.
    const std::string out = Batch(link, {"break " + call, "continue", "next", "print calls",
                                         "continue", "step", "backtrace", "finish"});
    // next: the call ran whole, the program on the line after it.
    EXPECT_THAT(out, HasSubstr(std::to_string(LineOf("AFTER")) + "\t    PORTD = calls;"));
    EXPECT_THAT(out, HasSubstr("$1 = 1 '\\001'"));
    // step: into twice with its argument; finish: back with its value.
    EXPECT_THAT(out, HasSubstr("twice (x=2) at"));
    EXPECT_THAT(out, HasSubstr(std::to_string(LineOf("TWICE")) + "\t    calls++;"));
    EXPECT_THAT(out, ::testing::ContainsRegex("#1 +0x[0-9a-f]+ in loop \\(\\)"));
    // The newline in front tells the place finish returns to from the backtrace's frame line,
    // which starts with "#1". The address is printed because the return lands in the middle of the
    // CALL line.
    EXPECT_THAT(out, ::testing::ContainsRegex("\n0x[0-9a-f]+ in loop \\(\\) at [^\n]*:" +
                                              std::to_string(LineOf("CALL")) + "\n"));
    EXPECT_THAT(out, HasSubstr("Value returned is $2 = 4"));
}

TEST_F(GdbDebug, AWatchpointOnAGlobalFiresWithOldAndNewValue) {
    const std::string link = StartSim();
    const std::string out = Batch(link, {"watch counter", "continue", "continue"});
    // The word "Hardware" shows that gdb left the watching to the link instead of stepping through
    // the program itself.
    EXPECT_THAT(out, HasSubstr("Hardware watchpoint 1: counter"));
    EXPECT_THAT(out, HasSubstr("Old value = 0\nNew value = 1"));
    EXPECT_THAT(out, HasSubstr("Old value = 1\nNew value = 2"));
}

TEST_F(GdbDebug, MonitorResetStartsTheProgramAgain) {
    const std::string link = StartSim();
    const std::string out =
        Batch(link, {"break loop", "continue", "continue", "continue", "print counter",
                     "monitor reset", "continue", "print counter"});
    // Three stops at loop leave counter at 2. After the reset the C start-up code clears it again,
    // so 0 at the next stop shows that the program ran from its beginning.
    EXPECT_THAT(out, HasSubstr("$1 = 2\n"));
    EXPECT_THAT(out, HasSubstr("The program was reset."));
    EXPECT_THAT(out, HasSubstr("$2 = 0\n"));
}

TEST_F(GdbDebug, InterruptStopsABusyProgramWhileTheBoardGoesOn) {
    const std::string link = StartSim();
    TChild gdb({"avr-gdb", "-nx", "-q", "--interpreter=mi3", Elf});
    // Has to come before the connection. In async mode gdb goes on taking commands while the
    // program runs, which -exec-interrupt below depends on.
    gdb.Send("-gdb-set mi-async on");
    gdb.Send("-target-select remote " + link);
    ASSERT_TRUE(gdb.WaitFor("^connected")) << gdb.Text;
    // While the debugger holds it, the driver cannot let it run.
    Sim->Send("resume");
    EXPECT_TRUE(Sim->WaitForPrefix("error the debugger holds the program"));
    gdb.Send("-exec-continue");
    ASSERT_TRUE(gdb.WaitFor("*running")) << gdb.Text;
    ASSERT_TRUE(Sim->WaitFor([](const std::string& l) { return l == "state running"; }));
    // The program runs and its pins change on the line protocol.
    EXPECT_TRUE(Sim->WaitForPrefix("pins "));
    gdb.Send("-exec-interrupt");
    ASSERT_TRUE(gdb.WaitFor("*stopped,reason=\"signal-received\",signal-name=\"SIGINT\""))
        << gdb.Text;
    EXPECT_TRUE(Sim->WaitFor([](const std::string& l) { return l == "state paused"; }));
    gdb.Send("-data-evaluate-expression counter");
    ASSERT_TRUE(gdb.WaitFor("^done,value=\"")) << gdb.Text;
    // The pattern asks for a first digit other than 0: the program did count before it was
    // interrupted.
    EXPECT_THAT(gdb.Text, ::testing::ContainsRegex("value=\"[1-9][0-9]*\""));
    // Detached, the program runs on for the board.
    gdb.Send("-target-detach");
    // The "^done" answers to the earlier commands lie before Seen, so this one belongs to the
    // detach.
    ASSERT_TRUE(gdb.WaitFor("^done")) << gdb.Text;
    EXPECT_TRUE(Sim->WaitFor([](const std::string& l) { return l == "state running"; }));
    gdb.Send("-gdb-exit");
}

TEST_F(GdbDebug, AProgramThatStopsByItselfStopsTheDebuggerWithTheReason) {
    const std::string link = StartSim();
    const std::string out =
        Batch(link, {"break main", "continue", "set var GPIOR0 = 0x5A", "continue"});
    EXPECT_THAT(out, HasSubstr("tolve-sim: the program stopped: jump outside the program"));
    EXPECT_THAT(out, HasSubstr("Program received signal SIGSEGV"));
    EXPECT_TRUE(Sim->WaitForPrefix("state stopped jump outside the program"));
}

// The link without a debugger: who may use it, and where it is.
class GdbLink : public ::testing::Test {
protected:
    // The caller owns the descriptor and closes it; -1 means that no connection was made.
    static int Connect(const std::string& path) {
        const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        // Copies at most one byte less than the field holds; addr was zeroed, so the path stays
        // terminated.
        std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
        if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
            close(fd);
            return -1;
        }
        return fd;
    }
    // What comes on fd within a second; "EOF" when it is closed.
    static std::string Answer(int fd) {
        std::string got;
        for (;;) {
            pollfd p{fd, POLLIN, 0};
            // Up to two seconds for the first byte, then 100 ms of silence ends the answer. An
            // empty result therefore means that nothing came while the connection stayed open.
            if (poll(&p, 1, got.empty() ? 2000 : 100) <= 0) return got;
            char buf[256];
            const ssize_t n = read(fd, buf, sizeof buf);
            if (n <= 0) return got.empty() ? "EOF" : got;
            got.append(buf, static_cast<std::size_t>(n));
        }
    }
    void SetUp() override { REQUIRE_REAL_TOOL("avr-gcc"); }
    std::string Build() {
        const auto c = Dir.Path / "idle.c";
        std::ofstream(c) << "int main(void) { for (;;) ; }\n";
        const std::string elf = (Dir.Path / "idle.elf").string();
        // EXPECT and not ASSERT, because gtest's ASSERT macros return without a value and this
        // method returns a string.
        EXPECT_EQ(
            std::system(("avr-gcc -mmcu=atmega328p -o '" + elf + "' '" + c.string() + "'").c_str()),
            0);
        return elf;
    }
    TScratchDir Dir;
};

TEST_F(GdbLink, APrivateFolderAndOneDebuggerAtATime) {
    const std::string elf = Build();
    std::string link;
    {
        TSimProcess sim({"--gdb", "--mcu", "atmega328p", "--clock", "1000000", elf});
        const auto line = sim.WaitForPrefix("gdb ");
        ASSERT_TRUE(line);
        link = ParseSimMessage(*line).Text;
        struct stat folder {};
        ASSERT_EQ(stat(link.substr(0, link.rfind('/')).c_str(), &folder), 0);
        // The mask takes the file type bits off st_mode and leaves the permissions.
        EXPECT_EQ(folder.st_mode & 0777, 0700u);
        EXPECT_EQ(folder.st_uid, geteuid());

        const int first = Connect(link);
        ASSERT_GE(first, 0);
        (void)!write(first, "$?#3f", 5);
        // The plus acknowledges the packet, and S05 reports signal 5, SIGTRAP. The checksum is the
        // sum of the characters: 0x53 + 0x30 + 0x35 = 0xb8.
        EXPECT_EQ(Answer(first), "+$S05#b8");
        EXPECT_TRUE(sim.WaitFor([](const std::string& l) { return l == "state paused"; }));
        const int second = Connect(link);
        // A refused connection and one that is accepted and then closed both count as turned away.
        EXPECT_EQ(second >= 0 ? Answer(second) : "EOF", "EOF")
            << "a second debugger is turned away";
        // A damaged packet is asked for again.
        (void)!write(first, "$g#00", 5);
        // The right checksum for "g" is 67, so only the request to resend comes back, with no
        // registers after it.
        EXPECT_EQ(Answer(first), "-");
        close(first);
        if (second >= 0) close(second);
        // Gone without detaching: the program runs on.
        EXPECT_TRUE(sim.WaitFor([](const std::string& l) { return l == "state running"; }));
        sim.CloseInput();
        EXPECT_EQ(sim.Wait(), 0);
    }
    struct stat gone {};
    // link is declared outside the block so that the folder can be looked up after the simulator
    // has ended.
    EXPECT_NE(stat(link.substr(0, link.rfind('/')).c_str(), &gone), 0) << "the folder is removed";
}

TEST_F(GdbLink, TraceAndAnalogCommandsWorkWhileTheDebuggerHoldsTheProgram) {
    TSimProcess sim({"--gdb", "--mcu", "atmega328p", "--clock", "1000000", Build()});
    const auto line = sim.WaitForPrefix("gdb ");
    ASSERT_TRUE(line);
    const int gdb = Connect(ParseSimMessage(*line).Text);
    ASSERT_GE(gdb, 0);
    (void)!write(gdb, "$?#3f", 5);
    EXPECT_EQ(Answer(gdb), "+$S05#b8");
    ASSERT_TRUE(sim.WaitFor([](const std::string& l) { return l == "state paused"; }));
    sim.Send("trace on");
    EXPECT_TRUE(sim.WaitFor([](const std::string& l) { return l == "trace on 0 0"; }));
    sim.Send("adc 1 3000");
    EXPECT_TRUE(sim.WaitFor([](const std::string& l) { return l == "analog 1 3000"; }));
    const std::string path = (Dir.Path / "held.trace").string();
    sim.Send("trace save " + path);
    EXPECT_TRUE(
        sim.WaitFor([&](const std::string& l) { return l == "trace saved " + path + " 0"; }));
    TPinTrace t;
    std::string error;
    // Loading the file back shows that a trace saved while the program is held is a complete one.
    EXPECT_TRUE(LoadTrace(path, t, error)) << error;
    close(gdb);
    sim.CloseInput();
    EXPECT_EQ(sim.Wait(), 0);
}

TEST_F(GdbLink, ASocketIsMadeOnlyInAFolderClosedToOthers) {
    const std::string elf = Build();
    const auto open = Dir.Path / "open";
    const auto closed = Dir.Path / "closed";
    mkdir(open.c_str(), 0755);
    // The umask may have narrowed the mode given to mkdir; chmod sets it exactly, so the folder
    // really is open to others.
    chmod(open.c_str(), 0755);
    mkdir(closed.c_str(), 0700);
    {
        TSimProcess sim({"--gdb-socket", (open / "gdb").string(), "--mcu", "atmega328p", "--clock",
                         "1000000", elf});
        const auto line = sim.WaitForPrefix("error ");
        ASSERT_TRUE(line);
        EXPECT_THAT(*line, HasSubstr("must be yours and closed to others (mode 0700)"));
        EXPECT_EQ(sim.Wait(), 2);
    }
    TSimProcess sim({"--gdb-socket", (closed / "gdb").string(), "--mcu", "atmega328p", "--clock",
                     "1000000", elf});
    EXPECT_EQ(sim.WaitForPrefix("gdb "), "gdb " + (closed / "gdb").string());
}

}  // namespace
