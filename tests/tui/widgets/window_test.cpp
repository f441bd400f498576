// Windows on a root group: overlap and shadows, closing, zooming, moving
// and resizing by keyboard and mouse, window commands, numbers, wheel.
#include "tui/widgets/window.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "tui/app/background.h"
#include "tui/widgets/frame.h"
#include "tui/widgets/scroll_bar.h"
#include "view_test_util.h"

namespace {

// Tells when it is gone and may refuse to close.
class TProbeWindow : public TWindow {
public:
    // The flag is written by the destructor, so it must outlive the window.
    TProbeWindow(TRect r, bool* gone) : TWindow(r, "Probe", 0), Gone(gone) {}
    ~TProbeWindow() override { *Gone = true; }
    // Refuses cmClose only; any other command is let through even when MayClose is false.
    bool Valid(uint16_t command) override { return command != cmClose || MayClose; }
    bool* Gone;
    bool MayClose = true;
};

// A bare view that can take the focus, as a stop for Tab.
class TSelectableView : public TView {
public:
    explicit TSelectableView(TRect r) : TView(r) { Options |= ofSelectable; }
};

class WindowTest : public ::testing::Test {
protected:
    // The shadow size and the enabled commands are static, shared by all views and tests.
    // Switching the commands off first means that one found enabled later was enabled by a window
    // of this test.
    void SetUp() override {
        SavedShadow = TView::ShadowSize;
        TCommandSet windowCommands;
        for (uint16_t c : {cmClose, cmZoom, cmResize, cmNext, cmPrev}) windowCommands += c;
        TView::DisableCommands(windowCommands);
    }
    void TearDown() override { TView::ShadowSize = SavedShadow; }

    // Sets the flags before the insertion, because inserting selects the window and the commands
    // enabled then depend on its flags. The default allows moving, sizing, closing and zooming.
    // Root owns the window; the result is for looking at it or destroying it.
    TWindow* Add(TRect r, uint8_t flags = 0x0F, int number = 0) {
        auto w = std::make_unique<TWindow>(r, "W", number);
        w->Flags = flags;
        return Root.Insert(std::move(w));
    }

    TPoint SavedShadow;
    vt::TTestRoot Root{40, 15};
};

TEST_F(WindowTest, FrontWindowCoversTheOneBehindAndCastsAShadow) {
    // With shadow 2x1 the front window shades columns 30 and 31 in rows 5 to 12, and row 12 from
    // column 12 on. With 1x1 only column 30 is left on the right, and the bottom strip starts at
    // column 11.
    struct Case {
        TPoint shadow;
        TPoint cell;
        bool shaded;
    } cases[] = {
        // Front window (10,4)-(30,12): right strip from one row down,
        // bottom strip from ShadowSize.X columns in.
        {{2, 1}, {30, 4}, false},
        {{2, 1}, {30, 5}, true},
        {{2, 1}, {31, 12}, true},
        {{2, 1}, {32, 5}, false},
        {{2, 1}, {11, 12}, false},
        {{2, 1}, {12, 12}, true},
        {{2, 1}, {29, 12}, true},
        {{2, 1}, {30, 13}, false},
        // The back window's shadow lies on the background where the front
        // window leaves it free.
        {{2, 1}, {20, 2}, true},
        {{2, 1}, {21, 3}, true},
        {{2, 1}, {5, 8}, true},
        {{1, 1}, {30, 5}, true},
        {{1, 1}, {31, 5}, false},
        {{1, 1}, {11, 12}, true},
        {{1, 1}, {10, 12}, false},
    };
    // Inserted first so that it lies behind both windows and its pattern shows through the
    // shadows.
    Root.Insert(std::make_unique<TBackground>(Root.GetExtent(), '\xB0'));
    Add(TRect(2, 1, 20, 8));
    Add(TRect(10, 4, 30, 12));
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "shadow " << c.shadow.X << "x" << c.shadow.Y << " cell "
                                        << c.cell.X << "," << c.cell.Y);
        // Changing the static size draws nothing by itself, so each case needs a full redraw.
        TView::ShadowSize = c.shadow;
        vt::Redraw();
        if (c.shaded) {
            EXPECT_EQ(vt::AttrAt(c.cell.X, c.cell.Y), TView::ShadowAttr);
            EXPECT_EQ(vt::CharAt(c.cell.X, c.cell.Y), 0xB0) << "pattern stays, only darker";
        } else {
            EXPECT_NE(vt::AttrAt(c.cell.X, c.cell.Y), TView::ShadowAttr);
        }
    }
    // The last case left the size at 1x1.
    TView::ShadowSize = {2, 1};
    vt::Redraw();
    // Row 4: the back window's passive side and interior, then the front
    // window's active corner; the back window's right side is covered.
    EXPECT_EQ(vt::TextUtf8(2, 4, 10), "│       ╔═");
    // Column 9 is the last cell of the passive back window in this row, column 10 the active front
    // window's frame, hence two attributes.
    EXPECT_EQ(vt::AttrAt(9, 4), 0x17);
    EXPECT_EQ(vt::AttrAt(10, 4), 0x1F);
    EXPECT_EQ(vt::TextUtf8(19, 1, 1), "┐");
    EXPECT_EQ(vt::TextUtf8(19, 7, 1), " ") << "back window's corner lies under the front one";
}

