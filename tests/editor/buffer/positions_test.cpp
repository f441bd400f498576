// Position arithmetic: every case is checked with the gap at every place in
// the text, so a result that depends on where the gap stands shows up.
#include <gtest/gtest.h>

#include <string>

#include "buffer_fixture.h"

namespace {

// Asks a TTestEditor one position question per table row and, separately, checks line counting on
// raw bytes. A PosCases row names an Op, Evaluate turns it into a single editor call, and
// PositionTest repeats that call after each MoveTo, so one expected value has to hold for all gap
// positions. CountLinesTest hands the same bytes to CountLines, to GetLimits and to an editor,
// whose limits run one above the longest line and the number of breaks.
enum class Op {
    NextChar,
    PrevChar,
    LineStart,
    LineEnd,
    NextWord,
    PrevWord,
    CharPos,
    CharPtr,
    LineMove
};

// P may lie beyond the text, as in the row with 99. Text is a std::string, so it can hold a NUL.
struct TPosCase {
    const char* Name;
    std::string Text;
    Op Operation;
    uint32_t P;
    int32_t Arg;  // Target of CharPos/CharPtr, Count of LineMove
    // Sixty-four bits hold any uint32_t as well as the -1 that Evaluate falls back to, so that
    // fallback cannot pass for a position.
    int64_t Expected;
};

int64_t Evaluate(const TTestEditor& E, const TPosCase& C) {
    switch (C.Operation) {
        case Op::NextChar:
            return E.NextChar(C.P);
        case Op::PrevChar:
            return E.PrevChar(C.P);
        case Op::LineStart:
            return E.LineStart(C.P);
        case Op::LineEnd:
            return E.LineEnd(C.P);
        case Op::NextWord:
            return E.NextWord(C.P);
        case Op::PrevWord:
            return E.PrevWord(C.P);
        case Op::CharPos:
            // Arg is signed for the upward counts of LineMove; the CharPos targets in the table
            // are not negative, so the cast keeps their value.
            return E.CharPos(C.P, static_cast<uint32_t>(C.Arg));
        case Op::CharPtr:
            return E.CharPtr(C.P, C.Arg);
        case Op::LineMove:
            return E.LineMove(C.P, C.Arg);
    }
    return -1;
}

using namespace std::string_literals;

// Tabs run to the next multiple of 8: in "a\t\tb" the a ends at column 1, the first tab at 8, the
// second at 16. LineMove from 8 in "abc\ndefgh\nij" starts at column 4, but the line below begins
// at 10 and has two characters, so the result is 12. When lines run out the column is dropped: one
// up from 2 gives 0. The row with a NUL needs the s suffix, as a plain literal would end there.
const TPosCase PosCases[] = {
    // Line breaks: CR LF and LF CR are one step and one break.
    {"crlf next", "a\r\nb", Op::NextChar, 1, 0, 3},
    {"crlf prev", "a\r\nb", Op::PrevChar, 3, 0, 1},
    {"crlf line end", "a\r\nb", Op::LineEnd, 0, 0, 1},
    {"crlf line start", "a\r\nb", Op::LineStart, 3, 0, 3},
    {"lfcr next", "a\n\rb", Op::NextChar, 1, 0, 3},
    {"lfcr prev", "a\n\rb", Op::PrevChar, 3, 0, 1},
    {"lfcr line end", "a\n\rb", Op::LineEnd, 0, 0, 1},
    {"lfcr line start", "a\n\rb", Op::LineStart, 3, 0, 3},
    {"cr cr is two steps", "a\r\rb", Op::NextChar, 1, 0, 2},
    {"lf lf is two steps back", "a\n\nb", Op::PrevChar, 3, 0, 2},
    // Any two codes adding up to 23 step together (a tab and code 14).
    {"sum 23 next",
     "\t\x0e"
     "x",
     Op::NextChar, 0, 0, 2},
    {"sum 23 prev", "x\t\x0e", Op::PrevChar, 3, 0, 1},
    {"pair never steps past the end", "ab\x17", Op::NextChar, 2, 0, 3},
    {"prev of 1", "abc", Op::PrevChar, 1, 0, 0},
    {"prev of 0", "abc", Op::PrevChar, 0, 0, 0},
    {"next of end", "abc", Op::NextChar, 3, 0, 3},
    {"line start of first line", "abc\ndef", Op::LineStart, 2, 0, 0},
    {"line start after break", "abc\ndef", Op::LineStart, 6, 0, 4},
    {"line start at break", "abc\ndef", Op::LineStart, 4, 0, 4},
    {"line end of last line", "abc\ndef", Op::LineEnd, 5, 0, 7},
    {"line end at break", "abc\ndef", Op::LineEnd, 3, 0, 3},
    {"line start beyond text", "ab\ncd", Op::LineStart, 99, 0, 3},
    // Columns with tabs.
    {"tab column", "\tx", Op::CharPos, 0, 2, 9},
    {"tab then tab", "a\t\tb", Op::CharPos, 0, 3, 16},
    {"control bytes are one column", "\x01\x00\xff"s, Op::CharPos, 0, 3, 3},
    {"inside a tab maps to the tab", "\tx", Op::CharPtr, 0, 4, 0},
    {"tab end column", "\tx", Op::CharPtr, 0, 8, 1},
    {"past tab", "\tx", Op::CharPtr, 0, 9, 2},
    {"column beyond line stops at break", "ab\ncd", Op::CharPtr, 0, 40, 2},
    {"column beyond text stops at end", "ab", Op::CharPtr, 0, 40, 2},
    {"column 0", "ab", Op::CharPtr, 0, 0, 0},
    // Words: punctuation belongs to words.
    {"next word over full stop", "abc.def ghi", Op::NextWord, 0, 0, 8},
    {"next word at end", "abc.def ghi", Op::NextWord, 9, 0, 11},
    {"next word over break", "ab\r\n  cd", Op::NextWord, 0, 0, 6},
    {"prev word from end", "abc.def ghi", Op::PrevWord, 11, 0, 8},
    {"prev word over blanks", "abc.def ghi", Op::PrevWord, 8, 0, 0},
    {"prev word inside word", "abc def", Op::PrevWord, 6, 0, 4},
    {"prev word at start", "abc", Op::PrevWord, 0, 0, 0},
    {"control bytes are not word characters",
     "ab\x01\x02"
     "cd",
     Op::NextWord, 0, 0, 4},
    // Lines keep the column as far as the target line is long.
    {"line down same column", "abc\ndefgh\nij", Op::LineMove, 2, 1, 6},
    {"line down short line", "abc\ndefgh\nij", Op::LineMove, 8, 1, 12},
    {"line up", "abc\ndefgh\nij", Op::LineMove, 6, -1, 2},
    {"line up from first line", "abc\ndefgh\nij", Op::LineMove, 2, -1, 0},
    {"line down from last line", "abc\ndefgh\nij", Op::LineMove, 11, 1, 12},
    {"many lines down", "abc\ndefgh\nij", Op::LineMove, 1, 5, 12},
    {"many lines up", "abc\ndefgh\nij", Op::LineMove, 11, -100, 0},
    {"line down over crlf", "ab\r\ncd", Op::LineMove, 1, 1, 5},
    {"line up over lfcr", "ab\n\rcd", Op::LineMove, 5, -1, 1},
    {"line down keeps tab column", "\tx\nabcdefghij", Op::LineMove, 1, 1, 11},
    {"line up lands on tab", "\tx\nabcdefghij", Op::LineMove, 7, -1, 0},
    {"zero lines", "abc\ndef", Op::LineMove, 5, 0, 5},
    {"line down to empty last line", "ab\n", Op::LineMove, 1, 1, 3},
};

class PositionTest : public testing::TestWithParam<TPosCase> {};

TEST_P(PositionTest, SameResultWhereverTheGapStands) {
    const TPosCase& C = GetParam();
    TTestEditor E(C.Text);
    // The bound is inclusive because the gap can also stand behind the last byte: "abc" is tried
    // with four gaps, 0 to 3.
    for (uint32_t Gap = 0; Gap <= E.BufLen; ++Gap) {
        E.MoveTo(Gap);
        EXPECT_EQ(Evaluate(E, C), C.Expected) << "gap at " << Gap;
    }
}

// GoogleTest takes only letters, digits and underscores here and wants each name once, so row
// names must still differ after the replacement: "crlf next" becomes crlf_next.
INSTANTIATE_TEST_SUITE_P(Buffer, PositionTest, testing::ValuesIn(PosCases), [](const auto& Info) {
    std::string N = Info.param.Name;
    for (char& Ch : N)
        if (!isalnum(static_cast<unsigned char>(Ch))) Ch = '_';
    return N;
});

struct TCountCase {
    std::string Text;
    uint32_t Lines;
    // X covers only lines closed by a break: "abc\nde fg" gives 3, although the last line has 5
    // bytes.
    TPoint Limits;  // GetLimits
    int Widest;     // the longest line, the last one included: the editor's Limit.X - 1
};

TEST(CountLinesTest, PairsCountOnceGreedilyFromTheStart) {
    // Pairs are taken from the left: "\n\r\n" is LF CR and then a single LF, two breaks.
    const TCountCase Cases[] = {
        {"", 0, {0, 0}, 0},           {"abc", 0, {0, 0}, 3},
        {"a\r\nb", 1, {1, 1}, 1},     {"a\n\rb", 1, {1, 1}, 1},
        {"\r\r", 2, {0, 2}, 0},       {"\n\n", 2, {0, 2}, 0},
        {"\r\n\r", 2, {0, 2}, 0},     {"\r\n\r\n", 2, {0, 2}, 0},
        {"\n\r\n", 2, {0, 2}, 0},     {"\t\x0e", 0, {0, 0}, 2},  // only CR and LF make lines
        {"abc\nde fg", 1, {3, 1}, 5}, {"ab\r\nabcd\r\nx", 2, {4, 2}, 4},
        {"\tab\n", 1, {3, 1}, 3},  // a tab is one byte here
    };
    for (const TCountCase& C : Cases) {
        const auto* B = reinterpret_cast<const uint8_t*>(C.Text.data());
        auto N = static_cast<uint32_t>(C.Text.size());
        EXPECT_EQ(CountLines(B, N), C.Lines) << testing::PrintToString(C.Text);
        // Starting at -1 shows up a member that GetLimits leaves unset, even where 0 is expected.
        TPoint Lim{-1, -1};
        GetLimits(B, N, Lim);
        EXPECT_EQ(Lim, C.Limits) << testing::PrintToString(C.Text);
        TTestEditor E(C.Text);
        EXPECT_EQ(E.Limit, (TPoint{C.Widest + 1, C.Limits.Y + 1}));
    }
}

}  // namespace
