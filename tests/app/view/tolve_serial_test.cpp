// The serial monitor in the whole application, with a pseudo-terminal
// playing the device under $TOLVE_ROOT/dev/ttyS<n>: opening, receiving,
// typing, clearing, closing, the settings dialog, and ports that fail.
#include <dirent.h>
#include <gtest/gtest.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "app/view/commands.h"
#include "app/view/menu_find.h"
#include "app/view/tolve_app.h"
#include "editor/edit_window.h"
#include "scripted_terminal.h"
#include "serial/exact_baud.h"
#include "serial/pty_pair.h"
#include "serial/plot_window.h"
#include "serial/rs232_window.h"
#include "settings/core/settings.h"
#include "settings/core/settings_ext.h"
#include "toolchain/fake_tools.h"
#include "toolchain/output_lines.h"
#include "toolchain/settings_check.h"
#include "tui/app/clock_view.h"
#include "tui/app/desktop.h"
#include "tui/app/menu_bar.h"
#include "tui/app/file_dialog.h"
#include "tui/app/message_box.h"

namespace {

namespace fs = std::filesystem;

// A file that does not exist gives an empty string, because the iterators on an unopened stream
// are equal at once. The programmer test counts on this for a run that writes no port record.
std::string ReadText(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

// 100 x 30, so that the whole monitor (desktop rows 5..27) is in sight:
// its interior starts at screen column 11, row 7.
constexpr int IX = 11, IY = 7;

// Tests keep the result in a variable because HandleEvent takes the event by reference and sets it
// to evNothing once it is handled.
TEvent Key(uint16_t code) {
    TEvent e;
    e.What = evKeyDown;
    e.KeyDown.KeyCode = code;
    return e;
}

TEvent Command(uint16_t c) {
    TEvent e;
    e.What = evCommand;
    e.Message.Command = c;
    return e;
}

// Descriptors of this process open on path.
int OpenOn(const std::string& path) {
    // Each entry in /proc/self/fd is a link to the file behind a descriptor. The kernel gives the
    // resolved name there, so callers pass the pseudo-terminal's own path and not the ttyS link
    // that was opened.
    int n = 0;
    DIR* d = opendir("/proc/self/fd");
    while (dirent* e = readdir(d)) {
        char buf[256];
        std::string link = std::string("/proc/self/fd/") + e->d_name;
        // readlink adds no terminating zero, so the string is built from the returned length. For
        // "." and ".." it fails with -1, and the test below skips them.
        ssize_t len = readlink(link.c_str(), buf, sizeof buf - 1);
        if (len > 0 && std::string(buf, static_cast<size_t>(len)) == path) ++n;
    }
    closedir(d);
    return n;
}

// Looks at the desktop itself, so that tests can tell a window that is really gone from a flag or
// pointer that was merely reset.
bool HasMonitorWindow() {
    return TProgram::DeskTop->FirstThat(
               [](TView* v) { return dynamic_cast<TRS232Window*>(v) != nullptr; }) != nullptr;
}

class SerialAppTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetStartupLines();
        SetDefaultSettings();
        ASSERT_TRUE(Pty.Ok());
        // Makes the pseudo-terminal reachable as ttyS0, the default port, before a test opens the
        // monitor on it.
        Pty.Rooted(0);
        Term.Then([](TScriptedTerminal& t) { t.PushKey(kbEnter); });  // about box
        App = std::make_unique<TTOLVE>(Term);
    }
    void TearDown() override {
        // Destroyed here and not with the fixture, so that the checks below can see that the
        // application takes an open monitor down with it. Many tests end with the window still
        // open.
        App.reset();
        EXPECT_FALSE(TRS232Window::GetState());
        EXPECT_EQ(OutWinP, nullptr);
    }

    // Interior row y as shown, with the character under the blinking mark
    // in its place and without trailing blanks.
    std::string Shown(int y) {
        App->Flush();
        std::string s = Term.Row(IY + y).substr(IX, 78);
        const TRS232Buffer& b = TRS232Window::Screen;
        const int cursorRow = std::min<int>(b.ZeilCnt, 20);
        if (y == cursorRow && s[static_cast<size_t>(b.SpalCnt - 1)] == '_')
            s[static_cast<size_t>(b.SpalCnt - 1)] = b.LastValue;
        return s.substr(0, s.find_last_not_of(' ') + 1);
    }
    // The device sends text (through pty, else the fixture's own).
    void Send(std::string_view text, TPtyPair* pty = nullptr) {
        (pty ? *pty : Pty).Write(text);
        Pending += text.size();
    }
    // Waits until what was sent can be read at the port (the kernel hands
    // it over a little later), at most two seconds.
    void WaitArrived() {
        for (int i = 0; i < 200 && OutWinP && OutWinP->Port.Ser &&
                        static_cast<size_t>(OutWinP->Port.Ser->WaitingDataEx()) < Pending;
             ++i)
            TPtyPair::Settle(10);
        Pending = 0;
    }
    // Then runs the idle work once.
    void Poll() {
        WaitArrived();
        App->Idle();
    }
    void Open() {
        App->RS232Window();
        ASSERT_NE(OutWinP, nullptr);
        ASSERT_TRUE(TRS232Window::GetState());
    }
    // Runs fn, answering the message box it shows; returns the screen seen.
    std::string WithMessage(const std::function<void()>& fn) {
        std::string seen;
        Term.Then([&](TScriptedTerminal& t) {
            seen = t.Text();
            t.PushKey(kbEnter);
        });
        fn();
        return seen;
    }
    void Link(int port, const std::string& target) {
        std::string link = Pty.Root + "/dev/ttyS" + std::to_string(port);
        unlink(link.c_str());
        ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
    }

