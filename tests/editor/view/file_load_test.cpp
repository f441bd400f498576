// Large files are read in slices after their first screen: the text read so
// far is whole lines, keys that only move work at once, the others wait in
// order, and the whole text and its limits end up as a plain load gives.
#include "editor/view/file_editor_fixture.h"

namespace {

using namespace file_editor_test;

constexpr uint32_t Mb = 1 << 20;

// Lines of a fixed pattern up to Size bytes, with the line break Break,
// and Tail at the very end.
std::string BigText(uint32_t Size, std::string_view Break, std::string_view Tail = "") {
    std::string S;
    S.reserve(Size + 64);
    for (uint32_t I = 0; S.size() + Tail.size() < Size; ++I) {
        S += "line " + std::to_string(I) + " of the text";
        S += Break;
    }
    S.resize(Size - Tail.size());
    S += Tail;
    return S;
}

// The text as two copies of its halves, not byte by byte: these are megabytes.
std::string WholeText(const TEditorCore& E) {
    const auto* D = reinterpret_cast<const char*>(E.Buffer.Data());
    std::string S(D, E.CurPtr);
    S.append(D + E.CurPtr + E.GapLen, E.BufLen - E.CurPtr);
    return S;
}

// Reads the rest; false when that takes more calls than the slices allow.
bool LoadAll(TFileEditor& E) {
    for (int I = 0; I < 1000; ++I)
        if (!E.LoadMore()) return !E.Loading();
    return false;
}

struct TCase {
    const char* Name;
    std::string Text;
};

TEST_F(FileEditorTest, LargeFilesLoadInSlicesToTheTextAndLimitsOfAPlainLoad) {
    const uint32_t Size = static_cast<uint32_t>(TFileEditor::LoadInSlicesFrom) + 3 * Mb + 17;
    std::string Crlf = BigText(Size, "\r\n");
    // A CR LF pair cut by the first slice's end (at 1 MB) stays one break.
    Crlf[Mb - 1] = '\r';
    Crlf[Mb] = '\n';
    std::string OneLine(Size, 'x');
    const std::vector<TCase> Cases = {
        {"lf", BigText(Size, "\n")},
        {"crlf", Crlf},
        {"cr", BigText(Size, "\r")},
        {"no final break", BigText(Size, "\n", "last line without a break")},
        {"one long line", OneLine},
        {"past two slices", BigText(2 * TFileEditor::LoadSlice + 5 * Mb, "\n")},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        const fs::path P = Dir / "big.c";
        WriteFile(P, C.Text);
        auto E = Open(P);
        ASSERT_TRUE(E->Valid(cmValid));
        ASSERT_TRUE(E->Loading());
        // What is there already is the file's beginning, in whole lines.
        const std::string First = WholeText(*E);
        EXPECT_LE(First.size(), Mb);
        EXPECT_EQ(First, C.Text.substr(0, First.size()));
        if (!First.empty()) {
            EXPECT_TRUE(First.back() == '\n' || First.back() == '\r');
        }
        ASSERT_TRUE(LoadAll(*E));
        EXPECT_EQ(E->BufLen, C.Text.size());
        EXPECT_TRUE(WholeText(*E) == C.Text);
        // The limits a plain load of the same text gives.
        TEditorCore Plain(0);
        ASSERT_TRUE(Plain.SetBufSize(static_cast<uint32_t>(C.Text.size())));
        std::copy(C.Text.begin(), C.Text.end(),
                  Plain.Buffer.Data() + Plain.BufSize - C.Text.size());
        Plain.SetBufLen(static_cast<uint32_t>(C.Text.size()));
        EXPECT_EQ(E->Limit, Plain.Limit);
        EXPECT_FALSE(E->Modified);
        // Whole again: it takes edits at its end.
        E->SetCurPtr(E->BufLen, 0);
        EXPECT_TRUE(E->InsertText("!", 1, false));
        EXPECT_EQ(E->BufChar(E->BufLen - 1), '!');
    }
    EXPECT_TRUE(Requests.empty());
}

TEST_F(FileEditorTest, WhileLoadingMovesWorkAndEverythingElseWaitsInOrder) {
    const std::string Big =
        BigText(static_cast<uint32_t>(TFileEditor::LoadInSlicesFrom) + Mb, "\n");
    const fs::path P = Dir / "big.c";
    WriteFile(P, Big);
    auto E = Open(P);
    ASSERT_TRUE(E->Loading());
    // A move happens now; typing waits, and so does the move after it.
    TEvent Down = vt::Key(kbDown);
    E->HandleEvent(Down);
    EXPECT_EQ(E->CurPos.Y, 1);
    TEvent A = vt::Key('a');
    E->HandleEvent(A);
    TEvent Right = vt::Key(kbRight);
    E->HandleEvent(Right);
    TEvent B = vt::Key('b');
    E->HandleEvent(B);
    EXPECT_EQ(E->CurPos, (TPoint{0, 1}));
    EXPECT_FALSE(E->Modified);
    // An edit that does not come as a key is refused rather than made.
    EXPECT_FALSE(E->InsertText("x", 1, false));
    TEvent Save;
    Save.What = evCommand;
    Save.Message.Command = cmSave;
    E->HandleEvent(Save);
    EXPECT_EQ(Save.What, evNothing);
    ASSERT_TRUE(LoadAll(*E));
    // "a", Right, "b" on line 2, then the save: all of it in the file.
    const size_t Line2 = Big.find('\n') + 1;
    std::string Expected = Big;
    Expected.insert(Line2 + 1, "b");
    Expected.insert(Line2, "a");
    EXPECT_TRUE(ReadFile(P) == Expected);
    EXPECT_FALSE(E->Modified);
}

TEST_F(FileEditorTest, AFileThatShrinksWhileLoadingKeepsWhatWasReadAndSaysSo) {
    const std::string Big =
        BigText(static_cast<uint32_t>(TFileEditor::LoadInSlicesFrom) + Mb, "\n");
    const fs::path P = Dir / "big.c";
    WriteFile(P, Big);
    auto E = Open(P);
    ASSERT_TRUE(E->Loading());
    ASSERT_EQ(truncate(P.c_str(), 3 * Mb), 0);
    EXPECT_FALSE(E->LoadMore());
    EXPECT_FALSE(E->Loading());
    EXPECT_TRUE(WholeText(*E) == Big.substr(0, 3 * Mb));
    ASSERT_EQ(Requests.size(), 1u);
    EXPECT_EQ(Requests[0].Dialog, edReadError);
    // Whole, however short: edits and the end of the text work.
    E->SetCurPtr(E->BufLen, 0);
    EXPECT_TRUE(E->InsertText("z", 1, false));
    EXPECT_EQ(E->BufChar(E->BufLen - 1), 'z');
}

}  // namespace
