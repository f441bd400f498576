// The view machinery without any widget: clipping of overlapping views,
// shadows, palettes, focus and Tab order, event phases, modal runs and data
// records.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tui/core/group.h"
#include "tui/core/palettes.h"
#include "tui/core/screen.h"
#include "tui/widgets/view_test_util.h"

namespace {

// The shared test root: application palette, queued input for modal loops.
using TRoot = vt::TTestRoot;

// A view filled with one letter in one raw attribute.
class TFill : public TView {
public:
    TFill(TRect r, char c, uint8_t attr) : TView(r), Ch(c), Attr(attr) {}
    // The attribute is written as given, without going through a palette, so a test can name the
    // exact cell it expects. One buffer line is repeated over the full height.
    void Draw() override {
        TDrawBuffer b;
        b.MoveChar(0, Ch, Attr, Size.X);
        WriteLine(0, 0, Size.X, Size.Y, b);
    }
    char Ch;
    uint8_t Attr;
};

// A selectable view that records the events it sees.
class TProbe : public TView {
public:
    // The log belongs to the test and must outlive the view; the tests declare it before the root
    // for that reason.
    TProbe(TRect r, std::string name, std::string* log) : TView(r), Name(std::move(name)), Log(log) {
        Options |= ofSelectable;
    }
    // The probe notes a key without clearing the event, so the same key travels on to the next
    // view. This is what lets one log show several phases.
    void HandleEvent(TEvent& e) override {
        TView::HandleEvent(e);
        if (e.What == evKeyDown) *Log += Name + ";";
    }
    std::string Name;
    std::string* Log;
};

// A view exchanging a fixed number of bytes as its data record.
class TData : public TView {
public:
    // The record is a plain copy of Bytes, so a caller's buffer must hold at least DataSize bytes.
    TData(size_t n) : TView(TRect(0, 0, 1, 1)), Bytes(n, 0) {}
    size_t DataSize() override { return Bytes.size(); }
    void GetData(void* rec) override { std::memcpy(rec, Bytes.data(), Bytes.size()); }
    void SetData(const void* rec) override { std::memcpy(Bytes.data(), rec, Bytes.size()); }
    std::string Bytes;
};

// Reads the buffer as it stands and does not flush, so a test must do that itself where drawing is
// still pending.
std::string Row(int y) {
    std::string s;
    for (int x = 0; x < TScreen::Width(); ++x)
        s += static_cast<char>(CellChar(TScreen::Buffer()[static_cast<size_t>(y * TScreen::Width() + x)]));
    return s;
}

uint8_t Attr(int x, int y) {
    return CellAttr(TScreen::Buffer()[static_cast<size_t>(y * TScreen::Width() + x)]);
}

TEvent Key(uint16_t code) {
    TEvent e;
    e.What = evKeyDown;
    e.KeyDown.KeyCode = code;
    return e;
}

}  // namespace

// Rectangles exclude their right and bottom edges: the back view covers columns 1 to 5 of rows 1
// and 2, the front one columns 4 to 7 of rows 0 and 1. In row 1 that leaves columns 1 to 3 to the
// back view.
TEST(CoreDrawing, FrontViewsClipWritesOfViewsBehind) {
    TRoot root(10, 4);
    root.Insert(std::make_unique<TFill>(TRect(0, 0, 10, 4), '.', 0x07));
    auto* back = root.Insert(std::make_unique<TFill>(TRect(1, 1, 6, 3), 'b', 0x1F));
    root.Insert(std::make_unique<TFill>(TRect(4, 0, 8, 2), 'F', 0x2F));
    TScreen::Flush();
    EXPECT_EQ(Row(0), "....FFFF..");
    EXPECT_EQ(Row(1), ".bbbFFFF..");
    EXPECT_EQ(Row(2), ".bbbbb....");
    // A later write of the view behind must not paint over the front one.
    back->Ch = 'x';
    // No flush follows: DrawView by itself must bring the new cells into the buffer, clipped.
    back->DrawView();
    EXPECT_EQ(Row(1), ".xxxFFFF..");
    EXPECT_EQ(Row(2), ".xxxxx....");
}

