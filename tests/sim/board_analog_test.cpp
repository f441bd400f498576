// The Board window's analog inputs and its record switch: the voltages as
// typed, the rows they take, their keys and clicks, and what the window
// offers where the debugger runs the program.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "sim/analog_input.h"
#include "sim/board_state.h"
#include "sim/view/board_window.h"
#include "tui/widgets/view_test_util.h"

namespace {

// A number without a unit counts as volts, a comma serves as a point, and units match in either
// case, so "12 MV" is 12 mV. Fractions of a millivolt round half up: 0.0004 V is 0.4 mV and gives
// 0, while 0.0005 V gives 1.
TEST(AnalogInput, VoltagesAsTyped) {
    struct TCase {
        const char* Text;
        std::optional<uint32_t> Mv;
    };
    const std::vector<TCase> cases{
        {"2.5", 2500},
        {"2500 mV", 2500},
        {"3.3 V", 3300},
        {"3.3v", 3300},
        {" 0 ", 0},
        {"5", 5000},
        {"1,25 V", 1250},
        {"0.0004", 0},
        {"0.0005", 1},
        {"12 MV", 12},
        {"2.", 2000},
        {".5", 500},
        {"5.001", std::nullopt},  // above the supply
        {"-1", std::nullopt},
        {"", std::nullopt},
        {"V", std::nullopt},
        {"2.5.1", std::nullopt},
        {"1e3 mV", std::nullopt},
        {"2.5 A", std::nullopt},
        {"3 V 3", std::nullopt},
        {"99999999999999", std::nullopt},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Text);
        std::string why;
        // The limits are in millivolts and belong to the range: "0" and "5" pass here, "5.001"
        // does not.
        EXPECT_EQ(ParseMillivolts(c.Text, 0, 5000, why), c.Mv);
        // A reason is given exactly when there is no value. Each case starts with a fresh string,
        // so no message carries over from the case before.
        EXPECT_EQ(why.empty(), c.Mv.has_value());
    }
    std::string why;
    EXPECT_FALSE(ParseMillivolts("0", 1, 5000, why));
    // The limits are printed with two decimals, so the lower limit of 1 mV reads 0.00 V although 0
    // is refused.
    EXPECT_EQ(why, "The voltage must be from 0.00 V to 5.00 V.");
    EXPECT_FALSE(ParseMillivolts("abc", 0, 5000, why));
    EXPECT_EQ(why, "\"abc\" is no voltage: write it as 2.5, 2500 mV or 3.3 V");
    // Display rounds to 10 mV, half up, and the carry reaches the whole volts: 2999 becomes 3.00 V
    // and 5 becomes 0.01 V.
    for (const auto& [mv, text] : std::vector<std::pair<uint32_t, std::string>>{
             {0, "0.00 V"}, {2500, "2.50 V"}, {3299, "3.30 V"}, {2999, "3.00 V"}, {5, "0.01 V"}})
        EXPECT_EQ(VoltsText(mv), text);
}

TBoardState Fed(const std::vector<std::string>& lines) {
    TBoardState s;
    // The result of Apply is dropped here, so a test that cares whether a line changed something
    // calls Apply itself.
    for (const std::string& l : lines) s.Apply(ParseSimMessage(l));
    return s;
}

