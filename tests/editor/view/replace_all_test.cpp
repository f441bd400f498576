// Replace-all without questions: one pass, one undo step, Esc on long runs.
// The question-per-match loop (every answer Yes) is the reference: the one
// pass must leave text, cursor, line counts and marks as it would.
#include <array>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "editor/search.h"
#include "editor/view/dialog_script.h"
#include "editor/view/editor_fixture.h"

namespace {

// What the progress hook was told, call by call.
std::vector<TEditorProgress>& Progress() {
    static std::vector<TEditorProgress> Calls;
    return Calls;
}

class ReplaceAll : public EditorView {
protected:
    ReplaceAll() { ReplaceStr.clear(); }
    ~ReplaceAll() override {
        FindStr.clear();
        ReplaceStr.clear();
    }

    // Replace-all from the cursor of E: at once, or with a question per
    // match that is answered Yes.
    static void Run(TEditor& E, const std::string& Find, const std::string& New, uint16_t Options,
                    bool AskEach) {
        FindStr = Find;
        ReplaceStr = New;
        E.Flags = Options | efReplaceAll | efDoReplace | (AskEach ? efPromptOnReplace : 0);
        TDialogScript::Replies.clear();
        if (AskEach)
            for (int I = 0; I < 100000; ++I) TDialogScript::Answer(cmYes);
        E.DoSearchReplace();
        TDialogScript::Replies.clear();
    }

