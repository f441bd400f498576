// Word wrap, reformatting, centring, place markers, going to a line, the
// margin and tab settings and selecting a word, through the editor's keys.
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "editor/editor_dialogs.h"
#include "editor/search.h"
#include "editor/view/dialog_script.h"
#include "editor/view/editor_fixture.h"

namespace {

// Drives an editor's formatting commands with queued keys and checks the text, cursor and settings
// they leave. A typical test loads a string in which | is the cursor, sends keys through Press or
// Type, and compares the marked string that comes back, with [ ] around a selection. Replies for
// dialogs are scripted before the keys are sent, because the dialog opens while the queue runs.
// Text, markers and settings carry over between the steps of a test, so their order matters.
// Control codes keep a letter's low five bits: 'B' (0x42) and 'b' (0x62) both give 2.
constexpr uint16_t Ctrl(char C) {
    return static_cast<uint16_t>(C & 0x1F);
}

class EditorFormat : public EditorView {
protected:
    // A test may point Clipboard at an editor local to its body, which is gone by the time the
    // fixture is destroyed; clearing it keeps the next test from following a dangling pointer.
    ~EditorFormat() override { Clipboard = nullptr; }

    // Queues the whole sequence before running, so a prefix key such as Ctrl-Q and the key that
    // completes it arrive in one run. Leftover events are dropped first, and the result is the
    // marked text after the last key.
    std::string Press(std::initializer_list<uint16_t> Codes) {
        Root.Queue.clear();
        for (uint16_t C : Codes) Root.Queue.push_back(vt::Key(C));
        Root.Run();
        return Marked(*Editor);
    }
    std::string Type(std::string_view S) {
        Root.Queue.clear();
        // The cast to uint8_t keeps a character above 127 from being sign-extended into a
        // different 16-bit key code.
        for (char C : S) Root.Queue.push_back(vt::Key(static_cast<uint8_t>(C)));
        Root.Run();
        return Marked(*Editor);
    }

