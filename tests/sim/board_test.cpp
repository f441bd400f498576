// The IDE's side of a simulation: the board state built from tolve-sim's
// lines, the Board window drawn from it, and the client that runs
// tolve-sim and ends it.
#include <gtest/gtest.h>
#include <signal.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "sim/board_state.h"
#include "sim/sim_client.h"
#include "sim/view/board_window.h"
#include "toolchain/real_tools.h"
#include "tui/widgets/view_test_util.h"

namespace {

TBoardState Fed(const std::vector<std::string>& lines) {
    TBoardState s;
    // Lines are applied in the order given, so a later line replaces what an earlier one of its
    // kind had set.
    for (const std::string& l : lines) s.Apply(ParseSimMessage(l));
    return s;
}

TEST(BoardState, FollowsTheLinesOfARun) {
    TBoardState s =
        Fed({"hello tolve-sim 1", "mcu atmega328p 8000000 elf", "uart /dev/pts/9", "state running",
             "pins 100 B 01 01 00 90 C 00 00 00 0 D 00 80 80 0", "time 250000 0.99", "baud 9615"});
    EXPECT_EQ(s.Mcu, "atmega328p");
    EXPECT_EQ(s.ClockHz, 8'000'000u);
    // The last word of the mcu line tells where the clock came from: "elf" sets this flag.
    EXPECT_TRUE(s.ClockFromElf);
    EXPECT_EQ(s.UartPath, "/dev/pts/9");
    EXPECT_EQ(s.Run, TBoardState::TRun::Running);
    EXPECT_EQ(s.TimeUs, 250'000u);
    EXPECT_DOUBLE_EQ(s.Factor, 0.99);
    EXPECT_EQ(s.Ports.size(), 3u);
    EXPECT_EQ(s.ProgramBaud, 9615u);

    // The leading time differs, 300 against 100, but the ports are the same. Apply returns whether
    // anything shown has changed, so it must be false here.
    EXPECT_FALSE(s.Apply(ParseSimMessage("pins 300 B 01 01 00 90 C 00 00 00 0 D 00 80 80 0")))
        << "the same pins again change nothing shown";
    s.Apply(ParseSimMessage("state stopped bad opcode 0x0001 at 0x0080"));
    EXPECT_EQ(s.Run, TBoardState::TRun::Stopped);
    // The reason is the whole rest of the line after "stopped", spaces included.
    EXPECT_EQ(s.Reason, "bad opcode 0x0001 at 0x0080");
    s.Apply(ParseSimMessage("state running"));
    EXPECT_EQ(s.Reason, "") << "a reset clears the reason";
}

// A chip without a UART says so: the simulation is up all the same.
TEST(BoardState, AChipWithoutAUartIsUpWithoutAPath) {
    // An empty path alone could mean that the uart line has not come yet. UartKnown therefore
    // needs either a path or an explicit "uart none", and NoUart tells the two apart.
    EXPECT_FALSE(Fed({"mcu attiny85 8000000 option"}).UartKnown());
    const TBoardState none = Fed({"mcu attiny85 8000000 option", "uart none"});
    EXPECT_TRUE(none.UartKnown());
    EXPECT_TRUE(none.NoUart);
    EXPECT_EQ(none.UartPath, "");
    const TBoardState pty = Fed({"mcu atmega328p 8000000 option", "uart /dev/pts/3"});
    EXPECT_TRUE(pty.UartKnown());
    EXPECT_FALSE(pty.NoUart);
    EXPECT_EQ(ControllerTitle("at90usb162"), "AT90USB162") << "the table's label";
}

TEST(BoardState, TextsForPeople) {
    EXPECT_EQ(ControllerTitle("atmega328p"), "ATmega328P");
    EXPECT_EQ(ControllerTitle("attiny2313"), "ATtiny2313");
    EXPECT_EQ(ClockText(16'000'000), "16 MHz");
    // The fraction loses its trailing zeros, so 1,843,200 Hz gives 1.8432 rather than a fixed
    // number of decimals.
    EXPECT_EQ(ClockText(1'843'200), "1.8432 MHz");
    EXPECT_EQ(ClockText(32'768), "32768 Hz");
    // Microseconds are cut off, not rounded: 12.345678 s would otherwise read 12.346.
    EXPECT_EQ(SimTimeText(12'345'678), "12.345 s");
    // From an hour on the form changes: 3723.456 s is 3600 + 2 * 60 + 3.456, hence 1:02:03.456.
    EXPECT_EQ(SimTimeText(3'723'456'000), "1:02:03.456");
}

// A rate close to a standard one is named by that standard rate, as 9615 is shown as 9600, while
// 31250 is printed as it stands. A rate of 0 means not known and gives no warning, whichever side
// it is on.
TEST(BoardState, BaudMismatchBeyondThreePercent) {
    struct TCase {
        uint32_t Program, Monitor;
        std::string Text;
    };
    const std::vector<TCase> cases{
        {9615, 115200,
         "The program's UART runs at 9600 baud, the monitor at 115200: on a real board you "
         "would see garbage."},
        {9615, 9600, ""},      // 0.16 %: the usual divider error
        {117647, 115200, ""},  // 2.1 %: still within
        {111111, 115200,
         "The program's UART runs at 111111 baud, the monitor at 115200: on a real board you "
         "would see garbage."},  // 3.5 % off: too far to be named by a standard rate
        {0, 9600, ""},
        {9615, 0, ""},
        {31250, 38400,
         "The program's UART runs at 31250 baud, the monitor at 38400: on a real board you would "
         "see garbage."},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.Program) + " " + std::to_string(c.Monitor));
        EXPECT_EQ(BaudMismatch(c.Program, c.Monitor), c.Text);
    }
}

class BoardWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The three hex bytes of a port are direction, output and input level; the last number is
        // the time of its latest change. For B, 07 makes PB2..PB0 outputs and 03 drives PB1 and
        // PB0 high. For D, 0c turns on the pull-ups of PD3 and PD2, and 08 lets PD3 read high.
        Board = Fed({"mcu atmega328p 16000000 option", "state running",
                     "pins 5 B 07 03 00 0 C 00 00 00 0 D 00 0c 08 0", "time 1500000 1.00"});
        const TPoint size = BoardWindowSize();
        Win = Root.Insert(std::make_unique<TBoardWindow>(TRect(0, 0, size.X, size.Y), Board));
        // Commands end up in this list and do not alter Board, so the levels and the run state
        // stay put until a test applies a new line.
        Win->View->Command = [this](const TSimCommand& c) { Sent.push_back(c); };
        // Counting the calls, instead of setting a flag, lets a test notice a second call too.
        Win->Closed = [this] { ++Closed; };
        Win->Select();
        vt::Redraw();
    }
    // Interior row y of the window, without the frame.
    std::string Row(int y) { return vt::Text(1, 1 + y, BoardWindowSize().X - 2); }
    TPoint PinCell(int port, int bit) {
        // The added 1 in each direction is the window's frame; the window itself sits at 0, 0, so
        // these are screen positions.
        return {1 + TBoardView::PinX(bit), 1 + TBoardView::PortRow0 + port};
    }

    vt::TTestRoot Root{60, 20};
    TBoardState Board;
    TBoardWindow* Win = nullptr;
    std::vector<TSimCommand> Sent;
    int Closed = 0;
};

TEST_F(BoardWindowTest, ShowsControllerStateAndPins) {
    EXPECT_EQ(Row(0), " ATmega328P at 16 MHz (setting)      ");
    // The time line gives microseconds, so 1500000 shows as 1.500 s.
    EXPECT_EQ(Row(1), " Running  1.500 s  speed 1.00        ");
    EXPECT_EQ(Row(3).substr(0, 28), "     7  6  5  4  3  2  1  0 ");
    // PB2..PB0 are outputs: PB1 and PB0 high (lit), PB2 low (dark), PB0 with
    // the focus; PD3 and PD2 are inputs with pull-ups, PD3 reads high.
    for (int bit : {0, 1, 2}) EXPECT_EQ(vt::CharAt(PinCell(0, bit).X, PinCell(0, bit).Y), 0xFE);
    // The focus colour replaces the lit or dark colour of an output. PB0 and PB1 are both high,
    // yet only PB1 can show what a lit output looks like.
    EXPECT_EQ(vt::AttrAt(PinCell(0, 0).X, PinCell(0, 0).Y), 0x1F);
    EXPECT_EQ(vt::AttrAt(PinCell(0, 1).X, PinCell(0, 1).Y), 0x7C);
    EXPECT_EQ(vt::AttrAt(PinCell(0, 2).X, PinCell(0, 2).Y), 0x78);
    EXPECT_EQ(vt::Text(PinCell(0, 3).X, PinCell(0, 3).Y, 2), "L ");
    // The letter is the level the pin reads, and the \x18 after it marks a pull-up. PD2 has its
    // pull-up on but reads low, so both parts must come from different bytes of the pins line.
    EXPECT_EQ(vt::Text(PinCell(2, 3).X, PinCell(2, 3).Y, 2), "H\x18");
    EXPECT_EQ(vt::Text(PinCell(2, 2).X, PinCell(2, 2).Y, 2), "L\x18");
    EXPECT_EQ(vt::Text(PinCell(2, 1).X, PinCell(2, 1).Y, 2), "L ");
    EXPECT_EQ(Row(4).substr(0, 4), " PB ");
    EXPECT_EQ(Row(6).substr(0, 4), " PD ");
}

TEST_F(BoardWindowTest, ClicksAndKeysDriveInputsAndTheRun) {
    Root.HandleEvent(*std::make_unique<TEvent>(vt::MouseDown(PinCell(2, 3))));
    Root.HandleEvent(*std::make_unique<TEvent>(vt::MouseDown(PinCell(2, 2))));
    Root.HandleEvent(*std::make_unique<TEvent>(vt::MouseDown(PinCell(0, 0))));  // an output
    // Three clicks give two commands, because the program drives PB0 and an output cannot be
    // flipped from outside.
    ASSERT_EQ(Sent.size(), 2u);
    // The level sent is the opposite of the one in Board: PD3 reads high and is asked to go low,
    // PD2 reads low and is asked to go high.
    EXPECT_EQ(Sent[0], (TSimCommand{TSimCommandKind::SetPin, 'D', 3, false})) << "high flips low";
    EXPECT_EQ(Sent[1], (TSimCommand{TSimCommandKind::SetPin, 'D', 2, true}));

    Sent.clear();
    // The focus is on PB0 after the last click: left to PB3 (an input),
    // down to PC3, Enter flips it.
    for (uint16_t k : {kbLeft, kbLeft, kbLeft, kbDown, kbEnter}) {
        TEvent e = vt::Key(k);
        Root.HandleEvent(e);
    }
    // Moving the focus sends nothing, so Enter accounts for the single command.
    ASSERT_EQ(Sent.size(), 1u);
    EXPECT_EQ(Sent[0], (TSimCommand{TSimCommandKind::SetPin, 'C', 3, true}));

    Sent.clear();
    for (uint16_t k : {uint16_t(' '), uint16_t('r')}) {
        TEvent e = vt::Key(k);
        Root.HandleEvent(e);
    }
    ASSERT_EQ(Sent.size(), 2u);
    // Space picks its command from the run state in Board. The Pause sent here does not change
    // that state, so the paused line has to be applied before the next Space can mean Resume.
    EXPECT_EQ(Sent[0].Kind, TSimCommandKind::Pause);
    EXPECT_EQ(Sent[1].Kind, TSimCommandKind::Reset);
    Board.Apply(ParseSimMessage("state paused"));
    TEvent space = vt::Key(' ');
    Root.HandleEvent(space);
    EXPECT_EQ(Sent.back().Kind, TSimCommandKind::Resume);
}

TEST_F(BoardWindowTest, StoppedProgramAndBaudMismatchAreShown) {
    Board.Apply(ParseSimMessage("state stopped jump outside flash (after 0x0080)"));
    Board.Apply(ParseSimMessage("baud 9615"));
    // The monitor's rate is known to the view and is no part of the board state. The mismatch
    // needs both this and the baud line.
    Win->View->MonitorBaud = 115200;
    vt::Redraw();
    EXPECT_EQ(Row(1).substr(0, 9), " Stopped ");
    // Screen row 2 is row 1 inside the frame, so this is the colour of the word Stopped.
    EXPECT_EQ(vt::AttrAt(2, 2), 0x74);
    // The reason, then the speeds, wrapped to the window, in the warning
    // colour below the help lines.
    EXPECT_EQ(Row(12), " jump outside flash (after 0x0080)   ");
    EXPECT_EQ(Row(13), " The program's UART runs at 9600     ");
    EXPECT_EQ(Row(14), " baud, the monitor at 115200: on a   ");
    EXPECT_EQ(vt::AttrAt(2, 13), 0x74);
}

// Each chip shows the pins it has and no others: no PA3..7 nor PD7 on the
// ATtiny2313, no PC7 on the megas. A cell without a pin takes no click, and
// the focus steps over it.
TEST(BoardPins, OnlyThePinsTheChipHas) {
    struct TCase {
        std::string Mcu, Pins;
        std::vector<std::string> Rows;  // the pin cells of each port, bit 7 first
    };
    const std::vector<TCase> cases{
        {"attiny2313",
         "pins 0 A 00 00 00 0 B 00 00 00 0 D 00 00 00 0",
         {" PA                 L  L  L ", " PB  L  L  L  L  L  L  L  L ",
          " PD     L  L  L  L  L  L  L "}},
        {"atmega8",
         "pins 0 B 00 00 00 0 C 00 00 00 0 D 00 00 00 0",
         {" PB  L  L  L  L  L  L  L  L ", " PC     L  L  L  L  L  L  L ",
          " PD  L  L  L  L  L  L  L  L "}},
        {"atmega328p",
         "pins 0 B 00 00 00 0 C 00 00 00 0 D 00 00 00 0",
         {" PB  L  L  L  L  L  L  L  L ", " PC     L  L  L  L  L  L  L ",
          " PD  L  L  L  L  L  L  L  L "}},
        {"attiny85", "pins 0 B 00 00 00 0", {" PB        L  L  L  L  L  L "}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Mcu);
        vt::TTestRoot root{60, 20};
        // Each case gets its own root, board and window, so neither the focus nor the commands of
        // one chip reach the next.
        TBoardState board = Fed({"mcu " + c.Mcu + " 8000000 option", "state running", c.Pins});
        const TPoint size = BoardWindowSize();
        auto* win = root.Insert(std::make_unique<TBoardWindow>(TRect(0, 0, size.X, size.Y), board));
        std::vector<TSimCommand> sent;
        win->View->Command = [&](const TSimCommand& cmd) { sent.push_back(cmd); };
        win->Select();
        vt::Redraw();
        // Only the first 28 columns are compared: the port's name and eight cells of three
        // columns. A pin the chip lacks leaves its cell blank, so the other bits keep their
        // columns.
        for (std::size_t port = 0; port < c.Rows.size(); ++port)
            EXPECT_EQ(vt::Text(1, 1 + TBoardView::PortRow0 + static_cast<int>(port), 28),
                      c.Rows[port]);
        // A click where bit 7 of the second port would be.
        TEvent click = vt::MouseDown({1 + TBoardView::PinX(7), 1 + TBoardView::PortRow0 + 1});
        // The same spot is PB7 on the ATtiny2313, whose second port is B, and PC7 on the megas.
        // The ATtiny85 has one port, so there the click falls below the pins and must send nothing
        // either.
        root.HandleEvent(click);
        if (c.Mcu == "attiny2313")
            EXPECT_EQ(sent.size(), 1u) << "PB7 is a pin";
        else
            EXPECT_TRUE(sent.empty()) << "there is no PC7";
    }
    // On the ATtiny2313 Left stops at PA2, and Down from PB7 lands on PD6.
    vt::TTestRoot root{60, 20};
    TBoardState board = Fed({"mcu attiny2313 8000000 option", "state running",
                             "pins 0 A 00 00 00 0 B 00 00 00 0 D 00 00 00 0"});
    const TPoint size = BoardWindowSize();
    auto* win = root.Insert(std::make_unique<TBoardWindow>(TRect(0, 0, size.X, size.Y), board));
    std::vector<TSimCommand> sent;
    win->View->Command = [&](const TSimCommand& cmd) { sent.push_back(cmd); };
    win->Select();
    // Port A ends at PA2. Of the four Lefts from PA0 two move the focus and two leave it there,
    // without wrapping round or changing the port.
    for (uint16_t k : {kbLeft, kbLeft, kbLeft, kbLeft, kbEnter}) {
        TEvent e = vt::Key(k);
        root.HandleEvent(e);
    }
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0], (TSimCommand{TSimCommandKind::SetPin, 'A', 2, true}));
    // Down keeps the bit, from PA2 to PB2, and five Lefts lead to PB7. Port D has no bit 7, so the
    // next Down has to take the nearest pin, PD6.
    for (uint16_t k : {kbDown, kbLeft, kbLeft, kbLeft, kbLeft, kbLeft, kbDown, kbEnter}) {
        TEvent e = vt::Key(k);
        root.HandleEvent(e);
    }
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1], (TSimCommand{TSimCommandKind::SetPin, 'D', 6, true}));
}

