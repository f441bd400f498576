// Keys and commands through the editor's HandleEvent, on a focused editor.
// Texts are written with markers: "|" is the cursor, "[" and "]" enclose
// the selection.
#include <memory>
#include <string>
#include <vector>

#include "editor/editor_commands.h"
#include "editor/editor_dialog.h"
#include "editor/view/editor_fixture.h"
#include "tui/app/program.h"
#include "tui/app/status_line.h"

namespace {

// Keeps the low five bits, so the letter's case does not matter: 'K' (0x4B) and 'k' (0x6B) both
// give 0x0B.
constexpr uint16_t Ctrl(char C) { return static_cast<uint16_t>(C & 0x1F); }

// A key sequence to be fed to the editor. The list constructor is not explicit, so case tables and
// Press calls can write plain braces such as {kbBack, kbDel}.
struct Keys {
    std::vector<TEvent> Events;
    Keys() = default;
    Keys(std::initializer_list<uint16_t> Codes) {
        for (uint16_t C : Codes) Events.push_back(vt::Key(C));
    }
    // Adds the characters of S as typed keys.
    static Keys Typed(std::string_view S) {
        Keys K;
        // Going through uint8_t keeps a byte above 0x7F from being sign-extended into the high
        // byte of the key code, where the scan code sits.
        for (char C : S) K.Events.push_back(vt::Key(static_cast<uint8_t>(C)));
        return K;
    }
    // Code with the left Shift key held.
    static Keys Shifted(std::initializer_list<uint16_t> Codes) {
        Keys K;
        for (uint16_t C : Codes) K.Events.push_back(vt::Key(C, kbLeftShift));
        return K;
    }
    // Appends in place and returns the same object, so calls can be chained; in the tables the
    // result is copied into the case before the temporary ends.
    Keys& Then(const Keys& More) {
        Events.insert(Events.end(), More.Events.begin(), More.Events.end());
        return *this;
    }
};

// "L0\nL1\n..." up to L(N-1).
std::string NumberedLines(int N) {
    // The text ends in a line break, so N lines are followed by an empty one: N = 2 gives
    // "L0\nL1\n".
    std::string Text;
    for (int I = 0; I < N; ++I) Text += "L" + std::to_string(I) + "\n";
    return Text;
}

class EditorDispatch : public EditorView {
protected:
    ~EditorDispatch() override {
        Clipboard = nullptr;
        MaxLineChars = LongestLine;
    }

