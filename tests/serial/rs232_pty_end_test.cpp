// A pseudo-terminal that closes gives its number to the next program that
// asks for one: the monitor never opens such a terminal again by its path.
// The simulated board's terminal ends with its simulation; any other one
// that closes ends the monitor's use of it; one handed to a programmer is
// held meanwhile, so that taking it back reaches the same one.
#include <gtest/gtest.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "monitor_fixture.h"
#include "pty_pair.h"
#include "serial/rs232_commands.h"
#include "serial/rs232_window.h"
#include "settings/core/settings.h"
#include "settings/core/settings_ext.h"
#include "tui/app/desktop.h"
#include "tui/app/program.h"
#include "tui/terminal/memory_terminal.h"

namespace {

using TClock = TRS232Window::TClock;
using std::chrono::milliseconds;

class PtyEndTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetDefaultSettings();
        ASSERT_TRUE(Pty.Ok());
        Pty.Rooted(0);
        ClearScreen();
    }
    void TearDown() override {
        if (OutWinP) OutWinP->Close();
        TermParams = DefaultSettings.Set3;
        ClearScreen();
    }
    static void ClearScreen() {
        TRS232Window::Screen.ZeilCnt = 0;
        TRS232Window::Screen.SpalCnt = 1;
        TRS232Window::Screen.ClearBuffer();
    }
    // The monitor on the simulated board whose terminal is uart, or on
    // /dev/ttyS0 (the fixture's pair).
    void Open(const std::string& uart = {}) {
        TermSetPara p = TermParams;
        if (!uart.empty()) p.Port = MonitorPortSimulator;
        auto w = std::make_unique<TRS232Window>(TRect(0, 0, 80, 23), "RS-232", p, uart);
        ASSERT_TRUE(w->PortFailure().empty()) << w->PortFailure();
        Win = OutWinP = static_cast<TRS232Window*>(TProgram::DeskTop->Insert(std::move(w)));
    }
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
    void Receive() {
        for (int i = 0;
             i < 100 && Win->Port.Ser && Win->Port.Ser->WaitingDataEx() == 0 && Win->Port.Ser->LastError() == 0;
             ++i)
            TPtyPair::Settle(5);
        TEvent e;
        e.What = evCommand;
        e.Message.Command = cmRcvRS232;
        Win->HandleEvent(e);
    }
    void Type(std::string_view keys) {
        for (const char c : keys) {
            TEvent e;
            e.What = evKeyDown;
            e.KeyDown.KeyCode = static_cast<uint8_t>(c);
            Win->HandleEvent(e);
        }
    }
    // Everything the monitor may do to find its port again: the idle work
    // long after, a key, the open command.
    void TryEverything() {
        Win->PortIdle(TClock::now() + std::chrono::seconds(60));
        Type("secret\r");
        Win->RetryAsked();
        Win->FlushOutbox();
    }
    // A new terminal with path's number, as another program would get it.
    // Tests running beside this one may hold that number meanwhile: then
    // the newest terminal stands in for it (another terminal at the same
    // link must be refused all the same), so the test never depends on
    // what other processes do.
    TPtyPair* ReuseOf(const std::string& path) {
        TPtyPair* last = nullptr;
        for (int i = 0; i < 64; ++i) {
            Taken.push_back(std::make_unique<TPtyPair>());
            TPtyPair& p = *Taken.back();
            if (!p.Ok()) continue;
            last = &p;
            if (p.SlavePath == path) break;
        }
        if (!last) return nullptr;
        // Raw, as a program's terminal may be: what it writes is not
        // echoed back to it.
        termios t{};
        tcgetattr(last->Master, &t);
        cfmakeraw(&t);
        tcsetattr(last->Master, TCSANOW, &t);
        return last;
    }

    TPtyPair Pty;
    TMemoryTerminal Term{100, 30};
    TMonitorTestApp App{Term};
    TRS232Window* Win = nullptr;
    std::vector<std::unique_ptr<TPtyPair>> Taken;
};

}  // namespace

TEST_F(PtyEndTest, WhenTheSimulationEndsTheMonitorClosesItsTerminalForGood) {
    struct Case {
        const char* Name;
        bool Told;  // the Board window closed; else the simulator just exited
    };
    for (const Case c : {Case{"board closed", true}, Case{"simulator exited", false}}) {
        SCOPED_TRACE(c.Name);
        TPtyPair board;
        ASSERT_TRUE(board.Ok());
        const std::string uart = board.SlavePath;
        Open(uart);
        board.Write("hello\r\n");
        Receive();
        if (c.Told) {
            board.Write("last words");
            TPtyPair::Settle();
            Win->SimulationEnded();
            board.CloseMaster();
        } else {
            board.CloseMaster();
            Receive();
        }
        ASSERT_EQ(Win->PortState(), TPortState::Ended);
        EXPECT_EQ(Win->Port.Ser, nullptr);
        EXPECT_TRUE(Win->PortFailure().empty()) << Win->PortFailure();
        EXPECT_EQ(Win->Title, "RS-232 - simulation ended");
        const std::string expected = c.Told ? "hello\nlast words\n-- the simulation ended --\n"
                                            : "hello\n-- the simulation ended --\n";
        EXPECT_NE(Text().find(expected), std::string::npos) << Text();

        // Another program gets the board's old terminal: it sees nothing of
        // the monitor.
        TPtyPair* next = ReuseOf(uart);
        ASSERT_NE(next, nullptr) << "no new pseudo-terminal";
        next->Write("another program's output\r\n");
        const int bells = Term.Bells;
        TryEverything();
        EXPECT_EQ(next->Read(), "");
        EXPECT_EQ(Win->PortState(), TPortState::Ended);
        EXPECT_EQ(Text().find("another program"), std::string::npos) << Text();
        EXPECT_EQ(Term.Bells, bells + 7);
        const std::string keys = "-- keys are not sent: the simulation ended --";
        EXPECT_NE(Text().find(keys), std::string::npos) << Text();
        EXPECT_EQ(Text().find(keys), Text().rfind(keys));
        EXPECT_NE(Text().find("-- the simulation ended: flash a program into it (F8) --"),
                  std::string::npos);

        // The next simulation is opened anew.
        TPtyPair again;
        ASSERT_TRUE(again.Ok());
        Win->Stop();
        Win->Restart(TermSetPara{MonitorPortSimulator, 6, 1, 0, 0, 0, 1}, again.SlavePath);
        ASSERT_EQ(Win->PortState(), TPortState::Open);
        Type("k");
        EXPECT_EQ(again.Read(), "k");
        EXPECT_EQ(next->Read(), "");
        Win->Close();
        Taken.clear();
        ClearScreen();
    }
}

