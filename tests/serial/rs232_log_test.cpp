// The monitor's log file: the writer on its own (short and failing writes
// through its seam) and the monitor logging what a device on a
// pseudo-terminal sends.
#include "serial/rs232_log.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "monitor_fixture.h"
#include "odd_files.h"
#include "pty_pair.h"
#include "serial/rs232_commands.h"
#include "serial/rs232_interior.h"
#include "serial/rs232_window.h"
#include "settings/core/settings.h"
#include "tui/app/desktop.h"
#include "tui/app/program.h"
#include "tui/terminal/memory_terminal.h"

namespace {

namespace fs = std::filesystem;

// Reads in binary, so that CR LF and zero bytes are compared as they are on disk. A missing file
// gives an empty string.
std::string ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

struct TTempDir {
    TTempDir() {
        // mkdtemp writes the chosen name over the X's, so the template has to be a writable array.
        char tmpl[] = "/tmp/tolve-log-XXXXXX";
        Path = mkdtemp(tmpl);
    }
    ~TTempDir() {
        // With an error_code a failed removal is reported in ec and does not throw out of the
        // destructor.
        std::error_code ec;
        fs::remove_all(Path, ec);
    }
    fs::path Path;
};

}  // namespace

TEST(RS232Log, ShortWritesStillAppendEveryByteInOrder) {
    TTempDir dir;
    const fs::path file = dir.Path / "board.log";
    { std::ofstream(file) << "before\n"; }
    // A write that takes at most three bytes at a time.
    TRS232Log log([](int fd, const void* data, size_t size) {
        return ::write(fd, data, std::min<size_t>(size, 3));
    });
    ASSERT_TRUE(log.Open(file.string())) << log.Error();
    EXPECT_TRUE(log.On());
    std::string sent;
    for (int i = 0; i < 200; ++i) {
        std::string chunk = "line " + std::to_string(i) + "\r\n";
        // i runs from 0 to 199, so the chunks carry a zero byte, control characters and values
        // above 127. Handling them as C strings would lose bytes.
        chunk.push_back(static_cast<char>(i));  // binary bytes too
        sent += chunk;
        ASSERT_TRUE(log.Write(chunk));
    }
    log.Close();
    EXPECT_EQ(ReadFile(file), "before\n" + sent);
}

// The first call reaches the file, each later one fails with ENOSPC. One failure ends the log:
// Error keeps the reason taken from errno, and a further Write returns false before it reaches the
// writer, which is why calls stays at 2.
TEST(RS232Log, AFailingWriteEndsTheLogAndSaysWhy) {
    TTempDir dir;
    const fs::path file = dir.Path / "full.log";
    int calls = 0;
    TRS232Log log([&calls](int fd, const void* data, size_t size) -> ssize_t {
        if (++calls > 1) {
            errno = ENOSPC;
            return -1;
        }
        return ::write(fd, data, size);
    });
    ASSERT_TRUE(log.Open(file.string()));
    EXPECT_TRUE(log.Write("first"));
    EXPECT_FALSE(log.Write("second"));
    EXPECT_FALSE(log.On());
    EXPECT_EQ(log.Error(), std::strerror(ENOSPC));
    // Nothing more is tried once it ended.
    EXPECT_FALSE(log.Write("third"));
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(ReadFile(file), "first");

    // A write that takes nothing without an error cannot loop forever.
    TRS232Log stuck([](int, const void*, size_t) -> ssize_t { return 0; });
    // A result of 0 is neither progress nor an error, so Write has to take it as a failure;
    // otherwise it would repeat the call with the same byte.
    ASSERT_TRUE(stuck.Open(file.string()));
    EXPECT_FALSE(stuck.Write("x"));
    EXPECT_FALSE(stuck.On());
}

TEST(RS232Log, ANameThatCannotBeOpenedIsRefusedWithTheReason) {
    TTempDir dir;
    TRS232Log log;
    EXPECT_FALSE(log.Open((dir.Path / "no-such-dir" / "x.log").string()));
    EXPECT_FALSE(log.On());
    EXPECT_EQ(log.Error(), std::strerror(ENOENT));
    EXPECT_FALSE(log.Open(dir.Path.string()));  // a directory
    EXPECT_FALSE(log.On());
}

TEST(RS232Log, OnlyARegularFileIsALogAndNothingElseIsWaitedFor) {
    // Opening a FIFO for writing waits for a reader, and writing it waits
    // once the reader stops: each is refused at once instead.
    TOddFiles odd;
    for (const TOddFiles::TFile& f : odd.Files) {
        SCOPED_TRACE(f.Name);
        TRS232Log log;
        EXPECT_FALSE(log.Open(f.Path));
        EXPECT_FALSE(log.On());
        EXPECT_EQ(log.Error(), f.Why);
        EXPECT_FALSE(log.Write("x"));
    }
    EXPECT_EQ(odd.Held(), 0u);
    // A link to a regular file is one.
    const std::string file = odd.Dir + "/real.log", link = odd.Dir + "/link.log";
    std::ofstream(file).close();
    ASSERT_EQ(symlink(file.c_str(), link.c_str()), 0);
    TRS232Log log;
    ASSERT_TRUE(log.Open(link)) << log.Error();
    EXPECT_TRUE(log.Write("kept"));
    log.Close();
    EXPECT_EQ(ReadFile(file), "kept");
}

