// The checkpoint cache gives the same line-start states as colouring the
// whole text from its start, across edits anywhere, with the text in two
// pieces as the editor's gap leaves it.
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "editor/syntax_cache.h"
#include "syntax_fixture.h"

namespace {

// Asks the cache for the state of every line start, in the given order,
// and compares each with the reference.
void ExpectAllStates(TSyntaxCache& Cache, const TTextSource& Text, bool Backwards = false) {
    auto Ref = ReferenceStates(Text);
    if (Backwards) std::reverse(Ref.begin(), Ref.end());
    for (const auto& [Pos, State] : Ref)
        ASSERT_EQ(Cache.StateAt(Pos).Packed(), State.Packed()) << "line start " << Pos;
}

// A C text of N lines of about 30 bytes with comments, strings, a
// continued directive now and then.
std::string CText(int Lines) {
    std::string S;
    for (int I = 0; I < Lines; ++I) {
        switch (I % 7) {
            case 0:
                S += "/* block " + std::to_string(I) + " */\n";
                break;
            case 1:
                S += "int f" + std::to_string(I) + "(void) {\n";
                break;
            case 2:
                S += "\tPORTB = \"x*/y\"; // note\n";
                break;
            case 3:
                S += "#define M(a) \\\n";
                break;
            case 4:
                S += "\t((a) + '\\'')\n";
                break;
            case 5:
                S += "\treturn 0x1F;\n";
                break;
            default:
                S += "}\n";
                break;
        }
    }
    return S;
}

void Replace(TSplitText& T, TSyntaxCache& C, uint32_t Pos, uint32_t Removed, std::string_view Ins) {
    T.Bytes.replace(Pos, Removed, Ins);
    T.Split = Pos + static_cast<uint32_t>(Ins.size());  // the cursor after the edit
    C.Edited(Pos, Removed, static_cast<uint32_t>(Ins.size()));
}

TEST(SyntaxCache, StatesMatchTheFullPassInAnyOrder) {
    TSplitText T(CText(3000), 40000);
    TSyntaxCache Cache(T, nullptr, 256);
    ExpectAllStates(Cache, T, /*Backwards=*/true);
    ExpectAllStates(Cache, T);
    EXPECT_GT(Cache.CheckpointCount(), 100u);  // the walk left checkpoints behind
}

TEST(SyntaxCache, BlockCommentOpenedAndClosedFarAbove) {
    TSplitText T(CText(3000), 0);
    TSyntaxCache Cache(T, nullptr, 256);
    const uint32_t Bottom = T.LineStart(T.Length() - 1);
    const TSyntaxState Before = Cache.StateAt(Bottom);
    EXPECT_EQ(Before.Mode(), TSyntaxState::Code);

    // "/*" typed at the start of line 1 comments out everything down to the
    // next "*/" of the text (in line 2); the lines after that are code again.
    const uint32_t Line2 = T.NextLine(0);
    Replace(T, Cache, Line2, 0, "/");
    Replace(T, Cache, Line2 + 1, 0, "*");
    EXPECT_EQ(Cache.StateAt(T.NextLine(Line2)).Mode(), TSyntaxState::BlockComment);
    ExpectAllStates(Cache, T);

    // Opened with no end anywhere: the bottom line is inside the comment.
    T.Bytes.erase(Line2 + 2);
    T.Split = 0;
    Cache.Reset();
    Replace(T, Cache, Line2 + 2, 0, std::string(3000, 'x') + "\n" + CText(500));
    std::string Rest = T.Bytes.substr(Line2 + 2);
    for (size_t I = 0; (I = Rest.find("*/", I)) != std::string::npos;) Rest.replace(I, 2, "+/");
    T.Bytes.replace(Line2 + 2, std::string::npos, Rest);
    Cache.Reset();
    EXPECT_EQ(Cache.StateAt(T.LineStart(T.Length() - 1)).Mode(), TSyntaxState::BlockComment);

    // Closing it again at the top brings the old states back below.
    Replace(T, Cache, Line2 + 2, 0, "*/");
    ExpectAllStates(Cache, T);
}

TEST(SyntaxCache, TypingOnOneLineKeepsCheckpointsUsable) {
    TSplitText T(CText(2000), 0);
    TSyntaxCache Cache(T, nullptr, 256);
    ExpectAllStates(Cache, T);
    const size_t Known = Cache.ValidCheckpoints();
    // Type a line in the middle, key by key, colouring the cursor line after
    // each key as the view does.
    uint32_t P = T.NextLine(T.LineStart(T.Length() / 2));
    std::vector<TSyntaxClass> Out(200);
    for (char C : std::string("x = \"a/*b\"; /* c */ // d\n")) {
        Replace(T, Cache, P, 0, std::string(1, C));
        ++P;
        Cache.ColourLine(T.LineStart(P - 1), Out);
    }
    // The checkpoints above the edit stayed valid; one walk revalidates
    // those below it because the states there did not change.
    EXPECT_GE(Cache.ValidCheckpoints(), Known / 2 - 1);
    Cache.StateAt(T.Length());
    EXPECT_GE(Cache.ValidCheckpoints() + 1, Known);
    ExpectAllStates(Cache, T);
}

// A walk that stopped half way leaves the checkpoints after it unchecked;
// a later edit above must not let them count as right.
TEST(SyntaxCache, CheckpointsNotYetCheckedStayUnchecked) {
    std::string Text;
    for (int I = 0; I < 400; ++I) Text += "a;\n";
    TSplitText T(Text, 0);
    TSyntaxCache Cache(T, nullptr, 64);
    EXPECT_EQ(Cache.StateAt(T.Length()), TSyntaxState{});
    for (const char* Opener : {"/*", "#if 0\n"}) {
        SCOPED_TRACE(Opener);
        Replace(T, Cache, 0, 0, Opener);
        Cache.StateAt(T.Length() / 2);  // checks the first half only
        Replace(T, Cache, 0, 0, " ");   // the same states after it
        ExpectAllStates(Cache, T);
        Replace(T, Cache, 0, static_cast<uint32_t>(std::strlen(Opener)) + 1, "");
        ExpectAllStates(Cache, T);
    }
}

// Random edits of every kind anywhere, with states asked for at random
// lines in between: the cache must always answer as the full pass does.
TEST(SyntaxCache, RandomEditsAgreeWithTheFullPass) {
    const char* Pieces[] = {"/*",      "*/",      "//",         "\"",
                            "'",       "\\",      "\\\n",       "#",
                            "\n",      "\r\n",    "\r",         "\n\r",
                            "x",       " ",       "int a;\n",   "#define Q \\\n",
                            "\"s\\\n", "#if 0\n", "#ifdef A\n", "#else\n",
                            "#endif\n"};
    for (uint32_t Seed : {1u, 2u, 3u}) {
        std::mt19937 Rng(Seed);
        TSplitText T(CText(400), 0);
        TSyntaxCache Cache(T, nullptr, 64);
        for (int Step = 0; Step < 400; ++Step) {
            const uint32_t Len = T.Length();
            const uint32_t Pos = Len ? Rng() % (Len + 1) : 0;
            const uint32_t Removed = Rng() % 3 == 0 ? std::min<uint32_t>(Rng() % 40, Len - Pos) : 0;
            std::string Ins;
            for (int I = static_cast<int>(Rng() % 3); I > 0; --I)
                Ins += Pieces[Rng() % std::size(Pieces)];
            Replace(T, Cache, Pos, Removed, Ins);
            const auto Ref = ReferenceStates(T);
            for (int Q = 0; Q < 5; ++Q) {
                const auto& [LinePos, State] = Ref[Rng() % Ref.size()];
                ASSERT_EQ(Cache.StateAt(LinePos).Packed(), State.Packed())
                    << "seed " << Seed << " step " << Step << " line start " << LinePos;
            }
        }
        ExpectAllStates(Cache, T);
    }
}

TEST(SyntaxCache, ColourLineAcrossTheGapAndLongLines) {
    // The line "int x;" lies on both sides of the split.
    TSplitText T("/* a\n*/ int x; // c\n", 10);
    TSyntaxCache Cache(T);
    std::vector<TSyntaxClass> Out(32);
    const auto L = Cache.ColourLine(5, Out);
    EXPECT_EQ(L.Length, 14u);
    EXPECT_EQ(Letters({Out.begin(), Out.begin() + L.Coloured}), "CCTYYYTTTTCCCC");
    EXPECT_TRUE(L.EndKnown);

    // A line of megabytes is coloured only as far as it is drawn.
    TSplitText Long("int " + std::string(200000, 'a') + " /*\nx", 0);
    TSyntaxCache C2(Long);
    std::vector<TSyntaxClass> Few(8);
    const auto L2 = C2.ColourLine(0, Few);
    EXPECT_EQ(L2.Coloured, 8u);
    EXPECT_FALSE(L2.EndKnown);
    EXPECT_EQ(Letters(Few), "YYYTTTTT");
    // Its end state is still found when the next line is asked for.
    EXPECT_EQ(C2.StateAt(Long.NextLine(0)).Mode(), TSyntaxState::BlockComment);
}

}  // namespace