    TPtyPair Pty;
    TRunTerminal Term{100, 30};
    std::unique_ptr<TTOLVE> App;
    size_t Pending = 0;  // bytes sent and not yet waited for
};

}  // namespace

TEST_F(SerialAppTest, OpensOnTheDefaultPortAndShowsWhatArrives) {
    Open();
    App->Flush();
    EXPECT_NE(Term.Row(6).find("RS-232"), std::string::npos);
    EXPECT_EQ(OutWinP->GetBounds(), TRect(10, 5, 90, 28));
    EXPECT_EQ(OutWinP->Palette, 2);
    EXPECT_TRUE(OutWinP->GetState(sfCursorVis));
    EXPECT_EQ(OpenOn(Pty.SlavePath), 1);
    // 9600 baud, 8N1, no flow control.
    int in = 0, out = 0;
    ASSERT_EQ(GetExactBaud(OutWinP->Port.Ser->Handle(), in, out), 0);
    EXPECT_EQ(out, 9600);
    termios t{};
    ASSERT_EQ(tcgetattr(OutWinP->Port.Ser->Handle(), &t), 0);
    EXPECT_EQ(t.c_cflag & (CSTOPB | CRTSCTS | PARENB), 0u);

    Send("Hello\r\nWorld");
    Poll();
    EXPECT_EQ(Shown(0), "Hello");
    EXPECT_EQ(Shown(1), "World");
    EXPECT_EQ(Shown(2), "");
    // By default a CR alone is a new line too (Return sends CR only).
    Send("\rJ");
    Poll();
    EXPECT_EQ(Shown(1), "World");
    EXPECT_EQ(Shown(2), "J");
    Send("\r\n");

    // Enough lines to fill the 21 rows: the cursor line is the bottom row.
    for (int i = 0; i < 30; ++i) Send("line " + std::to_string(i) + "\r\n");
    Poll();
    EXPECT_EQ(Shown(19), "line 29");
    EXPECT_EQ(Shown(0), "line 10");
}

TEST(SerialAppPlace, OnASmallScreenTheMonitorMovesIntoView) {
    struct Case {
        int W, H;
        TRect Want;
    };
    const Case cases[] = {
        {100, 30, TRect(10, 5, 90, 28)},  // room enough: the usual place
        {80, 25, TRect(0, 0, 80, 23)},    // moved up and left, same size
        {85, 26, TRect(5, 1, 85, 24)},
        {70, 20, TRect(0, 0, 80, 23)},  // too small even so: top left
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.W) + "x" + std::to_string(c.H));
        ResetStartupLines();
        SetDefaultSettings();
        TPtyPair pty;
        ASSERT_TRUE(pty.Ok());
        pty.Rooted(0);
        TScriptedTerminal term(c.W, c.H);
        term.Then([](TScriptedTerminal& t) { t.PushKey(kbEnter); });
        TTOLVE app(term);
        app.RS232Window();
        ASSERT_NE(OutWinP, nullptr);
        EXPECT_EQ(OutWinP->GetBounds(), c.Want);
        if (c.W == 80) {
            // The cursor line is the bottom row of the interior, in sight.
            std::string text;
            for (int i = 0; i < 40; ++i) text += "n" + std::to_string(i) + "\r\n";
            text += "last";
            pty.Write(text);
            for (int i = 0;
                 i < 200 && static_cast<size_t>(OutWinP->Port.Ser->WaitingDataEx()) < text.size(); ++i)
                TPtyPair::Settle(10);
            app.Idle();
            app.Flush();
            EXPECT_EQ(term.Row(22).substr(0, 5),
                      "\xBA"
                      "last")
                << term.Text();
        }
    }
}

