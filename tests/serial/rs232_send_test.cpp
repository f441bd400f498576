// Sending a file through the monitor's port to a device on a
// pseudo-terminal: every byte in order at the speed the device reads, and
// Esc stops it midway.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "monitor_fixture.h"
#include "odd_files.h"
#include "pty_pair.h"
#include "serial/rs232_interior.h"
#include "serial/rs232_window.h"
#include "settings/core/settings.h"
#include "tui/app/desktop.h"
#include "tui/app/program.h"
#include "tui/terminal/memory_terminal.h"

namespace {

namespace fs = std::filesystem;

// Sends files through the monitor window to a pseudo-terminal whose master end plays the device.
// The base fixture supplies the window and the terminal pair, and this class adds a scratch
// directory for the files. A test starts a send with StartSend, then calls SendIdle and DeviceRead
// in turn, so that each read makes room in the port for further bytes. Results are checked on what
// the device got, on the window's sending state and on the static screen buffer, where the closing
// notes appear.
class MonitorSendTest : public TMonitorFixture {
protected:
    void SetUp() override {
        TMonitorFixture::SetUp();
        // mkdtemp writes the chosen name over the six X's, so this has to be a writable array and
        // not a pointer to a literal.
        char tmpl[] = "/tmp/tolve-send-XXXXXX";
        Dir = mkdtemp(tmpl);
    }
    void TearDown() override {
        TMonitorFixture::TearDown();
        std::error_code ec;
        fs::remove_all(Dir, ec);
    }
    // Returns the bytes it wrote, for comparison. The i / 251 term breaks the 256-byte period of i
    // * 7: byte 0 is 0 but byte 256 is 1, so a lost or repeated block of 256 shows up. Byte 38 is
    // LF and byte 75 is CR, so a port that translated line ends would be noticed too.
    std::string MakeFile(size_t size) {
        std::string data;
        for (size_t i = 0; i < size; ++i) data += static_cast<char>((i * 7 + i / 251) & 0xFF);
        // The temporary stream is closed at the end of this statement, so the whole file is on
        // disk before a send opens it.
        std::ofstream(Dir / "image.bin", std::ios::binary) << data;
        return data;
    }
    std::string DeviceRead() {
        std::string got;
        char buf[4096];
        // Needs a non-blocking master: with nothing waiting, read then returns -1 and ends the
        // loop, and the result may be empty.
        for (ssize_t n; (n = read(Pty.Master, buf, sizeof buf)) > 0;)
            got.append(buf, static_cast<size_t>(n));
        return got;
    }
    void Key(uint16_t code) {
        TEvent e;
        e.What = evKeyDown;
        e.KeyDown.KeyCode = code;
        Win->HandleEvent(e);
    }
    // Searches line by line, so a text that wraps onto a second line is not found.
    bool ScreenHas(const std::string& text) const {
        const TRS232Buffer& b = TRS232Window::Screen;
        for (size_t i = 0; i < b.Lines(); ++i)
            if (Trimmed(b.Line(i).Text()).find(text) != std::string::npos) return true;
        return false;
    }

    fs::path Dir;
};

}  // namespace

TEST_F(MonitorSendTest, TheDeviceReceivesTheFileByteForByte) {
    const std::string data = MakeFile(300 * 1024);
    ASSERT_TRUE(Win->StartSend((Dir / "image.bin").string())) << Win->SendError();
    ASSERT_TRUE(Win->Sending());  // far more than the port takes at once
    EXPECT_EQ(Win->SendProgress().find("Sent "), 0u);
    EXPECT_NE(Win->SendProgress().find("of 300 KB - Esc cancels"), std::string::npos)
        << Win->SendProgress();
    EXPECT_EQ(Win->Interior->Progress, Win->SendProgress());

    // A second file waits for the first.
    EXPECT_FALSE(Win->StartSend((Dir / "image.bin").string()));

    std::string got;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // Both conditions are needed: the window may finish sending while the last bytes still wait in
    // the terminal. The deadline turns a stall into a failure instead of a hang.
    while ((Win->Sending() || got.size() < data.size()) && std::chrono::steady_clock::now() < end) {
        Win->SendIdle();
        got += DeviceRead();
    }
    // One more read, so that bytes beyond the file's end would make the size differ.
    got += DeviceRead();
    EXPECT_FALSE(Win->Sending());
    ASSERT_EQ(got.size(), data.size());
    EXPECT_TRUE(got == data) << "the device got other bytes than the file holds";
    EXPECT_TRUE(Win->Interior->Progress.empty());
    EXPECT_TRUE(ScreenHas("307200 of 307200 bytes sent, done")) << "no closing note";
}