    TDialogScript Script;
};

// With the margin at 10, "aa bb cccc" just fits; the "d" makes 11 columns, so "ccccd" moves down.
// When no break is possible the two refusals differ: a single long word loses the typed "k", while
// with two words the "c" stays and the cursor goes to the start of the second word.
TEST_F(EditorFormat, WordWrapWhileTyping) {
    const struct {
        const char* Name;
        const char* Before;
        const char* Typed;
        const char* After;
        std::vector<int16_t> Dialogs;
    } Cases[] = {
        {"up to the margin nothing wraps", "abcd efgh|", "i", "abcd efghi|", {}},
        {"the last word goes down", "aa bb cccc|", "d", "aa bb\nccccd|", {}},
        {"indentation goes along", "  aa bb cc|", "dd", "  aa bb\n  ccdd|", {}},
        {"a blank past the margin breaks the line", "aa bb cccc|", " ", "aa bb cccc\n|", {}},
        {"one long word cannot wrap", "abcdefghij|", "k", "abcdefghij|", {edWrapNotPossible}},
        {"two words: the break would fall on the second",
         "aaaaa bbbb|",
         "c",
         "aaaaa |bbbbc",
         {edReformNotPossible}},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        Set(C.Before);
        Editor->Right_Margin = 10;
        Editor->Word_Wrap = true;
        // Calls adds up over the cases, so without this a case would also be compared against the
        // dialogs of earlier ones.
        TDialogScript::Calls.clear();
        EXPECT_EQ(Type(C.Typed), C.After);
        EXPECT_EQ(TDialogScript::Calls, C.Dialogs);
    }
}

// Reformatting joins lines up to the next empty line and leaves the cursor there, or at the end of
// the text if there is none. At margin 10, "end.  next" fits exactly with its two blanks, while
// "aa bb cc" plus " dd" would need 11 columns, so "dd" starts a new line.
TEST_F(EditorFormat, ReformatParagraph) {
    const struct {
        const char* Name;
        const char* Before;
        const char* After;
    } Cases[] = {
        {"lines join up to the empty line", "|aaa\nbbb\n\nccc", "aaa bbb\n|\nccc"},
        {"also with CR LF", "|aaa\r\nbbb\r\n\r\nccc", "aaa bbb\r\n|\r\nccc"},
        {"two blanks after a sentence", "|end.\nnext\n\nx", "end.  next\n|\nx"},
        {"a paragraph of one line keeps its own", "|aaa\n\nbbb", "aaa \n|\nbbb"},
        {"long lines wrap at the margin", "|aa bb cc dd ee ff gg", "aa bb cc\ndd ee ff\ngg|"},
        {"leading blanks of joined lines go", "|aa\n    bb\n\n", "aa bb\n|\n"},
        {"an empty line just moves down", "a\n|\nb", "a\n\n|b"},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        Set(C.Before);
        Editor->Right_Margin = 10;
        // Starts switched off so that the check after the key shows that the command itself turns
        // word wrap on.
        Editor->Word_Wrap = false;
        EXPECT_EQ(Press({Ctrl('B')}), C.After);
        EXPECT_TRUE(Editor->Word_Wrap);
    }
    // Without permission to switch word wrap on, nothing happens.
    Allow_Reformat = false;
    Set("|aaa\nbbb");
    Editor->Word_Wrap = false;
    TDialogScript::Calls.clear();
    EXPECT_EQ(Press({Ctrl('B')}), "|aaa\nbbb");
    EXPECT_EQ(TDialogScript::Calls, std::vector<int16_t>{edReformatNotAllowed});
    Allow_Reformat = true;
}

// The three runs work on one text, each on what the previous one left. In the second, "ccc" lies
// above the cursor's line and so is not joined with "ddd".
TEST_F(EditorFormat, ReformatDocumentAsksWhereToBegin) {
    Set("aaa\nbbb\n\nccc\n|ddd\n\neee\nfff");
    Editor->Right_Margin = 20;
    // Cancelled: nothing.
    TDialogScript::Answer(cmCancel);
    EXPECT_EQ(Press({Ctrl('Q'), 'U'}), "aaa\nbbb\n\nccc\n|ddd\n\neee\nfff");
    // From the current line.
    TDialogScript::Fill<uint16_t>([](uint16_t& Option) { Option = 0; });
    // (A paragraph of one line keeps the blank reformatting put at its end.)
    EXPECT_EQ(Press({Ctrl('Q'), 'U'}), "aaa\nbbb\n\nccc\nddd \n\neee fff|");
    // The entire document.
    TDialogScript::Fill<uint16_t>([](uint16_t& Option) { Option = 1; });
    // The cursor was at the end of the text, so the joined "aaa bbb" shows that this choice starts
    // from the top. "ddd" now has a line before it to join, and its trailing blank is gone.
    EXPECT_EQ(Press({Ctrl('Q'), 'U'}), "aaa bbb\n\nccc ddd\n\neee fff|");
}

TEST_F(EditorFormat, CenterText) {
    // The test sets no margin itself, so the 36 blanks depend on the margin the editor starts with
    // and change if that does.
    const std::string Centred = std::string(36, ' ') + "abc";
    const struct {
        const char* Name;
        std::string Before;
        std::string After;
    } Cases[] = {
        {"a plain line", "ab|c\nx", Centred + "|\nx"},
        {"an indented line the same", "   abc|", Centred + "|"},
        {"trailing blanks do not count", "|abc   ", Centred + "|"},
        {"centred again stays", Centred + "|", Centred + "|"},
        {"longer than the margin: left alone", std::string(80, 'x') + "|",
         "|" + std::string(80, 'x')},
        {"an empty line: nothing", "a\n|\nb", "a\n|\nb"},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        Set(C.Before);
        // Centring leaves the cursor behind the text, wherever it was on the line. A line too long
        // to centre keeps its text, but the cursor goes to its start.
        EXPECT_EQ(Press({Ctrl('O'), 'c'}), C.After);
    }
}

TEST_F(EditorFormat, PlaceMarkersFollowTheText) {
    Set("one two |three");
    Press({Ctrl('K'), '1', Ctrl('Q'), 'R'});
    // Text typed before the marker pushes it on.
    Type("xx");
    // The marker was set at offset 8; two characters inserted at offset 0 move it to 10, still in
    // front of "three".
    EXPECT_EQ(Press({Ctrl('Q'), '1'}), "xxone two |three");
    // Slot 10 is the key "0".
    Press({Ctrl('Q'), 'R', Ctrl('F'), Ctrl('K'), '0'});
    EXPECT_EQ(Press({Ctrl('Q'), 'C', Ctrl('Q'), '0'}), "xxone |two three");
    // Deleting the text at a marker clears it: the jump does nothing.
    Press({Ctrl('T')});  // "two " goes
    // Ctrl-Q C goes to the end of the text first, so a jump that does nothing shows as the cursor
    // staying there. The same trick serves the next check.
    EXPECT_EQ(Press({Ctrl('Q'), 'C', Ctrl('Q'), '0'}), "xxone three|");
    // A marker at the very start counts as unset.
    Press({Ctrl('Q'), 'R', Ctrl('K'), '2', Ctrl('Q'), 'C', Ctrl('Q'), '2'});
    // Offset 0 doubles as the value of an empty slot, so slot 2, set at the start of the text,
    // cannot be jumped to.
    EXPECT_EQ(Marked(*Editor), "xxone three|");
}

TEST_F(EditorFormat, MarkersBeyond64KMoveByWholeDeletions) {
    std::string Text(70000, 'a');
    Text += "|b";
    Set(Text);
    Press({Ctrl('K'), '3', Ctrl('Q'), 'R'});
    // Delete 66000 characters in one go, before the marker.
    Editor->SetCurPtr(66000, 0);
    // Removes everything from the line start to the cursor. The length, 66000, does not fit in 16
    // bits: cut to 464 it would leave the marker at 69536 instead of 70000 - 66000 = 4000.
    Press({kbCtrlBack});
    Press({Ctrl('Q'), '3'});
    EXPECT_EQ(Editor->CurPtr, 4000u);
}

TEST_F(EditorFormat, GoToLineTakesAnyLineNumber) {
    std::string Text;
    Text.reserve(3400000);
    for (int I = 0; I < 1700000; ++I) Text += "x\n";
    const struct {
        const char* Entry;
        int Line;  // 1-based line of the cursor afterwards
    } Cases[] = {
        {"1667000", 1667000},
        {"1700001", 1700001},     // the empty last line
        {"9999999999", 1700001},  // ten digits, beyond the last line
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Entry);
        Load(Text);
        const std::string Entry = C.Entry;
        TDialogScript::Fill<std::string>([Entry](std::string& Number) { Number = Entry; });
        Press({Ctrl('J'), 'l'});
        EXPECT_EQ(Editor->CurPos.Y + 1, C.Line);
    }
}