// The window covers columns 0 to 3 of rows 1 and 2. Moved by (2,1), its shadow covers columns 2 to
// 5 of rows 2 and 3; in row 2 the window hides columns 2 and 3, so only 4 and 5 are shaded. Moved
// by (1,1) it reaches columns 1 to 4, which leaves just column 4 in row 2.
TEST(CoreDrawing, ShadowShadesCellsBehindInItsSize) {
    struct Case {
        TPoint ShadowSize;
        const char* Row2;  // which cells of row 2 are shaded ('s') or not ('.')
        const char* Row3;
    };
    for (const Case& c : {Case{{2, 1}, "....ss....", "..ssss...."}, Case{{1, 1}, "....s.....", ".ssss....."}}) {
        TView::ShadowSize = c.ShadowSize;
        TRoot root(10, 5);
        root.Insert(std::make_unique<TFill>(TRect(0, 0, 10, 5), '.', 0x17));
        auto* w = root.Insert(std::make_unique<TFill>(TRect(0, 1, 4, 3), 'W', 0x70));
        w->State |= sfShadow;
        // The flag was set directly in State, so the screen has to be told that the layout is
        // different.
        TScreen::LayoutChanged();
        TScreen::Flush();
        for (int y : {2, 3}) {
            const char* want = y == 2 ? c.Row2 : c.Row3;
            for (int x = 0; x < 10; ++x) {
                bool shaded = Attr(x, y) == TView::ShadowAttr;
                EXPECT_EQ(shaded, want[x] == 's') << "cell " << x << "," << y;
            }
        }
        // The shadow keeps the character of the view behind.
        EXPECT_EQ(Row(2)[4], '.');
    }
    // ShadowSize is shared by all views, so later tests would inherit the size of the last case.
    TView::ShadowSize = {2, 1};
}

TEST(CoreDrawing, PalettesMapThroughOwnersToTheApplication) {
    class TInner : public TView {
    public:
        using TView::TView;
        // Swaps its two entries, so that a lookup which skipped this palette would give the wrong
        // colour. The length is passed explicitly.
        TPalette GetPalette() const override { return TPalette("\x02\x01", 2); }
    };
    class TWin : public TGroup {
    public:
        using TGroup::TGroup;
        TPalette GetPalette() const override { return cpCyanWindow; }
    };
    TRoot root(10, 3);
    auto* win = root.Insert(std::make_unique<TWin>(TRect(0, 0, 10, 3)));
    auto* v = win->Insert(std::make_unique<TInner>(TRect(0, 0, 1, 1)));
    // Inner 1 -> window 2 -> application 17: cyan window's active frame.
    EXPECT_EQ(v->MapColor(1), static_cast<uint8_t>(cpAppColor[16]));
    EXPECT_EQ(v->MapColor(2), static_cast<uint8_t>(cpAppColor[15]));
    // GetColor maps a pair, each byte on its own: the low byte 1 gives entry 17 and the high byte
    // 2 gives entry 16. The masks keep a signed char from spreading its sign into the other byte.
    EXPECT_EQ(v->GetColor(0x0201), (cpAppColor[15] & 0xFF) << 8 | (cpAppColor[16] & 0xFF));
    // An index outside a palette gives the error colour instead of reading past it.
    EXPECT_EQ(v->MapColor(3), TView::ErrorAttr);
}

TEST(CoreFocus, InsertionFocusesLastSelectableAndTabFollowsInsertionOrder) {
    std::string log;
    TRoot root(20, 5);
    auto* a = root.Insert(std::make_unique<TProbe>(TRect(0, 0, 1, 1), "a", &log));
    root.Insert(std::make_unique<TView>(TRect(0, 1, 1, 2)));  // not selectable
    auto* b = root.Insert(std::make_unique<TProbe>(TRect(0, 2, 1, 3), "b", &log));
    auto* c = root.Insert(std::make_unique<TProbe>(TRect(0, 3, 1, 4), "c", &log));
    EXPECT_EQ(root.Current, c);
    EXPECT_TRUE(c->GetState(sfFocused));
    root.SelectNext(false);  // Tab direction wraps to the first inserted
    EXPECT_EQ(root.Current, a);
    EXPECT_FALSE(c->GetState(sfFocused));
    root.SelectNext(false);
    EXPECT_EQ(root.Current, b);
    root.SelectNext(true);  // Shift+Tab goes back
    EXPECT_EQ(root.Current, a);
    // Hidden and disabled views are skipped.
    b->Hide();
    // With b hidden and c disabled, a is the only candidate, so the search must come back to it
    // and not run on.
    c->SetState(sfDisabled, true);
    root.SelectNext(false);
    EXPECT_EQ(root.Current, a);
    // Removing the current view moves the focus to another selectable one.
    b->Show();
    root.SetCurrent(b, TSelectMode::Normal);
    // Remove hands the ownership back, and gone keeps the view alive while the focus is checked.
    // As c is still disabled, the focus can only go to a.
    auto gone = root.Remove(b);
    EXPECT_EQ(root.Current, a);
}

