// Notes on parts of the text (a language server's errors and warnings):
// the cells of their ranges, the margin's E and W beside breakpoints, the
// note the status line gets for a line, and how the ranges follow edits
// without ever leaving the text.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "editor/edit_window.h"
#include "editor/editor.h"
#include "editor/file_editor.h"
#include "tui/widgets/view_test_util.h"

namespace {

using TNote = TEditor::TTextNote;

class TextNotesTest : public ::testing::Test {
protected:
    TextNotesTest() {
        CustomColor = 0x711E;
        W = Root.Insert(std::make_unique<TEditWindow>(TRect(0, 0, 60, 13), "", 0));
        E = W->Editor;
        // Offsets: "int a = b;" 0..10, "x++\n" 11..14, "y;\n" 15..17.
        const std::string text = "int a = b;\nx++\ny;\n";
        E->InsertText(text.data(), static_cast<uint32_t>(text.size()), false);
        E->SetCurPtr(0, 0);
        E->TrackCursor(false);
        vt::Redraw();
    }
    ~TextNotesTest() override { TView::CurCommandSet.EnableAll(); }

    vt::TTestRoot Root{80, 25};
    TEditWindow* W = nullptr;
    TFileEditor* E = nullptr;
};

TEST_F(TextNotesTest, RangesAreDrawnOnTheirBackgroundKeepingTheTextColour) {
    const uint8_t Normal = vt::AttrAt(1, 1);
    E->SetTextNotes({{8, 9, true, "use of undeclared identifier 'b'"},
                     {11, 14, false, "expression result unused"},
                     {14, 14, true, "expected ';' after expression"}});
    vt::Redraw();
    // Row 1: "int a = b;" with only the b on red.
    for (int X = 1; X <= 10; ++X) {
        SCOPED_TRACE(X);
        const uint8_t Want =
            X == 9 ? static_cast<uint8_t>(TEditor::ErrorBack | (vt::AttrAt(X, 1) & 0x0F)) : Normal;
        EXPECT_EQ(vt::AttrAt(X, 1) & 0xF0, Want & 0xF0);
    }
    // Row 2: "x++" on brown, then one red cell for the ';' missing at the
    // end of the line, then the line's own background.
    for (int X = 1; X <= 3; ++X) EXPECT_EQ(vt::AttrAt(X, 2) & 0xF0, TEditor::WarningBack);
    EXPECT_EQ(vt::AttrAt(4, 2) & 0xF0, TEditor::ErrorBack);
    EXPECT_EQ(vt::CharAt(4, 2), ' ');
    EXPECT_EQ(vt::AttrAt(5, 2), Normal);
    EXPECT_EQ(vt::AttrAt(1, 3), Normal);

    // A selection is drawn over a note.
    E->SetSelect(8, 9, false);
    vt::Redraw();
    EXPECT_EQ(vt::AttrAt(9, 1), static_cast<uint8_t>(CustomColor >> 8));
}

TEST_F(TextNotesTest, TheLinesNoteForTheStatusLineAndTheMargin) {
    E->SetTextNotes({{11, 12, false, "warning one"},
                     {12, 13, true, "error two"},
                     {0, 3, false, "warning three"}});
    const struct {
        uint32_t Ptr;
        const char* Message;
        bool Error;
    } Cases[] = {{0, "warning three", false},  // from anywhere in the line
                 {10, "warning three", false},
                 {13, "error two", true},  // errors before warnings
                 {16, "", true}};
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Ptr);
        const TNote N = E->NoteOnLine(C.Ptr);
        EXPECT_EQ(N.Message, C.Message);
        if (*C.Message) {
            EXPECT_EQ(N.Error, C.Error);
        }
    }

    // The margin: W on line 1, E on line 2; with a breakpoint on line 2 the
    // E moves to the second column, which the current line's arrow takes.
    E->SetLineMarks({{2, TEditor::lmBreakpoint}, {3, TEditor::lmCurrent}});
    E->SetTextNotes({{0, 3, false, "w"}, {12, 13, true, "e"}, {15, 16, true, "e2"}});
    W->ShowMargin(true);
    vt::Redraw();
    EXPECT_EQ(vt::CharAt(1, 1), 'W');
    EXPECT_EQ(vt::AttrAt(1, 1) & 0x0F, 0x0E);
    EXPECT_EQ(vt::CharAt(1, 2), 0x07);
    EXPECT_EQ(vt::CharAt(2, 2), 'E');
    EXPECT_EQ(vt::AttrAt(2, 2) & 0x0F, 0x0C);
    EXPECT_EQ(vt::CharAt(1, 3), 'E');
    EXPECT_EQ(vt::CharAt(2, 3), 0x10);
    EXPECT_EQ(E->RowMarks(0), TEditor::lmWarning);
    EXPECT_EQ(E->RowMarks(3), 0);
}

TEST_F(TextNotesTest, RangesFollowEditsAndStayInTheText) {
    E->SetTextNotes({{8, 9, true, "b"}, {15, 17, false, "y;"}, {4, 999, true, "past the end"}});
    EXPECT_EQ(E->TextNotesNow()[2], (TNote{4, E->BufLen, true, "past the end"}));

    // Typed before the first note: all move on.
    E->SetCurPtr(0, 0);
    E->InsertText("//", 2, false);
    auto Now = E->TextNotesNow();
    EXPECT_EQ(Now[0], (TNote{10, 11, true, "b"}));
    EXPECT_EQ(Now[1], (TNote{17, 19, false, "y;"}));

    // The text of the second deleted with what is around it: an empty range
    // where it was, still in the text.
    E->SetSelect(14, E->BufLen, false);
    E->DeleteSelect();
    Now = E->TextNotesNow();
    EXPECT_EQ(Now[1].Start, E->BufLen);
    EXPECT_EQ(Now[1].End, E->BufLen);
    EXPECT_LE(Now[2].End, E->BufLen);
    vt::Redraw();  // an empty range at the very end draws nothing out of the text

    // A whole new text drops them.
    E->SetBufLen(0);
    EXPECT_FALSE(E->HasTextNotes());
    EXPECT_TRUE(E->NoteOnLine(0).Message.empty());
}

}  // namespace