TEST_F(EditorFormat, GoToLine) {
    std::string Text;
    for (int I = 1; I <= 20; ++I) Text += "line " + std::to_string(I) + "\n";
    const struct {
        const char* Entry;
        uint32_t Line;  // 1-based line of the cursor afterwards
    } Cases[] = {{"3", 3}, {"0", 5}, {"abc", 5}, {"", 5}, {"99", 21}, {"20", 20}, {" 7 ", 7}};
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Entry);
        Load(Text);
        Editor->SetCurPtr(Editor->LineMove(0, 4) + 2, 0);  // line 5, column 2
        const std::string Entry = C.Entry;
        TDialogScript::Fill<std::string>([Entry](std::string& Number) { Number = Entry; });
        Press({Ctrl('J'), 'l'});
        EXPECT_EQ(Editor->CurPos.Y + 1, static_cast<int>(C.Line));
        // The entry is kept exactly as typed, even when it was refused or had blanks around it.
        EXPECT_EQ(Editor->Line_Number, Entry);
    }
    // The line the cursor is on: it stays where it is.
    Load(Text);
    Editor->SetCurPtr(Editor->LineMove(0, 4) + 2, 0);
    TDialogScript::Fill<std::string>([](std::string& Number) { Number = "5"; });
    Press({Ctrl('J'), 'L'});
    EXPECT_EQ(Editor->CurPos, (TPoint{2, 4}));
}