TEST(BoardAnalog, TheStateFollowsTheAnalogAndTraceLines) {
    TBoardState s = Fed({"mcu atmega328p 16000000 option", "analog 8", "analog 3 2500",
                         "analog avcc 3300", "trace on 120 0"});
    // One number after "analog" is the count of inputs, which start at 0 mV; two numbers are a
    // channel and its millivolts.
    EXPECT_EQ(s.AnalogInputs, 8);
    EXPECT_EQ(s.AdcMv, (std::vector<uint32_t>{0, 0, 0, 2500, 0, 0, 0, 0}));
    // No line set AREF, so it keeps its starting 5000 even though AVCC went to 3300.
    EXPECT_EQ(s.ArefMv, 5000u);
    EXPECT_EQ(s.AvccMv, 3300u);
    EXPECT_TRUE(s.Recording);
    EXPECT_EQ(s.TraceCount, 120u);
    EXPECT_FALSE(s.Apply(ParseSimMessage("analog 8 100"))) << "no ADC8";
    EXPECT_TRUE(s.Apply(ParseSimMessage("trace saved /run/x/trace 1 120")));
    // The path may hold spaces, so the numbers are taken from the end: of "/run/x/trace 1 120" the
    // last word is split off and "trace 1" stays whole.
    EXPECT_EQ(s.TraceSavedPath, "/run/x/trace 1");
    EXPECT_EQ(s.TraceSaves, 1u);
    EXPECT_TRUE(s.Apply(ParseSimMessage("trace off 130 5")));
    EXPECT_FALSE(s.Recording);
    EXPECT_EQ(s.TraceDropped, 5u);
    // AREF and AVCC follow the channels as two more items: 8 + 2 = 10 items at three to a row need
    // 4 rows. Without channels these two take no row either.
    EXPECT_EQ(AnalogRows(8), 4);
    EXPECT_EQ(AnalogRows(0), 0);
    EXPECT_EQ(BoardWindowSize(3, 8).Y, BoardWindowSize(3).Y + 4);
}

class BoardAnalogTest : public ::testing::Test {
protected:
    void SetUp() override {
        Board = Fed({"mcu atmega328p 16000000 option", "state running",
                     "pins 5 B 20 20 20 0 C 00 00 00 0 D 00 00 00 0", "analog 6", "analog 1 1250"});
        const TPoint size = BoardWindowSize(3, Board.AnalogInputs);
        Win = Root.Insert(std::make_unique<TBoardWindow>(TRect(0, 0, size.X, size.Y), Board));
        // Commands are collected and go to no simulator, so Board stays as it is until a test
        // applies the line that would answer them.
        Win->View->Command = [this](const TSimCommand& c) { Sent.push_back(c); };
        // Stands in for the input box: it notes the name, the present value and the limits, and
        // returns Answer, where an empty value means the box was cancelled.
        Win->View->AskVoltage = [this](const std::string& name, uint32_t mv, uint32_t lo,
                                       uint32_t hi) -> std::optional<uint32_t> {
            Asked.push_back(name + " " + std::to_string(mv) + " " + std::to_string(lo) + ".." +
                            std::to_string(hi));
            return Answer;
        };
        Win->Select();
        vt::Redraw();
    }
    std::string Row(int y) { return vt::Text(1, 1 + y, BoardWindowSize().X - 2); }
    void Press(uint16_t key) {
        TEvent e = vt::Key(key);
        Root.HandleEvent(e);
        vt::Redraw();
    }
    // The cell of analog item i.
    TPoint ItemCell(int i) {
        // Items count through the channels, then AREF and AVCC, so with six channels these are 6
        // and 7. The first 1 is the frame, the 3 skips the port rows; item 4 lands in column 1 of
        // the second analog row.
        return {1 + 1 + (i % TBoardView::AnalogPerRow) * TBoardView::AnalogItemWidth,
                1 + TBoardView::PortRow0 + 3 + i / TBoardView::AnalogPerRow};
    }

    vt::TTestRoot Root{60, 30};
    TBoardState Board;
    TBoardWindow* Win = nullptr;
    std::vector<TSimCommand> Sent;
    std::vector<std::string> Asked;
    std::optional<uint32_t> Answer = 3300;
};

