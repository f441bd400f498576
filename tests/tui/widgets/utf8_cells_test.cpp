// Text as cells and cursor steps over whole characters, and one drawn into
// a row: its bytes, its cells, a cut that never splits a character.
#include "tui/widgets/utf8_cells.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tui/core/screen.h"

namespace {

TEST(Utf8Cells, StepsCellsAndCutsTakeWholeCharacters) {
    struct Case {
        std::string Text;
        std::vector<size_t> Starts;  // of each whole character
        int Cells;
    } cases[] = {
        {"ab", {0, 1}, 2},
        {"ae\u0301b", {0, 1, 4}, 3},  // a mark after plain ASCII
        {"a\r\nb", {0, 1, 3}, 3},     // CR LF is one step
        {"\n\r", {0, 1}, 2},          // LF CR two
        {"\u4E2D\U0001F1E9\U0001F1EAx", {0, 3, 11}, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Text);
        std::vector<size_t> starts;
        for (size_t p = 0; p < c.Text.size(); p = Utf8NextPos(c.Text, p)) starts.push_back(p);
        EXPECT_EQ(starts, c.Starts);
        std::vector<size_t> back;
        for (size_t p = c.Text.size(); p > 0;)
            back.insert(back.begin(), p = Utf8PrevPos(c.Text, p));
        EXPECT_EQ(back, c.Starts);
        EXPECT_EQ(Utf8Cells(c.Text), c.Cells);
    }
    EXPECT_EQ(Utf8Cut("ae\u0301b", 2), "a");
    EXPECT_EQ(Utf8CutCells("ae\u0301b", 2), "ae\u0301");
    EXPECT_EQ(Utf8CutCells("\U0001F1E9\U0001F1EAx", 1), "");
}

TEST(Utf8Cells, ARowShowsClustersOnTheirBaseCells) {
    TDrawBuffer b;
    const int cells = MoveUtf8(b, 0, "e\u0301\U0001F1E9\U0001F1EA\u0301z", 0x1E, 10);
    EXPECT_EQ(cells, 4);
    EXPECT_EQ(CellCodePoint(b[0]), U'e');
    EXPECT_EQ(CellChar(b[0]), 'e');  // what code page readers see
    EXPECT_EQ(TScreen::Clusters().Text(CellCluster(b[0])), "e\u0301");
    EXPECT_EQ(TScreen::Clusters().Text(CellCluster(b[1])), "\U0001F1E9\U0001F1EA\u0301");
    EXPECT_TRUE(CellIsTrailer(b[2]));
    EXPECT_EQ(CellChar(b[3]), 'z');
    EXPECT_EQ(CellCluster(b[3]), 0u);
    EXPECT_EQ(CellAttr(b[1]), 0x1E);
    // A mark at the start has no base: it shows on a blank.
    MoveUtf8(b, 0, "\u0301", 0x07, 10);
    EXPECT_EQ(TScreen::Clusters().Text(CellCluster(b[0])), " \u0301");
    // A flag that would not fit whole leaves a blank.
    EXPECT_EQ(MoveUtf8(b, 0, "x\U0001F1E9\U0001F1EA", 0x07, 2), 2);
    EXPECT_EQ(CellChar(b[1]), ' ');
    EXPECT_EQ(CellCluster(b[1]), 0u);
}

}  // namespace
