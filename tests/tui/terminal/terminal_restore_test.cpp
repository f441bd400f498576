// What reaches a real terminal: the cursor in each kind of terminal, and the
// terminal handed back when the process dies by a signal.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/resource.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <memory>
#include <string>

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

TEST_F(TerminationDeathTest, AnEndRequestWaitsForTheLoopThatWatches) {
    for (int signo : {SIGTERM, SIGHUP, SIGINT}) {
        SCOPED_TRACE(signo);
        EXPECT_EXIT(DieOwningTheTerminal(signo, true, false), testing::ExitedWithCode(42), "");
    }
}

TEST_F(TerminationDeathTest, AnEndRequestNobodyWatchesOrASecondOneEndsAtOnce) {
    for (bool watching : {false, true}) {
        SCOPED_TRACE(watching);
        Pty.Output();
        EXPECT_EXIT(DieOwningTheTerminal(SIGTERM, watching, watching),
                    testing::KilledBySignal(SIGTERM), "");
        EXPECT_TRUE(Has(TerminalOutput(), "\x1b[?1000l"));
        EXPECT_TRUE(Pty.LocalModes() & ICANON);
    }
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
