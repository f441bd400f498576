// The monitor's port coming and going while its window stays: handed to a
// programmer and taken back, a device that disappears and returns under the
// same name (and another one there that is not opened), and one that does
// not come back after a hand-over. The pseudo-terminals play real devices
// here; what the monitor does with a pseudo-terminal as such is tested
// with the simulated board's terminal.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "pty_pair.h"
#include "serial/exact_baud.h"
#include "serial/rs232_commands.h"
#include "serial/rs232_window.h"
#include "serial/same_device.h"
#include "settings/core/settings.h"
#include "tui/app/desktop.h"
#include "tui/app/program.h"
#include "tui/terminal/memory_terminal.h"

namespace {

using TClock = TRS232Window::TClock;
using std::chrono::milliseconds;

class TMonitorApp : public TProgram {
public:
    explicit TMonitorApp(TMemoryTerminal& term) : TProgram(term) { InitScreenObjects(); }
};

class PortStateTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetDefaultSettings();
        TermParams.Baud = 7;  // 19200: reopening must keep it
        ASSERT_TRUE(Pty.Ok());
        Pty.Rooted(0);
        Link = Pty.Root + "/dev/ttyS0";
        auto w = std::make_unique<TRS232Window>(TRect(0, 0, 80, 23), "RS-232");
        ASSERT_TRUE(w->PortFailure().empty()) << w->PortFailure();
        Win = OutWinP = static_cast<TRS232Window*>(TProgram::DeskTop->Insert(std::move(w)));
        Win->TreatPseudoTerminalsAsDevices(true);
        ClearScreen();
    }
    // The screen is shared by every monitor: the next test finds it empty.
    void TearDown() override {
        TermParams = DefaultSettings.Set3;
        ClearScreen();
    }
    static void ClearScreen() {
        TRS232Window::Screen.ZeilCnt = 0;
        TRS232Window::Screen.SpalCnt = 1;
        TRS232Window::Screen.ClearBuffer();
    }

    // The device's text reaches the window, as the idle work would read it.
    void Show(TPtyPair& device, std::string_view text) {
        device.Write(text);
        for (int i = 0; i < 200 && Win->Port.Ser && Win->Port.Ser->WaitingDataEx() < int(text.size()); ++i)
            TPtyPair::Settle(5);
        TEvent e;
        e.What = evCommand;
        e.Message.Command = cmRcvRS232;
        Win->HandleEvent(e);
    }
    // The screen's lines up to the cursor line, without the mark.
    static std::string Text() {
        const TRS232Buffer& b = TRS232Window::Screen;
        std::string all;
        for (int z = 0; z <= b.ZeilCnt; ++z) {
            std::string s(b.OWValue[size_t(z)].Text());
            if (z == b.ZeilCnt) s[size_t(b.SpalCnt - 1)] = b.LastValue;
            all += s.substr(0, s.find_last_not_of(' ') + 1) + "\n";
        }
        return all;
    }
    void Key(uint8_t ch) {
        TEvent e;
        e.What = evKeyDown;
        e.KeyDown.KeyCode = ch;
        Win->HandleEvent(e);
    }
    // The link to the device goes away / leads to device.
    void Unplug() { ASSERT_EQ(unlink(Link.c_str()), 0); }
    void Plug(const TPtyPair& device) {
        unlink(Link.c_str());
        ASSERT_EQ(symlink(device.SlavePath.c_str(), Link.c_str()), 0);
    }
    int Baud() const {
        int in = 0, out = 0;
        return GetExactBaud(Win->Port.Ser->Handle(), in, out) == 0 ? out : -1;
    }

    TPtyPair Pty;
    std::string Link;
    // Term stands before App because App is built on a reference to it, and members are destroyed
    // in reverse order.
    TMemoryTerminal Term{100, 30};
    TMonitorApp App{Term};
    TRS232Window* Win = nullptr;
};

}  // namespace