namespace {

// Lines longer than the stretch in which CRs are looked for, ended by CR,
// LF CR and CR LF, with the gap inside them.
TEST(SyntaxCache, LongLinesWithEveryKindOfBreak) {
    const std::string Long(150'000, 'x');
    const std::string S = "a /*" + Long + "\r*/ b\n\r\"s" + Long + "\\\r\nt\" /*\r\n" + Long +
                          " */ c\r#define D \\\n" + Long + "\nint";
    for (uint32_t Split : {0u, 1000u, 150'010u, static_cast<uint32_t>(S.size() / 2)}) {
        TSplitText T(S, Split);
        TSyntaxCache Cache(T, nullptr, 256);
        ExpectAllStates(Cache, T, /*Backwards=*/true);
        TSyntaxCache Fresh(T, nullptr, 256);
        ExpectAllStates(Fresh, T);
    }
}

}  // namespace

namespace {

// With walks bounded as on a key, a state far from any known one is a guess
// (and says so); the idle work makes every state known again after edits,
// right as the full pass has it.
TEST(SyntaxCache, BoundedWalksGuessAndIdleWorkSettlesEveryState) {
    const char* Pieces[] = {"/*", "*/", "\"", "\\\n", "\n", "x", "#if 0\n", "#endif\n", "//"};
    std::mt19937 Rng(11);
    TSplitText T(CText(2000), 0);
    TSyntaxCache Cache(T, nullptr, 64);
    Cache.WalkLimit = 512;
    for (int Step = 0; Step < 150; ++Step) {
        const uint32_t Len = T.Length();
        const uint32_t Pos = Rng() % (Len + 1);
        std::string Ins = Pieces[Rng() % std::size(Pieces)];
        Replace(T, Cache, Pos, std::min<uint32_t>(Rng() % 4, Len - Pos), Ins);
        // Some idle work, not always all of it.
        for (int I = static_cast<int>(Rng() % 4); I > 0 && Cache.Advance(700);) --I;
        const auto Ref = ReferenceStates(T);
        for (int Q = 0; Q < 5; ++Q) {
            const auto& [LinePos, State] = Ref[Rng() % Ref.size()];
            const bool Settled = Cache.Settled(LinePos);
            Cache.ClearGuessed();
            const TSyntaxState Got = Cache.StateAt(LinePos);
            ASSERT_EQ(Cache.Guessed(), !Settled) << "step " << Step;
            if (Settled) {
                ASSERT_EQ(Got.Packed(), State.Packed()) << "step " << Step;
            }
        }
    }
    while (Cache.Advance(700)) {
    }
    Cache.ClearGuessed();
    ExpectAllStates(Cache, T);
    EXPECT_FALSE(Cache.Guessed());
}

// What is opened at the top reaches a line 10,000 lines below once the idle
// work is done, also when the key path alone may not walk that far.
TEST(SyntaxCache, WhatIsOpenedFarAboveReachesTheEndThroughIdleWork) {
    const struct {
        const char* Name;
        const char* Top;
        uint8_t Mode;
        bool Skipped;
    } Cases[] = {
        {"a block comment", "/* open\n", TSyntaxState::BlockComment, false},
        {"an #if 0 block", "#if 0\n", TSyntaxState::Code, true},
        {"closed again", "/* a */ #if 0\n#endif\n", TSyntaxState::Code, false},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        std::string Body;
        for (int I = 0; I < 10000; ++I) Body += "\tx = y + " + std::to_string(I) + ";\n";
        TSplitText T(Body, 0);
        TSyntaxCache Cache(T, nullptr);
        Cache.WalkLimit = 4096;
        const uint32_t Last = T.LineStart(T.Length() - 1);
        while (Cache.Advance(1 << 16)) {
        }
        Replace(T, Cache, 0, 0, C.Top);
        const uint32_t End = T.LineStart(T.Length() - 1);
        ASSERT_GT(End, Last);
        Cache.ClearGuessed();
        Cache.StateAt(End);
        EXPECT_TRUE(Cache.Guessed());
        while (Cache.Advance(1 << 16)) {
        }
        Cache.ClearGuessed();
        const TSyntaxState S = Cache.StateAt(End);
        EXPECT_FALSE(Cache.Guessed());
        EXPECT_EQ(S.Mode(), C.Mode);
        EXPECT_EQ(S.Skip != 0, C.Skipped);
        EXPECT_EQ(S.Packed(), ReferenceStates(T).back().second.Packed());
    }
}

}  // namespace
