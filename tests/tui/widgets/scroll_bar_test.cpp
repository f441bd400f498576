// Scroll bars: value clamping, the change broadcast, drawing, mouse on
// arrows, page areas and thumb, keyboard and wheel.
#include "tui/widgets/scroll_bar.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "tui/widgets/window.h"
#include "view_test_util.h"

namespace {

// A window that notes the scroll bar broadcasts it hears.
class TListeningWindow : public TWindow {
public:
    explicit TListeningWindow(TRect r) : TWindow(r, "", 0) {}
    // Both broadcasts go into one log, so their order can be tested as well as their number. They
    // are noted before the base class sees the event, which is then passed on as usual.
    void HandleEvent(TEvent& event) override {
        if (event.What == evBroadcast && (event.Message.Command == cmScrollBarChanged ||
                                          event.Message.Command == cmScrollBarClicked))
            Heard.push_back({event.Message.Command, event.Message.InfoPtr});
        TWindow::HandleEvent(event);
    }
    struct THeard {
        uint16_t Command;
        void* Info;
    };
    std::vector<THeard> Heard;
    // Counts value changes alone, because a click report in the same log is not a change. The
    // comparison adds 1 or 0.
    int Changes() const {
        int n = 0;
        for (const THeard& h : Heard) n += h.Command == cmScrollBarChanged;
        return n;
    }
};

class ScrollBarTest : public ::testing::Test {
protected:
    // The window must be in place before it makes the bar. The log is cleared last, so that
    // nothing heard during the set-up counts in a test.
    ScrollBarTest() {
        Win = Root.Insert(std::make_unique<TListeningWindow>(TRect(0, 0, 30, 12)));
        // Vertical bar on the right edge: screen column 29, rows 1..10.
        Bar = Win->StandardScrollBar(sbVertical | sbHandleKeyboard);
        Bar->SetParams(0, 0, 100, 10, 1);
        Win->Heard.clear();
    }
    vt::TTestRoot Root{40, 15};
    TListeningWindow* Win;
    TScrollBar* Bar;
};

TEST_F(ScrollBarTest, SetParamsClampsTheValueIntoTheRange) {
    struct Case {
        int value, min, max;
        // The minimum is never adjusted, so it has no expected value of its own. With 5 in 10..3
        // the maximum is first raised to 10, and the value then has just 10 left to take.
        int wantValue, wantMax;
    } cases[] = {
        {5, 0, 10, 5, 10},   {-3, 0, 10, 0, 10},
        {20, 0, 10, 10, 10}, {5, 10, 3, 10, 10},  // max below min is raised to min
        {7, -5, -1, -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.value << " in " << c.min << ".." << c.max);
        Bar->SetParams(c.value, c.min, c.max, 4, 2);
        EXPECT_EQ(Bar->Value, c.wantValue);
        EXPECT_EQ(Bar->Min, c.min);
        EXPECT_EQ(Bar->Max, c.wantMax);
        EXPECT_EQ(Bar->PgStep, 4);
        EXPECT_EQ(Bar->ArStep, 2);
    }
}

// Setting the same value, widening the range or changing the steps leaves the value at 40 and must
// be silent. A range that cuts the value down is a change and must be heard, though nobody called
// SetValue.
TEST_F(ScrollBarTest, OwnerHearsEachValueChangeOnce) {
    Bar->SetValue(40);
    ASSERT_EQ(Win->Heard.size(), 1u);
    EXPECT_EQ(Win->Heard[0].Command, cmScrollBarChanged);
    EXPECT_EQ(Win->Heard[0].Info, Bar);
    Bar->SetValue(40);
    Bar->SetRange(0, 200);  // value unchanged
    Bar->SetStep(5, 5);
    EXPECT_EQ(Win->Changes(), 1);
    Bar->SetRange(0, 30);  // clamps 40 to 30
    EXPECT_EQ(Win->Changes(), 2);
    EXPECT_EQ(Bar->Value, 30);
}

TEST_F(ScrollBarTest, ThumbShowsTheValueBetweenTheArrows) {
    struct Case {
        int value;
        // The bar covers rows 1 to 10 with an arrow at either end, so the thumb moves over rows 2
        // to 9, seven steps. Value 50 of 100 is 3.5 steps, rounded up to 4, which gives row 6.
        int thumbRow;
    } cases[] = {{0, 2}, {50, 6}, {100, 9}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        Bar->SetValue(c.value);
        vt::Redraw();
        std::string column;
        for (int y = 1; y <= 10; ++y) column += static_cast<char>(vt::CharAt(29, y));
        std::string expected = "\x1E" + std::string(8, '\xB1') + "\x1F";
        // The string begins at row 1, so a row is found at its number less 1.
        expected[static_cast<size_t>(c.thumbRow - 1)] = '\xFE';
        EXPECT_EQ(column, expected);
    }
    Bar->SetRange(0, 0);
    vt::Redraw();
    EXPECT_EQ(vt::CharAt(29, 2), 0xB1) << "no thumb without a range";
    // Horizontal bars use the side arrows.
    TScrollBar* h = Win->StandardScrollBar(sbHorizontal);
    // At the minimum the thumb sits right beside the left arrow. The bar runs along the bottom
    // edge from column 2 to column 27.
    h->SetParams(0, 0, 10, 1, 1);
    vt::Redraw();
    EXPECT_EQ(vt::Text(2, 11, 3), "\x11\xFE\xB1");
    EXPECT_EQ(vt::CharAt(27, 11), 0x10);
    EXPECT_EQ(vt::AttrAt(2, 11), 0x31);
}

// A press acts at once and each repeat acts again while the mouse stays on the same part: the held
// up arrow goes from 50 to 49, then 48 and 47. Dragging works back from the row: row 6 is 4 of 7
// steps, and 400 / 7 gives 57, although 50 is drawn on that row too.
TEST_F(ScrollBarTest, MouseStepsOnArrowsAndPagesWhileHeld) {
    struct Case {
        const char* name;
        int start;
        std::vector<TEvent> events;
        int want;
    } cases[] = {
        {"down arrow click", 50, {vt::MouseDown({29, 10}), vt::MouseUp({29, 10})}, 51},
        {"up arrow held for two repeats",
         50,
         {vt::MouseDown({29, 1}), vt::MouseMove({29, 1}), vt::MouseAuto({29, 1}),
          vt::MouseAuto({29, 1}), vt::MouseUp({29, 1})},
         47},
        {"page area below the thumb", 0, {vt::MouseDown({29, 8}), vt::MouseUp({29, 8})}, 10},
        {"page area above the thumb", 50, {vt::MouseDown({29, 3}), vt::MouseUp({29, 3})}, 40},
        {"repeat stops once the mouse left the part",
         50,
         {vt::MouseDown({29, 10}), vt::MouseAuto({20, 10}), vt::MouseUp({20, 10})},
         51},
        {"thumb dragged to the bottom",
         0,
         {vt::MouseDown({29, 2}), vt::MouseMove({29, 6}), vt::MouseMove({29, 9}),
          vt::MouseUp({29, 9})},
         100},
        {"thumb dragged to the middle",
         0,
         {vt::MouseDown({29, 2}), vt::MouseMove({29, 6}), vt::MouseUp({29, 6})},
         57},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bar->SetValue(c.start);
        // Setting the start value can send a change broadcast, which would otherwise be first in
        // the log.
        Win->Heard.clear();
        Root.Queue.assign(c.events.begin(), c.events.end());
        Root.Run();
        EXPECT_EQ(Bar->Value, c.want);
        ASSERT_FALSE(Win->Heard.empty());
        // The click is reported before any change of value, so an owner can react to the click
        // before the bar moves.
        EXPECT_EQ(Win->Heard[0].Command, cmScrollBarClicked);
    }
}

TEST_F(ScrollBarTest, KeysScrollOnlyAVisibleKeyboardBar) {
    struct Case {
        uint16_t key;
        int want;
    } cases[] = {
        {kbDown, 51},      {kbUp, 49},      {kbPgDn, 60}, {kbPgUp, 40},
        {kbCtrlPgDn, 100}, {kbCtrlPgUp, 0}, {kbLeft, 50},  // not a vertical key
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        // Back to the middle for each key, so that steps, pages and both ends can be told apart
        // from one start value.
        Bar->SetValue(50);
        Root.Queue = {vt::Key(c.key)};
        Root.Run();
        EXPECT_EQ(Bar->Value, c.want);
    }
    TScrollBar* h = Win->StandardScrollBar(sbHorizontal | sbHandleKeyboard);
    // Both bars now listen to the keyboard, and the keys alone decide which one moves. End takes
    // the horizontal bar to its maximum of 10.
    h->SetParams(5, 0, 10, 3, 1);
    Bar->SetValue(50);
    Root.Queue = {vt::Key(kbRight), vt::Key(kbCtrlLeft), vt::Key(kbEnd)};
    Root.Run();
    EXPECT_EQ(h->Value, 10);
    EXPECT_EQ(Bar->Value, 50) << "horizontal keys leave the vertical bar alone";
    // A hidden bar must let the key pass; if it still listened, Down would give 51.
    Bar->Hide();
    Root.Queue = {vt::Key(kbDown)};
    Root.Run();
    EXPECT_EQ(Bar->Value, 50);
}

TEST_F(ScrollBarTest, WheelOnTheBarMovesThreeArrowSteps) {
    // An arrow step of 2 makes one turn of the wheel worth 6, so 10 becomes 16. Three turns back
    // would reach -2 and stop at the minimum, 0.
    Bar->SetParams(10, 0, 100, 10, 2);
    Root.Queue = {vt::Wheel({29, 5}, 1)};
    Root.Run();
    EXPECT_EQ(Bar->Value, 16);
    Root.Queue = {vt::Wheel({29, 5}, -1), vt::Wheel({29, 5}, -1), vt::Wheel({29, 5}, -1)};
    Root.Run();
    EXPECT_EQ(Bar->Value, 0);
}

}  // namespace