TEST_F(PortStateTest, HandedOverThePortIsFreeAndComesBackWithItsSettings) {
    Show(Pty, "before");
    // Not yet handed over: nobody else gets the port.
    TBlockSerial programmer;
    ASSERT_FALSE(programmer.Connect(Link));
    EXPECT_EQ(programmer.LastError(), EBUSY);

    // Bytes that arrived and were not read yet are shown first.
    Pty.Write("late");
    TPtyPair::Settle();
    Win->HandOver();
    EXPECT_EQ(Win->PortState(), TPortState::HandedOver);
    EXPECT_EQ(Win->Port.Ser, nullptr);
    EXPECT_EQ(Text(), "beforelate\n-- port handed to the programmer --\n\n");
    EXPECT_NE(Win->Title.find("handed to the programmer"), std::string::npos) << Win->Title;
    ASSERT_TRUE(programmer.Connect(Link)) << programmer.LastErrorDesc();
    // Typing meanwhile sends nothing anywhere.
    EXPECT_EQ(Win->Queued(), 0u);
    programmer.CloseSocket();

    Win->TakeBack();
    ASSERT_EQ(Win->PortState(), TPortState::Open);
    EXPECT_EQ(Win->Title, "RS-232");
    EXPECT_EQ(Baud(), 19200);
    Show(Pty, "booted\r\n");
    EXPECT_EQ(Text(),
              "beforelate\n-- port handed to the programmer --\n-- port reopened --\n"
              "booted\n\n");
    Key('k');
    EXPECT_EQ(Pty.Read(), "k");
}

TEST_F(PortStateTest, HoldsKnowsTheDeviceByWhatItIsNotByItsName) {
    TPtyPair other;
    ASSERT_TRUE(other.Ok());
    const std::string byId = Pty.Root + "/dev/by-id-link";
    // byId leads to Link and Link to the slave, so three names end at one device.
    ASSERT_EQ(symlink(Link.c_str(), byId.c_str()), 0);
    EXPECT_TRUE(Win->Holds(Link));
    EXPECT_TRUE(Win->Holds(byId));
    EXPECT_TRUE(Win->Holds(Pty.SlavePath));
    EXPECT_FALSE(Win->Holds(other.SlavePath));
    EXPECT_FALSE(Win->Holds(Pty.Root + "/dev/ttyS1"));
    EXPECT_FALSE(SameDevice(-1, Link));
    Win->HandOver();
    EXPECT_FALSE(Win->Holds(Link));  // nothing held to give
}

TEST_F(PortStateTest, AGoneDeviceIsWaitedForAndOnlyThatDeviceIsReopened) {
    struct Case {
        const char* Name;
        bool HangUp;  // else only the node goes (the descriptor still works)
    };
    for (const Case c : {Case{"hang-up", true}, Case{"node removed", false}}) {
        SCOPED_TRACE(c.Name);
        TPtyPair device;
        ASSERT_TRUE(device.Ok());
        Plug(device);
        Win->Stop();
        Win->Restart();
        ASSERT_EQ(Win->PortState(), TPortState::Open);
        ClearScreen();
        Show(device, "hi");

        const auto t0 = TClock::now() + milliseconds(TRS232Window::GonePollMs);
        // Made before the device goes, so that it cannot get its number.
        TPtyPair other;
        ASSERT_TRUE(other.Ok());
        Unplug();
        if (c.HangUp) {
            device.CloseMaster();
            Show(device, "");
        } else {
            Win->PortIdle(t0);
        }
        ASSERT_EQ(Win->PortState(), TPortState::Gone);
        EXPECT_TRUE(Win->PortFailure().empty()) << Win->PortFailure();
        EXPECT_EQ(Win->Port.Ser, nullptr);
        const std::string why = c.HangUp ? "Input/output error" : "node removed or replaced";
        EXPECT_NE(Text().find("hi\n-- device gone: /dev/ttyS0 (" + why + ") --\n"),
                  std::string::npos)
            << Text();
        EXPECT_NE(Win->Title.find("device gone"), std::string::npos);

        // Keys are refused audibly, and the window says so once.
        const int bells = Term.Bells;
        Key('a');
        Key('b');
        EXPECT_EQ(Term.Bells, bells + 2);
        EXPECT_EQ(Win->Queued(), 0u);
        const std::string said = "-- keys are not sent while /dev/ttyS0 is away --";
        EXPECT_NE(Text().find(said), std::string::npos);
        EXPECT_EQ(Text().find(said), Text().rfind(said));

        // Another device under the name is not opened, by the idle work nor
        // by a key, and the window says so once.
        Plug(other);
        Win->PortIdle(t0 + milliseconds(TRS232Window::GonePollMs * 2));
        Key('p');
        Win->PortIdle(t0 + milliseconds(TRS232Window::GonePollMs * 4));
        EXPECT_EQ(Win->PortState(), TPortState::Gone);
        EXPECT_EQ(other.Read(), "");
        const std::string refused = "-- /dev/ttyS0 now leads to another device: not opened --";
        EXPECT_NE(Text().find(refused), std::string::npos) << Text();
        EXPECT_EQ(Text().find(refused), Text().rfind(refused));
        if (c.HangUp) continue;  // that device cannot come back

        // The device itself is taken back, looked for only every GonePollMs.
        Plug(device);
        Win->PortIdle(t0 + milliseconds(TRS232Window::GonePollMs * 4 + 1));
        EXPECT_EQ(Win->PortState(), TPortState::Gone);
        Win->PortIdle(t0 + milliseconds(TRS232Window::GonePollMs * 6));
        ASSERT_EQ(Win->PortState(), TPortState::Open);
        EXPECT_EQ(Baud(), 19200);
        Show(device, "again");
        EXPECT_NE(Text().find("-- port reopened --\nagain\n"), std::string::npos) << Text();
        Key('z');
        EXPECT_EQ(device.Read(), "z");
    }
}

