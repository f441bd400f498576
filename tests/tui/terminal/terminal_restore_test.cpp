// What reaches a real terminal: the cursor in each kind of terminal, and the
// terminal handed back when the process dies by a signal.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "tui/terminal/ncurses_terminal.h"
#include "tui/terminal/pty_output.h"
#include "tui/terminal/terminal_guard.h"
#include "tui/terminal/termination.h"

namespace {

struct TPty {
    TPty() {
        struct winsize ws {};
        ws.ws_row = 6;
        ws.ws_col = 20;
        ok = openpty(&Master, &Slave, nullptr, nullptr, &ws) == 0;
    }
    ~TPty() {
        close(Master);
        close(Slave);
    }
    // Everything written since the last call.
    std::string Output() const {
        return ReadPtyOutput(Master);
    }
    tcflag_t LocalModes() const {
        struct termios tio {};
        tcgetattr(Slave, &tio);
        return tio.c_lflag;
    }
    int Master = -1;
    int Slave = -1;
    bool ok = false;
};

bool Has(const std::string& out, const std::string& what) {
    return out.find(what) != std::string::npos;
}

// A hidden cursor must come back when a view asks for it, in every kind of
// terminal; the block shape goes out where the terminal has one.
TEST(TerminalCursor, ShowsAndShapesTheCursorInEveryTerminalKind) {
    struct TCase {
        const char* Type;
        const char* Block;   // expected once the block cursor is asked for
        const char* Normal;  // expected when it goes back to the normal one
    } cases[] = {
        {"xterm-256color", "\x1b[2 q", "\x1b[0 q"},
        {"tmux-256color", "\x1b[2 q", "\x1b[0 q"},
        {"screen", "\x1b[34l", "\x1b[34h"},
        {"linux", "\x1b[?8c", "\x1b[?0c"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Type);
        TPty pty;
        ASSERT_TRUE(pty.ok);
        TNcursesTerminal term(pty.Slave, pty.Slave, c.Type);
        ASSERT_TRUE(term.Ok());
        TCell cell = MakeCell(' ', 0x07);
        std::vector<TCell> frame(20 * 6, cell);
        term.WriteFrame(frame.data(), 20, 6);
        EXPECT_TRUE(Has(pty.Output(), "\x1b[?25l"));  // starts hidden

        term.SetCursor({3, 2}, true, true);
        std::string out = pty.Output();
        EXPECT_TRUE(Has(out, "\x1b[?25h")) << testing::PrintToString(out);
        EXPECT_TRUE(Has(out, c.Block)) << testing::PrintToString(out);

        term.SetCursor({3, 2}, true, false);
        out = pty.Output();
        EXPECT_TRUE(Has(out, c.Normal)) << testing::PrintToString(out);

        term.SetCursor({3, 2}, false, false);
        EXPECT_TRUE(Has(pty.Output(), "\x1b[?25l"));
        term.SetCursor({4, 2}, true, false);
        EXPECT_TRUE(Has(pty.Output(), "\x1b[?25h"));
    }
}

TEST(TerminalGuard, ArmedWhileTheTerminalIsOursAndRestoresItsModes) {
    TPty pty;
    ASSERT_TRUE(pty.ok);
    ASSERT_TRUE(pty.LocalModes() & ICANON);
    {
        TNcursesTerminal term(pty.Slave, pty.Slave, "xterm-256color");
        ASSERT_TRUE(term.Ok());
        EXPECT_TRUE(TerminalGuardArmed());
        EXPECT_FALSE(pty.LocalModes() & ICANON);
        term.Suspend();
        EXPECT_FALSE(TerminalGuardArmed());  // the shell's screen is not ours to clear
        term.Resume();
        EXPECT_TRUE(TerminalGuardArmed());
        term.SetCursor({1, 1}, true, true);
        pty.Output();

        RestoreTerminalNow();
        std::string out = pty.Output();
        EXPECT_TRUE(Has(out, "\x1b[?1000l")) << "mouse reporting off";
        EXPECT_TRUE(Has(out, "\x1b[?2004l")) << "bracketed paste off";
        EXPECT_TRUE(Has(out, "\x1b[?1049l")) << "normal screen";
        EXPECT_TRUE(Has(out, "\x1b[?25h")) << "cursor shown";
        EXPECT_TRUE(Has(out, "\x1b[0 q")) << "the terminal's own cursor shape";
        EXPECT_TRUE(Has(out, "\x1b[m")) << "attributes reset";
        EXPECT_TRUE(pty.LocalModes() & ICANON);
        EXPECT_TRUE(pty.LocalModes() & ECHO);
        // Only once: a second signal finds nothing to send.
        EXPECT_FALSE(TerminalGuardArmed());
    }
    EXPECT_FALSE(TerminalGuardArmed());
}

// The child of each death test owns a terminal on the pty and is killed;
// the parent reads what reached the terminal.
class TerminationDeathTest : public testing::Test {
protected:
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "fast"); }

    void DieOwningTheTerminal(int signo, bool watching, bool twice) {
        InstallTerminationHandlers();
        TNcursesTerminal term(Pty.Slave, Pty.Slave, "xterm-256color");
        WatchTermination(watching);
        raise(signo);
        if (twice) raise(signo);
        // Still alive: a noted request returns here.
        _exit(PendingTermination() == signo ? 42 : 43);
    }

    std::string TerminalOutput() const { return Pty.Output(); }
    TPty Pty;
};

