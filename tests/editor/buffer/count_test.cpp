// Line counting on texts long enough to be counted in blocks: the block
// arithmetic must give exactly the greedy byte-by-byte parse, also where a
// CR LF pair, an LF CR pair or a long CR/LF run straddles two blocks, where
// the count starts off a block boundary, and where the gap splits the text.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

#include "buffer_fixture.h"

namespace {

bool IsBreak(char C) {
    return C == '\r' || C == '\n';
}

// The parse written out plainly: CR LF and LF CR pair greedily from the
// start; a line's length counts the bytes that are not breaks; the last
// line is measured only when a break ends it.
TPoint ModelLimits(const std::string& S) {
    TPoint Lim{0, 0};
    int Len = 0;
    for (size_t I = 0; I < S.size(); ++I) {
        if (!IsBreak(S[I])) {
            ++Len;
            continue;
        }
        ++Lim.Y;
        Lim.X = std::max(Lim.X, Len);
        Len = 0;
        if (I + 1 < S.size() && IsBreak(S[I + 1]) && S[I + 1] != S[I]) ++I;
    }
    return Lim;
}

// Texts in the shapes files come in, and the awkward ones; now and then
// long enough for several 4 KB stretches.
std::string RandomText(std::mt19937& Rng, int Kind) {
    const size_t Size = Rng() % 4 == 0 ? Rng() % 20000 : Rng() % 700;
    std::string S;
    while (S.size() < Size) {
        const unsigned R = Rng() % 100;
        switch (Kind) {
            case 0:
                S += R < 4 ? '\n' : 'a';
                break;  // LF lines
            case 1:
                S += R < 4 ? "\r\n" : "b";
                break;  // CR LF lines
            case 2:
                S += R < 4 ? "\n\r" : "c";
                break;  // LF CR lines
            case 3:
                S += R < 30 ? '\r' : R < 60 ? '\n' : 'd';
                break;  // a mix
            case 4:
                S += R < 2 ? "x" : R < 51 ? "\r" : "\n";
                break;  // long runs
            case 5:
                S += Rng() % 3000 == 0 ? '\r' : R < 3 ? '\n' : 'f';
                break;  // a stray CR
            default:
                S += R < 1 ? std::string(80, 'e') : std::string(1, '\r');
                break;
        }
    }
    return S;
}

TEST(CountLinesTest, LongTextsAgreeWithTheByteParse) {
    std::mt19937 Rng(11);
    for (int Round = 0; Round < 600; ++Round) {
        const std::string Text = RandomText(Rng, Round % 7);
        for (size_t From : {size_t{0}, size_t{1}, size_t{3}, size_t{4033}}) {
            if (From > Text.size()) continue;
            const std::string Part = Text.substr(From);
            const auto* B = reinterpret_cast<const uint8_t*>(Part.data());
            const auto N = static_cast<uint32_t>(Part.size());
            const TPoint Want = ModelLimits(Part);
            ASSERT_EQ(CountLines(B, N), static_cast<uint32_t>(Want.Y))
                << "round " << Round << " from " << From << testing::PrintToString(Part);
            TPoint Lim{-1, -1};
            GetLimits(B, N, Lim);
            ASSERT_EQ(Lim, Want) << "round " << Round << " from " << From
                                 << testing::PrintToString(Part);
        }
    }
}

TEST(CountLinesTest, CursorLineAcrossBlocksAndTheGap) {
    std::mt19937 Rng(5);
    for (int Round = 0; Round < 120; ++Round) {
        const std::string Text = RandomText(Rng, Round % 7);
        TTestEditor E(Text);
        ASSERT_EQ(E.Limit.Y, ModelLimits(Text).Y + 1) << "round " << Round;
        for (int Move = 0; Move < 8; ++Move) {
            const auto P = static_cast<uint32_t>(Rng() % (Text.size() + 1));
            E.MoveTo(P);
            ASSERT_EQ(E.CurPos.Y, ModelLimits(Text.substr(0, P)).Y)
                << "round " << Round << " to " << P;
        }
    }
}

// LF-only text of N bytes: lines of 40 letters.
std::string LfText(size_t N) {
    std::string S(N, 'g');
    for (size_t I = 40; I < N; I += 41) S[I] = '\n';
    return S;
}

// A CR LF pair walked across block edges after a long line, followed by a
// line as long as it or longer, ended or not.
TEST(CountLinesTest, LongLinesAroundPairsAtBlockEdges) {
    for (size_t First : {62u, 100u})
        for (size_t K = 0; K < 130; ++K)
            for (size_t Tail : {0u, 30u, 62u, 200u})
                for (const char* End : {"", "\n"}) {
                    const std::string Text = std::string(First, 'a') + '\n' + std::string(K, 'b') +
                                             "\r\n" + std::string(Tail, 'c') + End;
                    const auto* B = reinterpret_cast<const uint8_t*>(Text.data());
                    const TPoint Want = ModelLimits(Text);
                    TPoint Lim;
                    GetLimits(B, uint32_t(Text.size()), Lim);
                    ASSERT_EQ(Lim, Want) << First << " " << K << " " << Tail << " " << *End;
                    ASSERT_EQ(CountLines(B, uint32_t(Text.size())), uint32_t(Want.Y));
                }

    // The LF of a CR LF opens a block, and the line after it is exactly as
    // long as the longest before it: the LF is no part of the line.
    std::string Text = std::string(62, 'a') + "\r\n";
    for (int I = 0; I < 31; ++I) Text += "x\n";
    Text += "y\r\n" + std::string(62, 'c') + "\n";
    ASSERT_EQ(Text[127], '\r');
    TPoint Lim;
    GetLimits(reinterpret_cast<const uint8_t*>(Text.data()), uint32_t(Text.size()), Lim);
    EXPECT_EQ(Lim, ModelLimits(Text));
    EXPECT_EQ(Lim.X, 62);
}

// A pair whose two bytes fall on both sides of the end of a long LF-only
// stretch, or on both sides of the gap with a long LF-only text after it.
TEST(CountLinesTest, PairsAroundLongLfOnlyStretches) {
    for (const char* Pair : {"\r\n", "\n\r", "\n\n", "\r\r"}) {
        for (size_t At : {4031u, 4032u, 4033u, 8064u}) {
            std::string Text = LfText(At - 1) + Pair + LfText(9000);
            const auto* B = reinterpret_cast<const uint8_t*>(Text.data());
            const TPoint Want = ModelLimits(Text);
            EXPECT_EQ(CountLines(B, uint32_t(Text.size())), uint32_t(Want.Y))
                << testing::PrintToString(Pair) << " at " << At;
            TPoint Lim;
            GetLimits(B, uint32_t(Text.size()), Lim);
            EXPECT_EQ(Lim, Want) << testing::PrintToString(Pair) << " at " << At;

            // The gap between the two bytes of the pair: the cursor runs
            // over the long text after it and back.
            TTestEditor E(Text);
            E.MoveTo(uint32_t(At));
            EXPECT_EQ(E.CurPos.Y, ModelLimits(Text.substr(0, At)).Y);
            E.MoveTo(E.BufLen);
            EXPECT_EQ(E.CurPos.Y, Want.Y) << testing::PrintToString(Pair) << " at " << At;
            E.MoveTo(uint32_t(At));
            EXPECT_EQ(E.CurPos.Y, ModelLimits(Text.substr(0, At)).Y);
        }
    }
}

}  // namespace
