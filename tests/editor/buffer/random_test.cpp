// Thousands of random edits and cursor moves, checked after every step
// against a plain string model: the text, the cursor and selection, the
// line and column, the line count, the buffer layout, and what undo and
// redo bring back (the model keeps the text before each step).
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "buffer_fixture.h"

namespace {

bool IsBreak(char C) {
    return C == '\r' || C == '\n';
}

// Line breaks of the model, parsed from the start: CR LF and LF CR are one.
int ModelLines(const std::string& S, size_t End) {
    int Lines = 0;
    for (size_t I = 0; I < End; ++I) {
        if (!IsBreak(S[I])) continue;
        ++Lines;
        if (I + 1 < End && IsBreak(S[I + 1]) && S[I + 1] != S[I]) ++I;
    }
    return Lines;
}

int ModelColumn(const std::string& S, size_t P) {
    size_t Start = P;
    while (Start > 0 && !IsBreak(S[Start - 1])) --Start;
    int Col = 0;
    for (size_t I = Start; I < P; ++I) Col = S[I] == '\t' ? (Col | 7) + 1 : Col + 1;
    return Col;
}

class TRandomRun {
public:
    explicit TRandomRun(unsigned Seed) : Rng(Seed) {
        Clip.CanUndo = false;
        Clipboard = &Clip;
    }
    ~TRandomRun() { Clipboard = nullptr; }

    void Step() {
        switch (Pick(11)) {
            case 0:
            case 1:
            case 2:
                Insert();
                break;
            case 3:
                Select();
                break;
            case 4:
                DeleteRange();
                break;
            case 5:
                Delete();
                break;
            case 6:
                Undo();
                break;
            case 7:
                Navigate();
                break;
            case 8:
                Paste();
                break;
            case 9:
                CopyToClipboard();
                break;
            case 10:
                Redo();
                break;
        }
        Check();
    }

    void Check() {
        ASSERT_EQ(E.Text(), Model);
        ASSERT_EQ(E.CurPtr, Cur);
        ASSERT_EQ(E.SelStart, SelStart);
        ASSERT_EQ(E.SelEnd, SelEnd);
        ASSERT_EQ(E.BufLen, Model.size());
        ASSERT_EQ(E.CurPos.Y, ModelLines(Model, Cur));
        ASSERT_EQ(E.CurPos.X, ModelColumn(Model, Cur));
        ASSERT_EQ(E.Limit.Y, ModelLines(Model, Model.size()) + 1);
        ASSERT_EQ(E.DrawLine, E.CurPos.Y);
        ASSERT_EQ(E.DrawPtr, E.LineStart(Cur));
        // Layout: gap at the cursor, whole blocks, no more held than the
        // text needs.
        ASSERT_EQ(E.GapLen, E.BufSize - E.BufLen);
        ASSERT_LE(E.BufLen, E.BufSize);
        ASSERT_EQ(E.BufSize % MinBufLength, 0u);
        ASSERT_LT(E.BufSize - E.BufLen, E.BufLen ? MinBufLength : MinBufLength + 1);
        ASSERT_EQ(E.CanUndoStep(), !UndoTexts.empty());
        ASSERT_EQ(E.CanRedoStep(), !RedoTexts.empty());
        // Nothing is saved here: the text is modified unless every step
        // has been undone.
        ASSERT_EQ(E.Modified, !UndoTexts.empty());
    }

    TTestEditor E{"int main(void)\r\n{\n\treturn 0;\n}\n"};
    TTestEditor Clip;
    std::string Model = E.Text();
    // The text before each step that undo can take back, and the text
    // after each one that redo can do again; whether the last step is open.
    std::vector<std::string> UndoTexts, RedoTexts;
    bool Open = false;
    uint32_t Cur = 0, SelStart = 0, SelEnd = 0;

private:
    uint32_t Pick(uint32_t N) { return std::uniform_int_distribution<uint32_t>(0, N - 1)(Rng); }
    uint32_t PickPos() { return Pick(uint32_t(Model.size()) + 1); }

    std::string RandomText() {
        static const char Alphabet[] = {'a', 'b', ' ', '\t', '\r', '\n', '\0', '\xff', '\x0e', '.'};
        // Now and then a long one, so that the buffer grows by several blocks.
        uint32_t Len = Pick(50) == 0 ? 3000 + Pick(6000) : Pick(6);
        std::string S;
        for (uint32_t I = 0; I < Len; ++I) S += Alphabet[Pick(sizeof Alphabet)];
        return S;
    }

    // An edit the history records: it joins the open step or starts one.
    void Recorded(uint32_t Removed, size_t Inserted) {
        if (Removed == 0 && Inserted == 0) return;
        if (!Open) {
            UndoTexts.push_back(Model);
            RedoTexts.clear();
            Open = true;
        }
    }