// The focused pin's number on the package stands above the pins; what the
// simulator leaves out of a chip, and a chip without a UART, are said.
TEST(BoardPins, PackagePinsAndWhatIsNotSimulated) {
    vt::TTestRoot root{60, 25};
    TBoardState board =
        Fed({"mcu attiny85 8000000 option", "uart none", "state running", "pins 0 B 00 00 00 0"});
    // The height depends on the number of ports, so a chip with one port gets a window sized for
    // one.
    const TPoint size = BoardWindowSize(1);
    auto* win = root.Insert(std::make_unique<TBoardWindow>(TRect(0, 0, size.X, size.Y), board));
    win->Select();
    vt::Redraw();
    EXPECT_EQ(vt::Text(1, 3, 34), " PB0 = pin 5 AREF (DIP-8)         ");
    TEvent left = vt::Key(kbLeft);
    root.HandleEvent(left);
    vt::Redraw();
    EXPECT_EQ(vt::Text(1, 3, 34), " PB1 = pin 6 (DIP-8)              ");
    // The notes stand at PortRow0 plus the number of ports plus 4: 5 with one port here, 9 with
    // the five ports of the ATmega32U4 below.
    EXPECT_EQ(vt::Text(1, 1 + TBoardView::PortRow0 + 5, 34), " No UART: nothing for the monitor.");

    // The ATmega32U4's USB is not there; the Mega's eleven ports all show.
    TBoardState leonardo =
        Fed({"mcu atmega32u4 16000000 option", "uart /dev/pts/9", "state running",
             "pins 0 B 00 00 00 0 C 00 00 00 0 D 00 00 00 0 "
             "E 00 00 00 0 F 00 00 00 0"});
    // This window covers the first one at the same place, and the texts are read from the screen,
    // so it must be selected and drawn before the checks.
    auto* w2 = root.Insert(
        std::make_unique<TBoardWindow>(TRect(0, 0, size.X, BoardWindowSize(5).Y), leonardo));
    w2->Select();
    vt::Redraw();
    EXPECT_EQ(vt::Text(1, 1 + TBoardView::PortRow0 + 9, 34), " USB is not simulated; the monitor");
    // Port C has just PC7 and PC6 on this chip, so its two cells stand at the left and the rest of
    // the row is blank.
    EXPECT_EQ(vt::Text(1, 1 + TBoardView::PortRow0 + 1, 28), " PC  L  L                   ");
    EXPECT_EQ(BoardWindowSize(11).Y, 27);
}

