/*
 * Checks how an editor's selection, undo state, active state and clipboard decide which edit
 * commands are enabled, and how locking holds back drawing. The tests change the editor directly
 * and then read the enabled commands through static TView calls, mostly as one snapshot compared
 * whole. The commands and the Clipboard pointer are shared beyond a single editor, so a test that
 * sets Clipboard relies on the fixture to reset it.
 */
#include <memory>
#include <string>

#include "editor/view/editor_fixture.h"

namespace {

// Brace values in the tests follow this field order, and the defaulted comparison covers all five
// fields.
struct CommandStates {
    bool Cut, Copy, Paste, Clear, Undo;
    friend bool operator==(const CommandStates&, const CommandStates&) = default;
};

CommandStates Now() {
    return {TView::CommandEnabled(cmCut), TView::CommandEnabled(cmCopy),
            TView::CommandEnabled(cmPaste), TView::CommandEnabled(cmClear),
            TView::CommandEnabled(cmUndo)};
}

std::ostream& operator<<(std::ostream& Os, const CommandStates& S) {
    return Os << "cut " << S.Cut << " copy " << S.Copy << " paste " << S.Paste << " clear "
              << S.Clear << " undo " << S.Undo;
}

class EditorCommands : public EditorView {
protected:
    // Runs before the base fixture is destroyed, so the pointer does not outlast the editor it
    // named.
    ~EditorCommands() override { Clipboard = nullptr; }
};

TEST_F(EditorCommands, EditCommandsFollowSelectionClipboardAndUndo) {
    ASSERT_TRUE(Editor->GetState(sfActive));
    Load("some text\n");
    EXPECT_EQ(Now(), (CommandStates{false, false, false, false, false}));

    Editor->SetSelect(0, 4, false);
    EXPECT_EQ(Now(), (CommandStates{true, true, false, true, false}));

    Editor->InsertText("X", 1, false);  // replaces the selection: undo now possible
    EXPECT_EQ(Now(), (CommandStates{false, false, false, false, true}));

    // A clipboard with a selected text makes paste available.
    auto Clip = std::make_unique<TEditor>(TRect(0, 0, 10, 1), nullptr, nullptr, nullptr, 0);
    Clipboard = Clip.get();
    Clip->InsertText("clip", 4, true);
    // The change was made in the clipboard editor, so this editor is told to work out its commands
    // again.
    Editor->Update(ufUpdate);
    EXPECT_EQ(Now(), (CommandStates{false, false, true, false, true}));
    // The text "clip" is still there but no longer selected: paste depends on the clipboard's
    // selection, not on its text.
    Clip->SetSelect(0, 0, false);
    Editor->Update(ufUpdate);
    EXPECT_FALSE(Now().Paste);
}

TEST_F(EditorCommands, LeavingTheActiveStateDisablesAndHidesEverything) {
    Load("some text\n");
    Editor->SetSelect(0, 4, false);
    ASSERT_TRUE(Now().Cut);
    Window->SetState(sfActive, false);
    EXPECT_EQ(Now(), (CommandStates{false, false, false, false, false}));
    EXPECT_FALSE(HBar->GetState(sfVisible));
    EXPECT_FALSE(VBar->GetState(sfVisible));
    EXPECT_FALSE(Ind->GetState(sfVisible));
    // Edits of an inactive editor leave the commands alone.
    Editor->SetSelect(1, 3, false);
    EXPECT_FALSE(Now().Cut);

    Window->SetState(sfActive, true);
    // The selection 1 to 3 made while inactive counts as soon as the window is active again.
    EXPECT_EQ(Now(), (CommandStates{true, true, false, true, false}));
    EXPECT_TRUE(HBar->GetState(sfVisible));
    EXPECT_TRUE(VBar->GetState(sfVisible));
    EXPECT_TRUE(Ind->GetState(sfVisible));
}

TEST_F(EditorCommands, TheClipboardDoesNotOfferCutCopyOrPasteOfItself) {
    Load("abc\n");
    Clipboard = Editor;
    // Cut is switched on by hand so that the check below can tell "left alone" from "disabled".
    TView::EnableCommand(cmCut);
    Editor->SetSelect(0, 2, false);
    // Cut, copy and paste are left as they were; clear follows the selection.
    EXPECT_TRUE(Now().Cut);
    EXPECT_FALSE(Now().Paste);
    EXPECT_TRUE(Now().Clear);
}

TEST_F(EditorCommands, RedrawIsDeferredWhileLocked) {
    Load("abc\n");
    Editor->Lock();
    Editor->SetSelect(0, 2, false);
    Editor->InsertText("zz", 2, false);
    EXPECT_EQ(EditorRow(0).substr(0, 3), "abc");
    EXPECT_EQ(Ind->Location, (TPoint{0, 0}));
    Editor->Unlock();
    // Unlocking shows both edits at once: "zz" has replaced the selected "ab", and the cursor
    // stands at column 2.
    EXPECT_EQ(EditorRow(0).substr(0, 4), "zzc ");
    EXPECT_EQ(Ind->Location, (TPoint{2, 0}));
    EXPECT_TRUE(Now().Undo);
}

}  // namespace
