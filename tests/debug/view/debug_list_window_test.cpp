/*
 * Checks how debugger data becomes display rows and how a list window draws them and reacts to
 * input. The first test passes hand-made variables, frames and disassembly to the row builders and
 * compares whole rows. The second puts a window in a test root, queues key and mouse events for
 * Root.Run, and records the row indexes its callbacks receive. Its steps share one window, so each
 * expected index depends on where the earlier ones left the focus.
 */
#include "debug/view/debug_list_window.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tui/widgets/view_test_util.h"

namespace {

using TRows = std::vector<TDebugRow>;

TEST(DebugRows, VariablesFramesAndCodeBecomeRows) {
    EXPECT_EQ(VariableRows({{"counter", "5", true, false},
                            {"arr[3]", "0", false, false},
                            {"nope", "No symbol \"nope\" in current context.", false, true}}),
              (TRows{{"counter = 5", true, false},
                     {"arr[3] = 0", false, false},
                     {"nope = <No symbol \"nope\" in current context.>", false, true}}));
    TDebugFrame inner{0, {"/p/blink.c", 12, "add", 0x9a}};
    TDebugFrame outer{1, {"/p/blink.c", 20, "main", 0x80}};
    TDebugFrame libc{2, {"", 0, "", 0x1f4}};
    EXPECT_EQ(FrameRows({inner, outer, libc}, 1), (TRows{{" #0 add at blink.c:12", false, false},
                                                         {">#1 main at blink.c:20", false, false},
                                                         {" #2 ?? at 0x01f4", false, false}}));
    // The row whose address equals the second argument, 0x12c, gets the arrow and the highlight
    // flag; the tab after the colon becomes a space.
    EXPECT_EQ(TextRows({"0x0000012a <main+4>:\tldi r24, 0x20", "0x0000012c <main+6>:\tret"}, 0x12c),
              (TRows{{"   0x0000012a <main+4>: ldi r24, 0x20", false, false},
                     {"=> 0x0000012c <main+6>: ret", true, false}}));
}

class DebugListWindowTest : public ::testing::Test {
protected:
    DebugListWindowTest() {
        // Root takes ownership; W only points at the window, so it is valid as long as Root keeps
        // it.
        W = Root.Insert(std::make_unique<TDebugListWindow>(TRect(0, 0, 30, 6), "Watches"));
        vt::Redraw();
    }
    vt::TTestRoot Root{40, 10};
    TDebugListWindow* W = nullptr;
};

TEST_F(DebugListWindowTest, ChangedValuesAreHighlightedAndEnterChoosesARow) {
    W->List->SetRows({{"a = 1", false, false}, {"b = 2", true, false}, {"c = <x>", false, true}});
    std::vector<int> chosen;
    W->List->Chosen = [&](int i) { chosen.push_back(i); };
    vt::Redraw();
    EXPECT_EQ(vt::Text(1, 1, 6), " a = 1");
    EXPECT_EQ(vt::Text(1, 2, 6), " b = 2");
    // The frame takes screen row 0, so list row i is drawn at y = i + 1: y 2 is "b = 2".
    EXPECT_EQ(vt::AttrAt(3, 2), TDebugListView::ChangedAttr);
    EXPECT_EQ(vt::AttrAt(3, 3), TDebugListView::ErrorAttr);
    EXPECT_NE(vt::AttrAt(3, 1), TDebugListView::ChangedAttr);

    Root.Queue.push_back(vt::Key(kbDown));
    Root.Queue.push_back(vt::Key(kbEnter));
    Root.Run();
    EXPECT_EQ(chosen, (std::vector<int>{1}));
    // A double click chooses too.
    Root.Queue.push_back(vt::MouseDown({2, 3}));
    // Only the second press carries the double-click flag; y 3 is row 2.
    Root.Queue.push_back(vt::MouseUp({2, 3}));
    Root.Queue.push_back(vt::MouseDown({2, 3}, true));
    Root.Queue.push_back(vt::MouseUp({2, 3}));
    Root.Run();
    EXPECT_EQ(chosen.back(), 2);

    // Del asks to take the focused row away.
    std::vector<int> removed;
    W->List->Removed = [&](int i) { removed.push_back(i); };
    Root.Queue.push_back(vt::Key(kbDel));
    Root.Run();
    EXPECT_EQ(removed, (std::vector<int>{2}));

    // Other keys go to Typed first (W on a watch sets a watchpoint); what
    // it leaves is the list's own.
    std::vector<std::string> typed;
    // Returning false hands the key back to the list: Up moves the focus from 2 to 1 between the
    // two w keys.
    W->List->Typed = [&](int i, const TEvent& key) {
        if (key.KeyDown.KeyCode != 'w') return false;
        typed.push_back("w on " + std::to_string(i));
        return true;
    };
    Root.Queue.push_back(vt::Key('w'));
    Root.Queue.push_back(vt::Key(kbUp));
    Root.Queue.push_back(vt::Key('w'));
    Root.Run();
    EXPECT_EQ(typed, (std::vector<std::string>{"w on 2", "w on 1"}));
    W->List->Typed = nullptr;

    // New rows after a stop: the focus stays in range.
    W->List->SetRows({{"a = 3", true, false}});
    // The focus was on row 1, which no longer exists, so it falls back to row 0.
    EXPECT_EQ(W->List->Focused, 0);
    W->List->SetRows({});
    Root.Queue.push_back(vt::Key(kbEnter));
    Root.Run();
    // Enter on an empty list reports nothing; the two entries are from the earlier Enter and
    // double click.
    EXPECT_EQ(chosen.size(), 2u);
}

}  // namespace
