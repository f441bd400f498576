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

TRS232Buffer Fed(std::string_view input, bool crlf = false) {
    TRS232Buffer b;
    b.CRLFFlag = crlf;
    for (char c : input) b.AddChar(static_cast<uint8_t>(c));
    return b;
}

}  // namespace

TEST(RS232Buffer, TerminalRules) {
    struct Case {
        const char* Name;
        std::string Input;
        bool CRLF;
        std::vector<std::string> Lines;  // lines 0.. as shown, "_" is the mark
        int Zeil, Spal;
        char Last;
    };
    const Case cases[] = {
        {"empty", "", false, {"_"}, 0, 1, ' '},
        {"printable", "AB", false, {"AB_"}, 0, 3, ' '},
        {"CR returns without a new line", "AB\rC", false, {"C_"}, 0, 2, 'B'},
        {"CR starts a new line with CR+LF", "AB\rC", true, {"AB", "C_"}, 1, 2, ' '},
        {"LF keeps the column", "AB\nC", false, {"AB", "  C_"}, 1, 4, ' '},
        {"CR LF", "AB\r\nC", false, {"AB", "C_"}, 1, 2, ' '},
        {"CR LF with CR+LF skips a line", "AB\r\nC", true, {"AB", "", "C_"}, 2, 2, ' '},
        {"BS erases the character to the left", "ABC\b", false, {"AB_"}, 0, 3, ' '},
        {"BS twice", "ABC\b\bX", false, {"AX_"}, 0, 3, ' '},
        {"BS at column 1 does nothing", "\bA", false, {"A_"}, 0, 2, ' '},
        {"BS after CR keeps the text right of it", "ABC\r\b", false, {"_BC"}, 0, 1, 'A'},
        {"control codes are not shown",
         "A\t\x07\x1b\x01\x1f\x7f"
         "B",
         false,
         {"A\x7f"
          "B_"},
         0,
         4,
         ' '},
        {"codes 128..255 are printable", "\x80\xff", false, {"\x80\xff_"}, 0, 3, ' '},
        {"zero byte shows nothing", std::string(1, '\0'), false, {"_"}, 0, 1, ' '},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TRS232Buffer b = Fed(c.Input, c.CRLF);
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

TEST(RS232Buffer, NotesStandOnLinesOfTheirOwn) {
    struct Case {
        const char* Name;
        std::string Before;
        bool CRLF;
        std::vector<std::string> Lines;  // after the note "N" and then "x"
    };
    const Case cases[] = {
        {"on an empty screen", "", false, {"N", "x_"}},
        {"below a line cut short", "ab", false, {"ab", "N", "x_"}},
        {"below a line cut short, CR+LF", "ab", true, {"ab", "N", "x_"}},
        {"after a finished line", "ab\r\n", false, {"ab", "N", "x_"}},
        {"after a finished line, CR+LF", "ab\r", true, {"ab", "N", "x_"}},
        // A bare CR leaves the old text on the line: the note must not mix in.
        {"after a bare CR", "abc\r", false, {"abc", "N", "x_"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TRS232Buffer b = Fed(c.Before, c.CRLF);
        b.PutNote("N\r\x07");
        EXPECT_EQ(b.CRLFFlag, c.CRLF);
        b.AddChar('x');
        std::vector<std::string> lines;
        for (int z = 0; z <= b.ZeilCnt; ++z) lines.push_back(Line(b, z));
        EXPECT_EQ(lines, c.Lines);
    }
}
