// Scrollers: limits set the bars, ScrollTo goes through the bars (which
// clamp it), the scroller follows its bars, wheel, bars shown only while
// active, bar-less scrolling.
#include "tui/widgets/scroller.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "tui/widgets/scroll_bar.h"
#include "tui/widgets/window.h"
#include "view_test_util.h"

namespace {

// Shows line numbers of a tall text so the screen tells the offset.
class TNumberedScroller : public TScroller {
public:
    using TScroller::TScroller;
    // Pads each row with blanks to the full width first, so a shorter text leaves no characters of
    // a longer one. Row y shows Delta.Y + y: at offset {972, 12} the top row reads "L12 C972".
    void Draw() override {
        for (int y = 0; y < Size.Y; ++y) {
            TDrawBuffer b;
            b.MoveChar(0, ' ', MapColor(1), Size.X);
            std::string text = "L" + std::to_string(Delta.Y + y) + " C" + std::to_string(Delta.X);
            b.MoveStr(0, text, MapColor(1));
            WriteLine(0, y, Size.X, 1, b);
        }
    }
};

class ScrollerTest : public ::testing::Test {
protected:
    // The bars come first because the scroller gets their pointers when it is built. Insert takes
    // over each view, so the pointers kept here do not own anything and hold only while Root
    // lives.
    ScrollerTest() {
        Win = Root.Insert(std::make_unique<TWindow>(TRect(0, 0, 30, 12), "Out", 0));
        V = Win->StandardScrollBar(sbVertical | sbHandleKeyboard);
        H = Win->StandardScrollBar(sbHorizontal | sbHandleKeyboard);
        TRect inner = Win->GetExtent();
        inner.Grow(-1, -1);  // 28 x 10
        S = Win->Insert(std::make_unique<TNumberedScroller>(inner, H, V));
        // Lets the scroller's right and bottom edges follow the window; the resize test depends on
        // it.
        S->GrowMode = gfGrowHiX | gfGrowHiY;
        S->SetLimit(1000, 299);
    }
    vt::TTestRoot Root{40, 15};
    TWindow* Win;
    TScrollBar* V;
    TScrollBar* H;
    TScroller* S;
};

TEST_F(ScrollerTest, LimitSetsTheBarsRangesAndSteps) {
    EXPECT_EQ(V->Min, 0);
    // The limit counts lines, the bar counts offsets: 289 is the last offset that still fills 10
    // rows. A page is one less than the view, so one row stays in sight.
    EXPECT_EQ(V->Max, 299 - 10);
    EXPECT_EQ(V->PgStep, 9);
    EXPECT_EQ(V->ArStep, 1);
    EXPECT_EQ(H->Max, 1000 - 28);
    EXPECT_EQ(H->PgStep, 27);
}

TEST_F(ScrollerTest, ScrollToIsClampedByTheBars) {
    struct Case {
        TPoint to;
        TPoint delta;
    } cases[] = {
        {{0, 20}, {0, 20}},
        {{5, 1000}, {5, 289}},  // past the end: the last page
        {{-4, -1}, {0, 0}},
        {{2000, 12}, {972, 12}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.to.X << "," << c.to.Y);
        S->ScrollTo(c.to.X, c.to.Y);
        EXPECT_EQ(S->Delta, c.delta);
        EXPECT_EQ(V->Value, c.delta.Y);
        EXPECT_EQ(H->Value, c.delta.X);
    }
    // The last case left the offset at {972, 12}. Cell (1, 1) is the first one inside the frame.
    vt::Redraw();
    EXPECT_EQ(vt::Text(1, 1, 9), "L12 C972 ");
}

TEST_F(ScrollerTest, FollowsItsBarsAndRedraws) {
    vt::Redraw();
    EXPECT_EQ(vt::Text(1, 1, 6), "L0 C0 ");
    V->SetValue(7);
    EXPECT_EQ(S->Delta, (TPoint{0, 7}));
    EXPECT_EQ(vt::Text(1, 1, 6), "L7 C0 ") << "drawn at once, without a full redraw";
    // Page down adds 9 to 7 and the right arrow adds one column. The wheel event below then moves
    // three lines, 16 to 19.
    Root.Queue = {vt::Key(kbPgDn), vt::Key(kbRight)};
    Root.Run();
    EXPECT_EQ(S->Delta, (TPoint{1, 16}));
    Root.Queue = {vt::Wheel({10, 5}, 1)};
    Root.Run();
    EXPECT_EQ(S->Delta, (TPoint{1, 19}));
}

TEST_F(ScrollerTest, BarsShowOnlyWhileTheScrollerIsActive) {
    EXPECT_TRUE(V->GetState(sfVisible));
    EXPECT_TRUE(H->GetState(sfVisible));
    // The new window becomes the active one, which hides the bars of the first until it is
    // destroyed.
    TWindow* other = Root.Insert(std::make_unique<TWindow>(TRect(5, 5, 25, 12), "Other", 0));
    EXPECT_FALSE(V->GetState(sfVisible));
    EXPECT_FALSE(H->GetState(sfVisible));
    Root.Destroy(other);
    EXPECT_TRUE(V->GetState(sfVisible));
}

TEST_F(ScrollerTest, ResizingKeepsTheOffsetInsideTheNewRange) {
    S->ScrollTo(0, 289);
    // The range shrinks from 289 to 286, so the offset has to be pulled back with it.
    Win->GrowTo(30, 15);  // interior 13 rows
    EXPECT_EQ(S->Size.Y, 13);
    EXPECT_EQ(V->Max, 299 - 13);
    EXPECT_EQ(S->Delta.Y, 286);
}

TEST(ScrollerWithoutBars, ClampsItsOwnOffset) {
    vt::TTestRoot root(20, 10);
    // With no bars to clamp, the scroller does it: the ranges are 30 - 10 = 20 columns and 8 - 5 =
    // 3 rows.
    auto* s =
        root.Insert(std::make_unique<TNumberedScroller>(TRect(0, 0, 10, 5), nullptr, nullptr));
    s->SetLimit(30, 8);
    s->ScrollTo(100, 2);
    EXPECT_EQ(s->Delta, (TPoint{20, 2}));
    s->ScrollTo(-1, 100);
    EXPECT_EQ(s->Delta, (TPoint{0, 3}));
    // Limit minus size would be negative here; the range ends at 0 instead, and the old row offset
    // 3 is dropped at once.
    s->SetLimit(5, 4);  // smaller than the view
    EXPECT_EQ(s->Delta, (TPoint{0, 0}));
}

}  // namespace