TEST_F(SerialAppTest, TypedKeysReachTheDevice) {
    struct Case {
        const char* Name;
        int RKey, Misc;
        std::string Sent;
        const char* Line0;
        const char* Line1;
    };
    const Case cases[] = {
        {"Return sends CR", 1, 0, std::string("ab\r\0", 4), "", ""},
        {"Return sends CR LF", 0, 0, std::string("ab\r\n\0", 5), "", ""},
        {"local echo shows one new line", 0, 1, std::string("ab\r\n\0", 5), "ab", ""},
        {"local echo with CR shows a new line too", 1, 1, std::string("ab\r\0", 4), "ab", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TermParams.RKey = c.RKey;
        TermParams.Misc = c.Misc;
        Open();
        for (uint16_t k : {uint16_t('a'), uint16_t('b'), uint16_t(kbEnter), uint16_t(kbLeft)}) {
            TEvent e = Key(k);
            App->HandleEvent(e);
        }
        EXPECT_EQ(Pty.Read(), c.Sent);
        EXPECT_EQ(Shown(0), c.Line0);
        EXPECT_EQ(Shown(1), c.Line1);
        if (c.Misc & 1) {
            EXPECT_EQ(TRS232Window::Screen.ZeilCnt, 1);
        }
        App->RS232WindowClose();
        EXPECT_EQ(OpenOn(Pty.SlavePath), 0);
    }
}

TEST_F(SerialAppTest, FeedbackSendsEveryReceivedByteBack) {
    TermParams.Misc = 2;
    Open();
    // The control byte at the end shows that the bytes go back unchanged, even one that leaves
    // nothing to see in the row.
    Send("xyz\r\n\x01");
    Poll();
    EXPECT_EQ(Pty.Read(), "xyz\r\n\x01");
    EXPECT_EQ(Shown(0), "xyz");
}

TEST_F(SerialAppTest, ClearDiscardsWaitingBytes) {
    Open();
    Send("shown");
    Poll();
    Send("junk");
    // Waits without the idle work, so the bytes are at the port but not yet read when the clear
    // command comes. Clearing the screen alone would let them show up afterwards.
    WaitArrived();
    TEvent e = Command(cmRSClear);
    App->HandleEvent(e);
    EXPECT_EQ(e.What, evNothing);
    EXPECT_EQ(Shown(0), "");
    EXPECT_EQ(TRS232Window::Screen.ZeilCnt, 0);
    // The home position: lines count from 0 and columns from 1.
    EXPECT_EQ(TRS232Window::Screen.SpalCnt, 1);
    Send("ok");
    Poll();
    EXPECT_EQ(Shown(0), "ok");
}

// The device sends one line and the program's loop runs on until the log
// holds it (two seconds at most); then the stamp the line got is compared
// with the moment it was sent.
class TLiveLine {
public:
    TLiveLine(TPtyPair& pty, std::string log, std::string text)
        : Pty(pty), Log(std::move(log)), Line(std::move(text)) {}
    // One look; true once the line is in the log or the time is up.
    bool Step() {
        using namespace std::chrono;
        if (!Sent) {
            Pty.Write(Line + "\r\n");
            SentAt = system_clock::now();
            Sent = true;
            return false;
        }
        const std::string log = ReadText(Log);
        const size_t at = log.find(Line + "\r\n");
        if (at != std::string::npos && at >= 13) {
            Stamp = log.substr(at - 13, 12);
            return true;
        }
        std::this_thread::sleep_for(milliseconds(1));
        return system_clock::now() - SentAt > seconds(2);
    }
    // Milliseconds from sending to the stamp; a large number when none came.
    long Delay() const {
        int h = 0, m = 0, sec = 0, ms = 0;
        if (std::sscanf(Stamp.c_str(), "%2d:%2d:%2d.%3d", &h, &m, &sec, &ms) != 4) return 1L << 30;
        const std::time_t t = std::chrono::system_clock::to_time_t(SentAt);
        std::tm local{};
        localtime_r(&t, &local);
        const long sentMs = ((local.tm_hour * 60L + local.tm_min) * 60 + local.tm_sec) * 1000 +
                            std::chrono::duration_cast<std::chrono::milliseconds>(
                                SentAt.time_since_epoch())
                                    .count() %
                                1000;
        const long day = 86400000L;
        return ((((h * 60L + m) * 60 + sec) * 1000 + ms - sentMs) % day + day + day / 2) % day -
               day / 2;
    }
    const std::string& Text() const { return Line; }

private:
    TPtyPair& Pty;
    std::string Log;
    std::string Line;
    bool Sent = false;
    std::chrono::system_clock::time_point SentAt;
    std::string Stamp;
};

TEST_F(SerialAppTest, ReadsWhateverIsInFrontAndStampsEachLineAsItArrives) {
    TFakeTools fake;
    const fs::path bin = fake.Dir / "hang";
    fs::create_directories(bin);
    fs::create_symlink(fs::path(getenv("TOLVE_FIXTURES")) / "bin" / "hang-with-child",
                       bin / "avrdude");
    McuSettings.Flasher = 1;  // a USB programmer: the monitor keeps its port
    Open();
    const std::string log = Pty.Root + "/live.log";
    ASSERT_TRUE(OutWinP->StartLog(log));
    TRS232Window::SetTimestamps(true);
    // A step of the script that looks once and comes again until done,
    // then presses key (none: done is set for the caller's loop).
    bool done = false;
    std::function<void(TScriptedTerminal&, TLiveLine&, uint16_t)> watch =
        [&](TScriptedTerminal& t, TLiveLine& line, uint16_t key) {
            if (!line.Step()) {
                t.Steps.push_front([&, key](TScriptedTerminal& u) { watch(u, line, key); });
                return;
            }
            done = true;
            if (key != 0) t.PushKey(key);
        };
    auto runLoop = [&] {
        while (!done) {
            TEvent e;
            App->GetEvent(e);
            if (e.What != evNothing) App->HandleEvent(e);
        }
    };
    const struct {
        const char* Name;
        std::function<void(TLiveLine&)> Front;
    } cases[] = {
        {"editor in front",
         [&](TLiveLine& line) {
             std::ofstream(Pty.Root + "/a.c") << "int x;\n";
             ASSERT_NE(App->InsertWindow(std::make_unique<TEditWindow>(
                           App->EditWindowBounds(), Pty.Root + "/a.c", wnNoNumber)),
                       nullptr);
             Term.Then([&](TScriptedTerminal& t) { watch(t, line, 0); });
             runLoop();
         }},
        {"menu bar active",
         [&](TLiveLine& line) {
             Term.PushKey(kbF10);
             Term.Then([&](TScriptedTerminal& t) { watch(t, line, kbEsc); });
             runLoop();
         }},
        {"message box",
         [&](TLiveLine& line) {
             Term.Then([&](TScriptedTerminal& t) { watch(t, line, kbEnter); });
             MessageBox("Look elsewhere", mfInformation | mfOKButton);
         }},
        {"file dialog",
         [&](TLiveLine& line) {
             char name[TFileDialog::RecordSize] = "*.*";
             Term.Then([&](TScriptedTerminal& t) { watch(t, line, kbEsc); });
             App->ExecuteDialog(
                 std::make_unique<TFileDialog>("*.*", "Open", "~N~ame", fdOKButton, 1), name);
         }},
        {"tool running",
         [&](TLiveLine& line) {
             const std::string path = getenv("PATH");
             setenv("PATH", (bin.string() + ":" + path).c_str(), 1);
             Term.DuringRun = [&](TRunTerminal& t) {
                 if (!done && line.Step()) {
                     done = true;
                     t.PushKey(kbEsc);
                 }
             };
             App->ResetMCU();
             Term.DuringRun = nullptr;
             setenv("PATH", path.c_str(), 1);
         }},
    };
    std::vector<std::string> sent;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        done = false;
        TLiveLine line(Pty, log, std::string("line from the board, ") + c.Name);
        c.Front(line);
        ASSERT_TRUE(done);
        const long delay = line.Delay();
        EXPECT_GE(delay, -1) << "stamped before it was sent";
        EXPECT_LE(delay, 50) << "stamped when the monitor came to read, not when it arrived";
        sent.push_back(line.Text());
    }
    TRS232Window::SetTimestamps(false);
    // The window took each line as it came, in front or not.
    OutWinP->Select();
    for (size_t i = 0; i < sent.size(); ++i) {
        const std::string row = Shown(static_cast<int>(i) + 1);
        EXPECT_NE(row.find(sent[i]), std::string::npos) << row;
    }
}

