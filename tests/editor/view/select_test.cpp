/*
 * Checks how cursor moves and mouse input set the editor's cursor and selection, all given as
 * offsets into the text. The tests load a text, act on the editor and compare its three offsets as
 * one Selection value. Some call SetCurPtr, StartSelect or GetMousePtr directly; others fill
 * Root.Queue with mouse events and let Root.Run deliver them. Screen points are one higher than
 * positions in the view, because the editor starts at cell (1, 1).
 */
#include <string>

#include "editor/view/editor_fixture.h"

namespace {

// The range is half open: End is the first offset behind the selection, and Start equal to End
// means nothing is selected. In the states compared here the cursor is at one of the two ends.
struct Selection {
    uint32_t Start, End, Cur;
    friend bool operator==(const Selection&, const Selection&) = default;
};

Selection Of(const TEditor& E) {
    return {E.SelStart, E.SelEnd, E.CurPtr};
}

// Lets a failed check print offsets instead of raw bytes. It must stay in the namespace of
// Selection, where the test library finds it by its argument type.
std::ostream& operator<<(std::ostream& Os, const Selection& S) {
    return Os << "[" << S.Start << ", " << S.End << ") cursor " << S.Cur;
}

TEST_F(EditorView, SetCurPtrMovesExtendsAndFlipsTheSelection) {
    Load("abcdefghij\n");
    struct Case {
        const char* Name;
        Selection Before;
        uint32_t P;
        uint8_t Mode;
        Selection After;
    };
    // When extending, the end without the cursor stays fixed. In {3, 6, 3} that is 6, so a move to
    // 8 selects 6 to 8 and the old range drops out.
    const Case Cases[] = {
        {"plain move drops the selection", {3, 6, 6}, 8, 0, {8, 8, 8}},
        {"extend from the end", {3, 6, 6}, 8, smExtend, {3, 8, 8}},
        {"extend from the end backwards past the start", {3, 6, 6}, 1, smExtend, {1, 3, 1}},
        {"cursor at the start, moved past the end: flips", {3, 6, 3}, 8, smExtend, {6, 8, 8}},
        {"cursor at the start, moved further back", {3, 6, 3}, 1, smExtend, {1, 6, 1}},
        {"extend with no selection", {4, 4, 4}, 2, smExtend, {2, 4, 2}},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        // The last argument puts the cursor at the start. For an empty selection such as {4, 4, 4}
        // both ends are the same, so it is passed as false.
        Editor->SetSelect(C.Before.Start, C.Before.End,
                          C.Before.Cur == C.Before.Start && C.Before.Start != C.Before.End);
        // A wrong starting state ends the test here, since the result after the move would then
        // mean nothing.
        ASSERT_EQ(Of(*Editor), C.Before);
        Editor->SetCurPtr(C.P, C.Mode);
        EXPECT_EQ(Of(*Editor), C.After);
    }
}

TEST_F(EditorView, DoubleSelectModeTakesWholeLines) {
    Load("one\ntwo\nthree\nfour");
    // The lines start at 0, 4, 8 and 14. A whole line includes its break, so "two" is 4 to 8.
    Editor->SetCurPtr(5, smDouble);  // in "two"
    EXPECT_EQ(Of(*Editor), (Selection{4, 8, 8}));
    Editor->SetCurPtr(10, smDouble | smExtend);  // on into "three"
    EXPECT_EQ(Of(*Editor), (Selection{4, 14, 14}));
    Editor->SetCurPtr(10, smDouble);  // "three" alone, then back into "one"
    EXPECT_EQ(Of(*Editor), (Selection{8, 14, 14}));
    // The fixed end is 8, the start of "three", so the selection runs from 0 to 8 and "three"
    // itself is no longer in it.
    Editor->SetCurPtr(1, smDouble | smExtend);
    EXPECT_EQ(Of(*Editor), (Selection{0, 8, 0}));
    Editor->SetCurPtr(16, smDouble);  // the last line, without a break
    EXPECT_EQ(Of(*Editor), (Selection{14, 18, 18}));
}

TEST_F(EditorView, StartSelectMakesLaterMovesExtend) {
    Load("abcdefghij\n");
    Editor->SetSelect(2, 5, false);
    // The old selection collapses to the cursor, which SetSelect left at its end, 5.
    Editor->StartSelect();
    EXPECT_TRUE(Editor->Selecting);
    EXPECT_EQ(Of(*Editor), (Selection{5, 5, 5}));
    Editor->HideSelect();
    EXPECT_FALSE(Editor->Selecting);
    EXPECT_FALSE(Editor->HasSelection());
}

TEST_F(EditorView, MousePointsMapToTextPositions) {
    std::string Text(100, 'x');
    Text += "\nab\tc\nlast\n";      // "ab\tc" starts at 101, "last" at 106
    Text += std::string(30, '\n');  // empty lines from 111
    Load(Text);
    struct Case {
        TPoint Delta;
        TPoint Screen;
        uint32_t P;
    };
    // Without clamping, the column is Screen.X - 1 + Delta.X and the row Screen.Y - 1 + Delta.Y.
    // From row 3 on the lines are empty and start at 108 plus the row, so row 22 gives 130.
    const Case Cases[] = {
        {{0, 0}, {1, 1}, 0},                             // the view's first cell
        {{0, 0}, {5, 1}, 4},     {{0, 0}, {4, 2}, 103},  // column 3, inside the tab: the tab
        {{0, 0}, {10, 2}, 105},                          // past the line's end: its end
        {{0, 0}, {9, 2}, 104},                           // column 8: "c"
        {{0, 0}, {0, 1}, 0},                             // left of the view: clamped
        {{0, 0}, {3, 0}, 2},                             // above the view: the top row
        {{0, 0}, {30, 24}, 130},                         // below the view: the last row (line 22)
        {{10, 0}, {1, 1}, 10},                           // scrolled 10 columns
        {{10, 1}, {1, 1}, 105},  // and a line: column 10 of "ab\tc" is its end
        {{10, 1}, {5, 2}, 110},  // "last" ends at column 4
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(testing::Message() << C.Screen.X << "," << C.Screen.Y << " delta " << C.Delta.X
                                        << "," << C.Delta.Y);
        Editor->ScrollTo(C.Delta.X, C.Delta.Y);
        // The expected offsets hold only if the editor really scrolled this far; the long first
        // line and the empty lines give it room.
        ASSERT_EQ(Editor->Delta, C.Delta);
        EXPECT_EQ(Editor->GetMousePtr(C.Screen), C.P);
    }
}

TEST_F(EditorView, ClicksAndDragsPlaceTheCursorAndSelect) {
    Load("first line\nsecond line\nthird\n");
    // Column 3 of row 1: the second line starts at 11, so the click lands on 14.
    Root.Queue = {vt::MouseDown({4, 2}), vt::MouseUp({4, 2})};
    Root.Run();
    EXPECT_EQ(Of(*Editor), (Selection{14, 14, 14}));
    EXPECT_EQ(Editor->Cursor, (TPoint{3, 1}));

    // The press fixes offset 1. The drag passes 4 and ends in row 2, column 2, which is 23 + 2 =
    // 25.
    Root.Queue = {vt::MouseDown({2, 1}), vt::MouseMove({5, 1}), vt::MouseMove({3, 3}),
                  vt::MouseUp({3, 3})};
    Root.Run();
    EXPECT_EQ(Of(*Editor), (Selection{1, 25, 25}));

    // The flag makes this a double click, which takes the whole second line with its break, 11 to
    // 23.
    Root.Queue = {vt::MouseDown({3, 2}, true), vt::MouseUp({3, 2})};
    Root.Run();
    EXPECT_EQ(Of(*Editor), (Selection{11, 23, 23}));
}

TEST_F(EditorView, HoldingTheMouseBelowTheViewScrolls) {
    std::string Text;
    for (int I = 0; I < 40; ++I) Text += "row " + std::to_string(I) + "\n";
    Load(Text);
    // Each of the two auto events below the view scrolls one line while the button is held.
    Root.Queue = {vt::MouseDown({2, 5}), vt::MouseAuto({2, 30}), vt::MouseAuto({2, 30}),
                  vt::MouseUp({2, 30})};
    Root.Run();
    EXPECT_EQ(Editor->Delta.Y, 2);
    EXPECT_EQ(Editor->SelStart, Editor->LineMove(0, 4) + 1);
    EXPECT_EQ(Editor->CurPtr, Editor->LineMove(0, 24) + 1);
}

}  // namespace
