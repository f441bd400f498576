// List viewers: keys, mouse (press, drag, auto-scroll, double click),
// wheel, the scroll bar link, colours, columns and the empty list.
#include "tui/widgets/list_viewer.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tui/core/palettes.h"
#include "tui/widgets/scroll_bar.h"
#include "tui/widgets/window.h"
#include "view_test_util.h"

namespace {

// Colours through the gray dialog palette.
constexpr uint8_t Normal = 0x30, FocusedColor = 0x2F, Selected = 0x3E, DividerColor = 0x31;

class TItems : public TListViewer {
public:
    using TListViewer::TListViewer;
    // Keeps to maxLen, the room the viewer offers for an item. The number in the text lets a test
    // see which item is drawn in a row.
    std::string GetText(int item, int maxLen) override {
        return ("Item " + std::to_string(item)).substr(0, static_cast<size_t>(maxLen));
    }
};

// A dialog-coloured window that notes which list items were chosen.
class THost : public TWindow {
public:
    THost() : TWindow(TRect(0, 0, 30, 12), "", 0) {}
    TPalette GetPalette() const override { return cpGrayDialog; }
    // Notes the choice before the base class handles the event and may change it. InfoPtr must
    // hold a TListViewer pointer, since a void pointer may only be cast back to the type it came
    // from. The focused item is copied at once, as later keys can move it.
    void HandleEvent(TEvent& event) override {
        if (event.What == evBroadcast && event.Message.Command == cmListItemSelected)
            Chosen.push_back(static_cast<TListViewer*>(event.Message.InfoPtr)->Focused);
        TWindow::HandleEvent(event);
    }
    std::vector<int> Chosen;
};

class ListViewerTest : public ::testing::Test {
protected:
    // The scroll bar has to exist before the list, which takes it as a constructor argument. The
    // root owns the window and the window owns both views, so the pointers kept here are only
    // borrowed.
    ListViewerTest() {
        Host = Root.Insert(std::make_unique<THost>());
        V = Host->StandardScrollBar(sbVertical);
        // Five rows on screen rows 1..5, columns 1..28.
        List = Host->Insert(std::make_unique<TItems>(TRect(1, 1, 29, 6), 1, nullptr, V));
        List->SetRange(20);
    }
    // Going to item 0 first makes the top item predictable, because focusing scrolls no further
    // than needed. Item 10 then lands on the last of the five rows with item 6 on top; coming from
    // the end of the list, item 10 would be on top instead.
    void Start(int item) {
        List->FocusItem(0);
        List->FocusItem(item);
    }
    vt::TTestRoot Root{40, 15};
    THost* Host;
    TScrollBar* V;
    TListViewer* List;
};

TEST_F(ListViewerTest, KeysMoveTheFocusAndKeepItInView) {
    struct Case {
        int start;
        uint16_t key;
        // Worked from item 10 with 6 on top: Home goes to 6 and End stays on 10, the first and
        // last visible rows, while PgUp goes five back to 5 and pulls the top along.
        int focused, top;
    } cases[] =
        {
            {0, kbDown, 1, 0},    {0, kbUp, 0, 0},         {4, kbDown, 5, 1},
            {0, kbPgDn, 5, 1},    {10, kbPgUp, 5, 5},      {10, kbHome, 6, 6},
            {10, kbEnd, 10, 6},   {3, kbCtrlPgDn, 19, 15}, {19, kbCtrlPgUp, 0, 0},
            {19, kbDown, 19, 15}, {3, kbLeft, 3, 0},  // one column: left and right are not ours
        };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "from " << c.start << " key " << std::hex << c.key);
        Start(c.start);
        Root.Queue = {vt::Key(c.key)};
        Root.Run();
        EXPECT_EQ(List->Focused, c.focused);
        EXPECT_EQ(List->TopItem, c.top);
        EXPECT_EQ(V->Value, c.focused);
    }
}

TEST_F(ListViewerTest, SpaceAndEnterChooseTheFocusedItem) {
    Start(7);
    Root.Queue = {vt::Key(' '), vt::Key(kbEnter)};
    Root.Run();
    EXPECT_EQ(Host->Chosen, (std::vector<int>{7, 7}));
    List->SetRange(0);
    // The event is handed over directly instead of through the queue, so that its What can be read
    // afterwards. A handled key would no longer be evKeyDown.
    TEvent enter = vt::Key(kbEnter);
    Root.HandleEvent(enter);
    EXPECT_EQ(enter.What, evKeyDown) << "an empty list leaves Enter to others";
    EXPECT_EQ(Host->Chosen.size(), 2u);
}