TEST_F(SerialAppTest, TheEventLoopWaitsOnTheMonitorsPortOnlyWhileItCanRead) {
    auto watched = [&] {
        std::vector<int> fds;
        App->WakeDescriptors(fds);
        return fds;
    };
    EXPECT_TRUE(watched().empty());
    Open();
    ASSERT_NE(OutWinP->Port.Ser, nullptr);
    EXPECT_EQ(watched(), std::vector<int>{OutWinP->Port.Ser->Handle()});
    OutWinP->HandOver();
    EXPECT_TRUE(watched().empty());
    OutWinP->TakeBack();
    ASSERT_EQ(OutWinP->PortState(), TPortState::Open);
    EXPECT_EQ(watched().size(), 1u);
    App->RS232WindowClose();
    EXPECT_TRUE(watched().empty());
}

TEST_F(SerialAppTest, TheMonitorWakesTheLoopForItsBlinkOnlyInFront) {
    using namespace std::chrono;
    const auto none = steady_clock::time_point::max();
    const auto now = steady_clock::now();
    EXPECT_EQ(App->MonitorDeadline(now), none);
    Open();
    // In front: the next step of the blink, the wall clock's .38 or .70.
    const auto due = App->MonitorDeadline(now);
    ASSERT_NE(due, none);
    EXPECT_GT(due, now);
    EXPECT_LE(due - now, 1001ms);
    const auto wall = system_clock::now() + (due - steady_clock::now());
    const auto h = duration_cast<milliseconds>(wall.time_since_epoch()).count() % 1000 / 10;
    EXPECT_TRUE(h == 38 || h == 70) << "woken at hundredth " << h;

    // Behind an editor the monitor has no deadline; the loop sleeps until
    // the clock's next second.
    App->NewEditWindow();
    EXPECT_EQ(App->MonitorDeadline(now), none);
    const auto gap = App->NextIdleDeadline(now) - TClockView::NextTick(now);
    EXPECT_LE(abs(duration_cast<milliseconds>(gap).count()), 5);

    // A reset pulse ends on time in any case.
    App->LinesUpAt = now + 100ms;
    EXPECT_EQ(App->MonitorDeadline(now), now + 100ms);
    App->LinesUpAt.reset();
}

TEST_F(SerialAppTest, SettingsAreRefusedWhileTheMonitorIsOpen) {
    Open();
    // A value other than the default, so that the check at the end would notice settings that were
    // reset as well as changed.
    TermParams.Baud = 3;
    std::string seen = WithMessage([&] { App->SetTermPara(); });
    EXPECT_NE(seen.find("Changing RS-232 settings"), std::string::npos) << seen;
    EXPECT_NE(seen.find("can only be done if"), std::string::npos);
    EXPECT_NE(seen.find("Monitor is stopped"), std::string::npos);
    // The dialog itself must not have opened behind or instead of the message.
    EXPECT_EQ(seen.find("RS-232 Settings"), std::string::npos);
    EXPECT_EQ(TermParams.Baud, 3);
}

TEST_F(SerialAppTest, SettingsDialogStoresOnOKOnlyAndTheNextOpeningUsesThem) {
    const TermSetPara before = TermParams;
    // Cancel (Esc) keeps everything, also what was changed in the dialog.
    bool shown = false;
    Term.Then([&](TScriptedTerminal& t) {
        shown = t.Text().find("RS-232 Settings") != std::string::npos;
        t.PushKey(kbDown);
        t.PushKey(kbTab);
        t.PushKey(kbDown);
        t.PushKey(kbEsc);
    });
    App->SetTermPara();
    EXPECT_TRUE(shown);
    EXPECT_EQ(TermParams, before);

    // COM2, 28800 baud, 2 stop bits, then OK.
    Term.Then([](TScriptedTerminal& t) {
        t.PushKey(kbDown);  // port COM2
        t.PushKey(kbTab);
        t.PushKey(kbDown);  // 19200
        t.PushKey(kbDown);  // 28800
        t.PushKey(kbTab);   // data bits
        t.PushKey(kbTab);   // stop bits
        t.PushKey(kbDown);  // 2
        t.PushKey(kbAltK);
    });
    App->SetTermPara();
    EXPECT_EQ(TermParams.Port, 1);
    EXPECT_EQ(TermParams.Baud, 8);
    EXPECT_EQ(TermParams.StopB, 1);
    EXPECT_EQ(TermParams.DataB, before.DataB);

    Link(1, Pty.SlavePath);
    Open();
    int in = 0, out = 0;
    ASSERT_EQ(GetExactBaud(OutWinP->Port.Ser->Handle(), in, out), 0);
    EXPECT_EQ(out, 28800);
    termios t{};
    ASSERT_EQ(tcgetattr(OutWinP->Port.Ser->Handle(), &t), 0);
    EXPECT_TRUE(t.c_cflag & CSTOPB);
}

