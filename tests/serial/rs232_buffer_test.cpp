// The monitor's terminal rules, scrolling, wrapping and blink arithmetic,
// on the screen buffer alone.
#include "serial/rs232_buffer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::string Line(const TRS232Buffer& b, int z) {
    std::string s(b.OWValue[static_cast<size_t>(z)].Text());
    return s.substr(0, s.find_last_not_of(' ') + 1);
}

// Raw unless said: the plain terminal rules.
TRS232Buffer Fed(std::string_view input, TLineEnds ends = TLineEnds::Raw) {
    TRS232Buffer b;
    b.LineEnds = ends;
    for (char c : input) b.AddChar(static_cast<uint8_t>(c));
    return b;
}

}  // namespace

TEST(RS232Buffer, TerminalRules) {
    struct Case {
        const char* Name;
        std::string Input;
        TLineEnds Ends;
        std::vector<std::string> Lines;  // lines 0.. as shown, "_" is the mark
        int Zeil, Spal;
        char Last;
    };
    const Case cases[] = {
        {"empty", "", TLineEnds::Raw, {"_"}, 0, 1, ' '},
        {"printable", "AB", TLineEnds::Raw, {"AB_"}, 0, 3, ' '},
        {"CR returns without a new line", "AB\rC", TLineEnds::Raw, {"C_"}, 0, 2, 'B'},
        {"CR starts a new line when CR is the line end",
         "AB\rC",
         TLineEnds::CR,
         {"AB", "C_"},
         1,
         2,
         ' '},
        {"LF keeps the column", "AB\nC", TLineEnds::Raw, {"AB", "  C_"}, 1, 4, ' '},
        {"CR LF", "AB\r\nC", TLineEnds::Raw, {"AB", "C_"}, 1, 2, ' '},
        {"CR LF is one new line by default", "AB\r\nC", TLineEnds::Any, {"AB", "C_"}, 1, 2, ' '},
        {"BS erases the character to the left", "ABC\b", TLineEnds::Raw, {"AB_"}, 0, 3, ' '},
        {"BS twice", "ABC\b\bX", TLineEnds::Raw, {"AX_"}, 0, 3, ' '},
        {"BS at column 1 does nothing", "\bA", TLineEnds::Raw, {"A_"}, 0, 2, ' '},
        {"BS after CR keeps the text right of it", "ABC\r\b", TLineEnds::Raw, {"_BC"}, 0, 1, 'A'},
        {"control codes are not shown",
         "A\x07\x1b\x01\x1f\x7f"
         "B",
         TLineEnds::Raw,
         {"A\x7f"
          "B_"},
         0,
         4,
         ' '},
        {"codes 128..255 are printable", "\x80\xff", TLineEnds::Raw, {"\x80\xff_"}, 0, 3, ' '},
        {"zero byte shows nothing", std::string(1, '\0'), TLineEnds::Raw, {"_"}, 0, 1, ' '},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TRS232Buffer b = Fed(c.Input, c.Ends);
        for (size_t i = 0; i < c.Lines.size(); ++i)
            EXPECT_EQ(Line(b, static_cast<int>(i)), c.Lines[i]);
        EXPECT_EQ(Line(b, static_cast<int>(c.Lines.size())), "");
        EXPECT_EQ(b.ZeilCnt, c.Zeil);
        EXPECT_EQ(b.SpalCnt, c.Spal);
        EXPECT_EQ(b.LastValue, c.Last);
    }
}

TEST(RS232Buffer, WrapsBeforeTheLastColumn) {
    std::string s77(77, 'a');
    TRS232Buffer b = Fed(s77);
    // 77 characters fill the line; the cursor stands in column 78.
    EXPECT_EQ(Line(b, 0), s77 + "_");
    EXPECT_EQ(b.SpalCnt, 78);
    b.AddChar('b');
    EXPECT_EQ(Line(b, 0), s77);
    EXPECT_EQ(Line(b, 1), "b_");
    EXPECT_EQ(b.ZeilCnt, 1);
    EXPECT_EQ(b.SpalCnt, 2);
    // BS on the new line cannot go back onto the full one.
    b.AddChar(8);
    b.AddChar(8);
    EXPECT_EQ(Line(b, 1), "_");
    EXPECT_EQ(b.ZeilCnt, 1);

    // A line never shows more than SpalMax - 1 characters.
    TRS232Buffer long_ = Fed(std::string(77 * 3 + 5, 'x'));
    for (int z = 0; z < 3; ++z) EXPECT_EQ(Line(long_, z), std::string(77, 'x'));
    EXPECT_EQ(Line(long_, 3), "xxxxx_");
}

