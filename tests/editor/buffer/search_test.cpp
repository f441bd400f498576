// The skip table and the two block scans, by cases and against a naive
// search on random texts.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "editor/search.h"

namespace {

// Checks the skip table and both scans against fixed answers, then compares the scans with a
// search that tries each start from the left. That reference folds only a to z, so bytes above 127
// match nothing but themselves, and it reports an empty or overlong pattern as sfSearchFailed. The
// ScanWidths tests run once for each value of the SearchWithoutAvx2 flag.
uint32_t NaiveScan(const std::string& Text, const std::string& Pat, bool Folded) {
    auto Fold = [&](char C) { return Folded && C >= 'a' && C <= 'z' ? char(C - 32) : C; };
    if (Pat.empty() || Pat.size() > Text.size()) return sfSearchFailed;
    for (size_t I = 0; I + Pat.size() <= Text.size(); ++I) {
        size_t J = 0;
        while (J < Pat.size() && Fold(Text[I + J]) == Fold(Pat[J])) ++J;
        if (J == Pat.size()) return static_cast<uint32_t>(I);
    }
    return sfSearchFailed;
}

uint32_t ScanS(const std::string& Text, const std::string& Pat) {
    return Scan(reinterpret_cast<const uint8_t*>(Text.data()), uint32_t(Text.size()), Pat);
}
uint32_t IScanS(const std::string& Text, const std::string& Pat) {
    return IScan(reinterpret_cast<const uint8_t*>(Text.data()), uint32_t(Text.size()), Pat);
}

TEST(SkipTable, DistanceFromTheRightmostOccurrence) {
    TSkipTable T;
    // The rightmost b ends the pattern, an a stands one before it and the c two; z does not occur
    // and gets the full length, 5.
    BMMakeTable("abcab", T);
    EXPECT_EQ(T['b'], 0);
    EXPECT_EQ(T['a'], 1);
    EXPECT_EQ(T['c'], 2);
    EXPECT_EQ(T['z'], 5);
    BMMakeTable(std::string(300, 'x') + "y", T);
    EXPECT_EQ(T['y'], 0);
    EXPECT_EQ(T['x'], 1);
    EXPECT_EQ(T['q'], 255);  // kept within a byte
}

TEST(Scan, Cases) {
    // The literals with \xE4 are split before the b, which would otherwise be read as another hex
    // digit.
    const struct {
        const char* Text;
        const char* Pat;
        uint32_t Exact, Folded;
    } Cases[] = {
        {"hello world", "world", 6, 6},
        {"hello world", "hello world", 0, 0},
        {"hello", "hello!", sfSearchFailed, sfSearchFailed},
        {"hello", "", sfSearchFailed, sfSearchFailed},
        {"", "a", sfSearchFailed, sfSearchFailed},
        {"xABCx aBc abc", "abc", 10, 1},
        {"xABCx aBc abc", "ABC", 1, 1},
        {"a\xE4" "b \xC4", "\xC4", 4, 4},  // above 127 only itself
        {"a\xE4" "b", "\xC4", sfSearchFailed, sfSearchFailed},
        {"[{", "{", 1, 1},                  // "[" and "{" are not letters to fold
        {"aaaaab", "aab", 3, 3},
        {"abab", "b", 1, 1},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(std::string(C.Text) + " / " + C.Pat);
        EXPECT_EQ(ScanS(C.Text, C.Pat), C.Exact);
        EXPECT_EQ(IScanS(C.Text, C.Pat), C.Folded);
    }
}

// The destructor also runs after a failed ASSERT, so the flag cannot stay set for later tests.
class ScanWidths : public ::testing::TestWithParam<bool> {
protected:
    ScanWidths() { SearchWithoutAvx2 = GetParam(); }
    ~ScanWidths() override { SearchWithoutAvx2 = false; }
};
INSTANTIATE_TEST_SUITE_P(Filters, ScanWidths, ::testing::Values(false, true));

TEST_P(ScanWidths, MatchesANaiveSearchOnRandomTexts) {
    // The seed is fixed, so a failing round comes back on the next run.
    std::mt19937 Rng(12345);
    const std::string Alphabet = "abAB \n{x\xE4";
    for (int Round = 0; Round < 3000; ++Round) {
        const size_t N = Rng() % 300;
        std::string Text;
        for (size_t I = 0; I < N; ++I) Text += Alphabet[Rng() % Alphabet.size()];
        std::string Pat;
        if (N > 0 && Rng() % 2) {
            // A piece of the text, so that matches happen, with the case of
            // some letters changed.
            const size_t A = Rng() % N;
            // A is below N and substr stops at the end of the text, so the piece has 1 to 40
            // bytes.
            Pat = Text.substr(A, 1 + Rng() % 40);
            for (char& C : Pat)
                if (Rng() % 4 == 0 && C >= 'a' && C <= 'b') C = char(C - 32);
        } else {
            const size_t L = Rng() % 6;
            for (size_t I = 0; I < L; ++I) Pat += Alphabet[Rng() % Alphabet.size()];
        }
        // Around the vector widths, at every alignment.
        const size_t Skip = Rng() % 40;
        // A start beyond the end would make substr throw; with 10 bytes of text and a Skip of 30
        // the block is empty.
        const std::string Block = Text.substr(std::min(Skip, Text.size()));
        ASSERT_EQ(ScanS(Block, Pat), NaiveScan(Block, Pat, false)) << Block << " / " << Pat;
        ASSERT_EQ(IScanS(Block, Pat), NaiveScan(Block, Pat, true)) << Block << " / " << Pat;
    }
}

TEST_P(ScanWidths, LongPatternsAndLongBlocks) {
    std::string Text(100000, 'a');
    // While the text holds no b, the first 299 bytes of the pattern fit at nearly every start and
    // only its last one does not.
    const std::string Pat = std::string(299, 'a') + "b";
    EXPECT_EQ(ScanS(Text, Pat), sfSearchFailed);
    // The only b now ends each match: 70000 - 299 = 69701 for Pat, and 70000 - 2 = 69998 for the
    // three bytes of AAB.
    Text[70000] = 'b';
    EXPECT_EQ(ScanS(Text, Pat), 70000u - 299u);
    EXPECT_EQ(IScanS(Text, "AAB"), 69998u);
    EXPECT_EQ(ScanS(Text, "b"), 70000u);
}

}  // namespace