TEST_F(PortStateTest, ADeviceIsKnownByItsByIdNameToo) {
    // Another adapter plugged in where the first was gets the same device
    // number; the name the system gives it under by-id tells them apart.
    const std::string byId = Pty.Root + "/dev/serial/by-id";
    std::filesystem::create_directories(byId);
    const std::string first = byId + "/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0";
    const std::string second = byId + "/usb-FTDI_FT232R_USB_UART_B7731QQZ-if00-port0";
    ASSERT_EQ(symlink(Pty.SlavePath.c_str(), first.c_str()), 0);
    Win->Stop();
    Win->Restart();
    ASSERT_EQ(Win->PortState(), TPortState::Open);

    const auto t0 = TClock::now() + milliseconds(TRS232Window::GonePollMs);
    Unplug();
    Win->PortIdle(t0);
    ASSERT_EQ(Win->PortState(), TPortState::Gone);
    ASSERT_EQ(rename(first.c_str(), second.c_str()), 0);
    Plug(Pty);
    Win->PortIdle(t0 + milliseconds(TRS232Window::GonePollMs));
    Win->RetryAsked();
    EXPECT_EQ(Win->PortState(), TPortState::Gone);
    EXPECT_NE(Text().find("-- /dev/ttyS0 is still away (another device is there now) --"),
              std::string::npos)
        << Text();

    ASSERT_EQ(rename(second.c_str(), first.c_str()), 0);
    Win->PortIdle(t0 + milliseconds(TRS232Window::GonePollMs * 2));
    EXPECT_EQ(Win->PortState(), TPortState::Open);
}

TEST_F(PortStateTest, AKeyInTheWindowRetriesAtOnceAndIsNotSent) {
    Unplug();
    Win->PortIdle(TClock::now() + milliseconds(TRS232Window::GonePollMs));
    ASSERT_EQ(Win->PortState(), TPortState::Gone);
    Plug(Pty);
    Key('r');
    ASSERT_EQ(Win->PortState(), TPortState::Open);
    EXPECT_EQ(Pty.Read(), "");
    EXPECT_EQ(Text().find("keys are not sent"), std::string::npos);
}