TEST_F(WindowTest, CloseIconClosesOnlyWhenReleasedOnItAndAllowed) {
    struct Case {
        const char* name;
        TPoint release;
        bool mayClose;
        uint8_t flags;
        bool closed;
    } cases[] = {
        {"released on the icon", {5, 1}, true, 0x0F, true},
        {"released beside it", {9, 1}, true, 0x0F, false},
        {"window refuses", {5, 1}, false, 0x0F, false},
        {"no close flag", {5, 1}, true, wfMove, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bool gone = false;
        // A new window for each case, since a closed one is destroyed. Its icon covers the cell
        // (5, 1), the fourth of the top row.
        auto w = std::make_unique<TProbeWindow>(TRect(2, 1, 22, 8), &gone);
        w->MayClose = c.mayClose;
        w->Flags = c.flags;
        TWindow* raw = Root.Insert(std::move(w));
        // The press starts a loop that fetches the release from the queue itself, so both must be
        // queued before Run.
        Root.Queue = {vt::MouseDown({5, 1}), vt::MouseUp(c.release)};
        Root.Run();
        EXPECT_EQ(gone, c.closed);
        // After a close raw points to a destroyed window, so the test only looks the pointer up
        // and never reads through it.
        EXPECT_EQ(Root.IndexOf(raw) < 0, c.closed);
        // The command stays enabled only while a window that may be closed is there; a refusal
        // leaves it enabled.
        EXPECT_EQ(TView::CommandEnabled(cmClose), !c.closed && (c.flags & wfClose));
        // Clears the root for the next case and keeps the window from outliving its flag.
        if (!gone) Root.Destroy(raw);
    }
}

TEST_F(WindowTest, CloseCommandAimedAtAnotherWindowIsLeftAlone) {
    bool gone = false;
    Root.Insert(std::make_unique<TProbeWindow>(TRect(2, 1, 22, 8), &gone));
    int other = 0;
    // The pointer in a close command names the window meant. The address of an int matches no
    // window; the later command carries null and goes to the active one.
    Root.Queue = {vt::Command(cmClose, &other)};
    Root.Run();
    EXPECT_FALSE(gone);
    Root.Queue = {vt::Command(cmClose)};
    Root.Run();
    EXPECT_TRUE(gone);
    EXPECT_FALSE(TView::CommandEnabled(cmClose)) << "no window left to close";
}

TEST_F(WindowTest, ClosingAModalWindowEndsItWithCancel) {
    auto w = std::make_unique<TWindow>(TRect(2, 1, 22, 8), "Modal", 0);
    // The key comes first to show that an ordinary event does not end the modal loop. If the close
    // did not end it either, the queue would run dry and GetEvent would throw.
    Root.Queue = {vt::Key('x'), vt::Command(cmClose)};
    EXPECT_EQ(Root.ExecView(w.get()), cmCancel);
    // ExecView only borrows the window: it is out of the group again afterwards and still belongs
    // to w.
    EXPECT_EQ(w->Owner, nullptr);
}

TEST_F(WindowTest, ZoomTogglesBetweenTheOwnersSizeAndTheOldBounds) {
    // Three ways to the same zoom. The double click acts on the press, so it needs no release.
    struct Case {
        const char* name;
        std::vector<TEvent> events;
    } cases[] = {
        {"command", {vt::Command(cmZoom)}},
        {"zoom icon", {vt::MouseDown({18, 1}), vt::MouseUp({18, 1})}},
        {"double click on the title", {vt::MouseDown({10, 1}, true)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TWindow* w = Add(TRect(2, 1, 22, 8));
        Root.Queue.assign(c.events.begin(), c.events.end());
        Root.Run();
        EXPECT_EQ(w->GetBounds(), TRect(0, 0, 40, 15));
        // A second zoom goes back to the bounds saved by the first.
        w->Zoom();
        EXPECT_EQ(w->GetBounds(), TRect(2, 1, 22, 8));
        Root.Destroy(w);
    }
    TWindow* fixed = Add(TRect(2, 1, 22, 8), wfMove);
    Root.Queue = {vt::Command(cmZoom)};
    Root.Run();
    EXPECT_EQ(fixed->GetBounds(), TRect(2, 1, 22, 8)) << "no zoom flag";
}

TEST_F(WindowTest, ResizeCommandMovesAndSizesByKeyboard) {
    // The size is 20 x 7 at the start. Five steps to the left would make it 15 wide, but it stops
    // at 16, so the right edge ends at 18. Moving up stops at row 0 and keeps the height.
    struct Case {
        const char* name;
        uint8_t flags;
        std::vector<TEvent> keys;
        TRect expected;
    } cases[] = {
        {"arrows move",
         0x0F,
         {vt::Key(kbRight), vt::Key(kbRight), vt::Key(kbDown), vt::Key(kbEnter)},
         TRect(4, 2, 24, 9)},
        {"shift+arrows resize",
         0x0F,
         {vt::Key(kbRight, kbLeftShift), vt::Key(kbDown, kbLeftShift), vt::Key(kbEnter)},
         TRect(2, 1, 23, 9)},
        {"escape puts it back",
         0x0F,
         {vt::Key(kbRight), vt::Key(kbDown), vt::Key(kbEsc)},
         TRect(2, 1, 22, 8)},
        {"not above the owner's top",
         0x0F,
         {vt::Key(kbUp), vt::Key(kbUp), vt::Key(kbEnter)},
         TRect(2, 0, 22, 7)},
        {"not below the minimum size",
         0x0F,
         {vt::Key(kbLeft, kbLeftShift), vt::Key(kbLeft, kbLeftShift), vt::Key(kbLeft, kbLeftShift),
          vt::Key(kbLeft, kbLeftShift), vt::Key(kbLeft, kbLeftShift), vt::Key(kbEnter)},
         TRect(2, 1, 18, 8)},
        {"grow-only window sizes with plain arrows",
         wfGrow,
         {vt::Key(kbRight), vt::Key(kbEnter)},
         TRect(2, 1, 23, 8)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TWindow* w = Add(TRect(2, 1, 22, 8), c.flags);
        Root.Queue = {vt::Command(cmResize)};
        // The resize command runs its own loop that takes keys from the queue until Enter or Esc,
        // so the keys have to be queued behind it.
        Root.Queue.insert(Root.Queue.end(), c.keys.begin(), c.keys.end());
        Root.Run();
        EXPECT_EQ(w->GetBounds(), c.expected);
        EXPECT_FALSE(w->GetState(sfDragging));
        Root.Destroy(w);
    }
    TWindow* fixed = Add(TRect(2, 1, 22, 8), wfClose);
    // No Enter follows: if the command did start a loop, it would ask for more input and the empty
    // queue would throw.
    Root.Queue = {vt::Command(cmResize), vt::Key(kbRight)};
    Root.Run();
    EXPECT_EQ(fixed->GetBounds(), TRect(2, 1, 22, 8)) << "cannot be moved: keys not taken";
}

TEST_F(WindowTest, MouseDragsTheTitleToMoveAndTheCornerToResize) {
    // Right and bottom edges are exclusive, so the corner cell of (2, 1)-(22, 8) is (21, 7).
    // Dragging the title by (5, 2) shifts all edges; dragging the corner by (4, 2) shifts only
    // right and bottom. The third drag asks for 4 x 2 and stops at 16 x 6.
    struct Case {
        const char* name;
        uint8_t flags;
        TPoint press, to;
        TRect expected;
    } cases[] = {
        {"title moves", 0x0F, {10, 1}, {15, 3}, TRect(7, 3, 27, 10)},
        {"corner resizes", 0x0F, {21, 7}, {25, 9}, TRect(2, 1, 26, 10)},
        {"corner stops at the minimum", 0x0F, {21, 7}, {5, 2}, TRect(2, 1, 18, 7)},
        {"fixed window stays", wfClose, {10, 1}, {15, 3}, TRect(2, 1, 22, 8)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TWindow* w = Add(TRect(2, 1, 22, 8), c.flags);
        Root.Queue = {vt::MouseDown(c.press), vt::MouseMove(c.to), vt::MouseUp(c.to)};
        Root.Run();
        EXPECT_EQ(w->GetBounds(), c.expected);
        Root.Destroy(w);
    }
}

TEST_F(WindowTest, SelectedWindowEnablesTheCommandsItsFlagsAllow) {
    TWindow* back = Add(TRect(2, 1, 22, 8));
    for (uint16_t c : {cmClose, cmZoom, cmResize, cmNext, cmPrev})
        EXPECT_TRUE(TView::CommandEnabled(c)) << c;
    // The newly inserted window becomes active and its flags decide. Moving alone is enough for
    // cmResize, since that command also moves; cmNext does not depend on the close or zoom flag.
    TWindow* front = Add(TRect(5, 3, 25, 10), wfMove);
    EXPECT_FALSE(back->GetState(sfActive));
    EXPECT_TRUE(front->GetState(sfActive));
    EXPECT_FALSE(TView::CommandEnabled(cmClose));
    EXPECT_FALSE(TView::CommandEnabled(cmZoom));
    EXPECT_TRUE(TView::CommandEnabled(cmResize));
    EXPECT_TRUE(TView::CommandEnabled(cmNext));
    // The window behind becomes active again and brings its own commands back.
    Root.Destroy(front);
    EXPECT_TRUE(back->GetState(sfActive));
    EXPECT_TRUE(TView::CommandEnabled(cmClose));
}

TEST_F(WindowTest, TabAndShiftTabMoveTheFocusInside) {
    TWindow* w = Add(TRect(2, 1, 30, 10));
    TView* a = w->Insert(std::make_unique<TSelectableView>(TRect(1, 1, 5, 2)));
    TView* b = w->Insert(std::make_unique<TSelectableView>(TRect(1, 2, 5, 3)));
    // Sets the starting point, so the test does not depend on which view the insertions left
    // current.
    w->SetCurrent(a, TSelectMode::Normal);
    Root.Queue = {vt::Key(kbTab)};
    Root.Run();
    EXPECT_EQ(w->Current, b);
    Root.Queue = {vt::Key(kbShiftTab)};
    Root.Run();
    EXPECT_EQ(w->Current, a);
}

TEST_F(WindowTest, SelectWindowNumBringsThatWindowToFront) {
    TWindow* one = Add(TRect(2, 1, 22, 8), 0x0F, 1);
    TWindow* two = Add(TRect(5, 3, 25, 10), 0x0F, 2);
    // A window without a number in front, so that neither numbered one is there at the start.
    Add(TRect(8, 4, 28, 11), 0x0F, wnNoNumber);
    TEvent e = vt::Broadcast(cmSelectWindowNum);
    e.Message.InfoLong = 1;
    // Calls HandleEvent directly because Run works on a copy: the test must see whether the event
    // was taken, which turns it into evNothing.
    Root.HandleEvent(e);
    EXPECT_EQ(Root.First(), one);
    EXPECT_EQ(e.What, evNothing);
    // The number may also come by pointer instead of by value.
    int wanted = 2;
    TEvent byPtr = vt::Broadcast(cmSelectWindowNum, &wanted);
    Root.HandleEvent(byPtr);
    EXPECT_EQ(Root.First(), two);
    TEvent none = vt::Broadcast(cmSelectWindowNum);
    Root.HandleEvent(none);
    EXPECT_EQ(Root.First(), two) << "number 0 is nobody's";
    EXPECT_NE(none.What, evNothing);
}

TEST_F(WindowTest, StandardScrollBarsSitOnTheFrameAndWheelTurnsTheVerticalOne) {
    TWindow* w = Add(TRect(2, 1, 22, 8));
    TScrollBar* v = w->StandardScrollBar(sbVertical | sbHandleKeyboard);
    TScrollBar* h = w->StandardScrollBar(sbHorizontal);
    // In a 20 x 7 window the bar takes the right column, 19, and rows 1 to 5, leaving the corners
    // to the frame. The horizontal one lies in the bottom row, columns 2 to 17.
    EXPECT_EQ(v->GetBounds(), TRect(19, 1, 20, 6));
    EXPECT_EQ(h->GetBounds(), TRect(2, 6, 18, 7));
    // The keyboard flag makes a bar see keys after the focused view; without it the option stays
    // off.
    EXPECT_TRUE(v->Options & ofPostProcess);
    EXPECT_FALSE(h->Options & ofPostProcess);
    // Each wheel event moves three arrow steps of 1, not a page of 4: two down give 6, one up goes
    // back to 3.
    v->SetParams(0, 0, 100, 4, 1);
    Root.Queue = {vt::Wheel({10, 4}, 1), vt::Wheel({10, 4}, 1)};
    Root.Run();
    EXPECT_EQ(v->Value, 6);
    EXPECT_EQ(h->Value, 0);
    Root.Queue = {vt::Wheel({10, 4}, -1)};
    Root.Run();
    EXPECT_EQ(v->Value, 3);
}

}  // namespace