// The views are inserted as post, pre, focus, so the expected order cannot come from the insertion
// order by accident.
TEST(CoreEvents, KeysGoPreProcessFocusedPostProcessInThatOrder) {
    std::string log;
    TRoot root(20, 5);
    auto* post = root.Insert(std::make_unique<TProbe>(TRect(0, 0, 1, 1), "post", &log));
    post->Options |= ofPostProcess;
    auto* pre = root.Insert(std::make_unique<TProbe>(TRect(0, 1, 1, 2), "pre", &log));
    pre->Options |= ofPreProcess;
    auto* focus = root.Insert(std::make_unique<TProbe>(TRect(0, 2, 1, 3), "focus", &log));
    root.SetCurrent(focus, TSelectMode::Normal);
    TEvent e = Key('x');
    root.HandleEvent(e);
    EXPECT_EQ(log, "pre;focus;post;");
}

// Column 6 lies in both views and goes to the one inserted later, which is in front; column 2 lies
// only in the back one.
TEST(CoreEvents, MouseGoesToFrontmostViewUnderItAndFocusesIt) {
    std::string log;
    TRoot root(20, 5);
    auto* back = root.Insert(std::make_unique<TProbe>(TRect(0, 0, 10, 5), "back", &log));
    auto* front = root.Insert(std::make_unique<TProbe>(TRect(5, 0, 10, 5), "front", &log));
    root.SetCurrent(back, TSelectMode::Normal);
    TEvent e;
    e.What = evMouseDown;
    e.Mouse.Where = {6, 1};
    e.Mouse.Buttons = mbLeftButton;
    root.HandleEvent(e);
    EXPECT_EQ(root.Current, front);
    // The event object is reused, so its kind is set again in case the first handling cleared it.
    e.What = evMouseDown;
    e.Mouse.Where = {2, 1};
    root.HandleEvent(e);
    EXPECT_EQ(root.Current, back);
}

TEST(CoreModal, ExecViewRunsUntilEndModalAndGivesTheViewBack) {
    class TModal : public TGroup {
    public:
        using TGroup::TGroup;
        void HandleEvent(TEvent& e) override {
            TGroup::HandleEvent(e);
            // The letter queued first must leave the run going; only Enter ends it, and the
            // command given to EndModal becomes the result of ExecView.
            if (e.What == evKeyDown && e.KeyDown.KeyCode == kbEnter) EndModal(cmOK);
        }
    };
    TRoot root(20, 5);
    auto modal = std::make_unique<TModal>(TRect(1, 1, 5, 3));
    root.Queue.push_back(Key('a'));
    root.Queue.push_back(Key(kbEnter));
    // Disabled before the run as a mark: it must still be disabled afterwards.
    TView::DisableCommand(cmSave);
    EXPECT_EQ(root.ExecView(modal.get()), cmOK);
    // The view still belongs to the unique_ptr, so ExecView must have taken it out of the root
    // again.
    EXPECT_EQ(modal->Owner, nullptr);
    EXPECT_TRUE(root.Queue.empty());
    EXPECT_FALSE(modal->GetState(sfModal));
    // The command set is restored after the run.
    EXPECT_FALSE(TView::CommandEnabled(cmSave));
    // The command set is shared by all tests in the program, so the mark is removed.
    TView::EnableCommand(cmSave);
}