    // Replaces whatever is queued, runs the event loop and returns the text with its markers. The
    // editor is not reset, so successive calls continue from the same cursor, selection and undo
    // state.
    std::string Press(const Keys& K) {
        Root.Queue.assign(K.Events.begin(), K.Events.end());
        Root.Run();
        return Marked(*Editor);
    }
};

// Each row loads a marked text, presses keys and compares text, cursor and selection together. A
// run of typing is one undo step: after "xyz" a single Ctrl+U gives "a|b" again. In the trimming
// row the line becomes "cd  " with the cursor at column 4; moving down cuts it to "cd", while the
// cursor lands at column 4 of "ab  ", whose own blanks stay.
TEST_F(EditorDispatch, KeysEditTheText) {
    const std::string Long(10, 'x');
    struct Case {
        const char* Name;
        const char* Before;
        Keys Input;
        const char* After;
    } Cases[] = {
        {"typing", "ab|c", Keys::Typed("xy"), "abxy|c"},
        {"backspace and delete", "ab|cd", {kbBack, kbDel}, "a|d"},
        {"Ctrl+H and Ctrl+G", "ab|cd", {Ctrl('H'), Ctrl('G')}, "a|d"},
        {"delete word takes the blanks after it", "one |two three", {Ctrl('T')}, "one |three"},
        {"delete line", "a\nb|c\nd", {Ctrl('Y')}, "a\n|d"},
        {"Ctrl+Q Y deletes to the line end", "ab|cd\ne", {Ctrl('Q'), 'y'}, "ab|\ne"},
        {"Ctrl+Q H deletes to the line start", "ab|cd", {Ctrl('Q'), 'H'}, "|cd"},
        {"Ctrl+Backspace deletes to the line start", "ab|cd", {kbCtrlBack}, "|cd"},
        {"prefix then a letter the table lacks types it", "a|b", {Ctrl('K'), 'z'}, "az|b"},
        {"prefix then Ctrl+E does nothing", "a|b\nc", {Ctrl('K'), Ctrl('E')}, "a|b\nc"},
        {"a prefix is used up by one key", "a|b\nc", {Ctrl('K'), 'z', Ctrl('E')}, "|azb\nc"},
        {"Ctrl+Q C and Ctrl+Q R", "a|b\nc", {Ctrl('Q'), Ctrl('C')}, "ab\nc|"},
        {"overwrite replaces", "a|bc", {kbIns, 'X'}, "aX|c"},
        {"overwrite at the line end inserts", "ab|\nc", {kbIns, 'X'}, "abX|\nc"},
        {"a typed character replaces the selection", "a[bc]|d", {'X'}, "aX|d"},
        {"overwrite over a selection replaces it", "a[bc]|d", {kbIns, 'X'}, "aX|d"},
        {"new line keeps the indentation", "    word | second",
         {kbEnter}, "    word\n    | second"},
        {"new line without auto-indent", "  ab|cd", {Ctrl('Q'), 'i', kbEnter}, "  ab\n|cd"},
        {"Ctrl+N splits and stays", "ab|cd", {Ctrl('N')}, "ab|\ncd"},
        {"tab at column 1 goes to column 5", "|x", {kbTab}, "    |x"},
        {"tab to the next stop", "ab|", {kbTab}, "ab  |"},
        {"tab past the last stop goes to the next line",
         "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx|\nnext",
         {kbTab}, "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx\n|next"},
        {"tab in overwrite mode moves", "|abcdefg", {kbIns, kbTab}, "abcd|efg"},
        {"tab in overwrite mode beyond the line goes down", "|ab\ncd", {kbIns, kbTab}, "ab\n|cd"},
        {"undo of typing leaves nothing selected", "a|b", Keys::Typed("xyz").Then({Ctrl('U')}),
         "a|b"},
        {"undo of a deleted word selects it", "one |two three", {Ctrl('T'), Ctrl('U')},
         "one [two ]|three"},
        {"a second undo does nothing", "one |two three", {Ctrl('T'), Ctrl('U'), Ctrl('U')},
         "one [two ]|three"},
        {"Ctrl+Q L is undo too", "a|b", {'x', Ctrl('Q'), 'l'}, "a|b"},
        {"moving in a modified text trims the line left", "c|\nab  ",
         Keys::Typed("d  ").Then({kbDown}), "cd\nab  |"},
        {"new line trims the line it ends", "ab  |", {kbEnter}, "ab\n|"},
        {"Shift+Enter splits like Enter", "ab|c   ", Keys::Shifted({kbEnter}), "ab\n|c"},
        {"Shift+Right extends the selection", "|abc", Keys::Shifted({kbRight, kbRight}), "[ab]|c"},
        {"Shift+Left from the end", "abc|", Keys::Shifted({kbLeft}), "ab|[c]"},
        {"Ctrl+K B then moves select", "a|bcd", {Ctrl('K'), 'b', kbRight, kbRight}, "a[bc]|d"},
        {"Ctrl+K H hides the selection", "a[bc]|d", {Ctrl('K'), 'h'}, "abc|d"},
        {"Ctrl+Del clears the selection", "a[bc]|d", {kbCtrlDel}, "a|d"},
    };
    for (auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        // The rows share one editor, so they depend on Set to start afresh; the overwrite rows
        // press kbIns themselves.
        Set(C.Before);
        EXPECT_EQ(Press(C.Input), C.After);
    }
}

TEST_F(EditorDispatch, ShiftWithAKeypadDigitMovesAndSelects) {
    Set("abc|");
    // Keypad 4 with Num Lock on: scan code of Left, character "4".
    Root.Queue = {vt::Key(0x4B34, kbLeftShift), vt::Key(0x4B34, kbLeftShift)};
    Root.Run();
    // Two steps left from the end put the cursor at offset 1, in front of the selected "bc".
    EXPECT_EQ(Marked(*Editor), "a|[bc]");
    // Without Shift the digit is typed.
    Root.Queue = {vt::Key(0x4B34)};
    Root.Run();
    // The selection from the first half is still there, so the typed 4 replaces "bc" instead of
    // being inserted beside it.
    EXPECT_EQ(Marked(*Editor), "a4|");
}

TEST_F(EditorDispatch, TypingStopsAtMaxLineCharsSaysSoAndEnterStillWorks) {
    // What the editor says to the status line.
    struct TStatusSpy : TStatusLine {
        TStatusSpy() : TStatusLine(TRect(0, 0, 1, 1), {}) {}
        void HandleEvent(TEvent& Event) override {
            if (Event.What == evBroadcast && Event.Message.Command == cmEditorStatus)
                Said.push_back(*static_cast<const std::string*>(Event.Message.InfoPtr));
        }
        std::vector<std::string> Said;
    } Spy;
    TProgram::StatusLine = &Spy;
    MaxLineChars = 5;
    Set("abcd|\n");
    EXPECT_EQ(Press(Keys::Typed("xy")), "abcdx|\n");
    EXPECT_EQ(Spy.Said,
              std::vector<std::string>{"Line too long, key not typed: the limit is 5 characters"});
    EXPECT_EQ(Press({kbEnter, 'z'}), "abcdx\nz|\n");
    EXPECT_EQ(Spy.Said.size(), 1u);
    TProgram::StatusLine = nullptr;
}

// Lines are as long as they are typed, far beyond the window's width: the
// view scrolls along, and the text holds every key.
TEST_F(EditorDispatch, ALineOfThreeHundredCharactersIsTypedWhole) {
    std::string Line;
    for (int I = 0; I < 300; ++I) Line += static_cast<char>('a' + I % 26);
    Set("|\nnext");
    EXPECT_EQ(Press(Keys::Typed(Line)), Line + "|\nnext");
    EXPECT_EQ(Editor->CurPos.X, 300);
    EXPECT_EQ(Editor->Delta.X, 300 - 77);
    EXPECT_EQ(EditorRow(0).substr(0, 77), Line.substr(300 - 77));
    // Home goes back to the start and shows it.
    Press({kbHome});
    EXPECT_EQ(Editor->Delta.X, 0);
    EXPECT_EQ(EditorRow(0), Line.substr(0, 78));
    // Undo takes the whole run back.
    EXPECT_EQ(Press({Ctrl('U')}), "|\nnext");
}

TEST_F(EditorDispatch, CopyCutAndPasteGoThroughTheClipboard) {
    auto Clip = std::make_unique<TEditor>(TRect(0, 0, 10, 1), nullptr, nullptr, nullptr, 0);
    Clip->CanUndo = false;
    // A raw pointer: the test owns the clipboard editor, and the fixture's destructor clears the
    // global.
    Clipboard = Clip.get();

    Set("one |two three");
    // Ctrl+K B, two words right, Ctrl+K K copies; Ctrl+K C pastes at the cursor.
    EXPECT_EQ(Press({Ctrl('K'), 'B', Ctrl('F'), Ctrl('F'), Ctrl('K'), Ctrl('K')}),
              "one [two three]|");
    // The copied text is left selected in the clipboard editor, and that selection is what a paste
    // takes.
    EXPECT_EQ(Marked(*Clip), "[two three]|");
    // Copying ends the selecting mode that Ctrl+K B started, so later moves do not extend the
    // block.
    EXPECT_FALSE(Editor->Selecting);
    // Hides the block first, since a paste would otherwise replace it, then goes to the line start
    // and pastes there.
    EXPECT_EQ(Press({Ctrl('K'), 'h', Ctrl('Q'), 'S', Ctrl('K'), 'c'}), "two three|one two three");
    EXPECT_TRUE(Editor->Modified);
    EXPECT_FALSE(Clip->Modified);

    // Shift+Del cuts, Shift+Ins pastes; the clipboard holds the last cut.
    Set("ab[cd]|ef");
    EXPECT_EQ(Press({kbShiftDel}), "ab|ef");
    EXPECT_EQ(Marked(*Clip), "[cd]|");
    // Pasted text is not left selected, so the second paste adds another "cd" after the first
    // instead of replacing it.
    EXPECT_EQ(Press({kbShiftIns, kbShiftIns}), "abcdcd|ef");

    // Copying nothing empties the clipboard; pasting that deletes the selection.
    Set("a|bc");
    Press({Ctrl('C')});
    EXPECT_EQ(Marked(*Clip), "|");
    Set("a[bc]|");
    // The empty clipboard still replaces the selected "bc", with nothing.
    EXPECT_EQ(Press({Ctrl('V')}), "a|");

    // In the clipboard itself cut, copy and paste do nothing.
    Clip->SetSelect(0, 0, false);
    // The final true leaves "xy" selected, so the calls below have something to act on and still
    // change nothing.
    Clip->InsertText("xy", 2, true);
    EXPECT_FALSE(Clip->ClipCopy());
    Clip->ClipPaste();
    Clip->ClipCut();
    EXPECT_EQ(Marked(*Clip), "[xy]|");
}

}  // namespace