TEST_F(TerminationDeathTest, CrashSignalsRestoreTheTerminalAndKeepTheirDefaultAction) {
    for (int signo : {SIGSEGV, SIGABRT, SIGQUIT, SIGFPE}) {
        SCOPED_TRACE(signo);
        Pty.Output();
        EXPECT_EXIT(DieOwningTheTerminal(signo, true, false), testing::KilledBySignal(signo), "");
        std::string out = TerminalOutput();
        EXPECT_TRUE(Has(out, "\x1b[?1000l"));
        EXPECT_TRUE(Has(out, "\x1b[?2004l"));
        EXPECT_TRUE(Has(out, "\x1b[?1049l"));
        EXPECT_TRUE(Pty.LocalModes() & ICANON);
    }
}

// Any number of end requests, of any kind, wait for the one loop that
// watches: none of them ends the process before the rescue.
TEST_F(TerminationDeathTest, EveryEndRequestWaitsForTheLoopHoweverManyCome) {
    const std::vector<std::vector<int>> cases = {
        {SIGTERM},
        {SIGHUP, SIGHUP},
        {SIGTERM, SIGHUP},
        {SIGINT, SIGTERM},
        {SIGUSR1},
        {SIGUSR2, SIGINT},
        {SIGALRM},
        {SIGXCPU, SIGXCPU},
        {SIGPWR},
        {SIGVTALRM},
        {SIGPROF},
        {SIGRTMIN},
        {SIGHUP, SIGHUP, SIGHUP, SIGTERM},
    };
    for (const std::vector<int>& signals : cases) {
        SCOPED_TRACE(testing::PrintToString(signals));
        EXPECT_EXIT(
            {
                InstallTerminationHandlers();
                TNcursesTerminal term(Pty.Slave, Pty.Slave, "xterm-256color");
                WatchTermination(true);
                for (int signo : signals) raise(signo);
                _exit(PendingTermination() == signals[0] ? 42 : 43);
            },
            testing::ExitedWithCode(42), "");
    }
}

// A request that came before the loop began to wait ends the wait at once,
// however long it was to be.
TEST_F(TerminationDeathTest, AnEndRequestCutsTheNextWaitForInputShort) {
    EXPECT_EXIT(
        {
            InstallTerminationHandlers();
            TNcursesTerminal term(Pty.Slave, Pty.Slave, "xterm-256color");
            WatchTermination(true);
            raise(SIGTERM);
            const auto start = std::chrono::steady_clock::now();
            TEvent ev;
            const bool got = term.GetEvent(ev, 30000);
            const bool soon = std::chrono::steady_clock::now() - start < std::chrono::seconds(10);
            _exit(!got && soon && PendingTermination() == SIGTERM ? 42 : 43);
        },
        testing::ExitedWithCode(42), "");
}