// Each margin row starts from the value the previous row left, so a refused entry shows as the old
// value: "9" keeps 20, while 10 is accepted. Tab settings lose the blanks and tabs after their
// last stop, so a string of blanks alone becomes empty.
TEST_F(EditorFormat, MarginAndTabSettings) {
    Set("|");
    const struct {
        const char* Entry;
        int32_t Margin;
    } Margins[] = {{"20", 20}, {"9", 20}, {"10", 10}, {"x", 10}, {"999", 999}, {"", 999}};
    for (const auto& M : Margins) {
        SCOPED_TRACE(M.Entry);
        const std::string Entry = M.Entry;
        std::string Shown;
        TDialogScript::Fill<TRightMarginRec>([Entry, &Shown](TRightMarginRec& Rec) {
            Shown = Rec.Margin_Position;
            std::strcpy(Rec.Margin_Position, Entry.c_str());
        });
        const int32_t Before = Editor->Right_Margin;
        Press({Ctrl('O'), 'r'});
        // The dialog must open with the margin in force, written as text, not with the last entry,
        // which may have been refused.
        EXPECT_EQ(Shown, std::to_string(Before));
        EXPECT_EQ(Editor->Right_Margin, M.Margin);
    }

    const struct {
        const char* Entry;
        const char* Tabs;
    } Tabs[] = {{"   x    ", "   x"}, {"    ", ""}, {"", ""}, {"x\t", "x"}};
    for (const auto& T : Tabs) {
        SCOPED_TRACE(T.Entry);
        const std::string Entry = T.Entry;
        TDialogScript::Fill<TTabStopRec>(
            [Entry](TTabStopRec& Rec) { std::strcpy(Rec.Tab_String, Entry.c_str()); });
        Press({Ctrl('O'), 'i'});
        EXPECT_EQ(Editor->Tab_Settings, T.Tabs);
    }
    // A setting of 74 characters comes back whole; cancelling keeps it.
    const std::string Full(Tab_Stop_Length, 'x');
    Editor->Tab_Settings = Full;
    std::string Shown;
    // A reply written by hand, since this one has to read the record the dialog was given and then
    // cancel.
    TDialogScript::Replies.push_back([&Shown](void* Info) {
        Shown = static_cast<TTabStopRec*>(Info)->Tab_String;
        return uint16_t{cmCancel};
    });
    Press({Ctrl('O'), 'I'});
    EXPECT_EQ(Shown, Full);
    EXPECT_EQ(Editor->Tab_Settings, Full);
}

TEST_F(EditorFormat, SelectWordCopiesFromTheCursorToTheWordEnd) {
    auto Clip = std::make_unique<TEditor>(TRect(0, 0, 10, 1), nullptr, nullptr, nullptr, 0);
    Clipboard = Clip.get();
    Set("he|llo world");
    // The selection runs from the cursor, not from the start of the word: offsets 2 to 5, "llo".
    // The same text arrives in the clipboard editor, selected there too.
    EXPECT_EQ(Press({Ctrl('K'), 't'}), "he[llo]| world");
    EXPECT_EQ(Marked(*Clip), "[llo]|");
    EXPECT_FALSE(Editor->Selecting);
    Set("hello |world\nx");
    EXPECT_EQ(Press({Ctrl('K'), 'T'}), "hello [world]|\nx");
    // On a blank or at the line end: nothing.
    Set("hello| world");
    EXPECT_EQ(Press({Ctrl('K'), 'T'}), "hello| world");
}

}  // namespace

namespace {

TEST_F(EditorFormat, LargestSettingsStayInBounds) {
    // A margin of 4096: centring puts up to half of it in front.
    Set("abc|");
    Editor->Right_Margin = 4096;
    Press({Ctrl('O'), 'c'});
    // The blanks are half of what the text leaves free, rounded down: (4096 - 3) / 2 = 2046,
    // followed by the three letters.
    EXPECT_EQ(Editor->LineEnd(0), 2046u + 3u);
    // Typing up to that margin never wraps.
    Set(std::string(100, 'x') + " y|");
    Editor->Word_Wrap = true;
    MaxLineChars = 5000;
    Type("zz");
    // The line grows to 104 columns, far below the margin of 4096, so the text must still be a
    // single line.
    EXPECT_EQ(Editor->Limit.Y, 1);
    // Put back here so that the 5000 does not carry over into the steps below.
    MaxLineChars = LongestLine;
    // A tab setting of 74 characters with its last stop at column 74.
    Editor->Tab_Settings = std::string(73, ' ') + "x";
    Set(std::string(70, 'a') + "|");
    Editor->Tab_Settings = std::string(73, ' ') + "x";
    Editor->Right_Margin = 76;
    // The stop is at index 73 of the setting, so a tab from column 70, counted from 0, inserts
    // three blanks.
    EXPECT_EQ(Press({kbTab}), std::string(70, 'a') + "   |");
    // A search text of 80 characters, and a longer one cut to 80 for the dialog.
    FindStr = std::string(100, 'f');
    std::string Shown;
    TDialogScript::Replies.push_back([&Shown](void* Info) {
        Shown = static_cast<TFindDialogRec*>(Info)->Find;
        return uint16_t{cmCancel};
    });
    Press({Ctrl('Q'), 'F'});
    EXPECT_EQ(Shown, std::string(80, 'f'));
    // Emptied so that the 100-character search text does not stay behind after the test.
    FindStr.clear();
}

}  // namespace
