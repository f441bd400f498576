#include "tui/terminal/ncurses_terminal.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tui/core/cell_clusters.h"
#include "tui/terminal/pty_output.h"

namespace {

// The terminal on a pseudo-terminal: the test plays the user's terminal on
// the master side, reading what is drawn and typing bytes.
class NcursesTerminalTest : public testing::Test {
protected:
    void SetUp() override {
        struct winsize ws {};
        ws.ws_row = 6;
        ws.ws_col = 20;
        ASSERT_EQ(openpty(&Master, &Slave, nullptr, nullptr, &ws), 0);
        Term = std::make_unique<TNcursesTerminal>(Slave, Slave, "xterm-256color");
        ASSERT_TRUE(Term->Ok());
    }
    // The terminal goes first, while both descriptors are still open, and what it wrote on the way
    // out is drained before they close.
    void TearDown() override {
        Term.reset();
        Output();
        close(Master);
        close(Slave);
    }

    // Everything written since the last call.
    std::string Output() { return ReadPtyOutput(Master); }
    // A failed assertion here leaves only this helper; the calling test runs on and then fails on
    // the missing events.
    void Type(const std::string& bytes) {
        ASSERT_EQ(write(Master, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }
    std::vector<TCell> Frame(TPoint size, TCell fill) {
        return std::vector<TCell>(static_cast<size_t>(size.X * size.Y), fill);
    }

    int Master = -1;
    int Slave = -1;
    std::unique_ptr<TNcursesTerminal> Term;
};

TEST_F(NcursesTerminalTest, StartsWithMouseReportingAndTheTerminalSize) {
    const std::string out = Output();
    EXPECT_NE(out.find("\x1b[?1006h"), std::string::npos);
    EXPECT_NE(out.find("\x1b[?2004h"), std::string::npos) << "bracketed paste";
    EXPECT_EQ(Term->Size(), (TPoint{20, 6}));
    // No UTF-8 locale is needed in the environment: we fall back to one.
    EXPECT_TRUE(Term->Unicode());
}

TEST_F(NcursesTerminalTest, TypedBytesBecomeKeys) {
    Output();
    // Enter and Ctrl+J stay apart, Ctrl+Q / Ctrl+S are not flow control.
    Type("\r\n\x11\x13\x1b[1;5D\x1b[<0;3;2M");
    // The loop ends at five keys or after 500 ms without an event, so a lost key shows up in the
    // comparison instead of hanging the test.
    std::vector<uint16_t> keys;
    TEvent ev;
    while (keys.size() < 5 && Term->GetEvent(ev, 500)) keys.push_back(ev.KeyDown.KeyCode);
    EXPECT_EQ(keys, (std::vector<uint16_t>{kbEnter, kbCtrlJ, kbCtrlQ, kbCtrlS, kbCtrlLeft}));
    ASSERT_TRUE(Term->GetEvent(ev, 500));
    EXPECT_EQ(ev.What, evMouseDown);
    // Mouse reports count from 1, so column 3, row 2 becomes {2, 1}.
    EXPECT_EQ(ev.Mouse.Where, (TPoint{2, 1}));
}

TEST_F(NcursesTerminalTest, APasteIsOneEventAndOutwaitsTheEscTimeout) {
    Output();
    Type("\x1b[200~int x;\r\x1b[201~");
    TEvent ev;
    ASSERT_TRUE(Term->GetEvent(ev, 500));
    EXPECT_EQ(ev.What, evPaste);
    EXPECT_EQ(ev.Paste.Text(), "int x;\r");
    // A paste arriving in pieces is not cut short where a key sequence would be.
    Type("\x1b[200~ab");
    EXPECT_FALSE(Term->GetEvent(ev, 4 * TNcursesTerminal::kEscTimeoutMs));
    Type("c\x1b[201~q");
    ASSERT_TRUE(Term->GetEvent(ev, 500));
    EXPECT_EQ(ev.Paste.Text(), "abc");
    ASSERT_TRUE(Term->GetEvent(ev, 500));
    EXPECT_EQ(ev.KeyDown.KeyCode, 'q');
}

TEST_F(NcursesTerminalTest, EndingHandsBackPasteAndMouseModes) {
    Output();
    Term.reset();
    const std::string out = Output();
    EXPECT_NE(out.find("\x1b[?2004l"), std::string::npos);
    EXPECT_NE(out.find("\x1b[?1000l"), std::string::npos);
}

TEST_F(NcursesTerminalTest, LoneEscArrivesAfterItsTimeout) {
    using Clock = std::chrono::steady_clock;
    Type("\x1b");
    TEvent ev;
    auto start = Clock::now();
    ASSERT_TRUE(Term->GetEvent(ev, 1000));
    auto waited = Clock::now() - start;
    EXPECT_EQ(ev.KeyDown.KeyCode, kbEsc);
    // The lower bound allows 5 ms of timer slack. The upper one lies well below the 1000 ms passed
    // to GetEvent, so the key must come from the Esc timeout and not from the end of the caller's
    // wait.
    EXPECT_GE(waited, std::chrono::milliseconds(TNcursesTerminal::kEscTimeoutMs - 5));
    EXPECT_LT(waited, std::chrono::milliseconds(500));
}

TEST_F(NcursesTerminalTest, IdleWaitHonoursTheTimeout) {
    using Clock = std::chrono::steady_clock;
    TEvent ev;
    auto start = Clock::now();
    EXPECT_FALSE(Term->GetEvent(ev, 40));
    auto waited = Clock::now() - start;
    EXPECT_GE(waited, std::chrono::milliseconds(39));
    EXPECT_LT(waited, std::chrono::milliseconds(400));
}

TEST_F(NcursesTerminalTest, SendsOnlyWhatChanged) {
    Output();
    std::vector<TCell> frame = Frame(Term->Size(), MakeCell(' ', 0x17));
    frame[0] = MakeCell(0xC9, 0x1F);
    frame[1] = MakeCell(0xF0, 0x1F);
    // With 20 columns, index 25 is column 5 of row 1, away from the glyphs in row 0.
    frame[25] = MakeCell('Q', 0x4E);
    Term->WriteFrame(frame.data(), 20, 6);
    std::string first = Output();
    EXPECT_NE(first.find("╔≡"), std::string::npos);
    EXPECT_NE(first.find('Q'), std::string::npos);

    Term->WriteFrame(frame.data(), 20, 6);
    // Only the glyph is looked for, so an unchanged frame may still send cursor or attribute
    // sequences.
    EXPECT_EQ(Output().find("╔"), std::string::npos);

    frame[25] = MakeCell('R', 0x4E);
    Term->WriteFrame(frame.data(), 20, 6);
    std::string third = Output();
    EXPECT_NE(third.find('R'), std::string::npos);
    EXPECT_EQ(third.find("╔"), std::string::npos);
}

TEST_F(NcursesTerminalTest, CharactersBeyondTheCodePageGoOutAsThemselves) {
    Output();
    std::vector<TCell> frame = Frame(Term->Size(), MakeCell(' ', 0x17));
    frame[0] = MakeCodeCell(U'\u00FC', 0x81, 0x17);  // ü
    frame[1] = MakeCodeCell(U'\u4E2D', '?', 0x17);   // 中, two cells
    frame[2] = MakeTrailerCell(0x17);
    frame[3] = MakeCell('x', 0x17);
    // A wide character whose right half was covered cannot be shown whole;
    // nor can a control character.
    frame[20] = MakeCodeCell(U'\u6587', '?', 0x17);
    frame[21] = MakeCell('y', 0x17);
    frame[22] = MakeCodeCell(U'\u0085', '?', 0x17);
    Term->WriteFrame(frame.data(), 20, 6);
    const std::string out = Output();
    EXPECT_NE(out.find("ü中x"), std::string::npos) << out;
    EXPECT_EQ(out.find("文"), std::string::npos);
    // Index 20 starts row 1. The wide character without its trailer and the control character each
    // turn into one '?', which keeps 'y' in its column.
    EXPECT_NE(out.find("?y?"), std::string::npos) << out;
    EXPECT_EQ(out.find("\xC2\x85"), std::string::npos);

    // The trailer changing alone redraws the character it belongs to.
    frame[2] = MakeCell('z', 0x17);
    Term->WriteFrame(frame.data(), 20, 6);
    // Cell 1 still holds the same value, but without its trailer it now has to become '?'.
    // Comparing each cell only with its own old value would leave the old character on screen.
    EXPECT_NE(Output().find("?z"), std::string::npos);
}

TEST_F(NcursesTerminalTest, ATypedCharacterKeepsItsCodePoint) {
    // Two bytes and then three arrive in one write and must give two events, one for each
    // character.
    Type("\xC3\xA4\xE4\xB8\xAD");
    TEvent ev;
    ASSERT_TRUE(Term->GetEvent(ev, 500));
    EXPECT_EQ(ev.KeyDown.CodePoint, U'\u00E4');
    EXPECT_EQ(ev.KeyDown.CharCode(), 0x84);  // its code page 437 byte
    ASSERT_TRUE(Term->GetEvent(ev, 500));
    EXPECT_EQ(ev.KeyDown.CodePoint, U'\u4E2D');
    // The code page has no byte for this character, so only CodePoint tells it from a typed
    // question mark.
    EXPECT_EQ(ev.KeyDown.CharCode(), '?');
}

TEST_F(NcursesTerminalTest, ResizeIsReportedAndRepaintsEverything) {
    std::vector<TCell> frame = Frame(Term->Size(), MakeCell(0xB0, 0x07));
    Term->WriteFrame(frame.data(), 20, 6);
    Output();

    struct winsize ws {};
    ws.ws_row = 8;
    ws.ws_col = 30;
    ASSERT_EQ(ioctl(Master, TIOCSWINSZ, &ws), 0);
    raise(SIGWINCH);  // the pty is not our controlling terminal
    TEvent ev;
    ASSERT_TRUE(Term->GetEvent(ev, 1000));
    EXPECT_EQ(ev.What, evCommand);
    EXPECT_EQ(ev.Message.Command, cmScreenResized);
    // The new size must be in place once the event is delivered, because the next frame is built
    // from it.
    EXPECT_EQ(Term->Size(), (TPoint{30, 8}));

    frame = Frame(Term->Size(), MakeCell(0xB0, 0x07));
    Term->WriteFrame(frame.data(), 30, 8);
    std::string out = Output();
    size_t shades = 0;
    // Stepping by one byte is enough: the search cannot match again inside the three bytes of a
    // glyph.
    for (size_t at = out.find("░"); at != std::string::npos; at = out.find("░", at + 1)) ++shades;
    // curses may repeat a glyph with one sequence; at least every row is drawn.
    EXPECT_GE(shades, 8u);
}

TEST_F(NcursesTerminalTest, SuspendHandsBackAndResumeRepaints) {
    std::vector<TCell> frame = Frame(Term->Size(), MakeCell('k', 0x07));
    Term->WriteFrame(frame.data(), 20, 6);
    Output();
    Term->Suspend();
    std::string out = Output();
    EXPECT_NE(out.find("\x1b[?1000l"), std::string::npos);
    EXPECT_NE(out.find("\x1b[?2004l"), std::string::npos);
    Term->Resume();
    out = Output();
    EXPECT_NE(out.find("\x1b[?1000h"), std::string::npos);
    EXPECT_NE(out.find("\x1b[?2004h"), std::string::npos);
    Term->WriteFrame(frame.data(), 20, 6);
    EXPECT_NE(Output().find('k'), std::string::npos);
}

// A shell run from the program (or a stop) may resize the terminal while
// the resize signal goes to the shell: Resume reports the size it finds,
// even when curses already took it on its way back.
TEST_F(NcursesTerminalTest, ResumeReportsASizeThatChangedWhileSuspended) {
    Term->Suspend();
    struct winsize ws {};
    ws.ws_row = 9;
    ws.ws_col = 33;
    ASSERT_EQ(ioctl(Master, TIOCSWINSZ, &ws), 0);
    Term->Resume();
    TEvent ev;
    ASSERT_TRUE(Term->GetEvent(ev, 0));
    EXPECT_EQ(ev.What, evCommand);
    EXPECT_EQ(ev.Message.Command, cmScreenResized);
    EXPECT_EQ(Term->Size(), (TPoint{33, 9}));
}

// A cell of a whole cluster goes out whole: a letter with its mark through
// curses, a ZWJ family and a flag (more than a curses cell holds) over the
// base curses drew, in the cell's colours; the cursor goes back.
TEST_F(NcursesTerminalTest, ClusterCellsGoOutWhole) {
    TCellClusters texts;
    Term->UseClusters(&texts);
    const std::string family = "\U0001F468\u200D\U0001F469\u200D\U0001F467";
    const std::string flag = "\U0001F1E9\U0001F1EA";
    std::vector<TCell> frame = Frame(Term->Size(), MakeCell(' ', 0x07));
    frame[0] = CellWithCluster(MakeCodeCell('e', 'e', 0x07), texts.Intern("e\u0301"));
    frame[1] = MakeCell('x', 0x07);
    frame[3] = CellWithCluster(MakeCodeCell(0x1F468, '?', 0x1E), texts.Intern(family));
    frame[4] = MakeTrailerCell(0x1E);
    frame[6] = CellWithCluster(MakeCodeCell(0x1F1E9, '?', 0x07), texts.Intern(flag));
    frame[7] = MakeTrailerCell(0x07);
    Term->SetCursor({10, 2}, true, false);
    Output();
    Term->WriteFrame(frame.data(), 20, 6);
    const std::string out = Output();
    EXPECT_NE(out.find("e\u0301x"), std::string::npos);
    const size_t at = out.find(family);
    ASSERT_NE(at, std::string::npos);
    EXPECT_NE(out.find(flag), std::string::npos);
    // Placed on its cell, in its colours (yellow on blue), and after it all
    // the cursor is back on row 3, column 11.
    EXPECT_NE(out.rfind("\x1b[1;4H", at), std::string::npos);
    EXPECT_NE(out.substr(0, at).find("44m"), std::string::npos);
    EXPECT_TRUE(out.ends_with("\x1b[3;11H")) << out;
    // A terminal that draws the three people one by one covers the four
    // cells after the family: they are written again behind it.
    const size_t behind = out.find("\x1b[1;6H", at);
    ASSERT_NE(behind, std::string::npos);
    EXPECT_NE(out.find(" \U0001F1E9  ", behind), std::string::npos) << out.substr(behind);

    // Unchanged, nothing goes out again.
    Term->WriteFrame(frame.data(), 20, 6);
    EXPECT_EQ(Output().find(family), std::string::npos);
    // Another cluster on the same base is sent, though curses saw no change.
    frame[3] = CellWithCluster(frame[3], texts.Intern("\U0001F468\u200D\U0001F466"));
    Term->WriteFrame(frame.data(), 20, 6);
    EXPECT_NE(Output().find("\U0001F468\u200D\U0001F466"), std::string::npos);
}

TEST(NcursesTerminal, UnknownTerminalTypeIsReportedNotFatal) {
    int master = -1, slave = -1;
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    {
        // The inner block destroys the terminal before its descriptors are closed. Until then a
        // terminal that is not Ok must still accept calls: GetEvent returns false and WriteFrame
        // comes back without crashing.
        TNcursesTerminal term(slave, slave, "no-such-terminal-type");
        EXPECT_FALSE(term.Ok());
        TEvent ev;
        EXPECT_FALSE(term.GetEvent(ev, 0));
        TCell cell = MakeCell('x', 7);
        term.WriteFrame(&cell, 1, 1);
    }
    close(master);
    close(slave);
}

}  // namespace

TEST_F(NcursesTerminalTest, AWaitEndsAsSoonAsADescriptorToWakeOnIsReadyAndKeysGoFirst) {
    using Clock = std::chrono::steady_clock;
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    const int fds[] = {pipeFds[0]};
    Term->WakeOn(fds);
    TEvent ev;
    // Nothing ready: the wait takes its time as before.
    EXPECT_FALSE(Term->GetEvent(ev, 30));
    ASSERT_EQ(write(pipeFds[1], "x", 1), 1);
    Type("a");
    // A key waiting is handed out first...
    ASSERT_TRUE(Term->GetEvent(ev, 5000));
    EXPECT_EQ(ev.KeyDown.KeyCode & 0xFF, 'a');
    // ...then the ready descriptor ends the wait long before its time.
    auto start = Clock::now();
    EXPECT_FALSE(Term->GetEvent(ev, 5000));
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(2500));
    // Once it is not to be woken on any more, the wait is the time again.
    Term->WakeOn({});
    start = Clock::now();
    EXPECT_FALSE(Term->GetEvent(ev, 30));
    EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(29));
    close(pipeFds[0]);
    close(pipeFds[1]);
}

