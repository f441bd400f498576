/*
 * Checks that the editor's scroll offset Delta and its two scroll bars stay in step in both
 * directions, and that the offset stays within the text. The range of each axis is the text's
 * Limit less the view's size, and never below 0. Scrolling, inserting text, moving a bar and
 * resizing the view all have to respect that range.
 */
#include <string>

#include "editor/view/editor_fixture.h"

namespace {

// Count lines "line N" and one long line of Width characters in front.
std::string Lines(int Count, int Width = 120) {
    std::string S(static_cast<size_t>(Width), 'w');
    S += '\n';
    for (int I = 1; I < Count; ++I) S += "line " + std::to_string(I) + "\n";
    return S;
}

TEST_F(EditorView, ScrollBarsFollowTheEditor) {
    Load(Lines(100));  // Limit (121, 101) in a 78 x 23 view
    EXPECT_EQ(VBar->Value, 0);
    EXPECT_EQ(VBar->Max, 101 - 23);
    EXPECT_EQ(VBar->PgStep, 22);
    EXPECT_EQ(VBar->ArStep, 1);
    // A page is one row less than the view vertically (23 - 1), but half its width horizontally
    // (78 / 2).
    EXPECT_EQ(HBar->Max, 121 - 78);
    EXPECT_EQ(HBar->PgStep, 39);
    EXPECT_EQ(HBar->ArStep, 1);

    Editor->ScrollTo(5, 40);
    EXPECT_EQ(HBar->Value, 5);
    EXPECT_EQ(VBar->Value, 40);
    vt::Redraw();
    EXPECT_EQ(EditorRow(0).substr(0, 5), "40   ");  // "line 40" from column 5

    // Fifty more lines at the end of the text widen the range.
    Editor->SetCurPtr(Editor->BufLen, 0);
    std::string More;
    for (int I = 0; I < 50; ++I) More += "more\n";
    Editor->InsertText(More.data(), static_cast<uint32_t>(More.size()), false);
    EXPECT_EQ(VBar->Max, 151 - 23);
    // Inserting at the end widens the range without scrolling; the view follows only when
    // TrackCursor is called.
    EXPECT_EQ(VBar->Value, 40);
    Editor->TrackCursor(false);
    EXPECT_EQ(Editor->Delta.Y, 150 - 22);
    EXPECT_EQ(VBar->Value, 150 - 22);
}

TEST_F(EditorView, MovingABarScrollsTheEditor) {
    Load(Lines(100));
    VBar->SetValue(30);
    EXPECT_EQ(Editor->Delta.Y, 30);
    HBar->SetValue(3);
    EXPECT_EQ(Editor->Delta, (TPoint{3, 30}));
    vt::Redraw();
    EXPECT_EQ(EditorRow(0).substr(0, 5), "e 30 ");
    Editor->ScrollTo(0, 30);
    vt::Redraw();
    EXPECT_EQ(EditorRow(0).substr(0, 8), "line 30 ");
    EXPECT_EQ(HBar->Value, 0);

    // A click on the down arrow moves the text by a line.
    Root.Queue = {vt::MouseDown({79, 23}), vt::MouseUp({79, 23})};
    Root.Run();
    EXPECT_EQ(Editor->Delta.Y, 31);
}

TEST_F(EditorView, ScrollToClamps) {
    Load(Lines(100));
    struct Case {
        int X, Y;
        TPoint Delta;
    };
    const Case Cases[] = {
        {-5, 3, {0, 3}},    {0, 1000, {0, 78}}, {1000, -1, {43, 0}},
        {43, 78, {43, 78}}, {44, 79, {43, 78}}, {-100, -100, {0, 0}},
    };
    for (const Case& C : Cases) {
        Editor->ScrollTo(C.X, C.Y);
        EXPECT_EQ(Editor->Delta, C.Delta) << C.X << "," << C.Y;
    }

    // Three lines in 23 rows would give a range of -20, which counts as 0.
    Load("short\ntext\n");
    Editor->ScrollTo(3, 5);
    EXPECT_EQ(Editor->Delta, (TPoint{0, 0}));
}

TEST_F(EditorView, TrackCursorScrollsJustEnoughOrCentres) {
    Load(Lines(100));
    Editor->SetCurPtr(Editor->LineMove(0, 50), 0);
    Editor->TrackCursor(false);
    EXPECT_EQ(Editor->Delta, (TPoint{0, 50 - 22}));
    EXPECT_TRUE(Editor->CursorVisible());
    Editor->TrackCursor(true);
    EXPECT_EQ(Editor->Delta, (TPoint{0, 50 - 11}));

    Editor->SetCurPtr(100, 0);  // column 100 of line 0
    EXPECT_FALSE(Editor->CursorVisible());
    Editor->TrackCursor(false);
    EXPECT_EQ(Editor->Delta, (TPoint{100 - 77, 0}));
    EXPECT_EQ(Editor->Cursor, (TPoint{77, 0}));
}

// Lines(30) has a Limit of (121, 31). At 100 columns the largest offset is 121 - 100 = 21, so 40
// is pulled back while row 7 still fits under 31 - 23 = 8. The last size exceeds the text both
// ways.
TEST_F(EditorView, ResizingReclampsTheScroll) {
    Load(Lines(30));
    Editor->ScrollTo(40, 7);
    ASSERT_EQ(Editor->Delta, (TPoint{40, 7}));
    Editor->ChangeBounds(TRect(1, 1, 79, 21));  // 20 rows: line 7 still fits
    EXPECT_EQ(Editor->Delta, (TPoint{40, 7}));
    Editor->ChangeBounds(TRect(1, 1, 101, 24));  // 100 x 23
    EXPECT_EQ(Editor->Delta, (TPoint{21, 7}));
    EXPECT_EQ(HBar->Max, 21);
    Editor->ChangeBounds(TRect(1, 1, 140, 40));
    EXPECT_EQ(Editor->Delta, (TPoint{0, 0}));
}

}  // namespace