TEST(RS232Buffer, ScrollsAfterLine150) {
    std::string input;
    for (int i = 0; i < 160; ++i) input += "L" + std::to_string(i) + "\r\n";
    TRS232Buffer b = Fed(input);
    // 160 new lines: lines 0..9 are gone, the cursor stays on line 150.
    EXPECT_EQ(b.ZeilCnt, 150);
    EXPECT_EQ(Line(b, 0), "L10");
    EXPECT_EQ(Line(b, 149), "L159");
    EXPECT_EQ(Line(b, 150), "_");
    b.AddChar('\n');
    EXPECT_EQ(Line(b, 0), "L11");
    EXPECT_EQ(Line(b, 148), "L159");
    EXPECT_EQ(Line(b, 149), "");
    EXPECT_EQ(Line(b, 150), "_");

    // Wrapping on the last line scrolls too.
    TRS232Buffer w = Fed(std::string(150, '\n') + std::string(78, 'z'));
    EXPECT_EQ(w.ZeilCnt, 150);
    EXPECT_EQ(Line(w, 149), std::string(77, 'z'));
    EXPECT_EQ(Line(w, 150), "z_");
}

TEST(RS232Buffer, ClearBufferKeepsTheCounters) {
    TRS232Buffer b = Fed("abc\r\ndef");
    b.ClearBuffer();
    EXPECT_EQ(Line(b, 0), "_");
    EXPECT_EQ(Line(b, 1), "");
    EXPECT_EQ(b.LastValue, ' ');
    EXPECT_EQ(b.ZeilCnt, 1);
    EXPECT_EQ(b.SpalCnt, 4);
}

TEST(RS232Buffer, BlinkShowsTheMarkFrom38To69) {
    TRS232Buffer b = Fed("ab\rX");  // the mark covers the 'b' in column 2
    struct Step {
        int H;
        bool OffRedraw, OnRedraw;
        char Shown;
    };
    // h as the idle calls see it over two seconds, with both edge flags
    // clear at the start as after opening.
    const Step steps[] = {
        {0, false, false, '_'},  {5, false, false, '_'},  {33, false, false, '_'},
        {38, false, true, '_'},  {68, false, false, '_'}, {70, true, false, 'b'},
        {90, false, false, 'b'}, {10, false, false, 'b'}, {37, false, false, 'b'},
        {38, false, true, '_'},  {50, false, false, '_'}, {69, false, false, '_'},
        {99, true, false, 'b'},  {40, false, true, '_'},  {41, false, false, '_'},
    };
    int i = 0;
    for (const Step& s : steps) {
        SCOPED_TRACE("step " + std::to_string(i++) + " h=" + std::to_string(s.H));
        EXPECT_EQ(b.CursorOff(s.H), s.OffRedraw);
        EXPECT_EQ(b.CursorOn(s.H), s.OnRedraw);
        EXPECT_EQ(b.OWValue[0][2], s.Shown);
    }
    // The text under the mark was never lost.
    EXPECT_EQ(b.LastValue, 'b');
    EXPECT_EQ(b.OWValue[0][1], 'X');
}

TEST(RS232Buffer, DrivenOnlyAtItsStepsTheBlinkLooksAsDrivenEveryHundredth) {
    // The loop wakes the blink only at HundredthsToBlink's steps (and at the
    // clock's tick, h = 0): the mark must stand as it stands when every
    // hundredth is looked at, from any start.
    for (int start = 0; start < 100; ++start) {
        SCOPED_TRACE("start h=" + std::to_string(start));
        TRS232Buffer every = Fed("ab\rX");
        TRS232Buffer stepped = Fed("ab\rX");
        int next = start;
        for (int t = start; t < start + 300; ++t) {
            const int h = t % 100;
            every.CursorOff(h);
            every.CursorOn(h);
            if (t == next || h == 0) {
                stepped.CursorOff(h);
                stepped.CursorOn(h);
                if (t == next) next = t + TRS232Buffer::HundredthsToBlink(h);
            }
            ASSERT_EQ(stepped.OWValue[0][2], every.OWValue[0][2]) << "at t=" << t;
        }
    }
    // Two steps a second: the mark comes at 38 and goes at 70.
    EXPECT_EQ(TRS232Buffer::HundredthsToBlink(0), 38);
    EXPECT_EQ(TRS232Buffer::HundredthsToBlink(38), 32);
    EXPECT_EQ(TRS232Buffer::HundredthsToBlink(70), 68);
}