TEST_F(TerminationDeathTest, AnEndRequestNobodyWatchesEndsAtOnce) {
    Pty.Output();
    EXPECT_EXIT(DieOwningTheTerminal(SIGTERM, false, false), testing::KilledBySignal(SIGTERM), "");
    EXPECT_TRUE(Has(TerminalOutput(), "\x1b[?1000l"));
    EXPECT_TRUE(Pty.LocalModes() & ICANON);
}

// What the application's last rescue does in these tests: a word on the
// terminal, after the bytes that hand it back.
int RescueFd = -1;
void MarkRescued(int signo) {
    char text[] = "[rescued 00]";
    text[9] = static_cast<char>('0' + signo / 10);
    text[10] = static_cast<char>('0' + signo % 10);
    (void)!write(RescueFd, text, sizeof text - 1);
}
void CrashInRescue(int) {
    raise(SIGSEGV);
}

void ThrowOut() {
    throw std::runtime_error("nobody catches this");
}
void (*volatile Thrower)() = ThrowOut;
void ThrowThroughNoexcept() noexcept {
    Thrower();
}

TEST_F(TerminationDeathTest, ACrashHandsTheTerminalBackThenRunsTheLastRescue) {
    struct TCase {
        const char* Name;
        int Signo;
        void (*Crash)();
    } cases[] = {
        {"SIGSEGV", SIGSEGV, [] { raise(SIGSEGV); }},
        {"SIGBUS", SIGBUS, [] { raise(SIGBUS); }},
        {"abort", SIGABRT, [] { std::abort(); }},
        {"uncaught exception", SIGABRT, ThrowThroughNoexcept},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Pty.Output();
        EXPECT_EXIT(
            {
                InstallTerminationHandlers();
                TNcursesTerminal term(Pty.Slave, Pty.Slave, "xterm-256color");
                WatchTermination(true);
                RescueFd = Pty.Slave;
                SetEmergencyRescue(MarkRescued);
                c.Crash();
                _exit(0);
            },
            testing::KilledBySignal(c.Signo), "");
        std::string out = TerminalOutput();
        char mark[] = "[rescued 00]";
        mark[9] = static_cast<char>('0' + c.Signo / 10);
        mark[10] = static_cast<char>('0' + c.Signo % 10);
        size_t restored = out.find("\x1b[?1049l");
        size_t rescued = out.find(mark);
        ASSERT_NE(rescued, std::string::npos) << testing::PrintToString(out);
        EXPECT_LT(restored, rescued) << "the terminal first";
    }
}

TEST_F(TerminationDeathTest, AFaultInsideTheLastRescueEndsWithTheDefaultAction) {
    EXPECT_EXIT(
        {
            InstallTerminationHandlers();
            SetEmergencyRescue(CrashInRescue);
            raise(SIGABRT);
            _exit(0);
        },
        testing::KilledBySignal(SIGSEGV), "");
}

// A loop that never comes back: the watchdog rescues from the handler.
TEST_F(TerminationDeathTest, AnEndRequestTheLoopNeverPicksUpIsRescuedByTheWatchdog) {
    for (bool second : {false, true}) {
        SCOPED_TRACE(second ? "a second request after the patience" : "the alarm alone");
        Pty.Output();
        EXPECT_EXIT(
            {
                InstallTerminationHandlers();
                TNcursesTerminal term(Pty.Slave, Pty.Slave, "xterm-256color");
                WatchTermination(true);
                RescueFd = Pty.Slave;
                SetEmergencyRescue(MarkRescued);
                SetTerminationPatience(second ? 60000 : 50);
                raise(SIGHUP);
                if (second) {
                    // Before the patience is over a request only waits...
                    raise(SIGTERM);
                    SetTerminationPatience(1);
                    usleep(2000);
                    // ...after it, it rescues.
                    raise(SIGTERM);
                }
                for (;;) pause();  // the hanging loop
            },
            testing::ExitedWithCode(1), "");
        std::string out = TerminalOutput();
        EXPECT_TRUE(Has(out, "\x1b[?1000l"));
        EXPECT_TRUE(Has(out, "[rescued 01]")) << "the first request's signal, SIGHUP";
        EXPECT_TRUE(Pty.LocalModes() & ICANON);
    }
}