namespace {

// Reads the master side all the time, as a terminal does: a big frame does
// not fit into the pseudo-terminal's buffer.
class TPtyReader {
public:
    explicit TPtyReader(int master)
        : Master(master), Thread([this] {
              char buf[4096];
              while (!Stop) {
                  pollfd p{Master, POLLIN, 0};
                  if (poll(&p, 1, 5) <= 0) continue;
                  const ssize_t n = read(Master, buf, sizeof buf);
                  if (n <= 0) break;
                  std::lock_guard<std::mutex> lock(Mutex);
                  Got.append(buf, static_cast<size_t>(n));
              }
          }) {}
    ~TPtyReader() {
        Stop = true;
        Thread.join();
    }
    // What arrived since the last call, once the output has been quiet a while.
    std::string Take() {
        size_t seen = SIZE_MAX;
        for (;;) {
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
            std::lock_guard<std::mutex> lock(Mutex);
            if (Got.size() == seen) break;
            seen = Got.size();
        }
        std::lock_guard<std::mutex> lock(Mutex);
        return std::exchange(Got, {});
    }

private:
    int Master;
    std::atomic<bool> Stop{false};
    std::mutex Mutex;
    std::string Got;
    std::thread Thread;
};

TEST(NcursesTerminalFrames, AFrameGoesOutInOneWriteAndWaitsWhileKeysAreTypedAhead) {
    struct winsize ws {};
    ws.ws_row = 30;
    ws.ws_col = 100;
    int master = -1, slave = -1;
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, &ws), 0);
    {
        TPtyReader reader(master);
        TNcursesTerminal term(slave, slave, "xterm-256color");
        ASSERT_TRUE(term.Ok());
        reader.Take();
        // A page where every cell differs from its neighbours: thousands of
        // bytes of colours, box lines and letters.
        std::vector<TCell> frame(100 * 30);
        for (size_t i = 0; i < frame.size(); ++i)
            frame[i] = MakeCell(i % 3 == 0 ? 0xCD : static_cast<uint8_t>('a' + i % 26),
                                static_cast<uint8_t>(i % 7 * 16 + i % 15 + 1));
        uint64_t writes = term.OutputWrites();
        uint64_t bytes = term.OutputBytes();
        term.Present(frame.data(), 100, 30, {3, 4}, true, false);
        std::string out = reader.Take();
        EXPECT_EQ(term.OutputWrites() - writes, 1u);
        EXPECT_GT(out.size(), 6000u);
        EXPECT_EQ(term.OutputBytes() - bytes, out.size());

        // Two keys typed ahead: the frame of the first is left out, the one
        // after the last shows everything.
        ASSERT_EQ(write(master, "ab", 2), 2);
        for (int i = 0; i < 100 && !term.InputReady(); ++i) poll(nullptr, 0, 1);
        ASSERT_TRUE(term.InputReady());
        frame[0] = MakeCell('X', 0x1F);
        writes = term.OutputWrites();
        term.Present(frame.data(), 100, 30, {3, 4}, true, false);
        EXPECT_EQ(term.OutputWrites(), writes);
        TEvent ev;
        ASSERT_TRUE(term.GetEvent(ev, 0));
        EXPECT_EQ(ev.KeyDown.KeyCode, 'a');
        ASSERT_TRUE(term.GetEvent(ev, 0));
        EXPECT_EQ(ev.KeyDown.KeyCode, 'b');
        EXPECT_FALSE(term.InputReady());
        frame[1] = MakeCell('Y', 0x1F);
        term.Present(frame.data(), 100, 30, {3, 4}, true, false);
        out = reader.Take();
        EXPECT_EQ(term.OutputWrites() - writes, 1u);
        EXPECT_NE(out.find("XY"), std::string::npos);
    }
    close(master);
    close(slave);
}

}  // namespace