TEST_F(PtyEndTest, AClosedPseudoTerminalIsNotOpenedAgainByItsName) {
    Open();
    const std::string link = Pty.Root + "/dev/ttyS0";
    const std::string old = Pty.SlavePath;
    Pty.CloseMaster();
    Receive();
    ASSERT_EQ(Win->PortState(), TPortState::Ended);
    EXPECT_NE(Text().find("-- device gone: /dev/ttyS0 (Input/output error) --\n"
                          "-- a pseudo-terminal: not opened again by its name --\n"),
              std::string::npos)
        << Text();
    EXPECT_EQ(Win->Title, "RS-232 - closed");

    // The same name now leads to a new terminal (with the old number when
    // it comes back).
    TPtyPair* next = ReuseOf(old);
    ASSERT_NE(next, nullptr);
    unlink(link.c_str());
    ASSERT_EQ(symlink(next->SlavePath.c_str(), link.c_str()), 0);
    TryEverything();
    EXPECT_EQ(next->Read(), "");
    EXPECT_EQ(Win->PortState(), TPortState::Ended);
    EXPECT_NE(
        Text().find("-- /dev/ttyS0 closed: close and open the monitor again for a new one --"),
        std::string::npos)
        << Text();
}

TEST_F(PtyEndTest, AHandedOverPseudoTerminalIsTakenBackOnlyWhileItLives) {
    struct Case {
        const char* Name;
        bool Closes;  // its other end goes while the programmer has it
    };
    for (const Case c : {Case{"still there", false}, Case{"closed meanwhile", true}}) {
        SCOPED_TRACE(c.Name);
        TPtyPair device;
        ASSERT_TRUE(device.Ok());
        const std::string link = Pty.Root + "/dev/ttyS0";
        unlink(link.c_str());
        ASSERT_EQ(symlink(device.SlavePath.c_str(), link.c_str()), 0);
        Open();
        Win->HandOver();
        ASSERT_EQ(Win->PortState(), TPortState::HandedOver);
        // The programmer gets the terminal to itself.
        TBlockSerial programmer;
        ASSERT_TRUE(programmer.Connect(link)) << programmer.LastErrorDesc();
        programmer.CloseSocket();
        TPtyPair* next = nullptr;
        if (c.Closes) {
            const std::string old = device.SlavePath;
            device.CloseMaster();
            // While the monitor holds it, its number is not given again.
            Taken.push_back(std::make_unique<TPtyPair>());
            EXPECT_NE(Taken.back()->SlavePath, old);
            Win->TakeBack();
            ASSERT_EQ(Win->PortState(), TPortState::Ended);
            EXPECT_NE(Text().find("-- /dev/ttyS0 closed while it was handed over --"),
                      std::string::npos)
                << Text();
            next = ReuseOf(old);
            ASSERT_NE(next, nullptr);
            unlink(link.c_str());
            ASSERT_EQ(symlink(next->SlavePath.c_str(), link.c_str()), 0);
            TryEverything();
            EXPECT_EQ(next->Read(), "");
        } else {
            Win->TakeBack();
            ASSERT_EQ(Win->PortState(), TPortState::Open);
            Type("k");
            EXPECT_EQ(device.Read(), "k");
        }
        Win->Close();
        Taken.clear();
        ClearScreen();
    }
}

TEST_F(PtyEndTest, APortAwayWhenChosenIsNotTakenByARetryWhenAPseudoTerminalAppearsThere) {
    Open();
    const std::string link = Pty.Root + "/dev/ttyS0";
    Win->Stop();
    unlink(link.c_str());
    Win->Restart();
    ASSERT_EQ(Win->PortState(), TPortState::Gone);
    // Whose terminal appears under the name, nobody can tell.
    TPtyPair next;
    ASSERT_TRUE(next.Ok());
    ASSERT_EQ(symlink(next.SlavePath.c_str(), link.c_str()), 0);
    TryEverything();
    EXPECT_EQ(Win->PortState(), TPortState::Gone);
    EXPECT_EQ(next.Read(), "");
    EXPECT_NE(Text().find("-- /dev/ttyS0 leads to a pseudo-terminal: not opened by a retry --"),
              std::string::npos)
        << Text();
}
