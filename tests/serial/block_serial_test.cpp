// The serial-port layer against a pseudo-terminal: the settings reach the
// device, bytes go both ways, a burst is read whole, and failures carry the
// system's reason.
#include "serial/block_serial.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include "pty_pair.h"
#include "serial/exact_baud.h"

namespace {

std::string ReadAll(TBlockSerial& s) {
    std::string got;
    while (s.WaitingDataEx() > 0) {
        int c = s.RecvByte(1);
        if (c < 0) break;
        got += static_cast<char>(c);
    }
    return got;
}

// Waits (at most two seconds) until n bytes can be read: the kernel hands
// written bytes over to the other side a little later.
bool WaitWaiting(TBlockSerial& s, int n) {
    for (int i = 0; i < 200; ++i) {
        if (s.WaitingDataEx() >= n) return true;
        TPtyPair::Settle(10);
    }
    return false;
}

}  // namespace

// Framing as it is handed to the system. (A Linux pseudo-terminal keeps
// eight bits without parity whatever it is told, so the device itself
// cannot show these.)
TEST(BlockSerial, RawModeFraming) {
    struct Case {
        int Bits;
        char Parity;
        int Stop;
        bool Soft, Hard;
        tcflag_t Size, ParityFlags;
        bool TwoStop;
    };
    const Case cases[] = {
        {8, 'N', 1, false, false, CS8, 0, false},
        {7, 'E', 2, false, false, CS7, PARENB, true},
        {8, 'O', 1, false, false, CS8, PARENB | PARODD, false},
        {7, 'N', 2, true, false, CS7, 0, true},
        {8, 'E', 1, false, true, CS8, PARENB, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.Bits) + c.Parity + std::to_string(c.Stop));
        // Start from a cooked terminal with everything set that raw mode clears.
        termios t{};
        t.c_iflag = ICRNL | IXON | IXOFF | INPCK | ISTRIP;
        t.c_oflag = OPOST | ONLCR;
        t.c_lflag = ICANON | ECHO | ISIG | IEXTEN;
        t.c_cflag = CS5 | PARENB | PARODD | CSTOPB | CRTSCTS;
        ASSERT_TRUE(TBlockSerial::MakeRaw(t, c.Bits, c.Parity, c.Stop, c.Soft, c.Hard));
        EXPECT_EQ(t.c_cflag & CSIZE, c.Size);
        EXPECT_EQ(t.c_cflag & (PARENB | PARODD), c.ParityFlags);
        EXPECT_EQ((t.c_iflag & INPCK) != 0, c.Parity != 'N');
        EXPECT_EQ((t.c_cflag & CSTOPB) != 0, c.TwoStop);
        EXPECT_EQ((t.c_iflag & (IXON | IXOFF)) != 0, c.Soft);
        EXPECT_EQ((t.c_cflag & CRTSCTS) != 0, c.Hard);
        EXPECT_EQ(t.c_cflag & (CLOCAL | CREAD), static_cast<tcflag_t>(CLOCAL | CREAD));
        EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ISIG), 0u);
        EXPECT_EQ(t.c_iflag & (ICRNL | ISTRIP), 0u);
        EXPECT_EQ(t.c_oflag & OPOST, 0u);
        EXPECT_EQ(t.c_cc[VMIN], 0);
    }
}

// Every rate the monitor offers, 28800 among them, and the stop bits reach
// the device.
TEST(BlockSerial, ConfigReachesTheDevice) {
    const int rates[] = {150, 300, 600, 1200, 2400, 4800, 9600, 19200, 28800, 38400, 57600, 115200};
    TPtyPair pty;
    ASSERT_TRUE(pty.Ok());
    TBlockSerial s;
    ASSERT_TRUE(s.Connect(pty.SlavePath)) << s.LastErrorDesc();
    int stop = 1;
    for (int baud : rates) {
        SCOPED_TRACE(baud);
        stop = 3 - stop;
        ASSERT_TRUE(s.Config(baud, 8, 'N', stop, false, false)) << s.LastErrorDesc();
        EXPECT_EQ(s.LastError(), 0);
        termios t{};
        ASSERT_EQ(tcgetattr(s.Handle(), &t), 0);
        EXPECT_EQ((t.c_cflag & CSTOPB) != 0, stop == 2);
        EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ISIG), 0u);
        EXPECT_EQ(t.c_oflag & OPOST, 0u);
        int in = 0, out = 0;
        ASSERT_EQ(GetExactBaud(s.Handle(), in, out), 0);
        EXPECT_EQ(out, baud);
        EXPECT_EQ(in, baud);
    }
}