TEST_F(BoardWindowTest, ClosingTheWindowTellsTheOwner) {
    Win->Close();
    EXPECT_EQ(Closed, 1);
}

class SimClientTest : public ::testing::Test {
protected:
    void SetUp() override { REQUIRE_REAL_TOOL("avr-gcc"); }
    TScratchDir Dir;
};

TEST_F(SimClientTest, RunsTheSimulationAndLeavesNoProcessBehind) {
    const auto c = Dir.Path / "idle.c";
    const auto elf = Dir.Path / "idle.elf";
    // The stream is a temporary that closes at the end of this statement, so the source is
    // completely on disk before the compiler reads it.
    std::ofstream(c) << "#include <avr/io.h>\nint main(void) { DDRB = 1; PORTB = 1; for (;;); }\n";
    ASSERT_EQ(
        std::system(("avr-gcc -mmcu=atmega8 -Os -o " + elf.string() + " " + c.string()).c_str()),
        0);
    TSimClient client;
    std::string error;
    ASSERT_TRUE(client.Start(TOLVE_SIM_PATH, elf.string(), "atmega8", 1'000'000, error)) << error;
    ASSERT_TRUE(client.WaitUntilUp(5000)) << client.State().LastError;
    // Taken while the client still runs, because the check after Stop needs the number of the
    // process that was ended.
    const pid_t pid = client.ProcessId();
    EXPECT_EQ(client.State().Mcu, "atmega8");
    // Being up does not mean that a pins line has arrived. Poll takes in what the simulator wrote;
    // 100 rounds of 20 ms allow about two seconds before the test gives up.
    for (int i = 0; i < 100 && client.State().Ports.empty(); ++i) {
        usleep(20'000);
        client.Poll();
    }
    // This has to be fatal, since the next check reads the first port.
    ASSERT_FALSE(client.State().Ports.empty());
    // Bit 0 is PB0, which the small program drives high.
    EXPECT_EQ(client.State().Ports[0].Port & 1, 1);
    client.Stop();
    EXPECT_FALSE(client.Active());
    // Signal 0 delivers nothing and just asks whether the process exists. A child that ended but
    // was not waited for would still be found, so a failure here also shows that Stop reaped it.
    EXPECT_NE(kill(pid, 0), 0) << "the process is gone and reaped";
}

TEST_F(SimClientTest, AProgramThatCannotRunEndsWithItsReason) {
    std::ofstream(Dir.Path / "junk.elf") << "junk";
    struct TCase {
        std::string Program, Elf, Reason;
    };
    // In the first case the simulator starts and refuses the file; in the second there is no
    // program to run at all. Both must reach the user the same way, as a reason in the state.
    const std::vector<TCase> cases{
        {TOLVE_SIM_PATH, (Dir.Path / "junk.elf").string(),
         (Dir.Path / "junk.elf").string() + " is not an ELF file (build the program first: F9)"},
        {(Dir.Path / "no-such-sim").string(), (Dir.Path / "junk.elf").string(),
         "cannot run " + (Dir.Path / "no-such-sim").string() + ": No such file or directory"},
    };
    for (const TCase& c : cases) {
        TSimClient client;
        std::string error;
        // Start succeeds even when the program does not exist. The failure shows up later, as
        // WaitUntilUp returning false with the run state Ended, so a caller must not take a true
        // result to mean that the simulation is up.
        ASSERT_TRUE(client.Start(c.Program, c.Elf, "atmega328p", 16'000'000, error));
        EXPECT_FALSE(client.WaitUntilUp(5000));
        EXPECT_EQ(client.State().Run, TBoardState::TRun::Ended);
        EXPECT_EQ(client.State().Reason, c.Reason);
    }
}

}  // namespace
