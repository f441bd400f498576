/*
 * Holds the console helpers to their exact bytes by letting them write into a string stream
 * instead of a terminal. One test takes cursor moves and colours call by call; the other takes the
 * whole screen clear, whose extent depends on the terminal's size.
 */
#include "app/core/console.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>

namespace {

struct TSequenceCase {
    const char* Name;
    std::function<void(std::ostream&)> Call;
    std::string Expected;
};

// The cursor call takes the column first but the sequence has the row first, so 18,4 becomes 4;18.
// Colour numbers carry blue in bit 0 and red in bit 2, ANSI the other way round: 1 gives 34 and 4
// gives 31. From 8 up the intensity is 1 instead of 22. An attribute has the background in its
// high digit: 1Eh is text 14 (1;33), then background 1 (22;44).
TEST(Console, EscapeSequencesAreExact) {
    const TSequenceCase cases[] = {
        {"goto 18,4", [](std::ostream& o) { ConGotoXY(18, 4, o); }, "\x1b[4;18H"},
        {"goto 1,1", [](std::ostream& o) { ConGotoXY(1, 1, o); }, "\x1b[1;1H"},
        {"goto 255,200", [](std::ostream& o) { ConGotoXY(255, 200, o); }, "\x1b[200;255H"},
        {"text 0", [](std::ostream& o) { ConTxColor(0, o); }, "\x1b[22;30m"},
        {"text 1 blue", [](std::ostream& o) { ConTxColor(1, o); }, "\x1b[22;34m"},
        {"text 4 red", [](std::ostream& o) { ConTxColor(4, o); }, "\x1b[22;31m"},
        {"text 6 brown", [](std::ostream& o) { ConTxColor(6, o); }, "\x1b[22;33m"},
        {"text 14 yellow", [](std::ostream& o) { ConTxColor(14, o); }, "\x1b[1;33m"},
        {"text 15 white", [](std::ostream& o) { ConTxColor(15, o); }, "\x1b[1;37m"},
        {"back 3 cyan", [](std::ostream& o) { ConBkColor(3, o); }, "\x1b[22;46m"},
        {"back 9 bright blue", [](std::ostream& o) { ConBkColor(9, o); }, "\x1b[1;44m"},
        {"attr 07h", [](std::ostream& o) { ConTxAttr(0x07, o); }, "\x1b[22;37m\x1b[22;40m"},
        {"attr 71h", [](std::ostream& o) { ConTxAttr(0x71, o); }, "\x1b[22;34m\x1b[22;47m"},
        {"attr 1Eh", [](std::ostream& o) { ConTxAttr(0x1e, o); }, "\x1b[1;33m\x1b[22;44m"},
        {"attr F0h", [](std::ostream& o) { ConTxAttr(0xf0, o); }, "\x1b[22;30m\x1b[1;47m"},
    };
    for (const auto& c : cases) {
        std::ostringstream out;
        c.Call(out);
        EXPECT_EQ(out.str(), c.Expected) << c.Name;
    }
}

// Columns and rows are raised to their minimum separately, so 100 by 90 gives 150 blanks on each
// of 90 lines.
TEST(Console, ClrScrOverwritesAtLeastSixtyLinesOf150Blanks) {
    struct {
        int Columns, Rows;
        std::size_t WantColumns, WantLines;
    } const cases[] = {
        {0, 0, 150, 60},     // size unknown
        {80, 25, 150, 60},   // smaller terminal: the fixed size
        {200, 70, 200, 70},  // larger terminal: all of it
        {100, 90, 150, 90},
    };
    for (const auto& c : cases) {
        std::ostringstream out;
        ConClrScr(out, c.Columns, c.Rows);
        const std::string home = "\x1b[1;1H";
        std::string blanks;
        for (std::size_t i = 0; i < c.WantLines; ++i)
            blanks += std::string(c.WantColumns, ' ') + "\n";
        // The whole output is compared, so the cursor must go home both before the blanks and
        // after them.
        EXPECT_EQ(out.str(), home + blanks + home) << c.Columns << "x" << c.Rows;
    }
}

}  // namespace