TEST(BlockSerial, RefusesParametersItCannotSet) {
    struct Case {
        int Baud, Bits;
        char Parity;
        int Stop;
    };
    const Case cases[] = {{0, 8, 'N', 1},    {-9600, 8, 'N', 1}, {9600, 9, 'N', 1},
                          {9600, 0, 'N', 1}, {9600, 8, '?', 1},  {9600, 8, 'N', 3}};
    TPtyPair pty;
    ASSERT_TRUE(pty.Ok());
    TBlockSerial s;
    ASSERT_TRUE(s.Connect(pty.SlavePath));
    for (const Case& c : cases) {
        EXPECT_FALSE(s.Config(c.Baud, c.Bits, c.Parity, c.Stop, false, false));
        EXPECT_EQ(s.LastError(), EINVAL);
        EXPECT_EQ(s.LastErrorDesc(), "Invalid argument");
    }
}

TEST(BlockSerial, FailuresCarryTheSystemsReason) {
    TBlockSerial s;
    EXPECT_FALSE(s.Connect("/nonexistent/ttyS0"));
    EXPECT_EQ(s.LastError(), ENOENT);
    EXPECT_EQ(s.LastErrorDesc(), "No such file or directory");
    EXPECT_FALSE(s.Connected());
    EXPECT_FALSE(s.SendByte('x'));
    EXPECT_EQ(s.LastError(), EBADF);
    EXPECT_EQ(s.WaitingDataEx(), 0);
    EXPECT_EQ(s.RecvByte(1), -1);

    // A plain file opens but is no terminal.
    char path[] = "/tmp/tolve-notatty-XXXXXX";
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    close(fd);
    EXPECT_TRUE(s.Connect(path));
    EXPECT_FALSE(s.Config(9600, 8, 'N', 1, false, false));
    EXPECT_EQ(s.LastError(), ENOTTY);
    unlink(path);
}

TEST(BlockSerial, BytesGoBothWays) {
    TPtyPair pty;
    ASSERT_TRUE(pty.Ok());
    TBlockSerial s;
    ASSERT_TRUE(s.Connect(pty.SlavePath));
    ASSERT_TRUE(s.Config(9600, 8, 'N', 1, false, false));
    EXPECT_EQ(s.WaitingDataEx(), 0);
    EXPECT_EQ(s.LastError(), 0);
    EXPECT_EQ(s.RecvByte(5), -1);
    EXPECT_EQ(s.LastError(), ETIMEDOUT);

    // Every byte value passes untouched, CR and LF, XON/XOFF and 0 among them.
    std::string all;
    for (int i = 0; i < 256; ++i) all += static_cast<char>(i);
    pty.Write(all);
    ASSERT_TRUE(WaitWaiting(s, 256));
    EXPECT_EQ(ReadAll(s), all);
    EXPECT_EQ(s.Received(), 256u);
    for (char c : all) ASSERT_TRUE(s.SendByte(static_cast<uint8_t>(c)));
    EXPECT_EQ(pty.Read(), all);
}