// Every digit as '9': the shape of a text with times and dates in it.
std::string Shape(std::string s) {
    for (char& c : s)
        if (c >= '0' && c <= '9') c = '9';
    return s;
}

TEST(RS232Log, TheOfferedNameCarriesDateAndTime) {
    const std::string name = TRS232Log::DefaultName(std::time(nullptr));
    EXPECT_EQ(Shape(name), "monitor-99999999-999999.log") << name;
    // "monitor-" is 8 characters long, so positions 8 and 9 hold the first two digits of the year.
    EXPECT_EQ(name.substr(8, 2), "20") << name;
    // A tm counts years from 1900 and months from 0, so month 2 is March, the 03 in the name. With
    // tm_isdst at -1 mktime works out daylight saving itself, and the name matches only if
    // DefaultName turns the time back into local time.
    std::tm t{};
    t.tm_year = 2026 - 1900;
    t.tm_mon = 2;
    t.tm_mday = 7;
    t.tm_hour = 9;
    t.tm_min = 5;
    t.tm_sec = 3;
    t.tm_isdst = -1;
    EXPECT_EQ(TRS232Log::DefaultName(std::mktime(&t)), "monitor-20260307-090503.log");
}

namespace {

class MonitorLogTest : public TMonitorFixture {
protected:
    void SetUp() override {
        TMonitorFixture::SetUp();
        TRS232Window::Screen.CRLFFlag = false;
    }
    void Poll() {
        if (Win->Port.Ser->WaitingDataEx() > 0) {
            TEvent e;
            e.What = evCommand;
            e.Message.Command = cmRcvRS232;
            Win->HandleEvent(e);
        }
    }
    // The device sends all of bytes while the monitor polls, as the idle
    // work would; false when that takes more than ten seconds.
    bool Send(std::string_view bytes) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!bytes.empty()) {
            if (std::chrono::steady_clock::now() > end) return false;
            const ssize_t n = write(Pty.Master, bytes.data(), bytes.size());
            if (n > 0) bytes.remove_prefix(static_cast<size_t>(n));
            Poll();
        }
        for (int i = 0; i < 50 && Win->Port.Ser->WaitingDataEx() > 0; ++i) Poll();
        TPtyPair::Settle(20);
        Poll();
        return true;
    }
    TTempDir Dir;
};

}  // namespace

TEST_F(MonitorLogTest, TwentyThousandLinesAllReachTheLogWhileTheScrolledViewStaysPut) {
    const fs::path file = Dir.Path / "monitor.log";
    ASSERT_TRUE(Win->StartLog(file.string()));
    EXPECT_NE(Win->Title.find("LOG"), std::string::npos) << Win->Title;

    std::string first;
    for (int i = 0; i < 300; ++i) first += "line " + std::to_string(i) + "\r\n";
    ASSERT_TRUE(Send(first));
    TRS232_Interior& area = *Win->Interior;
    area.PageUp();
    const int rows = area.Size.Y;
    const TRS232Buffer& screen = TRS232Window::Screen;
    const std::string top = Trimmed(screen.Line(area.Scroll.Top(rows)).Text());
    ASSERT_EQ(top.rfind("line ", 0), 0u) << top;

    std::string rest;
    for (int i = 300; i < 20000; ++i) rest += "line " + std::to_string(i) + "\r\n";
    // More than the buffer keeps would move the view's line out of it:
    // the first part stays within the bound.
    const size_t within = rest.find("line 5000\r\n");
    ASSERT_TRUE(Send(std::string_view(rest).substr(0, within)));
    EXPECT_FALSE(area.Scroll.Live());
    EXPECT_EQ(Trimmed(screen.Line(area.Scroll.Top(rows)).Text()), top);
    EXPECT_EQ(area.Scroll.NewLines(), 4700u);
    ASSERT_TRUE(Send(std::string_view(rest).substr(within)));

    // Every byte in order, and the kept lines end with the last one sent.
    EXPECT_TRUE(ReadFile(file) == first + rest) << "the log differs from what was sent";
    // The last line is the empty one the cursor stands on after the final CR LF, so the text is
    // one above it.
    EXPECT_EQ(Trimmed(screen.Line(screen.Lines() - 2).Text()), "line 19999");
    Win->StopLog();
    EXPECT_EQ(Win->Title.find("LOG"), std::string::npos) << Win->Title;
}