TEST_F(BoardAnalogTest, RowsShowTheVoltagesAndTheKeysSetThem) {
    EXPECT_EQ(Row(7), " ADC0 0.00 V ADC1 1.25 V ADC2 0.00 V ");
    EXPECT_EQ(Row(8), " ADC3 0.00 V ADC4 0.00 V ADC5 0.00 V ");
    EXPECT_EQ(Row(9), " AREF 5.00 V AVCC 5.00 V             ");
    EXPECT_EQ(Row(10), " Trace: off                          ");
    EXPECT_EQ(Row(13), " Enter/click: flip input, set voltage");
    EXPECT_EQ(Row(14), " T record                            ")
        << "L and V are offered only where someone shows the trace";

    // Down from the last port onto ADC0, right to ADC1, down to ADC4: Enter
    // asks with the voltage there and the supply as the limit.
    for (uint16_t k : {kbDown, kbDown, kbDown, kbRight, kbDown}) Press(k);
    EXPECT_EQ(vt::AttrAt(ItemCell(4).X, ItemCell(4).Y), 0x1F) << "ADC4 has the focus";
    Press(kbEnter);
    ASSERT_EQ(Asked, (std::vector<std::string>{"ADC4 0 0..5000"}));
    ASSERT_EQ(Sent.size(), 1u);
    EXPECT_EQ(Sent[0].Kind, TSimCommandKind::SetAdc);
    // For SetAdc the Bit field carries the channel number.
    EXPECT_EQ(Sent[0].Bit, 4);
    EXPECT_EQ(Sent[0].Millivolts, 3300u);

    // Down to AVCC (the row has only two): stays on the last item it can.
    Press(kbDown);
    Press(kbEnter);
    // A channel may go up to the supply, but AVCC has limits of its own, 1 to 6000 mV.
    EXPECT_EQ(Asked.back(), "AVCC 5000 1..6000");
    EXPECT_EQ(Sent.back().Kind, TSimCommandKind::SetAvcc);

    // A click on AREF asks for it; a cancelled box sends nothing.
    Answer.reset();
    TEvent click = vt::MouseDown(ItemCell(6));
    Root.HandleEvent(click);
    EXPECT_EQ(Asked.back(), "AREF 5000 1..5000");
    EXPECT_EQ(Sent.size(), 2u);

    // Up from the first analog row goes back to the pins; Enter flips one.
    for (uint16_t k : {kbUp, kbUp, kbUp}) Press(k);
    EXPECT_EQ(Win->View->FocusAnalog, -1);
    EXPECT_EQ(Win->View->FocusPort, 2);
    Press(kbEnter);
    EXPECT_EQ(Sent.back().Kind, TSimCommandKind::SetPin);
}

TEST_F(BoardAnalogTest, TheRecordSwitchAndWhatTheDebuggerLeavesOut) {
    int shown = 0, exported = 0;
    Win->View->ShowTrace = [&] { ++shown; };
    Win->View->ExportVcd = [&] { ++exported; };
    Press('t');
    ASSERT_EQ(Sent.size(), 1u);
    EXPECT_EQ(Sent[0].Kind, TSimCommandKind::TraceOn);
    // The test plays the simulator's answer, since the key press alone leaves Board unchanged.
    Board.Apply(ParseSimMessage("trace on 1234 0"));
    vt::Redraw();
    EXPECT_EQ(Row(10), " Trace: recording, 1234 changes      ");
    Press('T');
    EXPECT_EQ(Sent.back().Kind, TSimCommandKind::TraceOff);
    Board.Apply(ParseSimMessage("trace off 1300 12"));
    Press('l');
    Press('v');
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(exported, 1);
    // The text is longer than the 37 columns inside the frame and is cut there.
    EXPECT_EQ(Row(10), " Trace: off, 1300 changes kept (the o");
    EXPECT_EQ(Row(12), " Space pause/resume  R reset         ");
    EXPECT_EQ(Row(14), " T record  L show trace  V save VCD  ");

    // While debugging, the debugger runs the program: no Space, no R.
    Win->View->RunKeys = false;
    vt::Redraw();
    EXPECT_EQ(Row(12), " Enter/click: flip input, set voltage");
    Sent.clear();
    Press(' ');
    Press('r');
    EXPECT_TRUE(Sent.empty());
    Press('t');
    EXPECT_EQ(Sent.size(), 1u) << "recording still works";
}

}  // namespace
