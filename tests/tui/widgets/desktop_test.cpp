// The desktop: background, tile and cascade geometry, refusing areas too
// small, cycling windows with cmNext/cmPrev, wheel to the window under it.
#include "tui/app/desktop.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "tui/app/background.h"
#include "tui/widgets/scroll_bar.h"
#include "tui/widgets/window.h"
#include "view_test_util.h"

namespace {

class DeskTopTest : public ::testing::Test {
protected:
    // The desktop covers screen rows 1 to 23. Window bounds are relative to it, so its whole area
    // is (0,0,80,23) and its row 0 is screen row 1.
    DeskTopTest() { Desk = Root.Insert(std::make_unique<TDeskTop>(TRect(0, 1, 80, 24))); }

    // Inserted back to front: the result lists them in that order.
    std::vector<TWindow*> AddWindows(int n, TRect r = TRect(10, 3, 40, 13)) {
        std::vector<TWindow*> out;
        for (int i = 0; i < n; ++i) {
            auto w = std::make_unique<TWindow>(r, "W", i + 1);
            // A plain TWindow is left out of tiling, as the "Fixed" window below shows, so the
            // flag is set here.
            w->Options |= ofTileable;
            out.push_back(Desk->Insert(std::move(w)));
        }
        return out;
    }
    std::vector<TRect> Bounds(const std::vector<TWindow*>& ws) {
        std::vector<TRect> out;
        for (TWindow* w : ws) out.push_back(w->GetBounds());
        return out;
    }
    // Visible windows, front to back.
    std::vector<TView*> Order() {
        std::vector<TView*> out;
        // Subviews runs front to back, the reverse of the list AddWindows returns. The background
        // is a subview too and has to be left out.
        for (const auto& v : Desk->Subviews())
            if (v.get() != Desk->Background && v->GetState(sfVisible)) out.push_back(v.get());
        return out;
    }

