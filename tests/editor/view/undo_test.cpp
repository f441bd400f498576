// Undo and redo through the editor's keys: sequences of typing, block
// commands, pastes, replace-all and formatting, with the text, the cursor
// and the modified flag checked after every step. Texts are written with
// markers: "|" is the cursor, "[" and "]" enclose the selection.
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "editor/editor_commands.h"
#include "editor/editor_dialogs.h"
#include "editor/search.h"
#include "editor/view/dialog_script.h"
#include "editor/view/editor_fixture.h"

namespace {

// Runs sequences of edits through the editor and checks after each step that undo and redo give
// back the right text, cursor, selection and modified flag. Most of the work is a table of steps,
// each either events sent through the root view's queue or a function called on the editor.
// Further tests cover word wrap, the enabling of the commands, scrolling to the change and the
// memory the history holds. Cut and paste go through a clipboard editor that the fixture owns and
// publishes in a global pointer.
constexpr uint16_t Ctrl(char C) {
    return static_cast<uint16_t>(C & 0x1F);
}

// One key event per byte. The cast keeps a byte above 127 from being sign-extended into a
// different key code.
std::vector<TEvent> Typed(std::string_view S) {
    std::vector<TEvent> E;
    for (char C : S) E.push_back(vt::Key(static_cast<uint8_t>(C)));
    return E;
}

std::vector<TEvent> KeysOf(std::initializer_list<uint16_t> Codes) {
    std::vector<TEvent> E;
    for (uint16_t C : Codes) E.push_back(vt::Key(C));
    return E;
}

const std::vector<TEvent> Undo = KeysOf({Ctrl('U')});
const std::vector<TEvent> Redo = KeysOf({Ctrl('P')});

// One thing done to the editor, and what the text and the flag then are.
struct TStep {
    // Ignored when Do is set, so such steps leave it empty.
    std::vector<TEvent> Events;  // keys and pastes
    std::string After;
    // Whether the text differs from the one last saved or set, not whether an edit was ever made.
    bool Modified;
    // Done instead of the events when set: saving, a replace-all.
    std::function<void(TEditor&)> Do = nullptr;
};

// What saving does to the editor (the file editor's save clears the flag).
void Save(TEditor& E) {
    E.Modified = false;
}

// Ctrl+Q A answered with Find -> Repl, all of them without asking.
std::function<void(TEditor&)> ReplaceAll(std::string Find, std::string Repl) {
    // Copies are captured because the function runs when its step is reached, long after the
    // parameters are gone.
    return [Find, Repl](TEditor& E) {
        // The answer is queued when the step runs, directly before the command that opens the
        // dialog.
        TDialogScript::Fill<TReplaceDialogRec>([Find, Repl](TReplaceDialogRec& Rec) {
            std::strcpy(Rec.Find, Find.c_str());
            std::strcpy(Rec.Replace, Repl.c_str());
            Rec.Options = efReplaceAll;
        });
        TEvent Ev = vt::Command(cmReplace);
        E.HandleEvent(Ev);
    };
}

class EditorUndo : public EditorView {
protected:
    EditorUndo() {
        // The clipboard's editor records no undo steps of its own.
        Clip->CanUndo = false;
        Clipboard = Clip.get();
        FindStr.clear();
        ReplaceStr.clear();
    }
    ~EditorUndo() override {
        // The global must let go before Clip is destroyed, which happens after this body has run.
        Clipboard = nullptr;
        FindStr.clear();
        ReplaceStr.clear();
        Editor->Word_Wrap = false;
    }

    void Run(const std::vector<TEvent>& Events) {
        // Replaces whatever is still queued, so a step starts with its own events.
        Root.Queue.assign(Events.begin(), Events.end());
        Root.Run();
    }