TEST_F(SerialAppTest, ClosingReleasesThePortAndReopeningStartsEmpty) {
    Open();
    Send("before");
    Poll();
    EXPECT_EQ(Shown(0), "before");
    // The window's own close (close box, Alt+F3).
    TEvent e = Command(cmClose);
    // The command goes to the active window, which is the monitor just opened.
    App->HandleEvent(e);
    EXPECT_FALSE(TRS232Window::GetState());
    EXPECT_EQ(OutWinP, nullptr);
    EXPECT_FALSE(HasMonitorWindow());
    EXPECT_EQ(OpenOn(Pty.SlavePath), 0);
    // Closing with no monitor open must be harmless, since the window can go by its own close box
    // as well.
    App->RS232WindowClose();  // nothing left to close

    Open();
    // The text buffer is a static member and outlives the window, so it has to be emptied on
    // opening or "before" would still be there.
    EXPECT_EQ(Shown(0), "");
    App->RS232Window();  // a second open does nothing
    int monitors = 0;
    TProgram::DeskTop->ForEach(
        [&](TView* v) { monitors += dynamic_cast<TRS232Window*>(v) != nullptr; });
    EXPECT_EQ(monitors, 1);
    Send("again");
    Poll();
    EXPECT_EQ(Shown(0), "again");
    App->RS232WindowClose();
    EXPECT_FALSE(HasMonitorWindow());
    EXPECT_EQ(OpenOn(Pty.SlavePath), 0);
    EXPECT_FALSE(TRS232Window::GetState());
}

TEST_F(SerialAppTest, APortThatCannotBeOpenedIsReported) {
    std::ofstream(Pty.Root + "/dev/ttyS6") << "not a terminal";
    struct Case {
        int Port, Baud;
        const char* Said;
        const char* Why;
    };
    const Case cases[] = {
        {5, 6, "Cannot open /dev/ttyS5:", "No such file or directory"},
        {6, 6, "Cannot configure /dev/ttyS6:", "Inappropriate ioctl for device"},
        {0, 18, "Cannot configure /dev/ttyS0:", "Invalid argument"},  // a rate past the list
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Said);
        TermParams.Port = c.Port;
        TermParams.Baud = c.Baud;
        std::string seen = WithMessage([&] { App->RS232Window(); });
        EXPECT_NE(seen.find(c.Said), std::string::npos) << seen;
        EXPECT_NE(seen.find(c.Why), std::string::npos) << seen;
        EXPECT_FALSE(TRS232Window::GetState());
        EXPECT_EQ(OutWinP, nullptr);
        EXPECT_FALSE(HasMonitorWindow());
    }
    EXPECT_EQ(OpenOn(Pty.SlavePath), 0);
    // The settings were the trouble: they can be changed now.
    TermParams.Port = 0;
    TermParams.Baud = 6;
    Open();
}

TEST_F(SerialAppTest, AVanishedDeviceLeavesTheWindowWaitingForIt) {
    Open();
    // The pseudo-terminal plays a real device (one as such is never looked
    // for again: its number goes to the next program that asks).
    OutWinP->TreatPseudoTerminalsAsDevices(true);
    // Made while the first is there, so that it cannot get its number.
    TPtyPair again;
    ASSERT_TRUE(again.Ok());
    Send("bye");
    Poll();
    EXPECT_EQ(Shown(0), "bye");
    Pty.CloseMaster();
    // No message box: the window stays and says what happened.
    App->Idle();
    EXPECT_EQ(Term.Steps.size(), 0u);
    EXPECT_EQ(Shown(1), "-- device gone: /dev/ttyS0 (Input/output error) --");
    EXPECT_TRUE(TRS232Window::GetState());
    ASSERT_NE(OutWinP, nullptr);
    EXPECT_EQ(OutWinP->PortState(), TPortState::Gone);
    App->Flush();
    EXPECT_NE(Term.Row(6).find("RS-232 - device gone"), std::string::npos) << Term.Row(6);
    EXPECT_EQ(OpenOn(Pty.SlavePath), 0);

    // The open command tries at once and says why that did not help...
    TEvent e = Command(cmRSStart);
    App->HandleEvent(e);
    EXPECT_EQ(OutWinP->PortState(), TPortState::Gone);
    EXPECT_EQ(Shown(2), "-- /dev/ttyS0 is still away (No such file or directory) --");

    // ...and does not take another device under the same name.
    Link(0, again.SlavePath);
    e = Command(cmRSStart);
    App->HandleEvent(e);
    EXPECT_EQ(OutWinP->PortState(), TPortState::Gone);
    EXPECT_EQ(Shown(3), "-- /dev/ttyS0 now leads to another device: not opened --");
    EXPECT_EQ(Shown(4), "-- /dev/ttyS0 is still away (another device is there now) --");
    EXPECT_EQ(OpenOn(again.SlavePath), 0);

    // Closed and opened again, the monitor takes what is there now.
    App->RS232WindowClose();
    Open();
    OutWinP->TreatPseudoTerminalsAsDevices(true);
    Send("back", &again);
    Poll();
    EXPECT_EQ(Shown(0), "back");

    // This one goes away while a key is being sent.
    again.CloseMaster();
    e = Key('k');
    App->HandleEvent(e);
    App->Idle();
    EXPECT_EQ(OutWinP->PortState(), TPortState::Gone);
    EXPECT_TRUE(OutWinP->PortFailure().empty()) << OutWinP->PortFailure();
    EXPECT_TRUE(HasMonitorWindow());
    // Closing it works as always.
    App->RS232WindowClose();
    EXPECT_FALSE(TRS232Window::GetState());
    EXPECT_FALSE(HasMonitorWindow());
}