TEST_F(TerminationDeathTest, ClaimedRequestsWaitForTheOrderlyEnd) {
    EXPECT_EXIT(
        {
            InstallTerminationHandlers();
            WatchTermination(true);
            SetEmergencyRescue(MarkRescued);
            SetTerminationPatience(60000);
            raise(SIGTERM);
            ClaimTermination();
            SetTerminationPatience(1);
            usleep(2000);  // past the patience: still no rescue from here
            raise(SIGHUP);
            _exit(PendingTermination() == SIGTERM ? 42 : 43);
        },
        testing::ExitedWithCode(42), "");
}

TEST(Termination, AWriteToAClosedPipeFailsWithEpipeInsteadOfKilling) {
    GTEST_FLAG_SET(death_test_style, "fast");
    EXPECT_EXIT(
        {
            InstallTerminationHandlers();
            int fds[2];
            if (pipe(fds) != 0) _exit(2);
            close(fds[0]);
            ssize_t n = write(fds[1], "x", 1);
            _exit(n < 0 && errno == EPIPE ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

// Stopped from outside (kill -TSTP): the terminal goes back to the shell
// while stopped, and after SIGCONT it is ours again at its new size.
TEST(TerminalStop, HandsTheTerminalBackWhileStoppedAndTakesItAgainAtTheNewSize) {
    TPty pty;
    ASSERT_TRUE(pty.ok);
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        setpgid(0, 0);  // not orphaned: the stop is not dropped
        InstallTerminationHandlers();
        TNcursesTerminal term(pty.Slave, pty.Slave, "xterm-256color");
        WatchTermination(true);
        (void)!write(ready[1], "r", 1);
        for (int i = 0; i < 500; ++i) {
            TEvent ev;
            if (term.GetEvent(ev, 10) && ev.What == evCommand &&
                ev.Message.Command == cmScreenResized)
                _exit(term.Size() == TPoint{30, 9} ? 42 : 43);
        }
        _exit(44);
    }
    char byte;
    ASSERT_EQ(read(ready[0], &byte, 1), 1);
    pty.Output();
    kill(pid, SIGTSTP);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, WUNTRACED), pid);
    ASSERT_TRUE(WIFSTOPPED(status));
    std::string out = pty.Output();
    EXPECT_TRUE(Has(out, "\x1b[?1000l"))
        << "mouse reporting off while stopped" << testing::PrintToString(out);
    EXPECT_TRUE(Has(out, "\x1b[?1049l")) << "the shell's screen";
    EXPECT_TRUE(pty.LocalModes() & ICANON) << "the shell's line modes";

    struct winsize ws {};
    ws.ws_row = 9;
    ws.ws_col = 30;
    ioctl(pty.Master, TIOCSWINSZ, &ws);
    kill(pid, SIGCONT);
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 42) << "the new size reported after SIGCONT";
    out = pty.Output();
    EXPECT_TRUE(Has(out, "\x1b[?1000h")) << "mouse reporting on again";
    EXPECT_TRUE(Has(out, "\x1b[?1049h")) << "our screen again";
    EXPECT_FALSE(pty.LocalModes() & ICANON);
    close(ready[0]);
    close(ready[1]);
}

// Saving past `ulimit -f` must fail with EFBIG (the editor reports it)
// instead of the signal ending the program.
void WriteBeyondTheLimit() {
    InstallTerminationHandlers();
    struct rlimit lim = {4096, 4096};
    setrlimit(RLIMIT_FSIZE, &lim);
    char path[] = "/tmp/tolve-fsize-XXXXXX";
    int fd = mkstemp(path);
    unlink(path);
    std::string block(8192, 'x');
    ssize_t n = write(fd, block.data(), block.size());  // partial: up to the limit
    ssize_t m = write(fd, block.data(), block.size());  // nothing fits any more
    _exit(n == 4096 && m < 0 && errno == EFBIG ? 0 : 1);
}

TEST(Termination, WriteBeyondTheFileSizeLimitFailsInsteadOfKilling) {
    GTEST_FLAG_SET(death_test_style, "fast");
    EXPECT_EXIT(WriteBeyondTheLimit(), testing::ExitedWithCode(0), "");
}

}  // namespace