    std::unique_ptr<TEditor> Clip =
        std::make_unique<TEditor>(TRect(0, 0, 10, 1), nullptr, nullptr, nullptr, 0);
    TDialogScript Script;
};

TEST_F(EditorUndo, SequencesGoBackAndForthStepByStep) {
    // Centring puts 36 blanks before the three letters; a single undo has to take them all out
    // again.
    const std::string Centred = std::string(36, ' ') + "abc|";
    // Text that undo brings back is selected. From "|xy", typing "abc", Backspace, Del and "d"
    // give "abd|y"; one undo removes the typing and restores the deleted x as "[x]|y".
    const struct {
        const char* Name;
        const char* Start;
        // Run in order on one editor, each from the state the step before left. An undo or redo
        // with nothing left to do is expected to change neither text nor flag.
        std::vector<TStep> Steps;
    } Cases[] = {
        {"a cursor move ends a run of typing",
         "ab|",
         {{Typed("cd"), "abcd|", true},
          {KeysOf({kbLeft}), "abc|d", true},
          {Typed("X"), "abcX|d", true},
          {Undo, "abc|d", true},
          {Undo, "ab|", false},
          {Undo, "ab|", false},
          {Redo, "abcd|", true},
          {Redo, "abcX|d", true},
          {Redo, "abcX|d", true}}},
        {"Backspace and Del go on with the typing",
         "|xy",
         {{Typed("abc"), "abc|xy", true},
          {KeysOf({kbBack, kbDel}), "ab|y", true},
          {Typed("d"), "abd|y", true},
          {Undo, "[x]|y", false},
          {Redo, "abd|y", true}}},
        {"a new line and the typing after it are one step",
         "ab|",
         {{Typed("cd"), "abcd|", true},
          {KeysOf({kbEnter}), "abcd\n|", true},
          {Typed("ef"), "abcd\nef|", true},
          {Undo, "abcd|", true},
          {Undo, "ab|", false},
          {Redo, "abcd|", true},
          {Redo, "abcd\nef|", true}}},
        {"cut, paste and delete line are a step each",
         "a[bc]|d\nline\n",
         {{KeysOf({Ctrl('K'), 'y'}), "a|d\nline\n", true},
          {KeysOf({kbRight}), "ad|\nline\n", true},
          {KeysOf({Ctrl('K'), 'c'}), "adbc|\nline\n", true},
          {KeysOf({kbDown, Ctrl('Y')}), "adbc\n|", true},
          {Undo, "adbc\n[line\n]|", true},
          {Undo, "ad|\nline\n", true},
          {Undo, "a[bc]|d\nline\n", false},
          {Redo, "a|d\nline\n", true},
          {Redo, "adbc|\nline\n", true},
          {Redo, "adbc\n|", true}}},
        {"a paste into the terminal is a step of its own",
         "x|y",
         {{Typed("a"), "xa|y", true},
          {{vt::Paste("P\nQ")}, "xaP\nQ|y", true},
          {Undo, "xa|y", true},
          {Undo, "x|y", false},
          {Redo, "xa|y", true},
          {Redo, "xaP\nQ|y", true}}},
        {"replace-all is one step",
         "|a a\na",
         {{{}, "bb bb\nbb|", true, ReplaceAll("a", "bb")},
          {Undo, "[a a\na]|", false},
          {Redo, "bb bb\nbb|", true},
          {Typed("!"), "bb bb\nbb!|", true},
          {Undo, "bb bb\nbb|", true},
          {Undo, "[a a\na]|", false}}},
        {"formatting is one step",
         "|abc",
         {{KeysOf({Ctrl('O'), 'c'}), Centred, true}, {Undo, "|abc", false}, {Redo, Centred, true}}},
        {"undo and redo come back to the saved text",
         "ab|",
         {{Typed("c"), "abc|", true},
          {{}, "abc|", false, Save},
          {Typed("d"), "abcd|", true},
          {Undo, "abc|", false},
          {Undo, "ab|", true},
          {Redo, "abc|", false},
          {Redo, "abcd|", true}}},
        {"an edit after undo drops what could be redone",
         "a|",
         {{Typed("b"), "ab|", true},
          {Undo, "a|", false},
          {Typed("c"), "ac|", true},
          {Redo, "ac|", true},
          {Undo, "a|", false}}},
        {"a saved text undone past can never be reached again",
         "a|",
         {{Typed("b"), "ab|", true},
          {Undo, "a|", false},
          {{}, "a|", false, Save},
          {Redo, "ab|", true},
          {Undo, "a|", false},
          {Redo, "ab|", true},
          {KeysOf({kbLeft}), "a|b", true},
          {{}, "a|b", false, Save},
          {Undo, "a|", true},
          {Typed("x"), "ax|", true},
          {Undo, "a|", true}}},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        // Gives a fresh text, unmodified and with nothing to undo, so the cases do not depend on
        // each other.
        Set(C.Start);
        for (size_t I = 0; I < C.Steps.size(); ++I) {
            const TStep& S = C.Steps[I];
            SCOPED_TRACE("step " + std::to_string(I + 1));
            if (S.Do)
                S.Do(*Editor);
            else
                Run(S.Events);
            EXPECT_EQ(Marked(*Editor), S.After);
            // The flag follows the saved text in both directions: saved at "abc", undo to "ab"
            // sets it and redo clears it. In the last case "ab" is saved, undone to "a", and
            // typing "x" drops the redo that led back to it, so undoing the "x" still leaves the
            // flag set.
            EXPECT_EQ(Editor->Modified, S.Modified);
        }
    }
}

TEST_F(EditorUndo, WordWrapWhileTypingIsUndoneWithTheTyping) {
    Set("|");
    Editor->Word_Wrap = true;
    Editor->Right_Margin = 10;
    Run(Typed("aaaa bbbb cccc"));
    // The 14 characters pass the margin of 10, so "cccc" moves to a new line and the break takes
    // the place of the blank. Without this wrap the undo below would prove nothing.
    ASSERT_EQ(Marked(*Editor), "aaaa bbbb\ncccc|");
    // One undo takes back the typing together with the line break that wrapping put in.
    Run(Undo);
    EXPECT_EQ(Marked(*Editor), "|");
    EXPECT_FALSE(Editor->Modified);
}

TEST_F(EditorUndo, TheCommandsAreEnabledWhenThereIsSomethingToDo) {
    Set("a|");
    // Both commands start disabled, as a text just set has no history.
    EXPECT_FALSE(TView::CommandEnabled(cmUndo));
    EXPECT_FALSE(TView::CommandEnabled(cmRedo));
    Run(Typed("b"));
    EXPECT_TRUE(TView::CommandEnabled(cmUndo));
    EXPECT_FALSE(TView::CommandEnabled(cmRedo));
    // Ctrl+Q L is undo too.
    Run(KeysOf({Ctrl('Q'), 'l'}));
    EXPECT_EQ(Marked(*Editor), "a|");
    // The only step has been undone, so the two commands have changed places.
    EXPECT_FALSE(TView::CommandEnabled(cmUndo));
    EXPECT_TRUE(TView::CommandEnabled(cmRedo));
    // The menus' commands reach the editor as well.
    Run({vt::Command(cmRedo)});
    EXPECT_EQ(Marked(*Editor), "ab|");
    Run({vt::Command(cmUndo)});
    EXPECT_EQ(Marked(*Editor), "a|");
}

// Undo takes the view to the change, sideways as well as up and down.
TEST_F(EditorUndo, TheChangeUndoneIsShown) {
    // Enough lines for the view to scroll well away from the first one later on.
    std::string Lines;
    for (int I = 0; I < 100; ++I) Lines += "line " + std::to_string(I) + "\n";
    Set("ab|\n" + Lines);
    Run(Typed(std::string(300, 'x')));
    // Two letters and 300 typed ones put the cursor in column 302, which the view shows in its
    // column 77.
    ASSERT_EQ(Editor->Delta.X, 302 - 77);
    Run(Undo);
    EXPECT_EQ(Editor->Delta.X, 0);
    EXPECT_EQ(EditorRow(0).substr(0, 3), "ab ");
    Run(Redo);
    EXPECT_EQ(Editor->Delta.X, 302 - 77);
    // View columns 70 to 76 are text columns 295 to 301, the last seven x; the blank after them is
    // the cursor's cell.
    EXPECT_EQ(EditorRow(0).substr(70, 8), "xxxxxxx ");
    // From the end of the text, back to the first line.
    Run(KeysOf({kbCtrlPgDn}));
    // Makes sure that the first line is out of view, so that the undo really has to scroll.
    ASSERT_GT(Editor->Delta.Y, 50);
    Run(Undo);
    EXPECT_EQ(Editor->CurPos.Y, 0);
    EXPECT_EQ(Editor->Delta, (TPoint{0, 0}));
}

// The history keeps what the text does not: an undone paste costs its
// bytes once, and a redone one gives them back.
TEST_F(EditorUndo, ALargePasteIsHeldOnlyWhileUndone) {
    Set("|");
    const std::string Big(1 << 20, 'x');
    Run({vt::Paste(Big)});
    ASSERT_EQ(Editor->BufLen, Big.size());
    // While the paste is in the text, the history keeps no second copy of its 1048576 bytes.
    EXPECT_LT(Editor->History.HeldBytes(), 1024u);
    Run(Undo);
    EXPECT_EQ(Editor->BufLen, 0u);
    EXPECT_GE(Editor->History.HeldBytes(), Big.size());
    // Together with the lower bound this allows one copy and less than 1 KB of bookkeeping; a
    // second copy would break it.
    EXPECT_LT(Editor->History.HeldBytes(), Big.size() + 1024);
    Run(Redo);
    EXPECT_EQ(Editor->BufLen, Big.size());
    // Redo hands the bytes back to the text, so the history is small again.
    EXPECT_LT(Editor->History.HeldBytes(), 1024u);
}

}  // namespace
