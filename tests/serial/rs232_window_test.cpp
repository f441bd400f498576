// The monitor window against a device that reads slowly or not at all: what
// is typed or echoed waits in a bounded queue, nothing received is dropped,
// and only a device that is really gone ends the monitor.
#include "serial/rs232_window.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <string>

#include "pty_pair.h"
#include "serial/rs232_commands.h"
#include "settings/core/settings.h"
#include "tui/app/desktop.h"
#include "tui/app/program.h"
#include "tui/terminal/memory_terminal.h"

namespace {

class TMonitorApp : public TProgram {
public:
    explicit TMonitorApp(TMemoryTerminal& term) : TProgram(term) { InitScreenObjects(); }
};

TEvent KeyEvent(uint8_t ch) {
    TEvent e;
    e.What = evKeyDown;
    e.KeyDown.KeyCode = ch;
    return e;
}

class MonitorQueueTest : public ::testing::Test {
protected:
    void Open(int misc) {
        SetDefaultSettings();
        TermParams.Misc = misc;
        // A fresh screen, as the application gives a newly opened monitor.
        TRS232Window::Screen.ClearBuffer();
        TRS232Window::Screen.ZeilCnt = 0;
        TRS232Window::Screen.SpalCnt = 1;
        ASSERT_TRUE(Pty.Ok());
        Pty.Rooted(0);
        // The device side never blocks: the test decides when it reads.
        fcntl(Pty.Master, F_SETFL, fcntl(Pty.Master, F_GETFL) | O_NONBLOCK);
        auto w = std::make_unique<TRS232Window>(TRect(0, 0, 80, 23), "RS-232");
        ASSERT_TRUE(w->PortFailure().empty()) << w->PortFailure();
        Win = OutWinP = static_cast<TRS232Window*>(TProgram::DeskTop->Insert(std::move(w)));
    }
    void TearDown() override { TermParams = DefaultSettings.Set3; }

    // One round of the idle work: waiting bytes are read, queued ones sent.
    void Poll() {
        if (Win->Port.Ser->WaitingDataEx() > 0) {
            TEvent e;
            e.What = evCommand;
            e.Message.Command = cmRcvRS232;
            Win->HandleEvent(e);
        }
        Win->FlushOutbox();
    }
    // The device writes what it can of bytes without waiting; how much.
    size_t DeviceWrite(std::string_view bytes) {
        ssize_t n = write(Pty.Master, bytes.data(), bytes.size());
        return n > 0 ? static_cast<size_t>(n) : 0;
    }
    std::string DeviceRead() {
        std::string got;
        char buf[4096];
        for (ssize_t n; (n = read(Pty.Master, buf, sizeof buf)) > 0;)
            got.append(buf, static_cast<size_t>(n));
        return got;
    }
    // Polls until cond holds, at most five seconds.
    template <class F>
    bool PollUntil(F cond) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!cond()) {
            if (std::chrono::steady_clock::now() > end) return false;
            Poll();
            TPtyPair::Settle(1);
        }
        return true;
    }
    static std::string ScreenLine(int z) {
        std::string s(TRS232Window::Screen.OWValue[size_t(z)].Text());
        return s.substr(0, s.find_last_not_of(' ') + 1);
    }

    TPtyPair Pty;
    TMemoryTerminal Term{100, 30};
    TMonitorApp App{Term};
    TRS232Window* Win = nullptr;
};

}  // namespace

TEST_F(MonitorQueueTest, TypedBytesWaitForADeviceThatDoesNotReadAndTheExcessIsRefused) {
    Open(0);
    // Far more than the port and the queue hold together.
    const size_t typed = TRS232Window::MaxQueued + 300 * 1024;
    std::string accepted;
    for (size_t i = 0; i < typed; ++i) {
        const uint8_t ch = static_cast<uint8_t>('a' + i % 26);
        const int bells = Term.Bells;
        TEvent e = KeyEvent(ch);
        Win->HandleEvent(e);
        if (Term.Bells == bells) accepted += static_cast<char>(ch);
    }
    EXPECT_TRUE(Win->PortFailure().empty()) << Win->PortFailure();
    EXPECT_TRUE(TRS232Window::GetState());
    EXPECT_EQ(Win->Queued(), TRS232Window::MaxQueued);
    EXPECT_GT(Term.Bells, 0);
    EXPECT_EQ(accepted.size() + static_cast<size_t>(Term.Bells), typed);

    // What the device sends meanwhile is shown at once.
    TRS232Window::Screen.CRLFFlag = false;
    ASSERT_EQ(DeviceWrite("hello\r\n"), 7u);
    ASSERT_TRUE(PollUntil([] { return ScreenLine(0) == "hello"; }));

    // Once the device reads, every accepted key arrives, in order.
    std::string got;
    ASSERT_TRUE(PollUntil([&] {
        got += DeviceRead();
        return got.size() >= accepted.size() && Win->Queued() == 0;
    }));
    EXPECT_EQ(got.size(), accepted.size());
    EXPECT_TRUE(got == accepted) << "the device got other bytes than were accepted";
    EXPECT_TRUE(Win->PortFailure().empty()) << Win->PortFailure();
}