TEST_F(SerialAppTest, APortThatDoesNotComeBackOffersTheSettingsWithTheMonitorStopped) {
    struct Case {
        const char* Name;
        bool Choose;  // Yes to the question, then COM3 in the settings
    };
    TPtyPair other;
    ASSERT_TRUE(other.Ok());
    Link(2, other.SlavePath);
    for (const Case c : {Case{"declined", false}, Case{"another port chosen", true}}) {
        SCOPED_TRACE(c.Name);
        TermParams.Port = 0;
        // The case before removed this link, so it is made again.
        Link(0, Pty.SlavePath);
        Open();
        TRS232Window* w = OutWinP;
        // Puts the monitor in the state it has while a programmer uses its port; removing the name
        // then keeps the port from coming back.
        w->HandOver();
        ASSERT_EQ(unlink((Pty.Root + "/dev/ttyS0").c_str()), 0);
        // The wait for it is over by the next idle step.
        w->TakeBack(TRS232Window::TClock::now() -
                    std::chrono::milliseconds(TRS232Window::ReturnGraceMs));
        std::string question, settings;
        // Starts as true, so that a settings step that is not played makes the check below fail.
        bool activeInDialog = true;
        Term.Then([&](TScriptedTerminal& t) {
            question = t.Text();
            t.PushKey(c.Choose ? kbEnter : kbEsc);
        });
        if (c.Choose)
            Term.Then([&](TScriptedTerminal& t) {
                settings = t.Text();
                activeInDialog = w->PortState() != TPortState::Stopped;
                // Two steps down from COM1 reach COM3, port number 2, which was linked to the
                // other device above.
                t.PushKey(kbDown);
                t.PushKey(kbDown);
                t.PushKey(kbAltK);
            });
        App->Idle();
        EXPECT_EQ(Term.Steps.size(), 0u);
        EXPECT_NE(question.find("The monitor cannot reopen /dev/ttyS0:"), std::string::npos)
            << question;
        EXPECT_NE(question.find("No such file or directory"), std::string::npos) << question;
        EXPECT_NE(question.find("Choose another port for the monitor?"), std::string::npos);
        // It is still the same window object: choosing another port reopens the port inside it and
        // keeps its text.
        ASSERT_EQ(OutWinP, w);
        EXPECT_TRUE(TRS232Window::GetState());
        if (c.Choose) {
            EXPECT_NE(settings.find("RS-232 Settings"), std::string::npos) << settings;
            EXPECT_FALSE(activeInDialog);
            EXPECT_EQ(TermParams.Port, 2);
            ASSERT_EQ(w->PortState(), TPortState::Open);
            Send("other\r\n", &other);
            Poll();
            EXPECT_EQ(Shown(0), "-- port handed to the programmer --");
            EXPECT_EQ(Shown(2), "-- /dev/ttyS0 did not come back (No such file or directory) --");
            EXPECT_EQ(Shown(3), "-- /dev/ttyS2 opened --");
            EXPECT_EQ(Shown(4), "other");
        } else {
            // Declining changes nothing: the setting is kept and the window goes on showing that
            // its device is gone.
            EXPECT_EQ(TermParams.Port, 0);
            EXPECT_EQ(w->PortState(), TPortState::Gone);
        }
        App->RS232WindowClose();
    }
}

