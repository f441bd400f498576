// The monitor's port with no window and no terminal: a pseudo-terminal plays
// the device, a recorder stands in for the window. What arrives is read when
// the port's descriptor says so, stamped and logged as it comes; the port is
// handed to a programmer and taken back, goes and comes back, or ends.
#include "serial/monitor_port.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "pty_pair.h"

namespace {

using TClock = TMonitorPort::TClock;
using std::chrono::milliseconds;

class TRecorder : public TMonitorPortObserver {
public:
    void PortReceived(std::string_view raw, std::string_view shown) override {
        Raw += raw;
        Shown += shown;
    }
    void PortNote(const std::string& text) override { Notes.push_back(text); }
    void PortChanged() override { ++Changes; }
    void PortProgress(const std::string& text) override { Progress = text; }

    std::string Raw, Shown, Progress;
    std::vector<std::string> Notes;
    int Changes = 0;
};

std::string ReadText(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

bool Readable(int fd, int ms) {
    pollfd p{fd, POLLIN, 0};
    return poll(&p, 1, ms) > 0 && (p.revents & POLLIN);
}

// What ends the event loop's wait: readable, hung up or failed.
bool Wakes(int fd) {
    pollfd p{fd, POLLIN, 0};
    return poll(&p, 1, 0) > 0 && (p.revents & (POLLIN | POLLHUP | POLLERR));
}

class MonitorPortTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(Pty.Ok());
        Pty.Rooted(0);
        Params.Device = "/dev/ttyS0";
        Params.Path = Pty.Root + "/dev/ttyS0";
        Params.Baud = 9600;
        Params.DataBits = 8;
        Params.Parity = 'N';
        Params.StopBits = 1;
        Params.LocalEcho = Params.Feedback = Params.CRLF = false;
    }
    // The device sends text; the port is served once it can be read.
    void Arrive(TMonitorPort& port, std::string_view text) {
        Pty.Write(text);
        ASSERT_TRUE(Readable(port.Descriptor(), 2000));
        // The kernel may hand a burst over in parts.
        for (int i = 0; i < 100 && port.Ser && port.Ser->Received() < Got + text.size(); ++i) {
            port.Service();
            if (port.Ser->Received() < Got + text.size()) TPtyPair::Settle(5);
        }
        Got += text.size();
    }

    TPtyPair Pty;
    TPortParams Params{};
    TRecorder Seen;
    uint64_t Got = 0;
};

TEST_F(MonitorPortTest, ReadsWhenItsDescriptorIsReadyAndLogsStampedLinesAsTheyCome) {
    TMonitorPort port(Params, &Seen);
    ASSERT_TRUE(port.Open()) << port.PortFailure();
    ASSERT_GE(port.Descriptor(), 0);
    EXPECT_FALSE(Readable(port.Descriptor(), 0));

    const std::string log = Pty.Root + "/port.log";
    ASSERT_TRUE(port.StartLog(log));
    port.SetTimestamps(true);
    const auto before = std::chrono::system_clock::now();
    Arrive(port, "one\r\ntw");
    Arrive(port, "o\r\n");
    EXPECT_EQ(Seen.Raw, "one\r\ntwo\r\n");
    // The log holds what the window shows, the stamp before each line.
    const std::string logged = ReadText(log);
    EXPECT_EQ(logged, Seen.Shown);
    ASSERT_EQ(logged.size(), 2 * 13 + 10u) << logged;
    EXPECT_EQ(logged.substr(13, 5), "one\r\n");
    EXPECT_EQ(logged.substr(31), "two\r\n");
    EXPECT_EQ(logged.substr(0, 8), TRS232Stamp::Prefix(before).substr(0, 8));
    // Served with nothing waiting, it reads nothing and waits on the same port.
    port.Service();
    EXPECT_EQ(Seen.Raw, "one\r\ntwo\r\n");
    EXPECT_FALSE(Readable(port.Descriptor(), 0));

    // Typed bytes go out; what does not fit the queue is refused whole.
    EXPECT_TRUE(port.Queue("hi\r"));
    EXPECT_EQ(Pty.Read(), "hi\r");
    EXPECT_FALSE(port.Queue(std::string(TMonitorPort::MaxQueued + 1, 'x')));
    EXPECT_EQ(port.Queued(), 0u);
}