TEST_F(MonitorQueueTest, EchoedBytesWaitAndEveryReceivedByteIsShownAndEchoed) {
    Open(2);  // feedback
    std::string sent;
    for (int i = 0; sent.size() < 400 * 1024; ++i) sent += "line " + std::to_string(i) + "\r\n";
    size_t written = 0;
    // The device sends and reads nothing back until it can send no more.
    const auto stalled = [&] {
        for (int idle = 0; idle < 50; ++idle) {
            const size_t n =
                written < sent.size() ? DeviceWrite(std::string_view(sent).substr(written)) : 0;
            written += n;
            const uint64_t before = Win->Port.Ser->Received();
            Poll();
            if (n > 0 || Win->Port.Ser->Received() != before) idle = 0;
            if (!Win->PortFailure().empty()) return;
            TPtyPair::Settle(1);
        }
    };
    stalled();
    EXPECT_TRUE(Win->PortFailure().empty()) << Win->PortFailure();
    EXPECT_LT(written, sent.size());
    EXPECT_EQ(Win->Queued(), TRS232Window::MaxQueued);

    std::string echoed;
    ASSERT_TRUE(PollUntil([&] {
        if (written < sent.size()) written += DeviceWrite(std::string_view(sent).substr(written));
        echoed += DeviceRead();
        return echoed.size() == sent.size() && Win->Queued() == 0;
    })) << echoed.size()
        << " of " << sent.size() << " echoed";
    EXPECT_TRUE(echoed == sent) << "the echo differs from what was sent";
    EXPECT_EQ(Win->Port.Ser->Received(), sent.size());
    // The last line sent is the one above the cursor.
    const std::string last = sent.substr(sent.rfind("line", sent.size() - 3));
    EXPECT_EQ(ScreenLine(TRS232Window::Screen.ZeilCnt - 1) + "\r\n", last);
    EXPECT_TRUE(Win->PortFailure().empty()) << Win->PortFailure();
}

TEST_F(MonitorQueueTest, ADeviceGoneWhileBytesWaitIsNoFailure) {
    Open(0);
    Win->TreatPseudoTerminalsAsDevices(true);
    for (int i = 0; i < 200 * 1024 && Win->Queued() == 0; ++i) {
        TEvent e = KeyEvent('x');
        Win->HandleEvent(e);
    }
    ASSERT_GT(Win->Queued(), 0u);
    ASSERT_TRUE(Win->PortFailure().empty());
    Pty.CloseMaster();
    Win->FlushOutbox();
    // The window waits for the device to come back.
    EXPECT_TRUE(Win->PortFailure().empty()) << Win->PortFailure();
    EXPECT_EQ(Win->PortState(), TPortState::Gone);
    EXPECT_TRUE(TRS232Window::GetState());
}

namespace {

TEvent Pasted(std::string text) {
    TEvent e;
    e.What = evPaste;
    e.Paste.Data = std::make_shared<const std::string>(std::move(text));
    return e;
}

}  // namespace

// A paste reaches the device as the same text typed would: each line break
// as Enter (CR, and LF after it when the monitor sends CR LF), characters
// as UTF-8, or as their code page 437 bytes for an old device.
TEST_F(MonitorQueueTest, APasteGoesToTheDeviceAsTyped) {
    Open(0);
    for (bool crlf : {false, true}) {
        for (bool utf8 : {true, false}) {
            SCOPED_TRACE(std::string(crlf ? "CR LF" : "CR") + (utf8 ? ", UTF-8" : ", code page"));
            TRS232Window::Screen.CRLFFlag = crlf;
            TRS232Window::Screen.Utf8 = utf8;
            TEvent e = Pasted("ab\r\ncd\ne\r\tf\xc3\xa9");
            TProgram::Application->HandleEvent(e);  // through the desktop, as the loop does
            EXPECT_EQ(e.What, evNothing);
            std::string got;
            ASSERT_TRUE(PollUntil([&] {
                got += DeviceRead();
                return Win->Queued() == 0 && got.size() >= 10;
            }));
            got += DeviceRead();
            const std::string e8 = utf8 ? "\xc3\xa9" : "\x82";
            EXPECT_EQ(got, crlf ? "ab\r\ncd\r\ne\r\n\tf" + e8 : "ab\rcd\re\r\tf" + e8);
        }
    }
    TRS232Window::Screen.Utf8 = true;
}

TEST_F(MonitorQueueTest, APasteBeyondTheQueueSendsWhatFitsAndSaysSo) {
    Open(0);
    TRS232Window::Screen.CRLFFlag = false;
    // Fill the port itself first, so that the paste waits in the queue.
    for (int i = 0; i < 200 * 1024 && Win->Queued() == 0; ++i) {
        TEvent e = KeyEvent('x');
        Win->HandleEvent(e);
    }
    const size_t queued = Win->Queued();
    ASSERT_GT(queued, 0u);
    const int bells = Term.Bells;
    const size_t extra = 1000;
    TEvent e = Pasted(std::string(TRS232Window::MaxQueued - queued + extra, 'p'));
    Win->HandleEvent(e);
    EXPECT_EQ(Win->Queued(), TRS232Window::MaxQueued);
    EXPECT_EQ(Term.Bells, bells + 1) << "one beep for the whole paste";
    bool noted = false;
    for (int z = 0; z <= TRS232Window::Screen.ZeilCnt; ++z)
        noted |= ScreenLine(z).find("-- " + std::to_string(extra) +
                                    " pasted bytes were not sent") != std::string::npos;
    EXPECT_TRUE(noted);
    EXPECT_TRUE(Win->PortFailure().empty()) << Win->PortFailure();
}
