// The C colouring of single lines and of lines that carry state down.
#include <gtest/gtest.h>

#include <random>

#include "editor/avr_registers.h"
#include "syntax_fixture.h"

namespace {

struct TLineCase {
    const char* Text;
    const char* Classes;  // letters as in ClassLetter, one per byte
};

const TAvrRegisters* M328() {
    return AvrRegistersFor("atmega328p");
}

TEST(Highlight, TrickyLines) {
    const TLineCase Cases[] = {
        {R"(s = "/*";)", "TTTTSSSST"},
        {R"(c = '\'';)", "TTTTHHHHT"},
        {R"(x = "a\"b";)", "TTTTSSSSSST"},
        {R"(#define X "a" /* c */)", "PPPPPPPPPPSSSPCCCCCCC"},
        {R"(#include <avr/io.h> // x)", "PPPPPPPPPSSSSSSSSSSPCCCC"},
        {R"(  # include "a.h")", "PPPPPPPPPPPPSSSSS"},
        {"a /* b */ c // d", "TTCCCCCCCTTTCCCC"},
        {"int x = 0x1Fu + 1e-3f + 0b1010;", "YYYTTTTTNNNNNTTTNNNNNTTTNNNNNNT"},
        {"n = 08 + 0b102 + 1e + 0x;", "TTTTTTTTTTTTTTTTTTTTTTTTT"},
        {"n = 10UL + 017 + .5L + 0x1.8p3;", "TTTTNNNNTTTNNNTTTNNNTTTNNNNNNNT"},
        {"static volatile uint8_t v;", "KKKKKKTKKKKKKKKTYYYYYYYTTT"},
        {"PORTB |= DDRD; UDR0 = PORTX;", "RRRRRTTTTRRRRTTRRRRTTTTTTTTT"},
        {"u8\"x\" L'y' uint8_tx", "SSSSSTHHHHTTTTTTTTT"},
        {"x1 = y2;", "TTTTTTTT"},
        {"\"open", "SSSSS"},
    };
    for (const auto& C : Cases) {
        const std::string_view T(C.Text);
        std::vector<TSyntaxClass> Cs(T.size());
        const TSyntaxState End = HighlightCLine({}, Bytes(T), Cs, M328());
        EXPECT_EQ(Letters(Cs), C.Classes) << C.Text;
        // None of them leaves anything open for the next line.
        EXPECT_EQ(End, TSyntaxState{}) << C.Text;
    }
}

TEST(Highlight, StateCarriedAcrossLines) {
    struct TCase {
        const char* Text;
        std::vector<std::string> Classes;
    } Cases[] = {
        // A block comment over three lines, code after it.
        {"a /* b\nc\nd */ e", {"TTCCCC", "C", "CCCCTT"}},
        // A // comment continued by a backslash, then code again.
        {"// a \\\nb\nc", {"CCCCCC", "C", "T"}},
        // Blanks after the joining backslash still join.
        {"// a \\  \nb", {"CCCCCCCC", "C"}},
        // A directive continued, with a comment spanning into its next line.
        {"#define A 1 \\\n  + 2 /* x\n y */ + 3\nint",
         {"PPPPPPPPPPPPP", "PPPPPPCCCC", "CCCCCPPPP", "YYY"}},
        // A string continued by a backslash.
        {"s = \"ab\\\ncd\"; x", {"TTTTSSSS", "SSSTTT"}},
        // The last backslash escapes what begins the next line: \\ then a
        // joining \ leave the quote on the next line escaped.
        {"s = \"a\\\\\n\"b\" + 1", {"TTTTSSSS", "SSSTTTN"}},
        // An unterminated literal ends with its line.
        {"s = 'a\nint", {"TTTTHH", "YYY"}},
        // A directive without a backslash ends with its line.
        {"#if X\nPORTB", {"PPPPP", "RRRRR"}},
    };
    for (const auto& C : Cases) EXPECT_EQ(ColourLines(C.Text, M328()), C.Classes) << C.Text;
}

TEST(Highlight, IfZeroBlocksAreComment) {
    // One letter a line: the class of its first byte.
    const auto FirstOfEach = [](std::string_view Text) {
        std::string R;
        for (const std::string& L : ColourLines(Text)) R += L.empty() ? '-' : L[0];
        return R;
    };
    const struct {
        const char* Name;
        const char* Text;
        const char* Lines;
    } Cases[] = {
        {"a block", "#if 0\nx;\ny;\n#endif\nx;", "PCCPT"},
        {"up to #else", "#if 0\nx;\n#else\nx;\n#endif\nx;", "PCPTPT"},
        {"up to #elif", "#if 0\nx;\n#elif A\nx;\n#endif", "PCPTP"},
        {"nested conditionals are counted",
         "#if 0\n#ifdef A\nx;\n#else\nx;\n#endif\n#if 1\n#endif\nx;\n#endif\nx;", "PCCCCCCCCPT"},
        {"nested #if 0", "#if 0\n#if 0\nx;\n#endif\nx;\n#endif\nx;", "PCCCCPT"},
        {"blanks and a comment around it", "  #  if  0 // off\nx;\n # endif\nx;", "PCPT"},
        {"in a block comment", "/* #if 0 */\nx;\n/*\n#if 0\n*/\nx;", "CTCCCT"},
        {"an #endif in a comment in the block", "#if 0\n/* #endif */\nx;\n#endif\nx;", "PCCPT"},
        {"a block comment across its #endif", "#if 0\n/*\n#endif\n*/\nx;\n#endif\nx;", "PCCCCPT"},
        {"not a plain 0", "#if 0 && A\nx;\n#if 01\nx;\n#if 10\nx;", "PTPTPT"},
        {"#ifdef, #elif 0 and a stray #endif", "#ifdef A\nx;\n#elif 0\nx;\n#endif\n#endif\nx;",
         "PTPTPPT"},
    };
    for (const auto& C : Cases) EXPECT_EQ(FirstOfEach(C.Text), C.Lines) << C.Name;

    // Every byte of a line in the block, literals and numbers too.
    EXPECT_EQ(ColourLines("#if 0\nint s = \"a\"; // 1\n#endif"),
              (std::vector<std::string>{"PPPPP", std::string(17, 'C'), "PPPPPP"}));
    // The line break state says the block is open, and how deep.
    std::vector<TSyntaxClass> Cs(8);
    TSyntaxState S = HighlightCLine({}, Bytes("#if 0"), Cs, nullptr);
    EXPECT_EQ(S.Skip, 1);
    S = HighlightCLine(S, Bytes("#ifndef A"), Cs, nullptr);
    EXPECT_EQ(S.Skip, 2);
    EXPECT_EQ(S, AdvanceCLine(AdvanceCLine({}, Bytes("#if 0")), Bytes("#ifndef A")));
}

TEST(Highlight, NumbersAsTheCompilerTakesThem) {
    // Checked against avr-gcc: these compile as numbers...
    for (const char* Good :
         {"0",      "00",   "017",   "123",    "0x1Fu",  "0X1fUL", "1LLU",    "1uLL",
          "0b1010", "0B1u", "1e-3f", "1.f",    ".5L",    "1.",     "0x1.8p3", "0x.8p-1",
          "1E+10",  "0.5k", "1k",    "0.25hr", "0.5ulk", "1i",     "2.0fj",   "1.0df"})
        EXPECT_TRUE(IsCNumber(Good)) << Good;
    // ...and these are rejected.
    for (const char* Bad : {"08", "09.x", "0b102", "0b", "0x", "1e", "1e+", "0x1Fz", "1lL", "0xe+1",
                            "1.0f16", "0x1.8", "1uu", "1lul", ".", "0b2"})
        EXPECT_FALSE(IsCNumber(Bad)) << Bad;
}

TEST(Highlight, KeywordsAndTypes) {
    for (const char* K : {"while", "return", "volatile", "restrict", "inline", "_Static_assert",
                          "__attribute__", "__flash"})
        EXPECT_TRUE(IsCKeyword(K)) << K;
    for (const char* T : {"int", "_Bool", "uint8_t", "int_least16_t", "uint_fast64_t", "uintptr_t",
                          "intmax_t", "size_t"})
        EXPECT_TRUE(IsCTypeName(T)) << T;
    for (const char* N : {"While", "uint8", "main", "PORTB", ""}) {
        EXPECT_FALSE(IsCKeyword(N)) << N;
        EXPECT_FALSE(IsCTypeName(N)) << N;
    }
}

TEST(Highlight, OnlyTheRequestedBytesAreWrittenAndTheStateIsTheSame) {
    const std::string_view Line = "x = 1; /* open";
    std::vector<TSyntaxClass> Cs(4, TSyntaxClass::Register);
    const TSyntaxState End = HighlightCLine({}, Bytes(Line), std::span(Cs).first(2), nullptr);
    EXPECT_EQ(Letters(Cs), "TTRR");
    EXPECT_EQ(End.Mode(), TSyntaxState::BlockComment);
}

// The fast state-only pass must agree with the colouring pass on every
// line: random lines built from the bytes that matter.
TEST(Highlight, StateOnlyPassAgreesWithColouring) {
    const char* Pieces[] = {"/*", "*/", "//", "\"",      "'",  "\\", "#", " ", "\t",   "a",
                            "1",  "<",  ">",  "include", "u8", "L",  "*", "/", "x\\ ", "0x1e+"};
    std::mt19937 Rng(1234);
    for (int Round = 0; Round < 20000; ++Round) {
        std::string L;
        const int N = static_cast<int>(Rng() % 8);
        for (int I = 0; I < N; ++I) L += Pieces[Rng() % std::size(Pieces)];
        const TSyntaxState In{
            static_cast<uint8_t>(Rng() % 5 | (Rng() % 2 ? 8 : 0) | (Rng() % 4 == 0 ? 16 : 0))};
        std::vector<TSyntaxClass> Cs(L.size());
        ASSERT_EQ(HighlightCLine(In, Bytes(L), Cs, nullptr), AdvanceCLine(In, Bytes(L)))
            << "line [" << L << "] from state " << int(In.Bits);
    }
}

}  // namespace