    TDialogScript Script;
};

TEST_F(ReplaceAll, GivesWhatOneReplacementAfterTheOtherGives) {
    const struct {
        const char* Name;
        const char* Before;
        const char* Find;
        const char* New;
        uint16_t Options;
        const char* After;
    } Cases[] = {
        {"growing", "|see me", "e", "EE", 0, "sEEEE mEE|"},
        {"overlapping matches go left to right", "|aaaaa", "aa", "b", 0, "bb|a"},
        {"the new text is not searched again", "|aa", "a", "aa", 0, "aaaa|"},
        {"deleting", "|a-b-c", "-", "", 0, "ab|c"},
        {"at both ends of the text", "|end x end", "end", "E", 0, "E x E|"},
        {"case folded", "|Abc aBC abc", "abc", "z", 0, "z z z|"},
        {"case sensitive", "|Abc abc ABC", "abc", "z", efCaseSensitive, "Abc z| ABC"},
        {"whole words", "|in print in\nin", "in", "IN", efWholeWordsOnly, "IN print IN\nIN|"},
        {"UTF-8 folded, matches of other lengths", "|Gr\u00fc\u00dfe GR\u00dc\u00dfE",
         "gr\u00dc\u00dfe", "x", 0, "x x|"},
        {"UTF-8 exact", "|\u4e2d\u6587 \u6587", "\u6587", "\u00e9", efCaseSensitive,
         "\u4e2d\u00e9 \u00e9|"},
        {"whole words, UTF-8 folded", "|x\u00e9 \u00e9", "\u00c9", "x", efWholeWordsOnly,
         "x\u00e9 x|"},
        {"only from the cursor on", "a a|a a", "a", "b", 0, "a ab b|"},
        {"from the cursor of a block", "x[x x]| x", "x", "y", 0, "xx x y|"},
        {"line breaks made and taken", "|a;b;c\nd", ";", "\n", 0, "a\nb\n|c\nd"},
        {"nothing found", "|xyz", "q", "r", 0, "|xyz"},
        {"an empty pattern finds nothing", "|xyz", "", "r", 0, "|xyz"},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        Set(C.Before);
        const std::string Before = Marked(*Editor);
        Run(*Editor, C.Find, C.New, C.Options, false);
        const std::string After = Marked(*Editor);
        // Only the cursor remains of a block that was there.
        const std::string Want = std::string(C.After) == C.Before ? Before : std::string(C.After);
        EXPECT_EQ(After, Want);
        const TPoint Pos = Editor->CurPos, Lim = Editor->Limit;
        const bool Changed = After != Before;
        EXPECT_EQ(Editor->CanUndoStep(), Changed);
        EXPECT_EQ(Editor->Modified, Changed);

        // The reference, from the same start.
        Set(C.Before);
        Run(*Editor, C.Find, C.New, C.Options, true);
        EXPECT_EQ(Marked(*Editor), After);
        EXPECT_EQ(Editor->CurPos, Pos);
        EXPECT_EQ(Editor->Limit.Y, Lim.Y);
    }
}

TEST_F(ReplaceAll, IsOneUndoStep) {
    Set("|one two one two one");
    Run(*Editor, "one", "1", 0, false);
    EXPECT_EQ(Marked(*Editor), "1 two 1 two 1|");
    Editor->Undo();
    // All of it comes back at once, and the text is the saved one again.
    EXPECT_EQ(Marked(*Editor), "[one two one two one]|");
    EXPECT_FALSE(Editor->Modified);
    EXPECT_FALSE(Editor->CanUndoStep());
    Editor->Redo();
    EXPECT_EQ(Marked(*Editor), "1 two 1 two 1|");
    EXPECT_TRUE(Editor->Modified);
    // Typing after it is a step of its own.
    Editor->SetCurPtr(0, 0);
    TEvent K = vt::Key('x');
    Editor->HandleEvent(K);
    Editor->Undo();
    EXPECT_EQ(Marked(*Editor), "|1 two 1 two 1");
    Editor->Undo();
    EXPECT_EQ(Marked(*Editor), "[one two one two one]|");
}

// The text is scanned a few megabytes at a time: a match across the edge
// of such a stretch is found all the same.
TEST_F(ReplaceAll, AMatchAcrossTheEdgeOfAScannedStretchIsFound) {
    constexpr uint32_t Edge = 4u << 20;
    for (const char* Pattern : {"xyz", "\u00e9\u00e9"}) {
        for (const uint32_t At : {Edge - 3, Edge - 1}) {
            SCOPED_TRACE(std::string(Pattern) + " at " + std::to_string(At));
            std::string Text(Edge + 16, 'a');
            const std::string Found = Pattern[0] == 'x' ? "xyz" : "\u00c9\u00e9";
            Text.replace(At, Found.size(), Found);
            Set("|" + Text);
            Run(*Editor, Pattern, "#", 0, false);
            EXPECT_EQ(Editor->BufLen, Text.size() - Found.size() + 1);
            EXPECT_EQ(Editor->CurPtr, At + 1);
            EXPECT_EQ(Editor->BufChar(At), '#');
        }
    }
}

// Long work shows its progress; Esc there leaves the text as it was.
TEST_F(ReplaceAll, ShowsProgressAndEscStopsWithTheTextUnchanged) {
    const std::string Text(5000, 'e');
    for (const bool Stop : {true, false}) {
        SCOPED_TRACE(Stop ? "stopped" : "run to the end");
        Set("|" + Text);
        Editor->ProgressAfterMs = 0;
        EditorDialog = [](int16_t Dialog, void* Info) -> uint16_t {
            TDialogScript::Calls.push_back(Dialog);
            if (Dialog == edProgress) {
                auto& P = *static_cast<TEditorProgress*>(Info);
                P.Stop = !TDialogScript::Replies.empty();
                Progress().push_back(P);
            }
            return cmOK;
        };
        Progress().clear();
        TDialogScript::Calls.clear();
        FindStr = "e";
        ReplaceStr = "EE";
        Editor->Flags = efReplaceAll | efDoReplace;
        TDialogScript::Replies.clear();
        if (Stop) TDialogScript::Answer(cmOK);  // the hook stops on the first call
        Editor->DoSearchReplace();
        EditorDialog = TDialogScript::Hook;
        ASSERT_GE(Progress().size(), 2u);
        EXPECT_TRUE(Progress().back().Finished);
        EXPECT_EQ(Progress().front().Total, Text.size());
        EXPECT_LE(Progress().front().Done, Text.size());
        if (Stop) {
            EXPECT_EQ(Marked(*Editor), "|" + Text);
            EXPECT_FALSE(Editor->Modified);
            EXPECT_FALSE(Editor->CanUndoStep());
        } else {
            EXPECT_EQ(Editor->BufLen, 2 * Text.size());
            EXPECT_EQ(Editor->CurPtr, Editor->BufLen);
        }
    }
}

// Marks of others, line marks and place markers end up where replacing
// match after match puts them, on random texts.
class TMarkedEditor : public TEditor {
public:
    TMarkedEditor() : TEditor(TRect(0, 0, 40, 10), nullptr, nullptr, nullptr, MinBufLength) {}
    using TEditorCore::Place_Marker;
};

TEST_F(ReplaceAll, MarksMoveAsWithOneReplacementAfterTheOther) {
    std::mt19937 Rng(7);
    const char* const News[] = {"", "q", "xyz", "\n"};
    for (int Round = 0; Round < 60; ++Round) {
        std::string Text;
        const size_t Len = 20 + Rng() % 200;
        for (size_t I = 0; I < Len; ++I) Text += "ab \n"[Rng() % 4];
        const std::string New = News[Round % 4];
        const uint32_t Cursor = static_cast<uint32_t>(Rng() % (Len / 2));
        std::vector<uint32_t> MarkAt(6), PlaceAt(4);
        for (auto& M : MarkAt) M = static_cast<uint32_t>(Rng() % (Len + 1));
        for (auto& M : PlaceAt) M = static_cast<uint32_t>(1 + Rng() % Len);
        std::array<std::unique_ptr<TMarkedEditor>, 2> E;
        std::array<std::vector<size_t>, 2> Ids;
        for (int K = 0; K < 2; ++K) {
            E[K] = std::make_unique<TMarkedEditor>();
            TMarkedEditor& Ed = *E[K];
            ASSERT_TRUE(Ed.SetBufSize(static_cast<uint32_t>(Text.size())));
            std::memcpy(Ed.Buffer.Data() + Ed.BufSize - Text.size(), Text.data(), Text.size());
            Ed.SetBufLen(static_cast<uint32_t>(Text.size()));
            for (uint32_t M : MarkAt) Ids[K].push_back(Ed.Marks.Add(M));
            Ed.SetLineMarks(
                {{3, TEditor::lmBreakpoint}, {int32_t(2 + Len / 8), TEditor::lmCurrent}});
            for (size_t I = 0; I < PlaceAt.size(); ++I) Ed.Place_Marker[I + 1] = PlaceAt[I];
            Ed.SetCurPtr(Cursor, 0);
            Run(Ed, "ab", New, 0, K == 1);
        }
        SCOPED_TRACE("round " + std::to_string(Round) + " text " + Text);
        EXPECT_EQ(Marked(*E[0]), Marked(*E[1]));
        EXPECT_EQ(E[0]->CurPos, E[1]->CurPos);
        EXPECT_EQ(E[0]->Limit.Y, E[1]->Limit.Y);
        for (size_t I = 0; I < MarkAt.size(); ++I)
            EXPECT_EQ(E[0]->Marks.At(Ids[0][I]), E[1]->Marks.At(Ids[1][I])) << "mark " << I;
        EXPECT_EQ(E[0]->LineMarksNow(), E[1]->LineMarksNow());
        EXPECT_EQ(E[0]->Place_Marker, E[1]->Place_Marker);
        EXPECT_EQ(E[0]->BlankLine, E[1]->BlankLine);
    }
}

}  // namespace
