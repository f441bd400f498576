// The case-folded scan where nearly every window gets past the filter and
// the whole pattern is compared eight bytes a step: against a byte-by-byte
// reference, with the bytes next to the letters in the code table ("@", "[",
// "`", "{", and their counterparts above 127) that a wrong fold would let
// match, and with long patterns that end at every offset within a word.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "editor/search.h"

namespace {

uint8_t Upper(uint8_t C) {
    return C >= 'a' && C <= 'z' ? static_cast<uint8_t>(C - 32) : C;
}

uint32_t Reference(const std::string& Text, const std::string& Pat) {
    if (Pat.empty() || Pat.size() > Text.size()) return sfSearchFailed;
    for (size_t I = 0; I + Pat.size() <= Text.size(); ++I) {
        size_t J = 0;
        while (J < Pat.size() && Upper(uint8_t(Text[I + J])) == Upper(uint8_t(Pat[J]))) ++J;
        if (J == Pat.size()) return static_cast<uint32_t>(I);
    }
    return sfSearchFailed;
}

uint32_t Folded(const std::string& Text, const std::string& Pat) {
    return IScan(reinterpret_cast<const uint8_t*>(Text.data()), uint32_t(Text.size()), Pat);
}

class FoldedScan : public ::testing::TestWithParam<bool> {
protected:
    FoldedScan() { SearchWithoutAvx2 = GetParam(); }
    ~FoldedScan() override { SearchWithoutAvx2 = false; }
};
INSTANTIATE_TEST_SUITE_P(Filters, FoldedScan, ::testing::Values(false, true));

// Texts of one letter in both cases, so that the filter passes nearly every
// window, and a pattern of that letter with one byte changed somewhere:
// a byte that folds to the letter, or one that only looks close to it.
TEST_P(FoldedScan, MatchesTheReferenceWhereEveryWindowIsACandidate) {
    std::mt19937 Rng(2024);
    const std::string Near = "aA@`[{\xC1\xE1\x41\x61zZ";
    for (int Round = 0; Round < 4000; ++Round) {
        std::string Text(50 + Rng() % 400, 'a');
        for (char& C : Text)
            if (Rng() % 3 == 0) C = 'A';
        const size_t L = 3 + Rng() % 100;
        std::string Pat(L, Rng() % 2 ? 'a' : 'A');
        Pat[1 + Rng() % (L - 2)] = Near[Rng() % Near.size()];
        // Now and then the pattern does stand in the text, in other cases.
        if (Rng() % 2 && Pat.size() <= Text.size()) {
            const size_t At = Rng() % (Text.size() - Pat.size() + 1);
            for (size_t J = 0; J < Pat.size(); ++J) {
                char C = Pat[J];
                if (Rng() % 2 && C >= 'A' && C <= 'Z') C = char(C + 32);
                Text[At + J] = C;
            }
        }
        // A stray near-letter in the text, to be taken only by itself.
        Text[Rng() % Text.size()] = Near[Rng() % Near.size()];
        ASSERT_EQ(Folded(Text, Pat), Reference(Text, Pat)) << Text << " / " << Pat;
    }
}

TEST_P(FoldedScan, EveryByteMatchesOnlyItsOwnCase) {
    // Each of the 256 bytes in the middle of a 40-byte pattern, against a
    // text with each of the 256 bytes in that place.
    for (int P = 0; P < 256; ++P) {
        const std::string Pat = std::string(20, 'q') + char(P) + std::string(19, 'q');
        for (int T = 0; T < 256; ++T) {
            const std::string Text = std::string(20, 'Q') + char(T) + std::string(19, 'q');
            ASSERT_EQ(Folded(Text, Pat), Reference(Text, Pat)) << P << " in the pattern, " << T;
        }
    }
}

}  // namespace