    void Replace(const std::string& S, bool SelectText) {
        Recorded(SelEnd - SelStart, S.size());
        Model = Model.substr(0, SelStart) + S + Model.substr(SelEnd);
        Cur = SelStart + uint32_t(S.size());
        SelEnd = Cur;
        if (!SelectText) SelStart = Cur;
    }

    void Insert() {
        std::string S = RandomText();
        bool SelectText = Pick(5) == 0;
        // Keep the text from growing without bound.
        if (Model.size() > 20000) S.clear();
        ASSERT_TRUE(E.InsertText(S.data(), uint32_t(S.size()), SelectText));
        Replace(S, SelectText);
    }

    void Select() {
        uint32_t A = PickPos(), B = PickPos();
        if (A > B) std::swap(A, B);
        // Often keep the cursor where it is, so that the group goes on.
        bool AtStart = Pick(2) == 0;
        if (Pick(2) == 0) {
            if (AtStart)
                A = Cur, B = std::max(B, Cur);
            else
                B = Cur, A = std::min(A, Cur);
        }
        E.SetSelect(A, B, AtStart);
        SelStart = A;
        SelEnd = B;
        MoveCursor(AtStart ? A : B);
    }

    void DeleteRange() {
        uint32_t A = Pick(Cur + 1);
        uint32_t B = Cur + Pick(uint32_t(Model.size()) - Cur + 1);
        bool DelSelect = Pick(2) == 0;
        E.DeleteRange(A, B, DelSelect);
        if (!(DelSelect && SelStart != SelEnd)) SelStart = A, SelEnd = B;
        Replace("", false);
    }

    void Delete() {
        E.DeleteSelect();
        Replace("", false);
    }

    // Where undo and redo leave the cursor is checked elsewhere; here it
    // must only be a place in the text, at one end of the selection.
    void TakeCursor() {
        Cur = E.CurPtr;
        SelStart = E.SelStart;
        SelEnd = E.SelEnd;
        ASSERT_LE(SelEnd, Model.size());
        ASSERT_TRUE(Cur == SelStart || Cur == SelEnd);
        Open = false;
    }

    void Undo() {
        E.Undo();
        if (UndoTexts.empty()) return;
        RedoTexts.push_back(Model);
        Model = UndoTexts.back();
        UndoTexts.pop_back();
        TakeCursor();
    }

    void Redo() {
        E.Redo();
        if (RedoTexts.empty()) return;
        UndoTexts.push_back(Model);
        Model = RedoTexts.back();
        RedoTexts.pop_back();
        TakeCursor();
    }

    // Moving the cursor ends the run of edits that is one step.
    void MoveCursor(uint32_t P) {
        if (P != Cur) Open = false;
        Cur = P;
    }

    void Navigate() {
        uint32_t P = 0;
        switch (Pick(6)) {
            case 0:
                P = E.NextChar(Cur);
                break;
            case 1:
                P = E.PrevChar(Cur);
                break;
            case 2:
                P = E.NextWord(Cur);
                break;
            case 3:
                P = E.PrevWord(Cur);
                break;
            case 4:
                P = E.LineMove(Cur, int32_t(Pick(7)) - 3);
                break;
            case 5:
                P = E.CharPtr(E.LineStart(Cur), int32_t(Pick(20)));
                break;
        }
        ASSERT_LE(P, Model.size());
        E.SetSelect(P, P, true);
        SelStart = SelEnd = P;
        MoveCursor(P);
    }

    void CopyToClipboard() {
        ASSERT_TRUE(Clip.InsertFrom(E));
        ASSERT_EQ(Clip.Text(), Model.substr(SelStart, SelEnd - SelStart));
        ASSERT_EQ(Clip.SelStart, 0u);
        ASSERT_EQ(Clip.SelEnd, Clip.BufLen);
        ASSERT_FALSE(Clip.Modified);
    }

    void Paste() {
        std::string S = Clip.Text().substr(Clip.SelStart, Clip.SelEnd - Clip.SelStart);
        if (Model.size() > 20000) return;
        ASSERT_TRUE(E.InsertFrom(Clip));
        Replace(S, false);
    }

    std::mt19937 Rng;
};

TEST(RandomEditTest, AgreesWithAStringModel) {
    for (unsigned Seed : {1u, 2u, 3u, 4u}) {
        TRandomRun Run(Seed);
        Run.Check();
        for (int I = 0; I < 4000; ++I) {
            Run.Step();
            if (testing::Test::HasFatalFailure()) {
                FAIL() << "seed " << Seed << ", step " << I;
            }
        }
    }
}

}  // namespace
