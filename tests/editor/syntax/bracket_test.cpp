// Matching brackets across lines, past brackets in comments and literals,
// within a bounded distance.
#include <gtest/gtest.h>

#include "editor/bracket_match.h"
#include "editor/syntax_cache.h"
#include "syntax_fixture.h"

namespace {

const std::string Src =
    "int f(int a) {\n"              // 0..14
    "\tif (a > ')') /* } ( */ {\n"  // 15..
    "\t\ts = \"{[(\";\n"
    "\t}\n"
    "\treturn g[a];  // ]\n"
    "}\n";

TEST(BracketMatch, PartnersAcrossLinesSkippingCommentsAndLiterals) {
    TSplitText T(Src, 30);  // the gap in the middle of line 1
    TSyntaxCache Cache(T);
    auto At = [](std::string_view Piece, uint32_t Offset) {
        return static_cast<uint32_t>(Src.find(Piece)) + Offset;
    };
    const uint32_t Open = At("{\n", 0), Close = static_cast<uint32_t>(Src.rfind('}'));
    const uint32_t IfOpen = At("{\n\t\ts", 0), IfClose = At("\t}\n", 1);
    const uint32_t ParOpen = At("if (", 3), ParClose = At("')')", 3);
    const uint32_t Idx = At("g[", 1), IdxEnd = At("];", 0);
    struct {
        uint32_t Cursor;
        uint32_t Bracket, Partner;
    } Cases[] = {
        {Open, Open, Close},        // on an opener
        {Close, Close, Open},       // on a closer
        {Close + 1, Close, Open},   // just after a closer
        {IfOpen, IfOpen, IfClose},  // over a "}" in a comment and one in a string
        {IfClose, IfClose, IfOpen},
        {ParOpen, ParOpen, ParClose},  // over the ')' character literal
        {ParClose + 1, ParClose, ParOpen},
        {Idx, Idx, IdxEnd},  // not the ']' in the // comment
    };
    for (const auto& C : Cases) {
        const TBracketMatch M = MatchBracket(Cache, C.Cursor);
        EXPECT_TRUE(M.OnBracket) << C.Cursor;
        EXPECT_EQ(M.Bracket, C.Bracket) << C.Cursor;
        EXPECT_TRUE(M.Found) << C.Cursor;
        EXPECT_EQ(M.Partner, C.Partner) << C.Cursor;
    }
}

TEST(BracketMatch, NoBracketInCodeNoMatch) {
    TSplitText T(Src, 0);
    TSyntaxCache Cache(T);
    // Inside the comment, inside the string, on a letter.
    for (uint32_t Cursor :
         {static_cast<uint32_t>(Src.find("( */")), static_cast<uint32_t>(Src.find("[(")), 1u}) {
        const TBracketMatch M = MatchBracket(Cache, Cursor);
        EXPECT_FALSE(M.OnBracket) << Cursor;
        EXPECT_FALSE(M.Found) << Cursor;
    }
}

TEST(BracketMatch, UnbalancedOrTooFarIsNotFound) {
    // An opener never closed, in a big text: the search gives up at its
    // distance instead of reading everything.
    std::string Big = "f(\n";
    while (Big.size() < 3'000'000) Big += "\tx = y + z; /* ) */\n";
    TSplitText T(Big, 0);
    TSyntaxCache Cache(T);
    TBracketMatch M = MatchBracket(Cache, 1, 4096);
    EXPECT_TRUE(M.OnBracket);
    EXPECT_FALSE(M.Found);

    // A partner beyond the distance is not found; within it, it is.
    const std::string Far = "(" + std::string(5000, ' ') + ")";
    TSplitText F(Far, 0);
    TSyntaxCache FC(F);
    EXPECT_FALSE(MatchBracket(FC, 0, 4096).Found);
    EXPECT_FALSE(MatchBracket(FC, 5001, 4096).Found);
    EXPECT_EQ(MatchBracket(FC, 0, 8192).Partner, 5001u);
    EXPECT_EQ(MatchBracket(FC, 5001, 8192).Partner, 0u);
}

TEST(BracketMatch, DeepInsideAHugeLineIsLeftAlone) {
    // One line of 2 MB: a bracket near its start is matched, one deep
    // inside it is not looked at.
    const std::string S = "f(a) " + std::string(2'000'000, 'x') + " g(b)";
    TSplitText T(S, 0);
    TSyntaxCache Cache(T);
    EXPECT_EQ(MatchBracket(Cache, 1, 4096).Partner, 3u);
    const TBracketMatch Deep = MatchBracket(Cache, static_cast<uint32_t>(S.size() - 3), 4096);
    EXPECT_FALSE(Deep.OnBracket);
    // With a distance that reaches it, it is.
    EXPECT_TRUE(MatchBracket(Cache, static_cast<uint32_t>(S.size() - 3), 4'000'000).Found);
}

TEST(BracketMatch, BackwardsOverManyStretches) {
    // The partner lies more than one backwards stretch above, with nested
    // pairs of the same kind between.
    std::string S = "{\n";
    for (int I = 0; I < 5000; ++I) S += "\t{ a; } /* { */\n";
    S += "}\n";
    TSplitText T(S, static_cast<uint32_t>(S.size() / 2));
    TSyntaxCache Cache(T, nullptr, 512);
    const TBracketMatch M = MatchBracket(Cache, static_cast<uint32_t>(S.size() - 2));
    ASSERT_TRUE(M.Found);
    EXPECT_EQ(M.Partner, 0u);
}

}  // namespace