TEST_F(SerialAppTest, ProgrammersOnTheMonitorsDeviceGetThePortAndGiveItBack) {
    TFakeTools fake;
    fake.Play("avrdude", "exclusive", "yes");
    fake.Play("avr-size", "out", "Program: 64 bytes\n");
    fake.Play("avr-objcopy", "write-last", ":00000001FF\n");
    std::string dir = Pty.Root + "/src";
    fs::create_directories(dir);
    std::ofstream(dir + "/blink.c") << "int main(void) { return 0; }\n";
    ASSERT_NE(App->InsertWindow(std::make_unique<TEditWindow>(App->EditWindowBounds(),
                                                              dir + "/blink.c", wnNoNumber)),
              nullptr);
    // The monitor uses COM2, the serial cable COM1: two names, one device.
    Link(1, Pty.SlavePath);
    TermParams.Port = 1;
    McuSettings.Flasher = FlasherSerialCable;
    FuseSettings.Flasher = FlasherSerialCable;
    ProgPortSetting = 1;
    struct Case {
        const char* Name;
        std::function<void()> Run;
        int Runs = 1;       // avrdude runs, each finding the port free
        int HandOvers = 1;  // the port is given back between them
    };
    const Case cases[] = {
        {"flash", [&] { App->FlashMCU(); }},
        {"reset", [&] { App->ResetMCU(); }},
        {"reset that fails",
         [&] {
             fake.Play("avrdude", "exit", "1");
             App->ResetMCU();
             fs::remove(fake.Dir / "avrdude.exit");
         }},
        {"build and flash", [&] { App->BuildAndFlash(); }},
        // Read the fuses, then (after the question) write them and read
        // them back.
        {"fuses",
         [&] {
             fake.PlayChip({{"lfuse", "0x62"}, {"hfuse", "0xdf"}, {"efuse", "0xf9"}});
             Term.Then([](TScriptedTerminal& t) { t.PushKey('y'); });  // Yes
             App->FlashFuse();
         },
         3, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Open();
        OutWinP->Select();
        Send("before\r\n");
        Poll();
        fs::remove(fake.Dir / "avrdude.port");
        c.Run();
        std::string free;
        for (int i = 0; i < c.Runs; ++i) free += "free\n";
        EXPECT_EQ(ReadText(fake.Dir / "avrdude.port"), free) << [] {
            std::string all;
            for (int i = 0; i < LineCount; ++i) all += Lines[size_t(i)] + "\n";
            return all;
        }();
        ASSERT_NE(OutWinP, nullptr);
        ASSERT_EQ(OutWinP->PortState(), TPortState::Open);
        OutWinP->Select();
        Send("booted\r\n");
        Poll();
        EXPECT_EQ(Shown(0), "before");
        for (int i = 0; i < c.HandOvers; ++i) {
            EXPECT_EQ(Shown(1 + 2 * i), "-- port handed to the programmer --");
            EXPECT_EQ(Shown(2 + 2 * i), "-- port reopened --");
        }
        EXPECT_EQ(Shown(1 + 2 * c.HandOvers), "booted");
        App->RS232WindowClose();
    }

    // Another device, or a programmer on USB: the monitor keeps its port.
    TPtyPair other;
    ASSERT_TRUE(other.Ok());
    Link(2, other.SlavePath);
    const struct {
        const char* Name;
        int32_t Flasher, Port;
    } keeps[] = {{"other device", FlasherSerialCable, 3}, {"USBasp", 1, 1}};
    for (const auto& k : keeps) {
        SCOPED_TRACE(k.Name);
        McuSettings.Flasher = k.Flasher;
        ProgPortSetting = k.Port;
        Open();
        fs::remove(fake.Dir / "avrdude.port");
        App->ResetMCU();
        EXPECT_EQ(OutWinP->PortState(), TPortState::Open);
        EXPECT_EQ(Shown(0), "");
        EXPECT_EQ(ReadText(fake.Dir / "avrdude.port"), k.Flasher == 1 ? "" : "free\n");
        App->RS232WindowClose();
    }
}

// The Leonardo's touch: the monitor on the board's port lets go of it for
// the touch, avrdude runs on the port the boot loader came up on (another
// name), and the monitor takes its port back once the program runs again.
TEST_F(SerialAppTest, TheTouchGetsTheMonitorsPortAndAvrdudeTheBootLoaders) {
    TFakeTools fake;
    fake.Play("avrdude", "exclusive", "yes");
    fake.Play("avr-size", "out", "Program: 64 bytes\n");
    fake.Play("avr-objcopy", "write-last", ":00000001FF\n");
    const std::string dir = Pty.Root + "/src", acm0 = Pty.Root + "/dev/ttyACM0",
                      acm1 = Pty.Root + "/dev/ttyACM1";
    fs::create_directories(dir);
    std::ofstream(dir + "/blink.c") << "int main(void) { return 0; }\n";
    ASSERT_NE(App->InsertWindow(std::make_unique<TEditWindow>(App->EditWindowBounds(),
                                                              dir + "/blink.c", wnNoNumber)),
              nullptr);
    ASSERT_EQ(symlink(Pty.SlavePath.c_str(), acm0.c_str()), 0);
    TermParams.Port = MonitorPortDevice;
    SettingsExt.MonitorDevice = "/dev/ttyACM0";
    McuSettings.Flasher = FlasherLeonardo;
    ProgPortSetting = ProgPortDevice;
    SettingsExt.ProgrammerDevice = "/dev/ttyACM0";
    Open();
    OutWinP->Select();
    Send("before\r\n");
    Poll();
    TPtyPair boot;
    ASSERT_TRUE(boot.Ok());
    TPortState during = TPortState::Open;
    bool restarted = false;
    Term.DuringRun = [&](TRunTerminal&) {
        const std::string last = LineCount > 0 ? Lines[size_t(LineCount - 1)] : "";
        if (restarted || last.find("Touching") == std::string::npos) return;
        // The board restarts into its boot loader, which comes up under
        // another name.
        during = OutWinP->PortState();
        unlink(acm0.c_str());
        ASSERT_EQ(symlink(boot.SlavePath.c_str(), acm1.c_str()), 0);
        restarted = true;
    };
    App->FlashMCU();
    Term.DuringRun = nullptr;
    // Flashed: the program runs again and its port is back.
    unlink(acm1.c_str());
    ASSERT_EQ(symlink(Pty.SlavePath.c_str(), acm0.c_str()), 0);
    for (int i = 0; i < 300 && OutWinP && OutWinP->PortState() != TPortState::Open; ++i) {
        App->Idle();
        TPtyPair::Settle(10);
    }
    std::string all;
    for (int i = 0; i < LineCount; ++i) all += Lines[size_t(i)] + "\n";
    EXPECT_EQ(during, TPortState::HandedOver);
    EXPECT_NE(all.find("Touching " + acm0 + " at 1200 baud...\nBoot loader found at " + acm1),
              std::string::npos)
        << all;
    const auto calls = fake.Calls();
    ASSERT_FALSE(calls.empty()) << all;
    const auto& argv = calls.back();
    const auto p = std::find(argv.begin(), argv.end(), "-P");
    ASSERT_NE(p, argv.end());
    EXPECT_EQ(*(p + 1), acm1);
    EXPECT_EQ(ReadText(fake.Dir / "avrdude.port"), "free\n");
    ASSERT_NE(OutWinP, nullptr);
    EXPECT_EQ(OutWinP->PortState(), TPortState::Open);
    OutWinP->Select();
    Send("booted\r\n");
    Poll();
    EXPECT_EQ(Shown(0), "before");
    EXPECT_EQ(Shown(1), "-- port handed to the programmer --");
    // The board's port was away while the boot loader ran.
    EXPECT_EQ(Shown(2), "-- waiting for /dev/ttyACM0 to come back --");
    EXPECT_EQ(Shown(3), "-- port reopened --");
    EXPECT_EQ(Shown(4), "booted");
    App->RS232WindowClose();
    SettingsExt.MonitorDevice.clear();
    SettingsExt.ProgrammerDevice.clear();
}

TEST_F(SerialAppTest, ACancelledProgrammerGivesThePortBackToo) {
    TFakeTools fake;
    // An avrdude that never ends, as one waiting for a board that does not answer.
    const fs::path bin = fake.Dir / "hang";
    fs::create_directories(bin);
    fs::create_symlink(fs::path(getenv("TOLVE_FIXTURES")) / "bin" / "hang-with-child",
                       bin / "avrdude");
    const std::string path = getenv("PATH");
    setenv("PATH", (bin.string() + ":" + path).c_str(), 1);
    McuSettings.Flasher = FlasherSerialCable;
    ProgPortSetting = 1;
    Open();
    std::string during;
    Term.DuringRun = [&](TRunTerminal& t) {
        const bool waiting = LineCount > 0 && Lines[size_t(LineCount - 1)].find(
                                                  "waiting for the device") != std::string::npos;
        // Acts once, when the tool's message has arrived. The check of LineCount above keeps the
        // index from going below 0.
        if (!during.empty() || !waiting) return;
        // Brings the monitor's newest line to the terminal before the screen is copied.
        App->Flush();
        during = t.Text();
        t.PushKey(kbEsc);
    };
    App->ResetMCU();
    // The hook refers to local variables of this test, while the terminal lives on into TearDown,
    // so it is removed here.
    Term.DuringRun = nullptr;
    setenv("PATH", path.c_str(), 1);
    // While it ran, the window said where its port was.
    EXPECT_NE(during.find("-- port handed to the programmer --"), std::string::npos) << during;
    ASSERT_GT(LineCount, 0);
    EXPECT_EQ(Lines[size_t(LineCount - 1)], "avrdude was cancelled");
    // Cancelling goes the same way back as a normal end: the port is open again as soon as the
    // call returns.
    ASSERT_EQ(OutWinP->PortState(), TPortState::Open);
    Send("booted\r\n");
    Poll();
    EXPECT_EQ(Shown(1), "-- port reopened --");
    EXPECT_EQ(Shown(2), "booted");
}

// The Plot window reads the numbers the monitor receives while both are
// open, whatever is in front; closed, it reads nothing and comes back empty.
TEST_F(SerialAppTest, ThePlotGetsTheNumbersTheMonitorReceives) {
    Open();
    App->RS232Plot();
    ASSERT_NE(App->Plot, nullptr);
    TPlotWindow* plot = App->Plot;
    App->RS232Plot();
    EXPECT_EQ(App->Plot, plot) << "a second Plot brings the same window to the front";
    Send("booting...\r\nt=21.5 h=40\r\n21.7,");
    Poll();
    Send("41\r\n");
    Poll();
    const TPlotData& data = App->Plot->View->Data;
    ASSERT_EQ(data.Count(), 2u);
    EXPECT_EQ(data.At(0, 0), 21.5);
    EXPECT_EQ(data.Series()[2].Name, "1");
    EXPECT_EQ(data.At(3, 1), 41.0);
    EXPECT_EQ(Shown(1), "t=21.5 h=40") << "the monitor shows the lines as before";
    App->Plot->Close();
    EXPECT_EQ(App->Plot, nullptr);
    Send("1,2\r\n");
    Poll();
    App->RS232Plot();
    EXPECT_EQ(App->Plot->View->Data.Count(), 0u);
}

// Line control while the monitor is open: a pseudo-terminal has no modem
// lines, which is said (and the menu keeps what the lines are); a break
// and bytes typed as hex reach the device; local echo switches.
TEST_F(SerialAppTest, LineControlWhileTheMonitorIsOpen) {
    Open();
    auto param = [&](uint16_t command) { return FindItem(App->MenuBar->Menu, command)->Param; };
    const std::string said = WithMessage([&] { App->MonitorLine(cmRSDtr); });
    EXPECT_NE(said.find("Cannot set DTR on"), std::string::npos) << said;
    EXPECT_NE(said.find("Inappropriate ioctl for device"), std::string::npos) << said;
    EXPECT_EQ(param(cmRSDtr), "Ctrl+F10  On");
    const std::string reset = WithMessage([&] { App->MonitorLine(cmRSResetBoard); });
    EXPECT_NE(reset.find("Cannot drop DTR and RTS"), std::string::npos) << reset;
    // A break: no message at all (a message box would wait for a key the
    // script does not give).
    App->MonitorLine(cmRSBreak);
    // Hex: typed into the dialog, sent as bytes.
    Term.Then([&](TScriptedTerminal& t) {
        for (char c : std::string("55 aa 0d")) t.PushKey(static_cast<uint8_t>(c));
        t.PushKey(kbEnter);
    });
    App->MonitorLine(cmRSSendHex);
    App->ServeMonitor();
    EXPECT_EQ(Pty.Read(), std::string("\x55\xAA\x0D"));
    const bool echo = (TermParams.Misc & 1) != 0;
    App->MonitorLine(cmRSEcho);
    EXPECT_EQ((TermParams.Misc & 1) != 0, !echo);
    EXPECT_EQ(param(cmRSEcho), echo ? "Shift+F11  Off" : "Shift+F11  On");
    App->MonitorLine(cmRSEcho);
}

// UTF-8 from the device shows as its characters, wide ones in two cells;
// typed beyond ASCII goes out as UTF-8. Code page 437 keeps today's bytes.
TEST_F(SerialAppTest, Utf8BothWays) {
    Open();
    Send("h\xc3\xa9llo \xe2\x82\xac \xe4\xb8\xad!\r\n");
    Poll();
    App->Flush();
    EXPECT_NE(Term.RowUtf8(IY).find("\u2551h\xc3\xa9llo \xe2\x82\xac \xe4\xb8\xad!   "),
              std::string::npos)
        << Term.RowUtf8(IY);
    TEvent key;
    key.What = evKeyDown;
    key.KeyDown.KeyCode = 0x81;  // the code page byte of the key
    key.KeyDown.CodePoint = U'\u00FC';
    App->HandleEvent(key);
    App->ServeMonitor();
    EXPECT_EQ(Pty.Read(), "\xc3\xbc");
    App->ToggleMonitorUtf8();
    EXPECT_FALSE(TRS232Window::Screen.Utf8);
    key.What = evKeyDown;
    App->HandleEvent(key);
    App->ServeMonitor();
    EXPECT_EQ(Pty.Read(), "\x81");
    App->ToggleMonitorUtf8();
    EXPECT_TRUE(TRS232Window::Screen.Utf8);
}
