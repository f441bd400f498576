// Input lines: editing keys, the length limit, selection, sideways
// scrolling with its arrows, mouse, and the NUL-terminated data record.
#include "tui/widgets/input_line.h"

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "tui/widgets/dialog.h"
#include "tui/widgets/radio_buttons.h"
#include "view_test_util.h"

namespace {

// Gray dialog input line colours.
constexpr uint8_t aText = 0x1F, aSelected = 0x2F, aArrow = 0x1A;

// A dialog with a radio cluster and, inserted last (so focused), an input
// line ten cells wide at (2,2): eight characters show between the arrows.
struct TLineDialog {
    // The member initialisers have built Root and Dlg by the time this body runs. Insert takes
    // ownership and returns a plain pointer, so Radio and Line stay usable only while Root keeps
    // the dialog. After SetText the whole text is selected with the cursor at its end, which is
    // where the cases start from.
    explicit TLineDialog(int maxLen, std::string_view text = "") {
        Radio = Dlg->Insert(std::make_unique<TRadioButtons>(TRect(2, 5, 20, 7),
                                                            std::vector<std::string>{"x", "y"}));
        Line = Dlg->Insert(std::make_unique<TInputLine>(TRect(2, 2, 12, 3), maxLen));
        Line->SetText(text);
    }
    // Replaces whatever is queued and handles events until the queue is empty. A view that loops
    // on GetEvent during a drag draws from the same queue, so a press needs its release in the
    // same call, or GetEvent throws. Focus, selection and Root.Put carry over from one call to the
    // next.
    void Send(std::deque<TEvent> input) {
        Root.Queue = std::move(input);
        Root.Run();
    }
    // Must stay ahead of Dlg: members are initialised in this order, and Dlg's initialiser already
    // uses Root.
    vt::TTestRoot Root{40, 10};
    // Lies at (0,0) and covers the root, so positions in the dialog equal screen positions.
    TDialog* Dlg = Root.Insert(std::make_unique<TDialog>(TRect(0, 0, 40, 10), "Input"));
    TRadioButtons* Radio;
    TInputLine* Line;
};

// One key event per byte. The cast to uint8_t keeps a byte from 0x80 up from being sign-extended
// where char is signed: 0x84 would otherwise arrive as key code 0xFF84.
std::deque<TEvent> Typed(std::string_view s) {
    std::deque<TEvent> out;
    for (char c : s) out.push_back(vt::Key(static_cast<uint8_t>(c)));
    return out;
}

TEST(InputLine, EditingKeys) {
    const TEvent home = vt::Key(kbHome), end = vt::Key(kbEnd), left = vt::Key(kbLeft);
    const TEvent shiftLeft = vt::Key(kbLeft, kbLeftShift);
    struct Case {
        const char* name;
        std::string text;
        int maxLen;
        // The text starts fully selected, which is why several cases press End first: Backspace
        // alone empties "abc", while End and then Backspace leaves "ab".
        std::deque<TEvent> keys;
        std::string result;
        // A byte offset into Data after the last key: Ctrl+Left takes "one two" from 7 to 4, and
        // the typed x makes it 5.
        int cursor;
    } cases[] = {
        {"typing into an empty line", "", 10, Typed("abc"), "abc", 3},
        {"no more than the maximum length", "", 4, Typed("abcdef"), "abcd", 4},
        {"typing replaces what was selected on entry", "hello", 10, Typed("x"), "x", 1},
        {"backspace at the start does nothing", "abc", 10, {home, vt::Key(kbBack)}, "abc", 0},
        {"backspace deletes before the cursor", "abc", 10, {end, vt::Key(kbBack)}, "ab", 2},
        {"backspace takes the whole selection", "abc", 10, {vt::Key(kbBack)}, "", 0},
        {"Home and End", "abc", 10, {home, vt::Key('x'), end, vt::Key('y')}, "xabcy", 5},
        {"Del deletes under the cursor", "abc", 10, {left, left, vt::Key(kbDel)}, "ac", 1},
        {"Del at the end does nothing", "abc", 10, {end, vt::Key(kbDel)}, "abc", 3},
        {"Ctrl+Y clears the line", "abc", 10, {home, vt::Key(kbCtrlY)}, "", 0},
        {"Shift+Left selects, typing replaces",
         "abcd",
         10,
         {end, shiftLeft, shiftLeft, vt::Key('X')},
         "abX",
         3},
        {"Shift+Home then Del",
         "abcd",
         10,
         {end, left, vt::Key(kbHome, kbRightShift), vt::Key(kbDel)},
         "d",
         0},
        {"Ctrl+Left to the start of the word",
         "one two",
         10,
         {vt::Key(kbCtrlLeft), vt::Key('x')},
         "one xtwo",
         5},
        {"Ctrl+Right to the next word",
         "one two",
         10,
         {home, vt::Key(kbCtrlRight), vt::Key('x')},
         "one xtwo",
         5},
        {"Ins switches to overwriting",
         "abcd",
         10,
         {vt::Key(kbIns), home, vt::Key('X'), vt::Key('Y')},
         "XYcd",
         2},
        {"overwriting works at the maximum length",
         "abcd",
         4,
         {vt::Key(kbIns), home, vt::Key('X')},
         "Xbcd",
         1},
        {"inserting at the maximum length is refused", "abcd", 4, {home, vt::Key('X')}, "abcd", 0},
        {"code page 437 letters are text", "", 10, {vt::Key(0x0084)}, "\x84", 1},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new dialog for each case, so the Ins mode and selection of one cannot reach the next.
        TLineDialog d(c.maxLen, c.text);
        d.Send(c.keys);
        EXPECT_EQ(d.Line->Data, c.result);
        EXPECT_EQ(d.Line->CurPos, c.cursor);
    }
}

// A paste lands on the one line: line breaks and tabs as blanks, control
// bytes gone, characters as the UTF-8 they came as.
TEST(InputLine, APasteGoesOnItsOneLine) {
    struct Case {
        const char* name;
        std::string text;
        int maxLen;
        std::deque<TEvent> before;
        std::string pasted;
        // Of ESC [ A only the ESC byte is dropped, so "[A" remains as text. A paste with nothing
        // left after this cleaning must not delete the selection.
        std::string result;
        int cursor;
    } cases[] = {
        {"replaces what was selected on entry", "old", 20, {}, "new", "new", 3},
        {"line breaks of every kind become one blank each",
         "",
         20,
         {},
         "a\r\nb\rc\nd",
         "a b c d",
         7},
        {"line breaks at the end go", "", 20, {}, "main.c\r\n\n", "main.c", 6},
        {"nothing but control bytes keeps the selection", "old", 20, {}, "\x1b\r\n", "old", 3},
        {"tabs become blanks, controls go", "", 20, {}, "x\ty\x1b[A\x07z", "x y[Az", 6},
        {"UTF-8 stays as it is, a stray byte too",
         "",
         20,
         {},
         "\xc3\xa9t\xc3\xa9 \xe2\x82\xac\xff",
         "\xc3\xa9t\xc3\xa9 \xe2\x82\xac\xff",
         10},
        {"cut between two characters", "", 4, {}, "a\xc3\xa9\xe2\x82\xac", "a\xc3\xa9", 3},
        {"at the cursor, cut at the maximum length",
         "ab",
         5,
         {vt::Key(kbHome)},
         "123456",
         "123ab",
         3},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        TLineDialog d(c.maxLen, c.text);
        std::deque<TEvent> input = c.before;
        // The paste queues up behind the keys, so the cursor has already moved when it arrives.
        input.push_back(vt::Paste(c.pasted));
        d.Send(input);
        EXPECT_EQ(d.Line->Data, c.result);
        EXPECT_EQ(d.Line->CurPos, c.cursor);
    }
}

// Typed characters beyond ASCII go in as UTF-8; the cursor keys, Backspace
// and Del step over whole characters; the limit counts bytes and refuses a
// character that would not fit whole.
TEST(InputLine, Utf8IsTypedAndEditedByCharacter) {
    const TEvent home = vt::Key(kbHome), end = vt::Key(kbEnd), left = vt::Key(kbLeft);
    // ue has a code page byte as its key code, han only '?'. The UTF-8 expected below shows that
    // the line takes the code point instead; a key built without one, like 0x84 in EditingKeys,
    // goes in as its raw byte.
    const TEvent ue = vt::CharKey(U'\u00FC', 0x81), han = vt::CharKey(U'\u4E2D');
    struct Case {
        const char* name;
        // Some literals are split before the "b" because a hex escape runs on over all hex digits
        // that follow: \xadb would be read as one escape.
        std::string text;
        int maxLen;
        std::deque<TEvent> keys;
        std::string result;
        int cursor;
    } cases[] = {
        {"typed as UTF-8",
         "",
         10,
         {vt::Key('G'), vt::Key('r'), ue, han},
         "Gr\xc3\xbc\xe4\xb8\xad",
         7},
        {"Left steps over a whole character",
         "a\xe4\xb8\xad",
         10,
         {end, left, vt::Key('x')},
         "ax\xe4\xb8\xad",
         2},
        {"Backspace takes a whole character", "a\xc3\xbc", 10, {end, vt::Key(kbBack)}, "a", 1},
        {"Del takes a whole character",
         "\xe4\xb8\xad"
         "b",
         10,
         {home, vt::Key(kbDel)},
         "b",
         0},
        {"overwriting replaces a whole character",
         "\xe4\xb8\xad"
         "b",
         10,
         {vt::Key(kbIns), home, vt::Key('x')},
         "xb",
         1},
        {"a character that does not fit whole is refused", "abc", 4, {end, ue}, "abc", 3},
        {"Backspace takes a letter with its mark", "ae\u0301", 10, {end, vt::Key(kbBack)}, "a", 1},
        {"Left steps over a ZWJ family",
         "a\U0001F468\u200D\U0001F469\u200D\U0001F467",
         30,
         {end, left, vt::Key('x')},
         "ax\U0001F468\u200D\U0001F469\u200D\U0001F467",
         2},
        {"Del takes a flag", "\U0001F1E9\U0001F1EAb", 10, {home, vt::Key(kbDel)}, "b", 0},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        TLineDialog d(c.maxLen, c.text);
        d.Send(c.keys);
        EXPECT_EQ(d.Line->Data, c.result);
        EXPECT_EQ(d.Line->CurPos, c.cursor);
    }
}

// Wide characters take two cells: the cursor, the sideways scrolling and a
// click count cells, not bytes.
TEST(InputLine, WideCharactersTakeTwoCells) {
    TLineDialog d(40, "\xe4\xb8\xad\xe6\x96\x87 ok");  // "中文 ok"
    d.Send({vt::Key(kbHome), vt::Key(kbRight)});
    vt::Redraw();
    EXPECT_EQ(vt::TextUtf8(3, 2, 8), "\xe4\xb8\xad\xe6\x96\x87 ok ");
    // Cursor.X counts from the line's left edge: one column for the arrow plus two cells.
    EXPECT_EQ(d.Line->Cursor.X, 3) << "after one wide character";
    // A click on the second cell of the second character puts the cursor
    // before it.
    d.Send({vt::MouseDown({6, 2}), vt::MouseUp({6, 2})});
    EXPECT_EQ(d.Line->CurPos, 3);
    // Eight cells show: a line of six wide characters scrolls by whole ones.
    TLineDialog wide(40,
                     "\xe4\xb8\x80\xe4\xb8\x81\xe4\xb8\x82\xe4\xb8\x83\xe4\xb8\x84\xe4\xb8\x85");
    // Building this second dialog made its root the screen's root, so the Redraw below draws it
    // and no longer d.
    wide.Send({vt::Key(kbEnd)});
    vt::Redraw();
    // FirstPos counts bytes: two hidden characters of three bytes each make 6. The four shown fill
    // all eight cells, so the cursor lands in the right arrow's column, 1 + 8 = 9.
    EXPECT_EQ(wide.Line->FirstPos, 6) << "the last four of six shown";
    EXPECT_EQ(wide.Line->Cursor.X, 9);
}

// A letter with its mark takes one cell, a flag two; the text shows whole.
TEST(InputLine, ClustersTakeTheCellsOfTheirBase) {
    TLineDialog d(40, "e\u0301\U0001F1E9\U0001F1EAz");
    d.Send({vt::Key(kbEnd)});
    vt::Redraw();
    EXPECT_EQ(vt::TextUtf8(3, 2, 6), "e\u0301\U0001F1E9\U0001F1EAz  ");
    EXPECT_EQ(d.Line->Cursor.X, 5);
    // A click on the flag's second cell puts the cursor before it.
    d.Send({vt::MouseDown({5, 2}), vt::MouseUp({5, 2})});
    // The e and its mark are 1 + 2 bytes, so the flag begins at byte 3.
    EXPECT_EQ(d.Line->CurPos, 3);
}

TEST(InputLine, APasteGoesToTheFocusedLineOnly) {
    TLineDialog d(10, "ab");
    d.Send({vt::Key(kbTab), vt::Paste("xyz")});
    EXPECT_EQ(d.Line->Data, "ab");
}

TEST(InputLine, KeysItDoesNotEditGoOnToTheDialog) {
    TLineDialog d(10, "ab");
    d.Send({vt::Key(kbTab)});
    EXPECT_TRUE(d.Radio->GetState(sfFocused));
    EXPECT_EQ(d.Line->Data, "ab");
    d.Line->Focus();
    d.Send({vt::Key(kbEsc), vt::Key(kbEnter)});
    // Put keeps every event since the root was built, so exactly two also means that the earlier
    // Tab put nothing back. ASSERT stops the test here because the lines below index into Put.
    ASSERT_EQ(d.Root.Put.size(), 2u);
    EXPECT_EQ(d.Root.Put[0].What, evCommand);
    EXPECT_EQ(d.Root.Put[0].Message.Command, cmCancel);
    EXPECT_EQ(d.Root.Put[1].What, evBroadcast);
    EXPECT_EQ(d.Root.Put[1].Message.Command, cmDefault);
    EXPECT_EQ(d.Line->Data, "ab");
}

TEST(InputLine, ScrollsSidewaysAndShowsArrowsWhereTextIsHidden) {
    TLineDialog d(20, "0123456789AB");
    vt::Redraw();
    // Everything selected, cursor at the end: the start is hidden.
    EXPECT_EQ(vt::Text(2, 2, 10),
              "\x11"
              "456789AB ");
    EXPECT_EQ(vt::AttrAt(2, 2), aArrow);
    EXPECT_EQ(vt::AttrAt(3, 2), aSelected);
    EXPECT_EQ(d.Line->Cursor.X, 9);

    d.Send({vt::Key(kbHome)});
    vt::Redraw();
    EXPECT_EQ(vt::Text(2, 2, 10), " 01234567\x10");
    EXPECT_EQ(vt::AttrAt(11, 2), aArrow);
    EXPECT_EQ(vt::AttrAt(3, 2), aText);
    EXPECT_EQ(d.Line->Cursor.X, 1);

    // Deleting pulls hidden text back in instead of leaving blanks.
    d.Send({vt::Key(kbEnd), vt::Key(kbBack), vt::Key(kbBack), vt::Key(kbBack), vt::Key(kbBack)});
    vt::Redraw();
    // Four deletions leave eight characters, which just fit, so both arrow columns are blank.
    EXPECT_EQ(vt::Text(2, 2, 10), " 01234567 ");
}

TEST(InputLine, MouseClickPlacesDragSelectsDoubleClickSelectsAll) {
    TLineDialog d(20, "abcdefg");
    d.Radio->Focus();
    d.Send({vt::MouseDown({5, 2}), vt::MouseUp({5, 2})});
    EXPECT_TRUE(d.Line->GetState(sfFocused)) << "the first click focuses and places";
    EXPECT_EQ(d.Line->CurPos, 2);
    EXPECT_EQ(d.Line->SelStart, d.Line->SelEnd);

    d.Send(
        {vt::MouseDown({4, 2}), vt::MouseMove({6, 2}), vt::MouseMove({7, 2}), vt::MouseUp({7, 2})});
    EXPECT_EQ(d.Line->SelStart, 1);
    // SelEnd is one past the last selected byte: columns 4 and 7 give 1 and 4, so "bcd" is
    // selected and the Z typed next replaces those three.
    EXPECT_EQ(d.Line->SelEnd, 4);
    d.Send(Typed("Z"));
    EXPECT_EQ(d.Line->Data, "aZefg");

    d.Send({vt::MouseDown({5, 2}, true), vt::MouseUp({5, 2})});
    EXPECT_EQ(d.Line->SelStart, 0);
    EXPECT_EQ(d.Line->SelEnd, 5);
}

TEST(InputLine, DataRecordIsNulTerminatedAndBounded) {
    TLineDialog d(4);
    EXPECT_EQ(d.Line->DataSize(), 5u);
    // No NUL within the first four: reading stops at the maximum length.
    const char in[7] = {'w', 'x', 'y', 'z', 'Q', 'S', 'S'};
    d.Line->SetData(in);
    EXPECT_EQ(d.Line->Data, "wxyz");

    char out[7];
    std::memset(out, '#', sizeof out);
    d.Line->GetData(out);
    // The explicit lengths keep the terminating NUL in the comparison; without them both strings
    // would end before it.
    EXPECT_EQ(std::string(out, 5), std::string("wxyz\0", 5));
    EXPECT_EQ(out[5], '#') << "nothing written past the record";

    const char shortText[5] = {'a', '\0', 'j', 'j', 'j'};
    d.Line->SetData(shortText);
    EXPECT_EQ(d.Line->Data, "a");
}

}  // namespace