TEST(RS232Buffer, NotesStandOnLinesOfTheirOwn) {
    struct Case {
        const char* Name;
        std::string Before;
        TLineEnds Ends;
        std::vector<std::string> Lines;  // after the note "N" and then "x"
    };
    const Case cases[] = {
        {"on an empty screen", "", TLineEnds::Raw, {"N", "x_"}},
        {"below a line cut short", "ab", TLineEnds::Raw, {"ab", "N", "x_"}},
        {"below a line cut short, any line end", "ab", TLineEnds::Any, {"ab", "N", "x_"}},
        {"after a finished line", "ab\r\n", TLineEnds::Raw, {"ab", "N", "x_"}},
        {"after a finished line, CR", "ab\r", TLineEnds::CR, {"ab", "N", "x_"}},
        // A bare CR leaves the old text on the line: the note must not mix in.
        {"after a bare CR", "abc\r", TLineEnds::Raw, {"abc", "N", "x_"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TRS232Buffer b = Fed(c.Before, c.Ends);
        b.PutNote("N\r\x07");
        EXPECT_EQ(b.LineEnds, c.Ends);
        b.AddChar('x');
        std::vector<std::string> lines;
        for (int z = 0; z <= b.ZeilCnt; ++z) lines.push_back(Line(b, z));
        EXPECT_EQ(lines, c.Lines);
    }
}

namespace {

// The lines as the user reads them: the mark shows what it covers, trailing
// blanks and empty lines below the text left out.
std::vector<std::string> Shown(const TRS232Buffer& b) {
    std::vector<std::string> lines;
    for (int z = 0; z <= b.ZeilCnt; ++z) {
        std::string s(b.OWValue[static_cast<size_t>(z)].Text());
        if (z == b.ZeilCnt) s[static_cast<size_t>(b.SpalCnt - 1)] = b.LastValue;
        lines.push_back(s.substr(0, s.find_last_not_of(' ') + 1));
    }
    while (!lines.empty() && lines.back().empty()) lines.pop_back();
    return lines;
}

}  // namespace

TEST(RS232Buffer, LineEndMappings) {
    using L = std::vector<std::string>;
    const char* inputs[] = {"a\nb\n", "a\r\nb\r\n", "a\rb\r", "1\t2"};
    struct Row {
        TLineEnds Ends;
        L Want[4];  // for each input
    };
    const L tab{"1       2"};
    const Row rows[] = {
        {TLineEnds::Any, {{"a", "b"}, {"a", "b"}, {"a", "b"}, tab}},
        {TLineEnds::LF, {{"a", "b"}, {"a", "b"}, {"ab"}, tab}},
        {TLineEnds::CR, {{"ab"}, {"a", "b"}, {"a", "b"}, tab}},
        {TLineEnds::CRLF, {{"a", "b"}, {"a", "b"}, {"b"}, tab}},
        {TLineEnds::Raw, {{"a", " b"}, {"a", "b"}, {"b"}, tab}},
    };
    for (const Row& r : rows)
        for (size_t i = 0; i < 4; ++i) {
            SCOPED_TRACE("mapping " + std::to_string(static_cast<int>(r.Ends)) + ", input " +
                         std::to_string(i));
            const TRS232Buffer b = Fed(inputs[i], r.Ends);
            EXPECT_EQ(Shown(b), r.Want[i]);
        }
    // Every mapping but raw ends a line at column 1 of the next.
    for (const TLineEnds e : {TLineEnds::Any, TLineEnds::LF, TLineEnds::CR, TLineEnds::CRLF}) {
        const TRS232Buffer b = Fed(e == TLineEnds::CR ? "x\r" : "x\n", e);
        EXPECT_EQ(b.ZeilCnt, 1);
        EXPECT_EQ(b.SpalCnt, 1);
    }
    // By default CR LF split between reads is still one line end, and a
    // CR LF CR LF is an empty line between two.
    TRS232Buffer b = Fed("a\r", TLineEnds::Any);
    b.AddChar('\n');
    b.AddChar('b');
    EXPECT_EQ(Shown(b), (L{"a", "b"}));
    EXPECT_EQ(Shown(Fed("a\r\n\r\nb", TLineEnds::Any)), (L{"a", "", "b"}));
    EXPECT_EQ(Shown(Fed("a\n\rb", TLineEnds::Any)), (L{"a", "", "b"}));
}

TEST(RS232Buffer, TabsStopAtEveryEighthColumn) {
    struct Case {
        const char* Name;
        std::string Input;
        int Spal;  // where the cursor stands after it
        std::string Line0;
    };
    const Case cases[] = {
        {"from column 1", "\tx", 10, "        x"},
        {"from column 8", "1234567\tx", 10, "1234567 x"},
        {"from column 9", "12345678\tx", 18, "12345678        x"},
        {"two tabs", "a\t\tb", 18, "a               b"},
        {"over text, which stays", "abcdefghijk\r\tX", 10, "abcdefghXjk"},
        {"no further than the last column", std::string(75, 'a') + "\t\t", 78,
         std::string(75, 'a')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const TRS232Buffer b = Fed(c.Input, TLineEnds::CRLF);
        EXPECT_EQ(b.ZeilCnt, 0);
        EXPECT_EQ(b.SpalCnt, c.Spal);
        EXPECT_EQ(Shown(b), std::vector<std::string>{c.Line0});
    }
}

TEST(RS232Buffer, ANoteBetweenCrAndItsLfAddsNoEmptyLine) {
    TRS232Buffer b = Fed("ab\r", TLineEnds::Any);
    b.PutNote("N");
    for (const char c : std::string_view("\ncd")) b.AddChar(static_cast<uint8_t>(c));
    EXPECT_EQ(Shown(b), (std::vector<std::string>{"ab", "N", "cd"}));
}

// What arrives as UTF-8 is shown as its characters: each cell keeps the
// code point beside the code page 437 glyph the terminal falls back to; a
// byte that is no part of a character keeps its glyph; a wide character
// takes two cells. With UTF-8 off, every byte is a glyph as before.
TEST(RS232Buffer, Utf8IsShownAsItsCharacters) {
    struct Case {
        const char* Name;
        std::string Input;
        bool Utf8;
        std::u32string Codes;  // of the cells from column 1, 0 for a plain glyph
        std::string Glyphs;
        int Spal;
    };
    const char32_t Tail = WideTail;
    const Case cases[] = {
        {"letters", "h\xc3\xa9\xe2\x82\xac", true, {0, 0xE9, 0x20AC}, "h\x82?", 4},
        {"a stray byte", "a\xff", true, {0, 0}, "a\xff", 3},
        {"a sequence cut short",
         "\xc3"
         "A",
         true,
         {0, 0},
         "\xc3"
         "A",
         3},
        {"a sequence cut by a line end", "\xe4\xb8\r", true, {0, 0}, "\xe4\xb8", 1},
        {"an overlong form", "\xc0\xaf", true, {0, 0}, "\xc0\xaf", 3},
        {"wide",
         "\xe4\xb8\xad"
         "x",
         true,
         {0x4E2D, Tail, 0},
         "? x",
         4},
        {"a combining mark takes no cell", "e\xcc\x81", true, {0}, "e", 2},
        {"code page 437", "h\xc3\xa9", false, {0, 0, 0}, "h\xc3\xa9", 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TRS232Buffer b;
        b.LineEnds = TLineEnds::Raw;
        b.Utf8 = c.Utf8;
        for (char ch : c.Input) b.AddChar(static_cast<uint8_t>(ch));
        Str132 line = b.OWValue[0];
        line[b.SpalCnt] = b.LastValue;  // the cursor mark's place as the device left it
        line.Code(b.SpalCnt) = b.LastCode;
        for (size_t i = 0; i < c.Codes.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(line.Cp[i], c.Codes[i]);
            EXPECT_EQ(line.Ch[i], c.Glyphs[i]);
        }
        EXPECT_EQ(b.SpalCnt, c.Spal);
    }
    // A wide character that does not fit before the last column starts the
    // next line whole.
    TRS232Buffer b;
    b.SetSpalMax(4);
    for (char ch : std::string("ab\xe4\xb8\xad")) b.AddChar(static_cast<uint8_t>(ch));
    EXPECT_EQ(b.ZeilCnt, 1);
    EXPECT_EQ(b.OWValue[1].Cp[0], U'\u4E2D');
    EXPECT_EQ(b.OWValue[1].Cp[1], WideTail);
    EXPECT_EQ(b.SpalCnt, 3);
}