TEST_F(MonitorPortTest, AHandOverLetsGoOfThePortAfterReadingAndTakeBackReopensIt) {
    TMonitorPort port(Params, &Seen);
    port.TreatPseudoTerminalsAsDevices(true);
    ASSERT_TRUE(port.Open());
    Pty.Write("last words");
    TPtyPair::Settle(20);
    port.HandOver();
    // What arrived before is not lost, and nothing holds the device.
    EXPECT_EQ(Seen.Raw, "last words");
    EXPECT_EQ(port.State(), TPortState::HandedOver);
    EXPECT_EQ(port.Ser, nullptr);
    EXPECT_EQ(port.Descriptor(), -1);
    EXPECT_FALSE(Seen.Notes.empty());
    EXPECT_EQ(Seen.Notes.back(), "-- port handed to the programmer --");
    {
        TBlockSerial programmer;
        EXPECT_TRUE(programmer.Connect(Params.Path)) << programmer.LastErrorDesc();
    }
    port.TakeBack();
    ASSERT_EQ(port.State(), TPortState::Open);
    EXPECT_EQ(Seen.Notes.back(), "-- port reopened --");
    Got = 0;
    Arrive(port, "booted");
    EXPECT_EQ(Seen.Raw, "last wordsbooted");
}

TEST_F(MonitorPortTest, AGoneDeviceIsLookedForAndRetriedAndAPseudoTerminalThatClosedEnds) {
    {
        SCOPED_TRACE("gone and back");
        TMonitorPort port(Params, &Seen);
        port.TreatPseudoTerminalsAsDevices(true);
        ASSERT_TRUE(port.Open());
        const std::string link = Params.Path;
        ASSERT_EQ(unlink(link.c_str()), 0);
        const auto t0 = TClock::now() + milliseconds(TMonitorPort::GonePollMs);
        port.Service(t0);
        ASSERT_EQ(port.State(), TPortState::Gone);
        EXPECT_EQ(port.Descriptor(), -1);
        EXPECT_TRUE(port.PortFailure().empty()) << port.PortFailure();
        EXPECT_EQ(Seen.Notes.back(), "-- device gone: /dev/ttyS0 (node removed or replaced) --");
        EXPECT_FALSE(port.Retry());
        port.RetryAsked();
        EXPECT_EQ(Seen.Notes.back(),
                  "-- /dev/ttyS0 is still away (No such file or directory) --");
        std::filesystem::create_symlink(Pty.SlavePath, link);
        EXPECT_TRUE(port.Retry());
        EXPECT_EQ(port.State(), TPortState::Open);
        Arrive(port, "back");
        EXPECT_EQ(Seen.Raw, "back");
    }
    {
        SCOPED_TRACE("a pseudo-terminal whose other end closed");
        TRecorder seen;
        TMonitorPort port(Params, &seen);
        ASSERT_TRUE(port.Open());
        Pty.CloseMaster();
        // The hang-up wakes the loop, and serving it ends the port for good.
        ASSERT_GE(port.Descriptor(), 0);
        EXPECT_TRUE(Wakes(port.Descriptor()));
        port.Service();
        EXPECT_EQ(port.State(), TPortState::Ended);
        EXPECT_EQ(port.Descriptor(), -1);
        ASSERT_FALSE(seen.Notes.empty());
        EXPECT_EQ(seen.Notes.back(), "-- a pseudo-terminal: not opened again by its name --");
        EXPECT_FALSE(port.Queue("x"));
    }
}

TEST_F(MonitorPortTest, APortThatCannotBeOpenedSaysWhyAndGivesNoDescriptor) {
    const struct {
        const char* Name;
        std::string Device, Path;
        const char* Want;
    } cases[] = {
        {"no device chosen", "", "", "No serial device chosen."},
        {"simulator not running", SimulatorPortName, "", "The Simulator is not running."},
        {"no such node", "/dev/ttyS5", Pty.Root + "/dev/ttyS5", "No such file or directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TPortParams p = Params;
        p.Device = c.Device;
        p.Path = c.Path;
        TMonitorPort port(p, &Seen);
        EXPECT_FALSE(port.Open());
        EXPECT_NE(port.PortFailure().find(c.Want), std::string::npos) << port.PortFailure();
        EXPECT_EQ(port.Descriptor(), -1);
        port.Service();  // nothing to do, and no crash
    }
}

}  // namespace
