#include <algorithm>
#include <string>

#include "editor/view/editor_fixture.h"

namespace {

// The indicator's cells (14 unless it grew) with the double frame line as
// "=" and the single one as "-".
std::string IndicatorCells(int Cells = 14) {
    std::string S = vt::Text(2, 24, Cells);
    for (char& C : S) {
        if (static_cast<uint8_t>(C) == 205) C = '=';
        if (static_cast<uint8_t>(C) == 196) C = '-';
    }
    return S;
}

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
        // A longer line number starts after the flags, which always show.
        {{0, 12344}, false, false, true, "==W 12345:1 =="},
        {{4, 1233}, true, false, false, "I== 1234:5 ==="},
        {{0, 1234566}, true, true, true, "IMW 1234567:1 "},
        // What does not fit widens the strip along the frame line.
        {{0, 99999999}, false, false, false, "=== 100000000:1 "},
        {{9177278, 1638401}, true, true, false, "IM= 1638402:9177279 "},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Cells);
        Ind->SetValue(C.Location, C.AutoIndent, C.Modified, C.WordWrap);
        EXPECT_EQ(Ind->Size.X, static_cast<int>(std::max<size_t>(14, C.Cells.size())));
        EXPECT_EQ(IndicatorCells(Ind->Size.X), C.Cells);
    }
    // Back at a short number, the strip is its own width again and the
    // scroll bar shows where it reached.
    Ind->SetValue({0, 0}, false, false, false);
    EXPECT_EQ(Ind->Size.X, 14);
    EXPECT_EQ(IndicatorCells(), "====== 1:1 ===");
    EXPECT_NE(vt::CharAt(18, 24), static_cast<uint8_t>(' '));
}

TEST_F(EditorView, IndicatorInANarrowWindowShortensTheColumnNotTheFlags) {
    // The narrowest edit window leaves 19 cells up to the corner.
    Window->Locate(TRect(0, 0, 23, 25));
    vt::Redraw();
    struct Case {
        TPoint Location;
        std::string Cells;
    } Cases[] = {
        {{9177278, 1638401}, "IMW 1638402:9177279"},  // the closing blank goes first
        {{9177278, 999999999}, "IMW 1000000000:9M"},
        {{41999, 999999999}, "IMW 1000000000:42k"},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Cells);
        Ind->SetValue(C.Location, true, true, true);
        EXPECT_EQ(IndicatorCells(static_cast<int>(C.Cells.size())), C.Cells);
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
    EXPECT_EQ(IndicatorCells(), "I== 12345:3 ==");
    Editor->InsertText("x", 1, false);
    EXPECT_EQ(IndicatorCells(), "IM= 12345:4 ==");
    Editor->Word_Wrap = true;
    Editor->Update(ufStats);
    EXPECT_EQ(IndicatorCells(), "IMW 12345:4 ==");
    Editor->SetCurPtr(0, 0);
    EXPECT_EQ(IndicatorCells(), "IMW=== 1:1 ===");
}

}  // namespace
