/*
 * Drives the breakpoint and watchpoint dialogs through the keyboard and checks the lists they
 * edit. Keys are put in the test root's queue first, then ExecView runs the dialog on them and
 * returns the command that closed it. The breakpoints dialog works on the caller's lists, asks its
 * questions through callbacks given by the test, and reports through Changed, WatchpointsChanged
 * and Chosen. The watchpoint dialog returns its result from Spec.
 */
#include "debug/view/breakpoints_dialog.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "debug/view/watchpoint_dialog.h"
#include "tui/widgets/view_test_util.h"

namespace {

// The row shows the file name without its directory. The second hit count is there for the plural.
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

// The keys switch off a.c:3, move down to a.c:9, give it a condition, ask twice for its count,
// delete it, and press Enter on the row that takes its place.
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
        // The title must be recorded before this line, since the number of questions asked so far
        // picks the answer.
        value = answers[asked.size() - 1];
        return true;
    });
    for (uint16_t k : {kbAltE, kbDown, kbAltC, kbAltI, kbAltI, kbAltD, kbEnter})
        root.Queue.push_back(vt::Key(k));
    EXPECT_EQ(root.ExecView(&d), cmBreakpointGoTo);
    EXPECT_TRUE(d.Changed);
    // The second question about the count still offers 0, which shows that "x2" was refused and
    // not stored as some number.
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
    // The callback alters the value and then reports a cancel, so the dialog must not let the
    // answer reach the breakpoint unless the callback returns true.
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

TEST(BreakpointsDialog, WatchpointsAreAddedListedUnderTheBreakpointsSwitchedAndDeleted) {
    vt::TTestRoot root(80, 25);
    TBreakpointList list;
    list.Toggle("/p/a.c", 3);
    TWatchpointList watch;
    watch.Add("counter", TWatchpointSpec::TKind::Write);
    std::vector<TWatchpointSpec> answers{{"buf[2]", TWatchpointSpec::TKind::Read, true},
                                         {"counter", TWatchpointSpec::TKind::Write, true}};
    // Picks the next answer. The at() below throws if the dialog asks more often than the test
    // planned.
    size_t asked = 0;
    TBreakpointsDialog d(
        list, [](const std::string&, std::string&) { return false; }, &watch,
        [&](TWatchpointSpec& spec) {
            spec = answers.at(asked++);
            return true;
        });
    // Add buf[2]; add counter again (already there: nothing changes); on the
    // second row (counter) switch it off; on the third (buf[2]) delete it.
    for (uint16_t k : {kbAltW, kbAltW, kbDown, kbAltE, kbAltC, kbDown, kbAltD})
        root.Queue.push_back(vt::Key(k));
    root.Queue.push_back(vt::Key(kbEnter));  // Enter on a watchpoint goes nowhere
    root.Queue.push_back(vt::Key(kbEsc));
    vt::Redraw();
    // Enter leaves the dialog open on a watchpoint, so the Escape queued after it is what ends the
    // run, and the result is cmCancel.
    EXPECT_EQ(root.ExecView(&d), cmCancel);
    EXPECT_EQ(asked, 2u);
    EXPECT_TRUE(d.WatchpointsChanged);
    EXPECT_FALSE(d.Changed);
    ASSERT_EQ(watch.All().size(), 1u);
    // The false comes from the Alt-E. The second Alt-W added nothing, because the same expression
    // and kind were already in the list.
    EXPECT_EQ(watch.All()[0], (TWatchpointSpec{"counter", TWatchpointSpec::TKind::Write, false}));
    EXPECT_EQ(list.All().size(), 1u);
    EXPECT_EQ(d.Chosen(), -1);  // the focus is on a watchpoint
}

TEST(BreakpointsDialog, RowsOfWatchpointsNameTheirKindAndState) {
    vt::TTestRoot root(80, 25);
    TBreakpointList list;
    list.Toggle("/p/a.c", 3);
    TWatchpointList watch;
    watch.Add("counter", TWatchpointSpec::TKind::Access);
    watch.Add("flags", TWatchpointSpec::TKind::Write);
    watch.Toggle(1);
    // Here the dialog is inserted and drawn, not executed, and the root owns it. No keys are sent,
    // so the empty watchpoint callback is not called.
    root.Insert(std::make_unique<TBreakpointsDialog>(
        list, [](const std::string&, std::string&) { return false; }, &watch,
        TBreakpointsDialog::TAskWatchpoint{}));
    vt::Redraw();
    // The 25 screen lines are joined so that the searches hold wherever the dialog places its
    // rows.
    std::string screen;
    for (int y = 0; y < 25; ++y) screen += vt::Row(y) + "\n";
    EXPECT_NE(screen.find("a.c:3"), std::string::npos);
    EXPECT_NE(screen.find("watch counter  when read or written"), std::string::npos) << screen;
    EXPECT_NE(screen.find("watch flags  when written, off"), std::string::npos) << screen;
    EXPECT_NE(screen.find("Watchpoint..."), std::string::npos);
}

// Two dialogs are filled in by keys. End comes before the 2 so that it is added after "counter".
// The keys are cast because a braced list in a range-for needs a single element type, and '2' is a
// char.
TEST(WatchpointDialog, TakesTheExpressionAndWhenToStop) {
    vt::TTestRoot root(80, 25);
    TWatchpointDialog d({"counter", TWatchpointSpec::TKind::Write, true});
    vt::Redraw();
    // The expression comes filled in (from the Watches window); the kind
    // is chosen by arrow or by its letter.
    for (uint16_t k :
         {uint16_t(kbEnd), uint16_t('2'), uint16_t(kbTab), uint16_t(kbDown), uint16_t(kbEnter)})
        root.Queue.push_back(vt::Key(k));
    // Tab moves from the expression to the kinds, and Down goes from Write, the kind passed in, to
    // Read.
    EXPECT_EQ(root.ExecView(&d), cmOK);
    EXPECT_EQ(d.Spec(), (TWatchpointSpec{"counter2", TWatchpointSpec::TKind::Read, true}));
    TWatchpointDialog e({"x", TWatchpointSpec::TKind::Read, true});
    // Alt-O picks the kind directly, without leaving the expression by Tab first.
    for (uint16_t k : {uint16_t(kbAltO), uint16_t(kbEnter)}) root.Queue.push_back(vt::Key(k));
    EXPECT_EQ(root.ExecView(&e), cmOK);
    EXPECT_EQ(e.Spec().Kind, TWatchpointSpec::TKind::Access);
}

}  // namespace