TEST_F(ListViewerTest, MouseFocusesDragsScrollsAndChooses) {
    struct Case {
        const char* name;
        std::vector<TEvent> events;
        int focused;
        std::vector<int> chosen;
    } cases[] = {
        {"press on a row", {vt::MouseDown({5, 3}), vt::MouseUp({5, 3})}, 2, {}},
        {"drag to another row",
         {vt::MouseDown({5, 2}), vt::MouseMove({5, 5}), vt::MouseUp({5, 5})},
         4,
         {}},
        {"held below the list scrolls a row per two repeats",
         {vt::MouseDown({5, 3}), vt::MouseMove({5, 8}), vt::MouseAuto({5, 8}),
          vt::MouseAuto({5, 8}), vt::MouseAuto({5, 8}), vt::MouseAuto({5, 8}), vt::MouseUp({5, 8})},
         4,
         {}},
        {"double click chooses", {vt::MouseDown({5, 4}, true)}, 3, {3}},
    };
    // The list starts on screen row 1, so a press on row 3 hits item 2. Held at row 8, below the
    // list, four repeats scroll two items on to 4.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Start(0);
        // The host lives through all cases, so earlier choices have to be forgotten.
        Host->Chosen.clear();
        Root.Queue.assign(c.events.begin(), c.events.end());
        Root.Run();
        EXPECT_EQ(List->Focused, c.focused);
        EXPECT_EQ(Host->Chosen, c.chosen);
    }
}

TEST_F(ListViewerTest, WheelAndScrollBarMoveTheFocus) {
    Start(0);
    Root.Queue = {vt::Wheel({5, 3}, 1)};
    Root.Run();
    EXPECT_EQ(List->Focused, 3);
    // The link works both ways: setting the bar moves the focus to 12, and the list scrolls until
    // that item is on its last row, 12 - 4 = 8 on top.
    V->SetValue(12);
    EXPECT_EQ(List->Focused, 12);
    EXPECT_EQ(List->TopItem, 8);
    Root.Queue = {vt::MouseDown({29, 10}), vt::MouseUp({29, 10})};  // down arrow
    Root.Run();
    EXPECT_EQ(List->Focused, 13);
}

TEST_F(ListViewerTest, DrawsFocusedSelectedAndEmptyLists) {
    // Three items leave rows 4 and 5 of the list without an item.
    List->SetRange(3);
    Start(1);
    vt::Redraw();
    EXPECT_EQ(vt::Text(1, 1, 8), " Item 0 ");
    EXPECT_EQ(vt::Text(1, 2, 8), " Item 1 ");
    EXPECT_EQ(vt::Text(1, 4, 8), "        ") << "rows past the range are blank";
    EXPECT_EQ(vt::AttrAt(3, 1), Normal);
    EXPECT_EQ(vt::AttrAt(3, 2), FocusedColor);
    // Another window takes the focus: the item shows as selected.
    TWindow* other = Root.Insert(std::make_unique<TWindow>(TRect(31, 0, 40, 10), "", 0));
    vt::Redraw();
    EXPECT_EQ(vt::AttrAt(3, 2), Selected);
    EXPECT_EQ(vt::AttrAt(3, 1), Normal);
    // Destroying the other window before the list is emptied leaves the host alone on the screen
    // again.
    Root.Destroy(other);
    List->SetRange(0);
    vt::Redraw();
    EXPECT_EQ(vt::Text(1, 1, 9), " <empty> ");
}

TEST_F(ListViewerTest, ColumnsFillTopToBottomWithDividers) {
    // The old list goes first, so two lists never share the scroll bar. List dangles until the
    // next statement sets it again.
    Host->Destroy(List);
    List = Host->Insert(std::make_unique<TItems>(TRect(1, 1, 29, 6), 2, nullptr, V));
    List->SetRange(12);
    vt::Redraw();
    // Column width 28 / 2 + 1: the divider closes the first column.
    EXPECT_EQ(vt::Text(1, 1, 16), " Item 0       \xB3 ");
    EXPECT_EQ(vt::Text(17, 1, 6), "Item 5");
    EXPECT_EQ(vt::AttrAt(15, 1), DividerColor);
    // Right moves by one column of five rows, so 1 becomes 6 and then 11. Item 11 is in the third
    // column, so the first one scrolls away and item 5 becomes the top.
    Start(1);
    Root.Queue = {vt::Key(kbRight)};
    Root.Run();
    EXPECT_EQ(List->Focused, 6);
    Root.Queue = {vt::Key(kbRight)};
    Root.Run();
    EXPECT_EQ(List->Focused, 11);
    EXPECT_EQ(List->TopItem, 5) << "scrolled by whole columns";
}

}  // namespace