namespace {

TEST_F(EditorDispatch, ScrollingByALineKeepsTheCursorOnItsTextLine) {
    Load(NumberedLines(100));
    // On the top row the cursor is pushed down with the text.
    Press({Ctrl('Z')});
    EXPECT_EQ(Editor->Delta.Y, 1);
    EXPECT_EQ(Editor->CurPos, (TPoint{0, 1}));
    // Elsewhere it stays on its line.
    Press({kbDown, kbDown, kbDown, Ctrl('Z')});
    EXPECT_EQ(Editor->Delta.Y, 2);
    EXPECT_EQ(Editor->CurPos, (TPoint{0, 4}));
    Press({Ctrl('W')});
    EXPECT_EQ(Editor->Delta.Y, 1);
    EXPECT_EQ(Editor->CurPos, (TPoint{0, 4}));
    EXPECT_EQ(EditorRow(0).substr(0, 3), "L1 ");
    // On the bottom row Ctrl+W pulls the cursor up with the text.
    Press({Ctrl('Q'), 'R', Ctrl('Z'), kbEnd});
    for (int I = 0; I < 22; ++I) Press({kbDown});
    ASSERT_EQ(Editor->CurPos.Y - Editor->Delta.Y, 22);
    Press({Ctrl('W')});
    EXPECT_EQ(Editor->Delta.Y, 0);
    EXPECT_EQ(Editor->CurPos.Y, 22);
}

TEST_F(EditorDispatch, InsertKeyTogglesOverwriteAndTheBlockCursor) {
    Set("ab|");
    EXPECT_FALSE(Editor->GetState(sfCursorIns));
    Press({kbIns});
    EXPECT_TRUE(Editor->Overwrite);
    // The view's cursor state must change together with the Overwrite flag, in both directions.
    EXPECT_TRUE(Editor->GetState(sfCursorIns));
    Press({kbIns});
    EXPECT_FALSE(Editor->Overwrite);
    EXPECT_FALSE(Editor->GetState(sfCursorIns));
}

TEST_F(EditorDispatch, ModeKeysShowInTheIndicator) {
    Set("ab|");
    Press({Ctrl('O'), 'W'});
    EXPECT_TRUE(Editor->Word_Wrap);
    Press({Ctrl('Q'), Ctrl('I')});
    EXPECT_FALSE(Editor->AutoIndent);
    // The checks above read the editor's own flags; the indicator's copies are compared after a
    // redraw.
    vt::Redraw();
    EXPECT_EQ(Ind->AutoIndent, false);
    EXPECT_EQ(Ind->WordWrap, true);
}

TEST_F(EditorDispatch, UnboundKeysAndOtherCommandsGoOn) {
    Set("ab|");
    // Events go straight to HandleEvent rather than through the queue, because the test must see
    // what is left of them afterwards.
    TEvent E = vt::Key(kbEsc);
    Editor->HandleEvent(E);
    // An event the editor has no use for keeps its type, so that other views can still handle it.
    EXPECT_EQ(E.What, evKeyDown);
    E = vt::Command(cmClose);
    Editor->HandleEvent(E);
    EXPECT_EQ(E.What, evCommand);
    E = vt::Key(kbF10);
    Editor->HandleEvent(E);
    EXPECT_EQ(E.What, evKeyDown);
    // A command from the menu acts like its key.
    E = vt::Command(cmCharLeft);
    Editor->HandleEvent(E);
    // A handled event is turned into evNothing, which stops it from being acted on a second time.
    EXPECT_EQ(E.What, evNothing);
    EXPECT_EQ(Marked(*Editor), "a|b");
}

}  // namespace

