// UTF-8 text in the editor: a valid sequence is one character on the screen,
// under the keys and in the columns; any other byte stays a byte of its own.
// Texts are written with markers: "|" is the cursor, "[" and "]" enclose
// the selection.
#include <string>
#include <vector>

#include "editor/editor_commands.h"
#include "editor/view/editor_fixture.h"

namespace {

// A typed character as the terminal's key decoder hands it over.
TEvent Typed(char32_t CodePoint, uint8_t Cp437) {
    TEvent E = vt::Key(Cp437);
    E.KeyDown.CodePoint = CodePoint;
    return E;
}

class Utf8View : public EditorView {
protected:
    ~Utf8View() override { MaxLineChars = LongestLine; }

    std::string Press(const std::vector<TEvent>& Events) {
        Root.Queue.assign(Events.begin(), Events.end());
        Root.Run();
        return Marked(*Editor);
    }
};

TEST_F(Utf8View, CharactersAreDrawnWholeAndTheCursorStandsOnTheirCell) {
    Load("/* f\xC3\xBCr \xE4\xB8\xAD\xE6\x96\x87 */x\n\xC3\xBC\tx\n");
    EXPECT_EQ(vt::TextUtf8(1, 1, 16), "/* für 中文 */x ");
    // 中 takes cells 7 and 8: the second is its right half.
    EXPECT_EQ(vt::CellAt(1 + 7, 1) & CellCodeMask, TCell{0x4E2D} << CellCodeShift);
    EXPECT_TRUE(CellIsTrailer(vt::CellAt(1 + 8, 1)));
    // After ü a tab runs to column 8, which is cell 8 too.
    EXPECT_EQ(vt::TextUtf8(1, 2, 10), "ü       x ");

    Editor->SetCurPtr(Editor->LineEnd(0), 0);
    vt::Redraw();
    EXPECT_EQ(Editor->CurPos.X, 13);  // columns: characters
    EXPECT_EQ(Editor->Cursor.X, 15);  // cells: 中 and 文 take two each
    EXPECT_NE(vt::Text(2, 24, 14).find("1:14"), std::string::npos);
}

TEST_F(Utf8View, BytesThatAreNoUtf8ShowTheirCodePageGlyph) {
    Load("a\x84\xC3(\xE2\x82z\n");
    const std::vector<uint8_t> Bytes = {'a', 0x84, 0xC3, '(', 0xE2, 0x82, 'z'};
    for (size_t I = 0; I < Bytes.size(); ++I) {
        SCOPED_TRACE(I);
        EXPECT_EQ(vt::CharAt(1 + static_cast<int>(I), 1), Bytes[I]);
        EXPECT_EQ(CellCodePoint(vt::CellAt(1 + static_cast<int>(I), 1)), 0u);
    }
    Editor->SetCurPtr(7, 0);
    EXPECT_EQ(Editor->CurPos.X, 7);
}

TEST_F(Utf8View, WideCharactersAtTheEdgesAndUnderTheMouse) {
    // Only half of it would fit in the last cell: it shows blank there.
    Load(std::string(77, 'a') + "\xE4\xB8\xAD\n");
    EXPECT_EQ(vt::CharAt(1 + 77, 1), ' ');
    EXPECT_EQ(CellCodePoint(vt::CellAt(1 + 77, 1)), 0u);

    // Scrolled one column right, the view starts with the second character.
    Load("\xE4\xB8\xAD\xE6\x96\x87x" + std::string(100, '-') + "\n");
    Editor->ScrollTo(1, 0);
    vt::Redraw();
    EXPECT_EQ(vt::TextUtf8(1, 1, 4), "文x-");

    // A press on either half of a wide character puts the cursor before it.
    Editor->ScrollTo(0, 0);
    Load(
        "ab\xE4\xB8\xAD"
        "cd\n");
    const struct {
        int Cell;
        uint32_t Ptr;
    } Cases[] = {{2, 2}, {3, 2}, {4, 5}, {5, 6}, {30, 7}};
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Cell);
        Press({vt::MouseDown({1 + C.Cell, 1}), vt::MouseUp({1 + C.Cell, 1})});
        EXPECT_EQ(Editor->CurPtr, C.Ptr);
    }
}