namespace {

TEST(Highlight, AttributesKeepTheEditorsBackground) {
    struct {
        TSyntaxClass C;
        uint8_t OnBlue;  // over yellow on blue, the editor's text colour
    } Cases[] = {
        {TSyntaxClass::Text, 0x1E},         {TSyntaxClass::Comment, 0x17},
        {TSyntaxClass::String, 0x1A},       {TSyntaxClass::Char, 0x1A},
        {TSyntaxClass::Preprocessor, 0x1B}, {TSyntaxClass::Keyword, 0x1F},
        {TSyntaxClass::Type, 0x1F},         {TSyntaxClass::Number, 0x1C},
        {TSyntaxClass::Register, 0x1D},
    };
    for (const auto& C : Cases) {
        EXPECT_EQ(SyntaxAttribute(C.C, 0x1E), C.OnBlue) << static_cast<int>(C.C);
        // Another background stays, only the foreground follows the class.
        EXPECT_EQ(SyntaxAttribute(C.C, 0x30) & 0xF0, 0x30);
    }
}

TEST(Highlight, WhichFilesAreC) {
    for (const char* Yes : {"main.c", "io.h", "/home/x/BLINK.C", "A.H", "a.b.c"})
        EXPECT_TRUE(IsCSourceName(Yes)) << Yes;
    for (const char* No : {"main.cpp", "notes.txt", "c", ".c", "/dir/.h", "Makefile", "x.hc", ""})
        EXPECT_FALSE(IsCSourceName(No)) << No;
}

}  // namespace