// The group's size is the sum of its children's: 4 + 0 + 2 = 6. The plain view in the middle must
// not shift the second record, which starts at byte 4.
TEST(CoreData, RecordIsTheConcatenationInInsertionOrder) {
    TRoot root(20, 5);
    auto* g = root.Insert(std::make_unique<TGroup>(TRect(0, 0, 10, 5)));
    auto* first = g->Insert(std::make_unique<TData>(4));
    g->Insert(std::make_unique<TView>(TRect(0, 0, 1, 1)));  // contributes nothing
    auto* second = g->Insert(std::make_unique<TData>(2));
    EXPECT_EQ(g->DataSize(), 6u);
    const unsigned char in[6] = {1, 2, 3, 4, 5, 6};
    g->SetData(in);
    EXPECT_EQ(first->Bytes, std::string("\x01\x02\x03\x04", 4));
    EXPECT_EQ(second->Bytes, std::string("\x05\x06", 2));
    // The seventh byte is a guard: if GetData wrote past the 6 bytes of the record, 0xAA would be
    // lost.
    unsigned char out[7] = {0, 0, 0, 0, 0, 0, 0xAA};
    g->GetData(out);
    EXPECT_EQ(std::memcmp(in, out, 6), 0);
    EXPECT_EQ(out[6], 0xAA);
}

TEST(CoreCommands, EnablingTracksChanges) {
    // The flag is shared and may still be set by earlier tests. It is cleared before each step
    // whose effect on it is checked.
    TView::CommandSetChanged = false;
    TView::DisableCommand(cmTile);
    EXPECT_FALSE(TView::CommandEnabled(cmTile));
    EXPECT_TRUE(TView::CommandSetChanged);
    TView::CommandSetChanged = false;
    TView::DisableCommand(cmTile);  // no change, no news
    EXPECT_FALSE(TView::CommandSetChanged);
    TView::EnableCommand(cmTile);
    EXPECT_TRUE(TView::CommandEnabled(cmTile));
    EXPECT_TRUE(TView::CommandEnabled(1121));
}

TEST(CoreModal, NestedModalRunsLeaveTheFormerCurrentSelected) {
    // A modal view owned by the group runs a second, unowned one: after
    // both the view that was current before is selected and focused again.
    class TInner : public TGroup {
    public:
        using TGroup::TGroup;
        // Any key ends the inner run, so it takes exactly one event from the queue.
        void HandleEvent(TEvent& e) override {
            TGroup::HandleEvent(e);
            if (e.What == evKeyDown) EndModal(cmOK);
        }
    };
    class TOuter : public TGroup {
    public:
        using TGroup::TGroup;
        void HandleEvent(TEvent& e) override {
            TGroup::HandleEvent(e);
            // The first branch keeps the key that opens the inner run from also ending the outer
            // one.
            if (e.What == evKeyDown && e.KeyDown.KeyCode == 'i') {
                // The inner view lives on the stack, so ExecView must have removed it from its
                // owner before this block ends.
                TInner inner(TRect(0, 0, 2, 2));
                Owner->ExecView(&inner);
            } else if (e.What == evKeyDown) {
                EndModal(cmOK);
            }
        }
    };
    std::string log;
    TRoot root(20, 5);
    auto* desk = root.Insert(std::make_unique<TProbe>(TRect(0, 0, 20, 4), "desk", &log));
    auto* outer = root.Insert(std::make_unique<TOuter>(TRect(0, 4, 20, 5)));
    // The outer view cannot be selected, so when its run ends the focus has to go back to desk.
    // The cast is there because ~ works on int.
    outer->Options &= static_cast<uint16_t>(~ofSelectable);
    root.SetCurrent(desk, TSelectMode::Normal);
    // The outer run takes 'i' and starts the inner one, 'x' ends the inner run, and 'q' ends the
    // outer.
    root.Queue = {Key('i'), Key('x'), Key('q')};
    root.ExecView(outer);
    EXPECT_EQ(root.Current, desk);
    EXPECT_TRUE(desk->GetState(sfSelected));
    EXPECT_TRUE(desk->GetState(sfFocused));
    EXPECT_FALSE(outer->GetState(sfSelected));
}