TEST_F(Utf8View, KeysStepAndDeleteWholeCharacters) {
    struct Case {
        const char* Before;
        std::vector<TEvent> Keys;
        const char* After;
    };
    const Case Cases[] = {
        {"|\xC3\xA4"
         "b",
         {vt::Key(kbRight)},
         "\xC3\xA4|b"},
        {"\xC3\xA4|b",
         {vt::Key(kbLeft)},
         "|\xC3\xA4"
         "b"},
        {"a\xE2\x82\xAC|", {vt::Key(kbBack)}, "a|"},
        {"|\xF0\x9F\x98\x80x", {vt::Key(kbDel)}, "|x"},
        {"|\xF0\x9F\x98\x80x", {vt::Key(kbRight, kbLeftShift)}, "[\xF0\x9F\x98\x80]|x"},
        // Bytes that make no character are stepped and deleted one by one.
        {"|\xC3(", {vt::Key(kbRight)}, "\xC3|("},
        {"a\xE2\x82|", {vt::Key(kbBack)}, "a\xE2|"},
        {"\x84|\xA4", {vt::Key(kbLeft)}, "|\x84\xA4"},
        // Up and down keep the column, counted in characters.
        {"ab|c\n\xC3\xA4\xC3\xB6\xC3\xBC", {vt::Key(kbDown)}, "abc\n\xC3\xA4\xC3\xB6|\xC3\xBC"},
        {"\xC3\xA4\xC3\xB6|\xC3\xBC\nabc", {vt::Key(kbDown)}, "\xC3\xA4\xC3\xB6\xC3\xBC\nab|c"},
        // Typed text goes in as UTF-8.
        {"x|y", {Typed(U'\u00E4', 0x84)}, "x\xC3\xA4|y"},
        {"|", {Typed(U'\u4E2D', '?'), Typed(U'\U0001F600', '?')}, "\xE4\xB8\xAD\xF0\x9F\x98\x80|"},
        // The plain key without a code point is the code page byte, as ever.
        {"|", {vt::Key(0x84)}, "\x84|"},
        // A lead byte typed before stray continuation bytes makes a character
        // around the cursor: Left goes to its start, as every walk counts it.
        {"|\x90\x90", {vt::Key(0xE9), vt::Key(kbRight), vt::Key(kbLeft)}, "|\xE9\x90\x90"},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Before);
        Set(C.Before);
        EXPECT_EQ(Press(C.Keys), C.After);
    }
}

TEST_F(Utf8View, OverwriteAndTheLineLimitCountCharacters) {
    Set("|\xC3\xA4"
        "b");
    Press({vt::Key(kbIns), vt::Key('x')});
    EXPECT_EQ(Marked(*Editor), "x|b");

    MaxLineChars = 5;
    Set("\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4|");  // four characters in eight bytes
    Press({Typed(U'\u00F6', 0x94), Typed(U'\u00F6', 0x94)});
    EXPECT_EQ(Marked(*Editor), "\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xB6|");
}

TEST_F(Utf8View, TabsAndMarginsCountCharacters) {
    // The tab key goes to the same stop after "äö" as after "ao".
    Set("ao|");
    const std::string Ascii = Press({vt::Key(kbTab)});
    Set("\xC3\xA4\xC3\xB6|");
    EXPECT_EQ(Press({vt::Key(kbTab)}), "\xC3\xA4\xC3\xB6" + Ascii.substr(2));

    // Centring measures the line in characters.
    Editor->Right_Margin = 20;
    Set("|\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4");
    Press({vt::Command(cmCenterText)});
    EXPECT_EQ(Marked(*Editor), std::string(8, ' ') + "\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4|");
}

// Whole characters: a letter with its combining marks, emoji joined by ZWJ,
// emoji with a skin tone, flags. "e\u0301" is e with a combining acute.
const char* const kFamily = "\U0001F468\u200D\U0001F469\u200D\U0001F467";  // man, woman, girl

TEST_F(Utf8View, KeysStepAndDeleteWholeClusters) {
    const std::string Family = kFamily;
    struct Case {
        std::string Before;
        std::vector<TEvent> Keys;
        std::string After;
    };
    const Case Cases[] = {
        {"|e\u0301x", {vt::Key(kbRight)}, "e\u0301|x"},
        {"e\u0301|x", {vt::Key(kbLeft)}, "|e\u0301x"},
        {"ae\u0301|", {vt::Key(kbBack)}, "a|"},  // the mark goes with its letter
        {"|e\u0301\u0323x", {vt::Key(kbDel)}, "|x"},
        {"|" + Family + "x", {vt::Key(kbRight)}, Family + "|x"},
        {"a" + Family + "|", {vt::Key(kbLeft)}, "a|" + Family},
        {"a" + Family + "|", {vt::Key(kbBack)}, "a|"},
        {"|\U0001F44D\U0001F3FDx", {vt::Key(kbDel)}, "|x"},  // thumbs up, skin tone
        {"\U0001F1E9\U0001F1EA\U0001F1EB\U0001F1F7|",
         {vt::Key(kbBack)},
         "\U0001F1E9\U0001F1EA|"},  // DE FR: one flag goes
        {"|e\u0301x", {vt::Key(kbRight, kbLeftShift)}, "[e\u0301]|x"},
        {"|e\u0301 y", {vt::Key(kbCtrlRight)}, "e\u0301 |y"},
        // A mark typed after a letter joins it: the cursor stays after both.
        {"e|x", {Typed(U'\u0301', '?'), vt::Key(kbLeft)}, "|e\u0301x"},
        // Up and down keep the column counted in whole characters.
        {"ab|c\ne\u0301e\u0301e\u0301", {vt::Key(kbDown)}, "abc\ne\u0301e\u0301|e\u0301"},
        {"|x\ne\u0301y", {vt::Key(kbRight), vt::Key(kbDown)}, "x\ne\u0301|y"},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Before);
        Set(C.Before.c_str());
        EXPECT_EQ(Press(C.Keys), C.After);
    }
}

