#include <array>
#include <string>

#include "editor/view/editor_fixture.h"

namespace {

// Attributes of Count screen cells of editor row R from column X.
std::string Attrs(int R, int X, int Count) {
    std::string S;
    for (int I = 0; I < Count; ++I) S += static_cast<char>(vt::AttrAt(1 + X + I, 1 + R));
    return S;
}

std::string Same(uint8_t Attr, int Count) {
    return std::string(static_cast<size_t>(Count), static_cast<char>(Attr));
}

TEST_F(EditorView, SelectionWithinALineHighlightsOnlyTheSelectedPart) {
    Load("hello world\nsecond\n");
    Editor->SetSelect(6, 9, false);  // "wor"
    vt::Redraw();
    EXPECT_EQ(EditorRow(0).substr(0, 12), "hello world ");
    EXPECT_EQ(Attrs(0, 0, 6), Same(NormalAttr, 6));
    EXPECT_EQ(Attrs(0, 6, 3), Same(SelectedAttr, 3));
    EXPECT_EQ(Attrs(0, 9, 69), Same(NormalAttr, 69));
    EXPECT_EQ(Attrs(1, 0, 78), Same(NormalAttr, 78));
}

TEST_F(EditorView, SelectionOverALineBreakPaintsTheRestOfTheRow) {
    Load("hello world\nsecond\n");
    for (bool CursorAtStart : {false, true}) {
        SCOPED_TRACE(CursorAtStart ? "cursor at the start" : "cursor at the end");
        Editor->SetSelect(6, 14, CursorAtStart);  // "world\nse"
        vt::Redraw();
        EXPECT_EQ(Attrs(0, 0, 6), Same(NormalAttr, 6));
        EXPECT_EQ(Attrs(0, 6, 72), Same(SelectedAttr, 72));
        EXPECT_EQ(Attrs(1, 0, 2), Same(SelectedAttr, 2));
        EXPECT_EQ(Attrs(1, 2, 76), Same(NormalAttr, 76));
        EXPECT_EQ(EditorRow(1).substr(0, 7), "second ");
    }
}

TEST_F(EditorView, TextColoursComeFromTheModuleSetting) {
    CustomColor = 0x301E;
    Load("abc\n");
    Editor->SetSelect(0, 1, false);
    vt::Redraw();
    EXPECT_EQ(vt::AttrAt(1, 1), 0x30);
    EXPECT_EQ(vt::AttrAt(2, 1), 0x1E);
}

TEST_F(EditorView, RowsBelowTheTextAreBlank) {
    Load("one\ntwo");
    EXPECT_EQ(EditorRow(1).substr(0, 4), "two ");
    for (int R = 2; R < 23; ++R) {
        EXPECT_EQ(EditorRow(R), std::string(78, ' ')) << "row " << R;
        EXPECT_EQ(Attrs(R, 0, 78), Same(NormalAttr, 78)) << "row " << R;
    }
}

TEST_F(EditorView, TabsFillToTheNextStopAndNeverPastTheWidth) {
    struct Case {
        std::string Text;
        int Column;         // column of the tab
        std::string Shown;  // the row from that column on, up to the view's edge
    };
    const Case Cases[] = {
        {"abcdef\tX\n", 6, "  X" + std::string(69, ' ')},
        {"\tX\n", 0, "        X" + std::string(69, ' ')},
        {"abcdefg\tX\n", 7, " X" + std::string(69, ' ')},
        {std::string(76, 'a') + "\tZ\n", 76, "  "},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Text);
        Load(C.Text);
        EXPECT_EQ(EditorRow(0).substr(static_cast<size_t>(C.Column)), C.Shown);
        // The cell right of the view belongs to the scroll bar.
        EXPECT_NE(vt::AttrAt(79, 1), NormalAttr);
    }
}

TEST_F(EditorView, FormatLineWritesExactlyWidthCells) {
    Load(std::string(76, 'a') + "\tZ\nshort\n\n");
    constexpr TCell Guard = 0xBEEF;
    struct Case {
        uint32_t LinePtr;
        int32_t Width;
        std::string Chars;  // the first Width cells
    };
    const Case Cases[] = {
        {0, 78, std::string(76, 'a') + "  "},  // tab cut at the width
        {0, 77, std::string(76, 'a') + " "},
        {0, 76, std::string(76, 'a')},  // no filling when the width is reached
        {79, 10, "short     "},
        {85, 4, "    "},  // an empty line
        {86, 3, "   "},   // the end of the text
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.LinePtr * 1000 + static_cast<uint32_t>(C.Width));
        std::array<TCell, 100> Buf;
        Buf.fill(Guard);
        Editor->FormatLine(Buf.data(), C.LinePtr, C.Width, 0x711E);
        std::string Chars;
        for (int32_t I = 0; I < C.Width; ++I) {
            Chars += static_cast<char>(CellChar(Buf[static_cast<size_t>(I)]));
            EXPECT_EQ(CellAttr(Buf[static_cast<size_t>(I)]), NormalAttr);
        }
        EXPECT_EQ(Chars, C.Chars);
        for (size_t I = static_cast<size_t>(C.Width); I < Buf.size(); ++I) ASSERT_EQ(Buf[I], Guard);
    }
}

TEST_F(EditorView, ControlCharactersTakeOneCell) {
    Load(std::string("a\x01\x1b") + "b\n");
    EXPECT_EQ(EditorRow(0).substr(0, 5), std::string("a\x01\x1b") + "b ");
}