    vt::TTestRoot Root{80, 25};
    TDeskTop* Desk;
};

TEST_F(DeskTopTest, BackgroundFillsWithThePattern) {
    vt::Redraw();
    EXPECT_EQ(vt::Text(0, 1, 4), "\xB0\xB0\xB0\xB0");
    // The last cell of the desktop: its row 22 is screen row 23.
    EXPECT_EQ(vt::CharAt(79, 23), 0xB0);
    EXPECT_EQ(vt::AttrAt(5, 5), 0x71);
    EXPECT_EQ(Desk->Background->GetBounds(), TRect(0, 0, 80, 23));
}

TEST_F(DeskTopTest, TileMakesANearSquareGridFromTheBackmostWindow) {
    struct Case {
        int n;
        // Up to three windows share one column; four and five use two, filled from top to bottom.
        // Row edges are height * i / rows, rounded down: for three rows 23 / 3 = 7 and 46 / 3 =
        // 15, giving heights of 7, 8 and 8.
        std::vector<TRect> expected;  // backmost first
    } cases[] = {
        {1, {TRect(0, 0, 80, 23)}},
        {2, {TRect(0, 0, 80, 11), TRect(0, 11, 80, 23)}},
        {3, {TRect(0, 0, 80, 7), TRect(0, 7, 80, 15), TRect(0, 15, 80, 23)}},
        {4,
         {TRect(0, 0, 40, 11), TRect(0, 11, 40, 23), TRect(40, 0, 80, 11), TRect(40, 11, 80, 23)}},
        // The right column takes the window left over.
        {5,
         {TRect(0, 0, 40, 11), TRect(0, 11, 40, 23), TRect(40, 0, 80, 7), TRect(40, 7, 80, 15),
          TRect(40, 15, 80, 23)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        std::vector<TWindow*> ws = AddWindows(c.n);
        EXPECT_TRUE(Desk->Tile(Desk->GetExtent()));
        EXPECT_EQ(Bounds(ws), c.expected);
        // The next case needs an empty desktop. The pointers in ws are dead after this, so the
        // bounds are compared first.
        for (TWindow* w : ws) Desk->Destroy(w);
    }
}

TEST_F(DeskTopTest, CascadeStepsEachWindowInFromTheOneBehind) {
    for (int n = 1; n <= 4; ++n) {
        SCOPED_TRACE(n);
        std::vector<TWindow*> ws = AddWindows(n);
        EXPECT_TRUE(Desk->Cascade(Desk->GetExtent()));
        std::vector<TRect> expected;
        // The windows share the bottom right corner and only the top left one moves: the third of
        // three gets (2,2,80,23).
        for (int i = 0; i < n; ++i) expected.push_back(TRect(i, i, 80, 23));
        EXPECT_EQ(Bounds(ws), expected);
        for (TWindow* w : ws) Desk->Destroy(w);
    }
}

TEST_F(DeskTopTest, OnlyVisibleTileableWindowsAreArranged) {
    std::vector<TWindow*> ws = AddWindows(2);
    // Visible but not tileable, while the next window is tileable but hidden, so each condition is
    // tested by itself.
    TWindow* fixed = Desk->Insert(std::make_unique<TWindow>(TRect(1, 1, 20, 8), "Fixed", 0));
    TWindow* hidden = AddWindows(1, TRect(2, 2, 22, 9))[0];
    hidden->Hide();
    Desk->Tile(Desk->GetExtent());
    // The same split as for two windows alone: the other two take up no place in the grid.
    EXPECT_EQ(Bounds(ws), (std::vector<TRect>{TRect(0, 0, 80, 11), TRect(0, 11, 80, 23)}));
    EXPECT_EQ(fixed->GetBounds(), TRect(1, 1, 20, 8));
    EXPECT_EQ(hidden->GetBounds(), TRect(2, 2, 22, 9));
}

TEST_F(DeskTopTest, TooSmallAnAreaIsRefusedAndNothingMoves) {
    int errors = 0;
    Desk->OnTileError = [&] { ++errors; };
    std::vector<TWindow*> ws = AddWindows(4);
    std::vector<TRect> before = Bounds(ws);
    // Four windows need two columns, which an area one cell wide cannot hold.
    EXPECT_FALSE(Desk->Tile(TRect(0, 0, 1, 40)));
    EXPECT_EQ(errors, 1);
    // The front window would get 5 rows, below the 6 a window needs.
    EXPECT_FALSE(Desk->Cascade(TRect(0, 0, 40, 8)));
    EXPECT_EQ(errors, 2);
    // Compared before the next call, which succeeds and does move the windows.
    EXPECT_EQ(Bounds(ws), before);
    // One row more leaves the front window 9 - 3 = 6 rows, so the minimum itself is accepted.
    EXPECT_TRUE(Desk->Cascade(TRect(0, 0, 40, 9)));
    EXPECT_EQ(errors, 2);
}

TEST_F(DeskTopTest, NextSendsTheFrontWindowBackAndPrevBringsTheBackmostForward) {
    std::vector<TWindow*> ws = AddWindows(3);  // a back, b, c front
    TWindow *a = ws[0], *b = ws[1], *c = ws[2];
    TWindow* hidden = AddWindows(1)[0];
    hidden->Hide();
    // In this place cmPrev would bring the hidden window forward if it simply took the backmost
    // one.
    Desk->MoveView(hidden, Desk->Background);  // hidden one at the very back
    // Each step starts from the order the one before left. From c, b, a the first cmNext sends c
    // to the back, giving b, a, c; the two cmPrev steps undo the two cmNext steps and end at c, b,
    // a again.
    struct Step {
        uint16_t command;
        std::vector<TView*> order;
    } steps[] = {
        {cmNext, {b, a, c}},
        {cmNext, {a, c, b}},
        {cmPrev, {b, a, c}},
        {cmPrev, {c, b, a}},
    };
    for (const Step& s : steps) {
        Root.Queue = {vt::Command(s.command)};
        Root.Run();
        EXPECT_EQ(Order(), s.order);
        EXPECT_EQ(Desk->Current, s.order[0]);
        EXPECT_TRUE(static_cast<TWindow*>(s.order[0])->GetState(sfActive));
    }
}

TEST_F(DeskTopTest, WheelGoesToTheWindowUnderTheMouse) {
    // Back covers columns 0 to 39 and Front 30 to 69, so column 10 belongs to Back alone and
    // column 35 to both.
    TWindow* back = Desk->Insert(std::make_unique<TWindow>(TRect(0, 0, 40, 20), "Back", 0));
    TWindow* front = Desk->Insert(std::make_unique<TWindow>(TRect(30, 0, 70, 20), "Front", 0));
    TScrollBar* backBar = back->StandardScrollBar(sbVertical);
    TScrollBar* frontBar = front->StandardScrollBar(sbVertical);
    backBar->SetParams(0, 0, 100, 10, 1);
    frontBar->SetParams(0, 0, 100, 10, 1);
    Root.Queue = {vt::Wheel({10, 6}, 1)};
    Root.Run();
    // One wheel step moves the bar's value by 3.
    EXPECT_EQ(backBar->Value, 3);
    EXPECT_EQ(frontBar->Value, 0);
    EXPECT_EQ(Desk->Current, front) << "wheel does not select";
    Root.Queue = {vt::Wheel({35, 6}, 1)};  // where they overlap: the front one
    Root.Run();
    EXPECT_EQ(frontBar->Value, 3);
    // Still 3 from the first wheel event: the covered window gets nothing from the second.
    EXPECT_EQ(backBar->Value, 3);
}

}  // namespace
