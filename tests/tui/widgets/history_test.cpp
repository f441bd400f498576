// History lists: the store (order, duplicates, ids, budget), the button
// beside an input line, the list window it opens, and when text is
// remembered.
#include "tui/widgets/history.h"

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "tui/widgets/button.h"
#include "tui/widgets/dialog.h"
#include "tui/widgets/history_list.h"
#include "tui/widgets/input_line.h"
#include "tui/widgets/radio_buttons.h"
#include "view_test_util.h"

namespace {

// Reads the store by index until HistoryCount, with index 0 the newest entry, so a test can
// compare the whole list and its order at once.
std::vector<std::string> Entries(uint8_t id) {
    std::vector<std::string> out;
    for (int i = 0; i < HistoryCount(id); ++i) out.push_back(HistoryStr(id, i));
    return out;
}

using Strings = std::vector<std::string>;

TEST(HistoryStore, NewestFirstDuplicatesMoveUpIdsStayApart) {
    struct Add {
        uint8_t id;
        std::string text;
    };
    // With a budget of 10, two entries of four characters fit and a third does not. In the shared
    // case "cccc" pushes out "aaaa", the oldest entry of both ids, while the newer "bbbb" of id 2
    // stays.
    struct Case {
        const char* name;
        size_t budget;
        std::vector<Add> adds;
        Strings id1;
        Strings id2;
    } cases[] = {
        {"newest first", 4096, {{1, "a"}, {1, "b"}, {1, "c"}}, {"c", "b", "a"}, {}},
        {"a duplicate moves to the newest place",
         4096,
         {{1, "a"}, {1, "b"}, {1, "a"}},
         {"a", "b"},
         {}},
        {"ids are kept apart", 4096, {{1, "x"}, {2, "y"}, {2, "x"}}, {"x"}, {"x", "y"}},
        {"empty strings are not kept", 4096, {{1, "a"}, {1, ""}}, {"a"}, {}},
        {"over budget the oldest go first",
         10,
         {{1, "aaaa"}, {1, "bbbb"}, {1, "cccc"}},
         {"cccc", "bbbb"},
         {}},
        {"the budget is shared by all ids",
         10,
         {{1, "aaaa"}, {2, "bbbb"}, {1, "cccc"}},
         {"cccc"},
         {"bbbb"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The store is global and outlives a test, so it is emptied for each case and given that
        // case's budget.
        InitHistory(c.budget);
        for (const Add& a : c.adds) HistoryAdd(a.id, a.text);
        EXPECT_EQ(Entries(1), c.id1);
        EXPECT_EQ(Entries(2), c.id2);
    }
    // Id 1 holds one entry here, so both indexes are out of range. They must give an empty string.
    EXPECT_EQ(HistoryStr(1, 5), "");
    EXPECT_EQ(HistoryStr(1, -1), "");
    // Returns to the default budget, since the 10 left by the last case has no room for an entry
    // of 255 characters.
    InitHistory();
    HistoryAdd(3, std::string(300, 'z'));
    EXPECT_EQ(HistoryStr(3, 0).size(), 255u) << "entries are cut to 255 characters";
}

// Keeps the list window's rows every time the modal run asks for input.
class TSnapRoot : public vt::TTestRoot {
public:
    using vt::TTestRoot::TTestRoot;
    // The screen is flushed and read before the base class hands out the next event, so a snapshot
    // shows the state that event will act on.
    void GetEvent(TEvent& event) override {
        TScreen::Flush();
        Snaps.push_back({vt::Text(3, 4, 6), vt::Text(3, 5, 6), vt::Text(3, 6, 6)});
        Attrs.push_back({vt::AttrAt(3, 4), vt::AttrAt(3, 5)});
        vt::TTestRoot::GetEvent(event);
    }
    std::vector<Strings> Snaps;
    std::vector<std::vector<uint8_t>> Attrs;
};

// An input line (2,2)-(12,3) with history id 5 holding "first" and
// "second", its history button at (12,2), a cluster, OK and Cancel.
class HistoryTest : public ::testing::Test {
protected:
    // The text is set after the two entries are added and is not in the store yet, so a test can
    // tell when the line's own text gets remembered.
    void SetUp() override {
        InitHistory();
        HistoryAdd(5, "first");
        HistoryAdd(5, "second");
        Line->SetText("third");
    }
    void Send(std::deque<TEvent> input) {
        Root.Queue = std::move(input);
        Root.Run();
    }
    // Members are built in the order of declaration: the root first, then the dialog that goes
    // into it, and the input line before the history button that is linked to it.
    TSnapRoot Root{40, 14};
    TDialog* Dlg = Root.Insert(std::make_unique<TDialog>(TRect(0, 0, 40, 14), "History"));
    TRadioButtons* Radio = Dlg->Insert(
        std::make_unique<TRadioButtons>(TRect(20, 2, 30, 4), std::vector<std::string>{"a", "b"}));
    TButton* Ok =
        Dlg->Insert(std::make_unique<TButton>(TRect(20, 11, 30, 13), "O~K~", cmOK, bfDefault));
    TButton* Cancel =
        Dlg->Insert(std::make_unique<TButton>(TRect(30, 11, 40, 13), "Cancel", cmCancel, bfNormal));
    TInputLine* Line = Dlg->Insert(std::make_unique<TInputLine>(TRect(2, 2, 12, 3), 20));
    THistory* Hist = Dlg->Insert(std::make_unique<THistory>(TRect(12, 2, 15, 3), Line, 5));
};

TEST_F(HistoryTest, ButtonShowsADownArrowBetweenHalfBlocks) {
    vt::Redraw();
    // The half blocks have foreground 2 on background 7 and the arrow has background 2, so the
    // arrow's field seems to reach half a cell further on both sides.
    EXPECT_EQ(vt::Text(12, 2, 3), "\xDE\x19\xDD");
    EXPECT_EQ(vt::AttrAt(12, 2), 0x72);
    EXPECT_EQ(vt::AttrAt(13, 2), 0x20);
    EXPECT_EQ(vt::AttrAt(14, 2), 0x72);
}

TEST_F(HistoryTest, DownOpensTheListNewestFirstAndEnterTakesTheEntry) {
    Send({vt::Key(kbDown), vt::Key(kbEnter)});
    // front() on an empty vector is undefined, so the test stops here if the list never asked for
    // input.
    ASSERT_FALSE(Root.Snaps.empty());
    // What the line held is remembered first; the entry before it is offered.
    EXPECT_EQ(Root.Snaps.front(), (Strings{"third ", "second", "first "}));
    // The second row has the focus colour, which is why Enter alone takes "second" and not the
    // "third" just stored above it.
    EXPECT_EQ(Root.Attrs.front(), (std::vector<uint8_t>{0x1F, 0x2F}));
    EXPECT_EQ(Line->Data, "second");
    EXPECT_EQ(Line->SelEnd, 6) << "taken text is selected";
    EXPECT_TRUE(Line->GetState(sfFocused));
    // Five views are inserted by the fixture and the dialog holds one of its own. A seventh would
    // be a list window left behind.
    EXPECT_EQ(Dlg->Subviews().size(), 6u) << "the list window is gone";
    vt::Redraw();
    EXPECT_EQ(vt::Text(3, 4, 6), "      ") << "and so is its picture";
}

TEST_F(HistoryTest, EscOrAClickOutsideLeavesTheLineAlone) {
    const std::deque<TEvent> ways[] = {
        {vt::Key(kbDown), vt::Key(kbDown), vt::Key(kbEsc)},
        {vt::Key(kbDown), vt::MouseDown({30, 8}), vt::MouseUp({30, 8})},
    };
    // The first way moves the focus inside the list before Esc, so a changed focus must not reach
    // the line either. The second clicks at (30,8), beside the list but still in the dialog.
    for (const auto& input : ways) {
        Line->SetText("third");
        Send(input);
        EXPECT_EQ(Line->Data, "third");
        EXPECT_EQ(Dlg->Subviews().size(), 6u);
    }
}

TEST_F(HistoryTest, MouseOpensTheListAndADoubleClickPicks) {
    // The focus starts elsewhere, so the check at the end proves that the click on the arrow moved
    // it. Screen row 6 is the third row of the list, below "third" and "second", hence "first".
    Radio->Focus();
    Send({vt::MouseDown({13, 2}), vt::MouseUp({13, 2}), vt::MouseDown({4, 6}, true),
          vt::MouseUp({4, 6})});
    EXPECT_EQ(Line->Data, "first");
    EXPECT_TRUE(Line->GetState(sfFocused)) << "the button focuses its line";
}

TEST_F(HistoryTest, EmptyHistoryOpensAnEmptyListThatPicksNothing) {
    InitHistory();
    // Opening the list stores the line's text, but empty strings are not kept, so the list really
    // stays empty.
    Line->SetText("");
    Send({vt::Key(kbDown), vt::Key(kbEnter)});
    EXPECT_EQ(Line->Data, "");
    EXPECT_EQ(HistoryCount(5), 0);
}

TEST_F(HistoryTest, TextIsRememberedWhenTheFocusLeavesAndOnConfirmingNotOnCancel) {
    InitHistory();
    Line->SetText("left");
    Send({vt::Key(kbShiftTab)});
    EXPECT_EQ(Entries(5), Strings{"left"});

    // Shift+Tab has already taken the focus from the line, so this text could be stored only by
    // closing the dialog. Both the Cancel button and Esc must leave it out.
    Line->SetText("cancelled");
    Send({vt::MouseDown({34, 11}), vt::MouseUp({34, 11}), vt::Key(kbEsc)});
    EXPECT_EQ(Entries(5), Strings{"left"});

    Line->SetText("confirmed");
    Send({vt::Key(kbAltK)});
    EXPECT_EQ(Entries(5), (Strings{"confirmed", "left"}));
}

}  // namespace