TEST_F(MonitorSendTest, EscStopsItMidwayAndNothingMoreGoesOut) {
    const std::string data = MakeFile(1024 * 1024);
    ASSERT_TRUE(Win->StartSend((Dir / "image.bin").string())) << Win->SendError();
    std::string got = DeviceRead();
    Win->SendIdle();
    got += DeviceRead();
    // Esc has to arrive with part of the file still unsent, or the test would prove nothing.
    ASSERT_TRUE(Win->Sending());
    Key(kbEsc);
    EXPECT_FALSE(Win->Sending());
    EXPECT_TRUE(ScreenHas("bytes sent, cancelled"));
    // Bytes handed to the port before Esc may still arrive, so got can grow here. That is why the
    // checks below ask for a proper, non-empty prefix of the file and not for an exact length.
    for (int i = 0; i < 20; ++i) {
        Win->SendIdle();
        TPtyPair::Settle(5);
        got += DeviceRead();
    }
    ASSERT_LT(got.size(), data.size());
    EXPECT_GT(got.size(), 0u);
    EXPECT_TRUE(got == data.substr(0, got.size())) << "what went out is not the file's start";

    // Esc without a file being sent goes to the device as before.
    Key(kbEsc);
    TPtyPair::Settle(20);
    EXPECT_EQ(DeviceRead(), "\x1b");
}

TEST_F(MonitorSendTest, AFileThatCannotBeSentIsRefusedWithTheReason) {
    EXPECT_FALSE(Win->StartSend((Dir / "missing.bin").string()));
    EXPECT_EQ(Win->SendError(), std::strerror(ENOENT));
    std::ofstream(Dir / "empty.bin").close();
    EXPECT_FALSE(Win->StartSend((Dir / "empty.bin").string()));
    EXPECT_EQ(Win->SendError(), "It is empty.");
    EXPECT_FALSE(Win->Sending());
    // Nothing but a regular file: reading a FIFO waits for its writer and
    // then for its end, a device or a socket has no end at all.
    TOddFiles odd;
    for (const TOddFiles::TFile& f : odd.Files) {
        SCOPED_TRACE(f.Name);
        EXPECT_FALSE(Win->StartSend(f.Path));
        EXPECT_EQ(Win->SendError(), f.Why);
        EXPECT_FALSE(Win->Sending());
    }
    // None of the refused files may have put a byte on the line.
    EXPECT_EQ(DeviceRead(), "");
}

TEST_F(MonitorSendTest, KeysScrollTheViewAndTypingReturnsToTheLiveEnd) {
    for (int i = 0; i < 200; ++i) {
        const std::string line = "row " + std::to_string(i) + "\r\n";
        // Goes straight to the screen, not through the port, so the device has nothing to read
        // from these rows.
        for (char c : line) TRS232Window::AddChar(static_cast<uint8_t>(c));
    }
    TRS232_Interior& area = *Win->Interior;
    struct Step {
        uint16_t Key;
        bool LiveAfter;
        std::string ToDevice;
    };
    // The steps build on each other. After two pages up, one page down is still short of the live
    // end; 'x' typed at the very top both reaches the device and brings the view back.
    const Step steps[] = {
        {kbPgUp, false, ""},     {kbPgUp, false, ""}, {kbPgDn, false, ""}, {kbEnd, true, ""},
        {kbCtrlPgUp, false, ""}, {'x', true, "x"},    {kbPgUp, false, ""}, {kbCtrlPgDn, true, ""},
    };
    size_t lastTop = area.Scroll.Top(area.Size.Y);
    for (const Step& s : steps) {
        SCOPED_TRACE(s.Key);
        Key(s.Key);
        EXPECT_EQ(area.Scroll.Live(), s.LiveAfter);
        TPtyPair::Settle(5);
        EXPECT_EQ(DeviceRead(), s.ToDevice);
        const size_t top = area.Scroll.Top(area.Size.Y);
        if (s.Key == kbPgUp) {
            EXPECT_LT(top, lastTop);
        }
        if (s.Key == kbCtrlPgUp) {
            EXPECT_EQ(top, 0u);
        }
        lastTop = top;
    }
}
