// The calculator window: its buttons and display, keys and clicks.
#include "tools/calculator.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "tools/calc_display.h"
#include "tui/widgets/button.h"
#include "tui/widgets/view_test_util.h"

namespace {

// The dialog stands where it puts itself, (5, 3); its display row is
// screen row 5 from column 8, 18 columns wide.
class CalculatorTest : public ::testing::Test {
protected:
    vt::TTestRoot Root{40, 20};
    TCalculator* Calc = Root.Insert(std::make_unique<TCalculator>());
    TCalcDisplay* Display = FindDisplay(Calc);

    static TCalcDisplay* FindDisplay(TCalculator* c) {
        return dynamic_cast<TCalcDisplay*>(
            c->FirstThat([](TView* v) { return dynamic_cast<TCalcDisplay*>(v) != nullptr; }));
    }
    static std::string Shown() { return vt::Text(8, 5, 18); }
    // Screen point inside button i (its face, off the shadow).
    static TPoint ButtonAt(int i) { return {5 + 2 + 5 * (i % 4) + 2, 3 + 4 + 2 * (i / 4)}; }
    void Click(int i) {
        Root.Queue.push_back(vt::MouseDown(ButtonAt(i)));
        Root.Queue.push_back(vt::MouseUp(ButtonAt(i)));
    }
    void Type(const std::string& keys) {
        for (char k : keys) Root.Queue.push_back(vt::Key(static_cast<uint8_t>(k)));
    }
    // Every command or broadcast that something put on the way.
    bool NothingPut() const { return Root.Put.empty(); }
};

TEST_F(CalculatorTest, BuildsDialogWithTwentyButtonsAndFocusedDisplay) {
    EXPECT_EQ(Calc->GetBounds(), TRect(5, 3, 29, 18));
    EXPECT_EQ(Calc->Title, "Calc");
    EXPECT_TRUE(Calc->Options & ofFirstClick);
    ASSERT_NE(Display, nullptr);
    EXPECT_EQ(Display->GetBounds(), TRect(3, 2, 21, 3));
    EXPECT_EQ(Calc->Current, Display);
    EXPECT_TRUE(Display->GetState(sfFocused));

    vt::Redraw();
    for (int i = 0; i < 20; ++i) {
        TPoint p = ButtonAt(i);
        EXPECT_EQ(vt::CharAt(p.X, p.Y), static_cast<uint8_t>(KeyChar[i])) << "button " << i;
    }
    // Right-aligned with one blank column, in the dialog's input line colour.
    EXPECT_EQ(Shown(), std::string(16, ' ') + "0 ");
    EXPECT_EQ(vt::AttrAt(8, 5), 0x1F);
    EXPECT_EQ(vt::AttrAt(25, 5), 0x1F);
}

TEST_F(CalculatorTest, KeysDriveTheDisplayAndAreConsumed) {
    Type("12+30\r");
    Root.Run();
    EXPECT_EQ(Shown(), std::string(15, ' ') + "42 ");
    // Enter did not press a default button, Esc corrects and does not cancel.
    Type("5");
    Root.Queue.push_back(vt::Key(kbEsc));
    Root.Queue.push_back(vt::Key(kbBack));
    Root.Queue.push_back(vt::Key(kbEnter));
    Root.Run();
    EXPECT_TRUE(NothingPut());
    EXPECT_EQ(Display->Text(), " 0");
    EXPECT_EQ(Root.IndexOf(Calc), 0);
}

TEST_F(CalculatorTest, SignAndLongNumbersDrawRightAligned) {
    Type("123456789012345_");
    Root.Run();
    EXPECT_EQ(Shown(), " -123456789012345 ");
    Type("C7/0=");
    Root.Run();
    EXPECT_EQ(Shown(), std::string(11, ' ') + " Error ");
}

TEST_F(CalculatorTest, ButtonClicksPressKeysAndLeaveTheFocusOnTheDisplay) {
    // 1 + 2 = by mouse: buttons 12, 19, 13, 18.
    for (int i : {12, 19, 13, 18}) Click(i);
    Root.Run();
    EXPECT_EQ(Display->Text(), " 3");
    EXPECT_EQ(Calc->Current, Display);
    EXPECT_TRUE(Display->GetState(sfFocused));
    // Sign (3), then correction (1) after a 4 and a 5, then percent of 200.
    Click(3);
    Root.Run();
    EXPECT_EQ(Display->Text(), "-3");
    for (int i : {8, 9, 1}) Click(i);
    Root.Run();
    EXPECT_EQ(Display->Text(), " 4");
    // C clears.
    Click(0);
    Root.Run();
    EXPECT_EQ(Display->Text(), " 0");
    EXPECT_EQ(Calc->Current, Display);
    // Nor can the focus be moved onto a button: the display is the only stop.
    Calc->SelectNext(false);
    EXPECT_EQ(Calc->Current, Display);
    vt::Redraw();
    EXPECT_EQ(Shown(), std::string(16, ' ') + "0 ");
}

TEST_F(CalculatorTest, ButtonsOfOtherDialogsAreNotObeyed) {
    TButton stranger(TRect(0, 0, 5, 2), "9", cmCalcButton, bfBroadcast);
    EXPECT_EQ(Message(Calc, evBroadcast, cmCalcButton, &stranger), nullptr);
    EXPECT_EQ(Message(Calc, evBroadcast, cmCalcButton, nullptr), nullptr);
    EXPECT_EQ(Display->Text(), " 0");
}

TEST_F(CalculatorTest, EachCalculatorKeepsItsOwnState) {
    TCalculator* second = Root.Insert(std::make_unique<TCalculator>());
    second->Select();
    Type("77");
    Root.Run();
    EXPECT_EQ(FindDisplay(second)->Text(), " 77");
    EXPECT_EQ(Display->Text(), " 0");
}

}  // namespace
