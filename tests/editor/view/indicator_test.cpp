/*
 * Checks the flags and the line:column display drawn in the window's bottom frame line, by reading
 * the cells back from the screen. The tests reach the indicator by three routes: values set on it
 * directly, the dragging state set on its window, and cursor moves and edits in the editor, which
 * passes its state on.
 */
#include <string>

#include "editor/view/editor_fixture.h"

namespace {

// The 14 indicator cells with the double frame line as "=" and the single
// one as "-".
std::string IndicatorCells() {
    std::string S = vt::Text(2, 24, 14);
    for (char& C : S) {
        // The cast matters where char is signed: 205 would be negative there and never match.
        if (static_cast<uint8_t>(C) == 205) C = '=';
        if (static_cast<uint8_t>(C) == 196) C = '-';
    }
    return S;
}

// Locations count from 0 with the column first, so {79, 9} reads 10:80. The display begins one
// blank and the line's digits before cell 8: five digits start it at cell 2, over the "W". Nine
// digits would start at -2, so it is held at 0 and the colon moves to cell 10.
TEST_F(EditorView, IndicatorPlacesTheColonInCellEight) {
    struct Case {
        TPoint Location;
        bool AutoIndent, Modified, WordWrap;
        std::string Cells;
    };
    const Case Cases[] = {
        {{0, 0}, false, false, false, "====== 1:1 ==="},
        {{0, 0}, true, true, true, "IMW=== 1:1 ==="},
        {{79, 9}, false, true, false, "=M=== 10:80 =="},
        {{0, 12344}, false, false, true, "== 12345:1 ==="},  // covers the "W" cell
        {{4, 1233}, true, false, false, "I== 1234:5 ==="},
        {{0, 1234566}, true, true, true, " 1234567:1 ==="},
        {{0, 99999999}, false, false, false, " 100000000:1 ="},  // never left of cell 0
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Cells);
        Ind->SetValue(C.Location, C.AutoIndent, C.Modified, C.WordWrap);
        EXPECT_EQ(IndicatorCells(), C.Cells);
    }
}

TEST_F(EditorView, IndicatorDrawsTheSingleLineWhileDragged) {
    Ind->SetValue({0, 0}, false, false, false);
    const uint8_t Normal = vt::AttrAt(2, 24);
    Window->SetState(sfDragging, true);
    EXPECT_EQ(IndicatorCells(), "------ 1:1 ---");
    EXPECT_NE(vt::AttrAt(2, 24), Normal);
    Window->SetState(sfDragging, false);
    EXPECT_EQ(IndicatorCells(), "====== 1:1 ===");
    EXPECT_EQ(vt::AttrAt(2, 24), Normal);
}

TEST_F(EditorView, IndicatorFollowsTheEditor) {
    EXPECT_EQ(IndicatorCells(), "I===== 1:1 ===");  // a new editor: auto-indent on
    std::string Text;
    for (int I = 0; I < 13000; ++I) Text += "ab\n";
    Load(Text);
    EXPECT_EQ(IndicatorCells(), "I===== 1:1 ===");
    Editor->SetCurPtr(Editor->LineMove(0, 12344) + 2, 0);
    EXPECT_EQ(IndicatorCells(), "I= 12345:3 ===");
    Editor->InsertText("x", 1, false);
    EXPECT_EQ(IndicatorCells(), "IM 12345:4 ===");
    Editor->Word_Wrap = true;
    // Setting the field alone tells the indicator nothing; this passes the new state on.
    Editor->Update(ufStats);
    EXPECT_EQ(IndicatorCells(), "IM 12345:4 ===");  // the line covers the "W" cell
    Editor->SetCurPtr(0, 0);
    EXPECT_EQ(IndicatorCells(), "IMW=== 1:1 ===");
}

}  // namespace