TEST_F(Utf8View, ClustersAreDrawnWholeOnTheirBaseCells) {
    Load("e\u0301x|" + std::string(kFamily) + "|\U0001F1E9\U0001F1EA|\n\u0301y\n");
    EXPECT_EQ(vt::TextUtf8(1, 1, 11),
              "e\u0301x|" + std::string(kFamily) + "|\U0001F1E9\U0001F1EA|  ");
    // A mark with no letter before it shows on a blank of its own.
    EXPECT_EQ(vt::TextUtf8(1, 2, 3), " \u0301y ");
    // é takes one cell and keeps its base for readers of one code point.
    EXPECT_EQ(CellCodePoint(vt::CellAt(1, 1)), U'e');
    EXPECT_EQ(vt::CharAt(1 + 1, 1), 'x');
    // The family takes two cells, the flag two.
    EXPECT_TRUE(CellIsTrailer(vt::CellAt(1 + 4, 1)));
    EXPECT_EQ(vt::CharAt(1 + 5, 1), '|');
    EXPECT_TRUE(CellIsTrailer(vt::CellAt(1 + 7, 1)));
    // The cursor after them stands on the cell after their cells.
    Editor->SetCurPtr(Editor->LineEnd(0), 0);
    vt::Redraw();
    EXPECT_EQ(Editor->CurPos.X, 7);  // columns: whole characters
    EXPECT_EQ(Editor->Cursor.X, 9);
    // A press on the flag's second half puts the cursor before it.
    Press({vt::MouseDown({1 + 7, 1}), vt::MouseUp({1 + 7, 1})});
    EXPECT_EQ(Editor->CurPtr, std::string("e\u0301x|").size() + std::string(kFamily).size() + 1);
}

TEST_F(Utf8View, TabStopsAreCountedInCells) {
    // After a wide character a tab ends on the next stop of the screen.
    Load("\u4E2D\tx\nab\tx\n\u4E2D\u4E2D\u4E2D\u4E2D\tx\n");
    EXPECT_EQ(vt::TextUtf8(1, 1, 10), "\u4E2D      x ");
    EXPECT_EQ(vt::CharAt(1 + 8, 1), 'x');
    EXPECT_EQ(vt::CharAt(1 + 8, 2), 'x');
    EXPECT_EQ(vt::CharAt(1 + 16, 3), 'x');  // eight cells before it: on to 16
    // The cursor and the mouse agree with the drawing.
    Editor->SetCurPtr(Editor->LineEnd(0) - 1, 0);
    vt::Redraw();
    EXPECT_EQ(Editor->Cursor.X, 8);
    Press({vt::MouseDown({1 + 5, 1}), vt::MouseUp({1 + 5, 1})});
    EXPECT_EQ(Editor->CurPtr, 3u);  // inside the tab: on the tab
}

TEST_F(Utf8View, FindMatchesWholeCharactersOnly) {
    // "e" is not the e of e + U+0301; the plain e after it is found.
    Set("|e\u0301 e");
    EXPECT_TRUE(Editor->Search("e", efCaseSensitive));
    EXPECT_EQ(Editor->SelStart, 4u);
    Set("|e\u0301 e");
    EXPECT_TRUE(Editor->Search("e", 0));
    EXPECT_EQ(Editor->SelStart, 4u);
    // The whole cluster is found, and a mark alone is not.
    Set("x|e\u0301");
    EXPECT_FALSE(Editor->Search("\u0301", efCaseSensitive));
    Set("|xe\u0301");
    EXPECT_TRUE(Editor->Search("e\u0301", efCaseSensitive));
    EXPECT_EQ(Editor->SelStart, 1u);
    EXPECT_EQ(Editor->SelEnd, 4u);
}

}  // namespace
