// Growing the buffer opens new space at the end of the gap. Large blocks do
// it by moving pages, copying only the page the opening cuts through; these
// cases put that cut right at, before and after page boundaries, after a
// deletion at the cursor or none, in blocks below and above the size where
// pages are moved.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "buffer_fixture.h"

namespace {

constexpr uint32_t Page = 4096;

// Bytes that never repeat with a period of a page, so that a shift by any
// number of bytes or pages shows. (One string for all cases: fresh pages
// are slow to come by on some machines.)
std::string_view Pattern(size_t N) {
    static std::string Longest;
    if (Longest.size() < N) {
        Longest.resize(N);
        for (size_t I = 0; I < N; ++I) Longest[I] = static_cast<char>((I * 131 + I / Page) % 251);
    }
    return std::string_view(Longest).substr(0, N);
}

// Where the editor's text first differs from the pieces put together, or
// npos when it is the same; read in place on both sides of the gap, and no
// megabyte dumps on failure.
size_t Mismatch(const TTestEditor& E, std::initializer_list<std::string_view> Pieces) {
    const char* D = reinterpret_cast<const char*>(E.Buffer.Data());
    auto At = [&](size_t P) { return P < E.CurPtr ? D + P : D + P + E.GapLen; };
    size_t P = 0;
    for (std::string_view S : Pieces) {
        for (size_t I = 0; I < S.size();) {
            if (P + I >= E.BufLen) return P + I;
            // The run that lies on one side of the gap.
            size_t Run = P + I < E.CurPtr ? E.CurPtr - (P + I) : E.BufLen - (P + I);
            Run = std::min(Run, S.size() - I);
            if (std::memcmp(At(P + I), S.data() + I, Run) != 0)
                for (size_t J = 0;; ++J)
                    if (*At(P + I + J) != S[I + J]) return P + I + J;
            I += Run;
        }
        P += S.size();
    }
    return P == E.BufLen ? std::string_view::npos : P;
}

struct TGrowCase {
    uint32_t Size;     // text length when loaded
    uint32_t Cursor;   // where the gap stands when the buffer grows
    uint32_t Deleted;  // bytes after the cursor deleted first
};

std::vector<TGrowCase> GrowCases() {
    std::vector<TGrowCase> Cases;
    // 20 KiB is copied; 3 MiB moves pages. With a text of whole pages the
    // new space opens exactly at the cursor; 100 bytes short of whole pages
    // it opens 100 bytes after it.
    for (uint32_t Size : {5 * Page, 5 * Page - 100, 768 * Page, 768 * Page - 100}) {
        const uint32_t Mid = Size / Page / 2 * Page;
        for (uint32_t Cursor : {0u, 1u, Page - 101, Page - 100, Page - 1, Page, Page + 1, Mid - 1,
                                Mid, Mid + 1, Size - Page, Size - 1, Size})
            for (uint32_t Deleted : {0u, 1u, 5000u})
                if (Cursor + Deleted <= Size) Cases.push_back({Size, Cursor, Deleted});
    }
    return Cases;
}

class GrowthTest : public testing::TestWithParam<TGrowCase> {};

TEST_P(GrowthTest, TextAndHistorySurviveGrowth) {
    const TGrowCase C = GetParam();
    const std::string_view Original = Pattern(C.Size);
    const std::string_view Before = Original.substr(0, C.Cursor);
    const std::string_view After = Original.substr(C.Cursor + C.Deleted);
    TTestEditor E(Original);
    E.MoveTo(C.Cursor);
    if (C.Deleted) E.DeleteRange(C.Cursor, C.Cursor + C.Deleted, false);
    ASSERT_EQ(Mismatch(E, {Before, After}), std::string_view::npos);

    // One step, then several at once.
    for (uint32_t More : {1u, 3 * Page + 5}) {
        const uint32_t Want = (E.BufSize + More + Page - 1) / Page * Page;
        ASSERT_TRUE(E.SetBufSize(E.BufSize + More));
        EXPECT_EQ(E.BufSize, Want);
        EXPECT_EQ(E.GapLen, E.BufSize - E.BufLen);
        EXPECT_EQ(E.Buffer.Size(), E.BufSize);
        EXPECT_EQ(E.CurPtr, C.Cursor);
        EXPECT_EQ(Mismatch(E, {Before, After}), std::string_view::npos)
            << "after growing by " << More;
    }

    // Typing fills the new space; undo brings the deleted bytes back.
    const std::string Typed(E.GapLen + 7, 'x');
    E.Type(Typed);
    EXPECT_EQ(Mismatch(E, {Before, Typed, After}), std::string_view::npos) << "after typing";
    E.Undo();
    EXPECT_EQ(Mismatch(E, {Original}), std::string_view::npos) << "after undo";
}

INSTANTIATE_TEST_SUITE_P(Buffer, GrowthTest, testing::ValuesIn(GrowCases()), [](const auto& Info) {
    const TGrowCase& C = Info.param;
    return "size" + std::to_string(C.Size) + "_at" + std::to_string(C.Cursor) + "_undo" +
           std::to_string(C.Deleted);
});

// Many openings in one block, each moving pages that earlier openings left
// as separate pieces; past some dozens of pieces half of them are put
// together again. A shrink drops the pieces beyond the new end, and an
// opening that is no whole number of pages copies the block into one piece.
TEST(EditBufferTest, RepeatedOpeningsKeepEveryByte) {
    std::mt19937 Rng(7);
    const std::string_view Start = Pattern(3 << 20);
    std::vector<uint8_t> Model(Start.begin(), Start.end());
    TEditBuffer B;
    ASSERT_TRUE(B.Resize(Model.size()));
    std::memcpy(B.Data(), Model.data(), Model.size());

    auto Check = [&](int Step) {
        ASSERT_EQ(B.Size(), Model.size()) << "step " << Step;
        ASSERT_EQ(std::memcmp(B.Data(), Model.data(), Model.size()), 0) << "step " << Step;
    };
    for (int Step = 0; Step < 320; ++Step) {
        // Mostly next to page boundaries, at times anywhere.
        size_t At = Rng() % (Model.size() + 1);
        if (Step % 4 != 3) {
            const int64_t Near = int64_t(At / Page * Page) + int64_t(Rng() % 3) - 1;
            At = size_t(std::clamp<int64_t>(Near, 0, int64_t(Model.size())));
        }
        // Whole pages, and once a size that must be copied.
        size_t D = Step == 200 ? 1000 : Page * (1 + Rng() % 3);
        ASSERT_TRUE(B.Open(At, D)) << "step " << Step;
        Model.insert(Model.begin() + static_cast<ptrdiff_t>(At), D, uint8_t(Step));
        std::memset(B.Data() + At, uint8_t(Step), D);
        if (Step % 40 == 0) Check(Step);
        if (Step == 150) {
            // (Erased, not resized: the compiler cannot tell the new size
            // from a huge one and warns about the fill a growth would need.)
            Model.erase(Model.end() - 300 * Page, Model.end());
            ASSERT_TRUE(B.Resize(Model.size()));
        }
    }
    Check(320);
    EXPECT_FALSE(B.Open(B.Size() + 1, Page));
    Check(321);
}

}  // namespace