TEST_F(MonitorLogTest, AFailedWriteStopsTheLogButNotTheMonitor) {
    const fs::path file = Dir.Path / "monitor.log";
    bool full = false;
    // full is captured by reference, so the test can let the disk run out between two sends while
    // the same log stays open.
    Win->SetLogWriter([&full](int fd, const void* data, size_t size) -> ssize_t {
        if (full) {
            errno = ENOSPC;
            return -1;
        }
        return ::write(fd, data, size);
    });
    ASSERT_TRUE(Win->StartLog(file.string()));
    ASSERT_TRUE(Send("kept\r\n"));
    full = true;
    ASSERT_TRUE(Send("shown only\r\n"));

    EXPECT_FALSE(Win->Logging());
    EXPECT_EQ(Win->Title.find("LOG"), std::string::npos) << Win->Title;
    const std::string why = Win->TakeLogFailure();
    EXPECT_NE(why.find(file.string()), std::string::npos) << why;
    EXPECT_NE(why.find(std::strerror(ENOSPC)), std::string::npos) << why;
    EXPECT_TRUE(Win->TakeLogFailure().empty());  // said once
    EXPECT_EQ(ReadFile(file), "kept\r\n");

    // The monitor goes on showing what arrives.
    EXPECT_TRUE(Win->PortFailure().empty());
    ASSERT_TRUE(Send("after\r\n"));
    std::string all;
    for (size_t i = 0; i < TRS232Window::Screen.Lines(); ++i)
        all += Trimmed(TRS232Window::Screen.Line(i).Text()) + "\n";
    EXPECT_NE(all.find("kept\nshown only\n"), std::string::npos) << all;
    EXPECT_NE(all.find("after"), std::string::npos) << all;
    EXPECT_NE(all.find("logging stopped"), std::string::npos) << all;
}

TEST_F(MonitorLogTest, ABrokenPipeEndsTheLogWithAMessageAndTheMonitorGoesOn) {
    // The program ignores SIGPIPE, so a write to a pipe whose reader went
    // away fails with EPIPE; the test does the same.
    struct sigaction ignore {
    }, before{};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &ignore, &before);
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    // The log's writes go into the pipe instead of its file.
    Win->SetLogWriter(
        [w = pipeFds[1]](int, const void* data, size_t size) { return ::write(w, data, size); });
    ASSERT_TRUE(Win->StartLog((Dir.Path / "piped.log").string()));
    ASSERT_TRUE(Send("read\r\n"));
    char buf[16] = {};
    EXPECT_EQ(read(pipeFds[0], buf, sizeof buf), 6);
    close(pipeFds[0]);  // the reader goes
    ASSERT_TRUE(Send("unread\r\n"));
    ASSERT_TRUE(Send("later\r\n"));
    close(pipeFds[1]);
    sigaction(SIGPIPE, &before, nullptr);

    EXPECT_FALSE(Win->Logging());
    const std::string why = Win->TakeLogFailure();
    EXPECT_NE(why.find(std::strerror(EPIPE)), std::string::npos) << why;
    EXPECT_TRUE(Win->PortFailure().empty()) << Win->PortFailure();
    std::string all;
    for (size_t i = 0; i < TRS232Window::Screen.Lines(); ++i)
        all += Trimmed(TRS232Window::Screen.Line(i).Text()) + "\n";
    EXPECT_NE(all.find("read\nunread\n-- logging stopped: "), std::string::npos) << all;
    EXPECT_NE(all.find("(" + std::string(std::strerror(EPIPE)) + ") --\nlater\n"),
              std::string::npos)
        << all;
}

TEST_F(MonitorLogTest, TimestampsStandBeforeEachLineOnScreenAndInTheLog) {
    const fs::path file = Dir.Path / "stamped.log";
    ASSERT_TRUE(Win->StartLog(file.string()));
    TRS232Window::SetTimestamps(true);
    ASSERT_TRUE(Send("boot\r\nready\r\n"));
    // The switch is static, so turning it off here also keeps the stamps out of later tests.
    TRS232Window::SetTimestamps(false);
    ASSERT_TRUE(Send("plain\r\n"));
    EXPECT_EQ(Shape(ReadFile(file)), "99:99:99.999 boot\r\n99:99:99.999 ready\r\nplain\r\n")
        << ReadFile(file);
    const TRS232Buffer& screen = TRS232Window::Screen;
    const size_t n = screen.Lines();
    // Counted from the end, n - 1 is the empty cursor line, n - 2 "plain", n - 3 "ready" and n - 4
    // "boot", so at least four lines must exist.
    ASSERT_GE(n, 4u);
    EXPECT_EQ(Shape(Trimmed(screen.Line(n - 4).Text())), "99:99:99.999 boot");
    EXPECT_EQ(Trimmed(screen.Line(n - 2).Text()), "plain");
}