namespace {

TEST_F(EditorDispatch, TheWheelScrollsTheTextThroughTheScrollBar) {
    Load(NumberedLines(100));
    Root.Queue = {vt::Wheel({10, 5}, 1)};
    Root.Run();
    EXPECT_EQ(Editor->Delta.Y, 3);
    EXPECT_EQ(EditorRow(0).substr(0, 3), "L3 ");
    EXPECT_EQ(Editor->CurPos.Y, 0);  // the cursor stays where it was
}

}  // namespace

namespace {

// Trailing blanks: they go when the cursor leaves their line, but never at
// the cost of a selection being made or of undoing the last edit.

TEST_F(EditorDispatch, TrailingBlanksGoWhenTheCursorLeavesTheirLine) {
    // The rows type something first because trimming needs a modified text. In "up", typing gives
    // "cdx  " with the cursor at column 3; moving up trims that line, while the line arrived at
    // keeps both blanks and shows the cursor between them. In "tabs stay", the typed blank goes
    // and trimming stops at the tab.
    struct Case {
        const char* Name;
        const char* Before;
        Keys Input;
        const char* After;
    } Cases[] = {
        {"up", "ab  \ncd|  ", Keys::Typed("x").Then({kbUp}), "ab | \ncdx"},
        {"Ctrl+Home", "ab\ncd|  ", Keys::Typed("x").Then({Ctrl('Q'), 'R'}), "|ab\ncdx"},
        {"page down", "a|b  \nc", Keys::Typed("x").Then({kbPgDn}), "axb\nc|"},
        {"the line below keeps its place", "a|  \nbc", Keys::Typed("x").Then({kbDown}), "ax\nbc|"},
        // Not left: the blank just typed stays while the cursor is on its line.
        {"moving within the line", "ab|", Keys::Typed(" ").Then({kbLeft, kbHome}), "|ab "},
        // Tabs are not blanks.
        {"tabs stay", "ab\t|\ncd", Keys::Typed(" ").Then({kbDown}), "ab\t\ncd|"},
        // Unmodified text is never touched.
        {"an unmodified text", "ab  |\ncd", {kbDown}, "ab  \ncd|"},
    };
    for (auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        Set(C.Before);
        EXPECT_EQ(Press(C.Input), C.After);
    }
}

TEST_F(EditorDispatch, ASelectionMadeOverLinesEndingInBlanksIsKept) {
    Set("a|b\ncd  \nef  \ng");
    // Makes the text modified; without this no blanks would be trimmed and the test would prove
    // nothing.
    Press(Keys::Typed("x"));
    EXPECT_EQ(Press(Keys::Shifted({kbDown})), "ax[b\ncd]|  \nef  \ng");
    // The cursor has now left "cd  " with Shift held, and its two blanks must still be inside the
    // selection.
    EXPECT_EQ(Press(Keys::Shifted({kbDown, kbEnd})), "ax[b\ncd  \nef  ]|\ng");
    // The blanks are still there to be copied; letting go of the selection
    // and leaving the line tidies it.
    EXPECT_EQ(Press({kbDown}), "axb\ncd  \nef\ng|");

    // A keyboard selection (Ctrl+K B) the same.
    Set("a|b\ncd  \ne");
    // Here plain cursor keys extend the block after Ctrl+K B, so leaving "cd  " must not trim it
    // either.
    EXPECT_EQ(Press(Keys::Typed("x").Then({Ctrl('K'), 'B', kbDown, kbDown})), "ax[b\ncd  \ne]|");
}

// Enter starts an undo step of its own: undoing it after "hello" leaves the word. Typing that
// follows joins that step, so "cd" typed after Enter goes with the line break. Inserted
// indentation is removed as well, and blanks that Enter trimmed come back selected, as in "ab[
// ]|".
TEST_F(EditorDispatch, UndoRightAfterEnterTakesTheNewLineBack) {
    struct Case {
        const char* Name;
        const char* Before;
        Keys Input;
        const char* After;
    } Cases[] = {
        {"a split line", "ab|cd", {kbEnter, Ctrl('U')}, "ab|cd"},
        {"with the indentation", "    ab|cd", {kbEnter, Ctrl('U')}, "    ab|cd"},
        {"the blanks it took come back", "ab  |\nc", {kbEnter, Ctrl('U')}, "ab[  ]|\nc"},
        {"blanks on both sides", "    word | second", {kbEnter, Ctrl('U')}, "    word[ ]| second"},
        {"the typing before it stays", "|", Keys::Typed("hello").Then({kbEnter, Ctrl('U')}),
         "hello|"},
        {"typing after it goes with it", "ab|",
         Keys({kbEnter}).Then(Keys::Typed("cd")).Then({Ctrl('U')}), "ab|"},
    };
    for (auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        Set(C.Before);
        EXPECT_EQ(Press(C.Input), C.After);
    }
}

TEST_F(EditorDispatch, UndoRightAfterAPasteTakesThePasteBack) {
    auto Clip = std::make_unique<TEditor>(TRect(0, 0, 10, 1), nullptr, nullptr, nullptr, 0);
    Clip->CanUndo = false;
    Clipboard = Clip.get();
    // The trailing blank is deliberate: it shows whether a paste at the line end loses it to
    // trimming.
    Clip->InsertText("xy ", 3, true);  // ends in a blank

    struct Case {
        const char* Name;
        const char* Before;
        Keys Input;
        // Pasted is checked first, and Undone continues from that state. A paste is its own undo
        // step, so typing q and pasting gives "aqxy |", and one undo returns to "aq|". A selection
        // the paste replaced comes back still selected.
        const char* Pasted;
        const char* Undone;
    } Cases[] = {
        {"at the line end the blank stays", "ab|\nc", {kbShiftIns}, "abxy |\nc", "ab|\nc"},
        {"on a line ending in blanks", "a|b  \nc", {kbShiftIns}, "axy |b  \nc", "a|b  \nc"},
        {"after typing, the paste alone", "a|", Keys::Typed("q").Then({kbShiftIns}), "aqxy |",
         "aq|"},
        {"over a selection", "a[bc]|  ", {kbShiftIns}, "axy |  ", "a[bc]|  "},
    };
    for (auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        Set(C.Before);
        EXPECT_EQ(Press(C.Input), C.Pasted);
        // No Set in between: the undo must directly follow the paste.
        EXPECT_EQ(Press({Ctrl('U')}), C.Undone);
    }
}

}  // namespace
