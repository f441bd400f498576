// The history's bookkeeping on its own and under an editor: how edits merge
// into steps, the limits on steps and bytes, and the saved state.
#include "editor/undo_history.h"

#include <gtest/gtest.h>

#include <string>

#include "buffer_fixture.h"

namespace {

const uint8_t* Bytes(const std::string& S) {
    return reinterpret_cast<const uint8_t*>(S.data());
}

TEST(UndoHistory, TypingAndBackspacingAtOnePlaceStayOneEdit) {
    TUndoHistory H;
    const std::string Old = "q";
    H.Record(5, nullptr, 0, 1);  // typed at 5
    H.Record(6, nullptr, 0, 1);  // and on
    H.Record(7, nullptr, 0, 1);
    H.Record(7, Bytes("c"), 1, 0);  // backspace over the last one
    ASSERT_EQ(H.StepCount(), 1u);
    TUndoStep& S = H.UndoStep();
    ASSERT_EQ(S.Edits.size(), 1u);
    EXPECT_EQ(S.Edits[0].Pos, 5u);
    EXPECT_EQ(S.Edits[0].Present, 2u);
    EXPECT_EQ(S.Edits[0].Absent, 0u);
    // Backspace over everything typed leaves no edit at all; one before it
    // is an edit of its own, with the byte it took.
    H.Record(5, Bytes("ab"), 2, 0);
    EXPECT_TRUE(S.Edits.empty());
    H.Record(4, Bytes(Old), 1, 0);
    ASSERT_EQ(S.Edits.size(), 1u);
    EXPECT_EQ(S.Bytes, "q");
    // A closed step takes nothing more.
    H.Close();
    H.Record(4, nullptr, 0, 1);
    EXPECT_EQ(H.StepCount(), 2u);
}

TEST(UndoHistory, TheOldestStepsGoWhenThereAreTooMany) {
    TTestEditor E;
    const size_t Steps = TUndoHistory::MaxSteps + 5;
    for (size_t I = 0; I < Steps; ++I) {
        E.Type("x");
        E.EndUndoGroup();
    }
    EXPECT_EQ(E.History.StepCount(), TUndoHistory::MaxSteps);
    while (E.CanUndoStep()) E.Undo();
    // The five oldest steps are gone: their text stays, still unsaved.
    EXPECT_EQ(E.Text(), "xxxxx");
    EXPECT_TRUE(E.Modified);
    while (E.CanRedoStep()) E.Redo();
    EXPECT_EQ(E.BufLen, Steps);
}

TEST(UndoHistory, TheOldestStepsGoWhenTheyHoldTooManyBytes) {
    // Two deletions of 40 MB: together more than the history keeps, so the
    // older one goes; the newest always stays, however large.
    const std::string Big(40u << 20, 'b');
    TUndoHistory H;
    H.Record(0, Bytes(Big), static_cast<uint32_t>(Big.size()), 0);
    H.Close();
    H.Record(0, Bytes(Big), static_cast<uint32_t>(Big.size()), 0);
    EXPECT_EQ(H.StepCount(), 1u);
    EXPECT_GE(H.HeldBytes(), Big.size());
    EXPECT_LT(H.HeldBytes(), TUndoHistory::MaxBytes);
    EXPECT_FALSE(H.AtSaved());
}

TEST(UndoHistory, ModifiedSetFromOutsideIsTakenIntoAccount) {
    // Loading marks the text as saved; a text put in and marked modified
    // (a recovered one) is never "saved" again by undo.
    TTestEditor E("abc");
    E.Modified = true;
    E.MoveTo(3);
    E.Type("d");
    E.Undo();
    EXPECT_EQ(E.Text(), "abc");
    EXPECT_TRUE(E.Modified);

    // Saved in the middle of a run of typing: undo stops at the saved text.
    TTestEditor F("");
    F.Type("ab");
    F.Modified = false;
    F.Type("cd");
    F.Undo();
    EXPECT_EQ(F.Text(), "ab");
    EXPECT_FALSE(F.Modified);
}

TEST(UndoHistory, AnEditThatIsNotRecordedEndsTheHistory) {
    TTestEditor E("abc");
    E.MoveTo(3);
    E.Type("d");
    E.InsertBuffer(Bytes("e"), 0, 1, false, false);
    EXPECT_FALSE(E.CanUndoStep());
    E.Undo();
    EXPECT_EQ(E.Text(), "abcde");
    EXPECT_TRUE(E.Modified);
}

}  // namespace