TEST(BlockSerial, ABurstIsReadWhole) {
    TPtyPair pty;
    ASSERT_TRUE(pty.Ok());
    TBlockSerial s;
    ASSERT_TRUE(s.Connect(pty.SlavePath));
    ASSERT_TRUE(s.Config(115200, 8, 'N', 1, false, false));
    std::string sent;
    for (int i = 0; i < 200000; ++i) sent += static_cast<char>('A' + i % 26);
    std::thread writer([&] { pty.Write(sent); });
    std::string got;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (got.size() < sent.size() && std::chrono::steady_clock::now() < deadline) {
        if (s.WaitingDataEx() == 0) {
            EXPECT_EQ(s.LastError(), 0);
            if (s.LastError() != 0) break;
            TPtyPair::Settle(1);
            continue;
        }
        got += ReadAll(s);
    }
    // Whatever happened, the writer must end before the port goes.
    while (got.size() < sent.size() && s.WaitingDataEx() > 0) got += ReadAll(s);
    writer.join();
    EXPECT_EQ(got, sent);
}

TEST(BlockSerial, ConfigDiscardsWhatCameBefore) {
    TPtyPair pty;
    ASSERT_TRUE(pty.Ok());
    TBlockSerial s;
    ASSERT_TRUE(s.Connect(pty.SlavePath));
    ASSERT_TRUE(s.Config(9600, 8, 'N', 1, false, false));
    pty.Write("stale");
    ASSERT_TRUE(WaitWaiting(s, 5));
    ASSERT_TRUE(s.Config(19200, 8, 'N', 1, false, false));
    EXPECT_EQ(s.WaitingDataEx(), 0);
    pty.Write("new");
    ASSERT_TRUE(WaitWaiting(s, 3));
    EXPECT_EQ(ReadAll(s), "new");
}

TEST(BlockSerial, AHungUpDeviceIsAnError) {
    TPtyPair pty;
    ASSERT_TRUE(pty.Ok());
    TBlockSerial s;
    ASSERT_TRUE(s.Connect(pty.SlavePath));
    ASSERT_TRUE(s.Config(9600, 8, 'N', 1, false, false));
    pty.CloseMaster();
    EXPECT_EQ(s.WaitingDataEx(), 0);
    EXPECT_EQ(s.LastError(), EIO);
    EXPECT_EQ(s.RecvByte(1), -1);
    EXPECT_NE(s.LastError(), 0);
    EXPECT_FALSE(s.SendByte('x'));
    EXPECT_NE(s.LastError(), 0);
}

TEST(BlockSerial, AnOutputQueueThatNeverDrainsFailsTheWrite) {
    TPtyPair pty;  // nobody reads the master side
    ASSERT_TRUE(pty.Ok());
    TBlockSerial s;
    ASSERT_TRUE(s.Connect(pty.SlavePath));
    ASSERT_TRUE(s.Config(115200, 8, 'N', 1, false, false));
    int sent = 0;
    while (s.SendByte('x') && sent < 10'000'000) ++sent;
    EXPECT_GT(sent, 0);
    EXPECT_LT(sent, 10'000'000);
    EXPECT_EQ(s.LastError(), ETIMEDOUT);
}

TEST(BlockSerial, APortIsHeldByOneUserAtATime) {
    TPtyPair pty;
    ASSERT_TRUE(pty.Ok());
    // Someone else keeps the device open without claiming it (as the far
    // end of a cable may): that does not stand in the way.
    const int bystander = open(pty.SlavePath.c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(bystander, 0);
    TBlockSerial first, second;
    ASSERT_TRUE(first.Connect(pty.SlavePath)) << first.LastErrorDesc();
    EXPECT_FALSE(second.Connect(pty.SlavePath));
    EXPECT_EQ(second.LastError(), EBUSY);
    EXPECT_FALSE(second.Connected());
    // Another program asking the usual way is told so as well.
    const int other = open(pty.SlavePath.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (other >= 0) {  // a privileged process gets past the terminal's own mark
        EXPECT_NE(flock(other, LOCK_EX | LOCK_NB), 0);
        close(other);
    }
    // Closed, the port is free for the next user, and for us again.
    first.CloseSocket();
    EXPECT_TRUE(second.Connect(pty.SlavePath)) << second.LastErrorDesc();
    second.CloseSocket();
    EXPECT_TRUE(first.Connect(pty.SlavePath)) << first.LastErrorDesc();
    close(bystander);
}
