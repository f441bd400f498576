// Lines marked from outside the editor (breakpoints, where a debugged
// program stands): their colours, how they follow the text, and the margin
// that shows them and takes clicks.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "editor/edit_window.h"
#include "editor/editor.h"
#include "editor/file_editor.h"
#include "tui/widgets/view_test_util.h"

namespace {

using TMark = TEditor::TLineMark;
using TMarks = std::vector<TMark>;
constexpr uint8_t Bp = TEditor::lmBreakpoint;
constexpr uint8_t Off = TEditor::lmBreakpoint | TEditor::lmDisabled;
constexpr uint8_t Here = TEditor::lmCurrent;

class LineMarksTest : public ::testing::Test {
protected:
    LineMarksTest() {
        CustomColor = 0x711E;
        W = Root.Insert(std::make_unique<TEditWindow>(TRect(0, 0, 60, 13), "", 0));
        E = W->Editor;
        const std::string text = "one\ntwo\nthree\nfour\nfive\n";
        E->InsertText(text.data(), static_cast<uint32_t>(text.size()), false);
        E->SetCurPtr(0, 0);
        E->TrackCursor(false);
        vt::Redraw();
    }
    ~LineMarksTest() override { TView::CurCommandSet.EnableAll(); }

    vt::TTestRoot Root{80, 25};
    TEditWindow* W = nullptr;
    TFileEditor* E = nullptr;
};

TEST_F(LineMarksTest, DrawnInTheirColoursAndFollowingTheText) {
    E->SetLineMarks({{2, Bp}, {3, Off}, {4, Here}, {5, Bp}, {5, Here}});
    vt::Redraw();
    // Row y of the screen shows line y; the whole row takes the colour.
    EXPECT_EQ(vt::AttrAt(1, 1), 0x1E);
    EXPECT_EQ(vt::AttrAt(1, 2), TEditor::BreakpointAttr);
    EXPECT_EQ(vt::AttrAt(40, 2), TEditor::BreakpointAttr);
    EXPECT_EQ(vt::AttrAt(1, 3), TEditor::DisabledBreakAttr);
    EXPECT_EQ(vt::AttrAt(1, 4), TEditor::CurrentLineAttr);
    EXPECT_EQ(vt::AttrAt(1, 5), TEditor::CurrentLineAttr);  // where it stands wins
    EXPECT_EQ(vt::AttrAt(1, 6), 0x1E);

    // Two lines typed above them move them on; a line joined above moves
    // them back.
    E->InsertText("a\nb\n", 4, false);
    EXPECT_EQ(E->LineMarksNow(), (TMarks{{4, Bp}, {5, Off}, {6, Here}, {7, Bp}, {7, Here}}));
    vt::Redraw();
    EXPECT_EQ(vt::AttrAt(1, 4), TEditor::BreakpointAttr);
    EXPECT_EQ(vt::AttrAt(1, 2), 0x1E);
    E->SetCurPtr(1, 0);
    E->DeleteRange(1, 2, false);  // "a" and "b" on one line
    EXPECT_EQ(E->LineMarksNow()[0], (TMark{3, Bp}));
    // Typing on a marked line leaves the mark on it.
    E->SetCurPtr(E->LineMove(0, 2), 0);
    E->InsertText("x", 1, false);
    EXPECT_EQ(E->LineMarksNow()[0], (TMark{3, Bp}));

    // The text replaced: the marks are gone (line 0) and draw nothing.
    E->SetBufLen(0);
    EXPECT_EQ(E->LineMarksNow()[0].Line, 0);
    vt::Redraw();
    EXPECT_EQ(vt::AttrAt(1, 1), 0x1E);
}

TEST_F(LineMarksTest, MarksPastTheEndGoOnTheLastLine) {
    E->SetLineMarks({{99, Bp}, {0, Bp}});
    EXPECT_EQ(E->LineMarksNow(), (TMarks{{6, Bp}, {1, Bp}}));
    EXPECT_EQ(E->LineOfPtr(0), 1);
    EXPECT_EQ(E->LineOfPtr(4), 2);
    EXPECT_EQ(E->LineOfPtr(100000), 6);
}

TEST_F(LineMarksTest, TheMarginShowsTheMarksAndAClickPutsTheToggle) {
    const TRect full = E->GetBounds();
    E->SetLineMarks({{2, Bp}, {3, Off}, {3, Here}});
    W->ShowMargin(true);
    vt::Redraw();
    ASSERT_TRUE(W->MarginShown());
    EXPECT_EQ(E->GetBounds(), TRect(full.A.X + TLineMargin::Width, full.A.Y, full.B.X, full.B.Y));
    EXPECT_EQ(vt::CharAt(1, 2), 0x07);
    EXPECT_EQ(vt::CharAt(1, 3), 0x07);
    EXPECT_EQ(vt::AttrAt(1, 2) & 0x0F, 0x0C);  // red dot; a disabled one grey
    EXPECT_EQ(vt::AttrAt(1, 3) & 0x0F, 0x07);
    EXPECT_EQ(vt::CharAt(2, 3), 0x10);
    EXPECT_EQ(vt::CharAt(1, 1), ' ');
    // The text starts right of the margin.
    EXPECT_EQ(vt::Text(3, 1, 3), "one");

    Root.Queue.push_back(vt::MouseDown({1, 4}));
    Root.Queue.push_back(vt::MouseUp({1, 4}));
    Root.Run();
    EXPECT_EQ(E->CurPos.Y, 3);
    ASSERT_FALSE(Root.Put.empty());
    EXPECT_EQ(Root.Put.back().What, evCommand);
    EXPECT_EQ(Root.Put.back().Message.Command, cmMarginClick);
    EXPECT_EQ(Root.Put.back().Message.InfoPtr, W);
    // Below the text a click does nothing.
    Root.Put.clear();
    Root.Queue.push_back(vt::MouseDown({1, 10}));
    Root.Run();
    EXPECT_TRUE(Root.Put.empty());

    // Scrolled, the margin follows the text.
    E->SetCurPtr(E->BufLen, 0);
    const std::string more(30, '\n');
    E->InsertText(more.data(), static_cast<uint32_t>(more.size()), false);
    Message(W, evBroadcast, cmSetFocusedTitle, nullptr);
    vt::Redraw();
    E->ScrollTo(0, 1);
    Message(W, evBroadcast, cmSetFocusedTitle, nullptr);
    vt::Redraw();
    EXPECT_EQ(vt::CharAt(1, 1), 0x07);
    EXPECT_EQ(vt::CharAt(2, 2), 0x10);

    W->ShowMargin(false);
    EXPECT_FALSE(W->MarginShown());
    EXPECT_EQ(E->GetBounds(), full);
}

}  // namespace