TEST_F(EditorView, HorizontalScrollShowsLaterColumnsAndMovesTheCursor) {
    std::string Line;
    for (int I = 0; I < 100; ++I) Line += static_cast<char>('0' + I % 10);
    Load(Line + "\nxy\n");
    Editor->SetCurPtr(15, 0);
    Editor->ScrollTo(10, 0);
    vt::Redraw();
    EXPECT_EQ(Editor->Delta.X, 10);
    EXPECT_EQ(EditorRow(0), Line.substr(10, 78));
    EXPECT_EQ(EditorRow(1), std::string(78, ' '));  // "xy" is left of the view
    EXPECT_EQ(Editor->Cursor.X, 5);
    EXPECT_EQ(Editor->Cursor.Y, 0);
    EXPECT_EQ(HBar->Value, 10);
}

TEST_F(EditorView, TypingRedrawsTheCursorLineAtOnce) {
    Load("abc\ndef\n");
    Editor->SetCurPtr(5, 0);
    Editor->InsertText("XY", 2, false);
    // No full redraw: the edit itself put the line on the screen.
    EXPECT_EQ(EditorRow(1).substr(0, 6), "dXYef ");
    EXPECT_EQ(Editor->Cursor.X, 3);
    EXPECT_EQ(Editor->Cursor.Y, 1);
}

// "abc...z" repeated to N letters.
std::string Letters(int N) {
    std::string S;
    for (int I = 0; I < N; ++I) S += static_cast<char>('a' + I % 26);
    return S;
}

TEST_F(EditorView, EveryColumnOfALongLineIsDrawn) {
    const std::string Line = Letters(5000);
    // A tab from column 4094 to 4096, right at the edge of the line image.
    const std::string Tabbed = Letters(4094) + "\tyz";
    Load(Line + "\nb\n" + Tabbed + "\n");
    EXPECT_EQ(Editor->Limit.X, 5001);

    Editor->ScrollTo(4090, 0);
    vt::Redraw();
    EXPECT_EQ(Editor->Delta.X, 4090);
    EXPECT_EQ(EditorRow(0), Line.substr(4090, 78));
    EXPECT_EQ(EditorRow(1), std::string(78, ' '));  // its line ended further left
    EXPECT_EQ(EditorRow(2), Tabbed.substr(4090, 4) + "  yz" + std::string(70, ' '));
    EXPECT_EQ(Attrs(0, 0, 78), Same(NormalAttr, 78));

    // A selection over those columns is painted there, and a line break it
    // runs over paints the rest of the row.
    Editor->SetSelect(4092, 5000 + 1 + 1, false);
    Editor->ScrollTo(4090, 0);
    vt::Redraw();
    EXPECT_EQ(Attrs(0, 0, 2), Same(NormalAttr, 2));
    EXPECT_EQ(Attrs(0, 2, 76), Same(SelectedAttr, 76));
    EXPECT_EQ(Attrs(1, 0, 78), Same(NormalAttr, 78));  // "b" itself: selection ended on it
    Editor->SetSelect(4092, 5003, false);
    Editor->ScrollTo(4090, 0);
    vt::Redraw();
    EXPECT_EQ(Attrs(1, 0, 78), Same(SelectedAttr, 78));

    // The cursor at column 5000: scrolled to, drawn, visible.
    Editor->SetCurPtr(5000, 0);
    Editor->TrackCursor(false);
    vt::Redraw();
    EXPECT_EQ(Editor->Delta.X, 5001 - 78);
    EXPECT_EQ(Editor->Cursor, (TPoint{77, 0}));
    EXPECT_EQ(EditorRow(0), Line.substr(5001 - 78) + " ");
    EXPECT_EQ(HBar->Value, 5001 - 78);
    EXPECT_EQ(HBar->Max, 5001 - 78);

    Editor->ScrollTo(100000, 0);
    EXPECT_EQ(Editor->Delta.X, 5001 - 78);
}

TEST_F(EditorView, TheScrollRangeFollowsLinesLongerThanAtLoading) {
    struct Case {
        const char* Name;
        std::string Text;
        uint32_t Cursor;    // where the cursor goes, after any typing
        std::string Typed;  // inserted at Cursor
        int32_t Column;     // the cursor's column afterwards
    } Cases[] = {
        {"a long last line without a line end", "ab\n" + Letters(300), 303, "", 300},
        {"a line typed longer", "short\n", 0, Letters(200), 200},
        {"tabs wider than their bytes", std::string(600, '\t') + "end\nx", 603, "", 4803},
    };
    MaxLineChars = 1000;
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        Load(C.Text);
        Editor->SetCurPtr(C.Cursor, 0);
        Editor->TrackCursor(false);
        Root.Queue.clear();
        for (char Ch : C.Typed) Root.Queue.push_back(vt::Key(static_cast<uint8_t>(Ch)));
        Root.Run();
        vt::Redraw();
        EXPECT_EQ(Editor->CurPos.X, C.Column);
        EXPECT_EQ(Editor->Delta.X, C.Column - 77);
        EXPECT_EQ(Editor->Cursor, (TPoint{77, Editor->CurPos.Y - Editor->Delta.Y}));
        EXPECT_GE(HBar->Max, C.Column - 77);
    }
    MaxLineChars = LongestLine;
    // The tabs put "end" in columns 4800..4802.
    EXPECT_EQ(EditorRow(0).substr(74), "end ");

    // A long line pasted away from the cursor can be scrolled to as well.
    Load("x\n");
    Editor->InsertText((Letters(500) + "\nab").c_str(), 503, false);
    Editor->ScrollTo(100000, 0);
    EXPECT_EQ(Editor->Delta.X, 501 - 78);
}

}  // namespace