TEST_F(PortStateTest, TypedBytesTheGoneDeviceDidNotTakeAreDroppedAndCounted) {
    fcntl(Pty.Master, F_SETFL, fcntl(Pty.Master, F_GETFL) | O_NONBLOCK);
    // Nobody reads the master, so the pseudo-terminal fills up and typed bytes begin to stay in
    // the queue. The bound of 204800 keys ends the loop should that not happen.
    for (int i = 0; i < 200 * 1024 && Win->Queued() == 0; ++i) Key('x');
    ASSERT_GT(Win->Queued(), 0u);
    Pty.CloseMaster();
    // The flush is what meets the closed device: the window changes to Gone, empties its queue and
    // notes how many bytes were lost.
    Win->FlushOutbox();
    EXPECT_TRUE(Win->PortFailure().empty()) << Win->PortFailure();
    EXPECT_EQ(Win->PortState(), TPortState::Gone);
    EXPECT_EQ(Win->Queued(), 0u);
    EXPECT_NE(Text().find(" typed bytes were not sent --"), std::string::npos) << Text();
}

TEST_F(PortStateTest, ADeviceThatReturnsLateAfterAHandOverIsStillTakenBack) {
    Win->HandOver();
    // The board restarts: its device is away for a moment.
    Unplug();
    const auto t0 = TClock::now();
    // The link is missing, so the port cannot be opened yet. That gives Returning and not Gone:
    // for the length of the grace time an absent device is not reported as a failure.
    Win->TakeBack(t0);
    ASSERT_EQ(Win->PortState(), TPortState::Returning);
    EXPECT_NE(Text().find("-- waiting for /dev/ttyS0 to come back --"), std::string::npos);
    // This is a real wait of one poll interval, because PortIdle is called without a time here.
    TPtyPair::Settle(TRS232Window::ReturnPollMs);
    Win->PortIdle();
    EXPECT_EQ(Win->PortState(), TPortState::Returning);

    // Back: the idle work, called as often as the event loop does, finds it.
    Plug(Pty);
    const auto back = TClock::now();
    while (Win->PortState() == TPortState::Returning &&
           TClock::now() - back < std::chrono::seconds(2)) {
        Win->PortIdle();
        TPtyPair::Settle(10);
    }
    const auto took = std::chrono::duration_cast<milliseconds>(TClock::now() - back).count();
    ASSERT_EQ(Win->PortState(), TPortState::Open);
    // The time is only reported; what can fail the test is the loop's limit of two seconds.
    std::printf("reopened %lld ms after the device came back\n", static_cast<long long>(took));
    RecordProperty("reopen_after_back_ms", static_cast<int>(took));
    EXPECT_TRUE(Win->TakeReopenFailure().empty());
    Show(Pty, "up");
    EXPECT_NE(Text().find("-- port reopened --\nup\n"), std::string::npos) << Text();
}

// With t0 passed in, the grace time runs out without real waiting. One poll before its end the
// window is still Returning; at t0 + ReturnGraceMs it is Gone and the failure can be taken once. A
// further GonePollMs later the returned device is opened.
TEST_F(PortStateTest, ADeviceThatDoesNotReturnIsReportedOnceAndStillWaitedFor) {
    Win->HandOver();
    Unplug();
    const auto t0 = TClock::now();
    Win->TakeBack(t0);
    Win->PortIdle(t0 + milliseconds(TRS232Window::ReturnGraceMs - TRS232Window::ReturnPollMs));
    EXPECT_EQ(Win->PortState(), TPortState::Returning);
    EXPECT_TRUE(Win->TakeReopenFailure().empty());
    Win->PortIdle(t0 + milliseconds(TRS232Window::ReturnGraceMs));
    EXPECT_EQ(Win->PortState(), TPortState::Gone);
    const std::string why = Win->TakeReopenFailure();
    EXPECT_NE(why.find("cannot reopen /dev/ttyS0"), std::string::npos) << why;
    EXPECT_NE(why.find("No such file or directory"), std::string::npos) << why;
    EXPECT_TRUE(Win->TakeReopenFailure().empty());
    EXPECT_NE(Text().find("-- /dev/ttyS0 did not come back (No such file or directory) --"),
              std::string::npos)
        << Text();
    // As for any gone device, its return is noticed.
    Plug(Pty);
    Win->PortIdle(t0 + milliseconds(TRS232Window::ReturnGraceMs + TRS232Window::GonePollMs));
    EXPECT_EQ(Win->PortState(), TPortState::Open);
}
