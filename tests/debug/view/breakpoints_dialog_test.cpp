#include "debug/view/breakpoints_dialog.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tui/widgets/view_test_util.h"

namespace {

TEST(BreakpointsDialog, RowsSayWhereWhenAndHowOften) {
    TBreakpoint b;
    b.File = "/p/blink.c";
    b.Line = 12;
    EXPECT_EQ(BreakpointRow(b), "blink.c:12");
    b.Condition = "n > 3";
    b.IgnoreCount = 2;
    b.Enabled = false;
    b.Hits = 1;
    EXPECT_EQ(BreakpointRow(b), "blink.c:12  if n > 3, pass 2, off, 1 hit");
    b.Hits = 4;
    EXPECT_EQ(BreakpointRow(b), "blink.c:12  if n > 3, pass 2, off, 4 hits");
}

TEST(BreakpointsDialog, ButtonsChangeTheBreakpointInFocusAndEnterGoesThere) {
    vt::TTestRoot root(80, 25);
    TBreakpointList list;
    list.Toggle("/p/a.c", 3);
    list.Toggle("/p/a.c", 9);
    list.Toggle("/p/b.c", 1);
    std::vector<std::string> asked;
    std::vector<std::string> answers{"n > 3", "x2", "5"};
    TBreakpointsDialog d(list, [&](const std::string& title, std::string& value) {
        asked.push_back(title + ": " + value);
        value = answers[asked.size() - 1];
        return true;
    });
    for (uint16_t k : {kbAltE, kbDown, kbAltC, kbAltI, kbAltI, kbAltD, kbEnter})
        root.Queue.push_back(vt::Key(k));
    EXPECT_EQ(root.ExecView(&d), cmBreakpointGoTo);
    EXPECT_TRUE(d.Changed);
    EXPECT_EQ(asked, (std::vector<std::string>{"Condition (empty: always): ",
                                               "Hits to pass over: 0", "Hits to pass over: 0"}));
    ASSERT_EQ(list.All().size(), 2u);
    EXPECT_FALSE(list.All()[0].Enabled);
    EXPECT_EQ(list.All()[1].Line, 1);  // a.c:9 with its condition is gone
    // After the delete the focus is on b.c:1, which Enter chose.
    EXPECT_EQ(d.Chosen(), 1);
}

TEST(BreakpointsDialog, TheConditionAndCountStayWhenTheQuestionIsCancelled) {
    vt::TTestRoot root(80, 25);
    TBreakpointList list;
    list.Toggle("/p/a.c", 3);
    list.All()[0].Condition = "i == 2";
    TBreakpointsDialog d(list, [](const std::string&, std::string& value) {
        value = "changed";
        return false;
    });
    for (uint16_t k : {kbAltC, kbAltI, kbEsc}) root.Queue.push_back(vt::Key(k));
    EXPECT_EQ(root.ExecView(&d), cmCancel);
    EXPECT_FALSE(d.Changed);
    EXPECT_EQ(list.All()[0].Condition, "i == 2");
    EXPECT_EQ(list.All()[0].IgnoreCount, 0);
}

}  // namespace
