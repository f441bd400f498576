// The monitor's text area as drawn: which buffer lines land on which rows,
// for windows lower and taller than the 151 lines the buffer keeps.
#include "serial/rs232_interior.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "tui/widgets/view_test_util.h"

namespace {

constexpr int Width = 12;

// A buffer whose line i reads "L<i>", with the cursor on line zeil.
TRS232Buffer Numbered(int zeil) {
    TRS232Buffer b;
    for (int i = 0; i <= MaxAnz; ++i) {
        const std::string text = "L" + std::to_string(i);
        for (size_t c = 0; c < text.size(); ++c) b.OWValue[size_t(i)][int(c) + 1] = text[c];
    }
    b.ZeilCnt = static_cast<int16_t>(zeil);
    return b;
}

std::string Shown(int row) {
    std::string s = vt::Text(0, row, Width);
    return s.substr(0, s.find_last_not_of(' ') + 1);
}

}  // namespace

TEST(RS232Interior, RowsShowTheLinesEndingWithTheCursorLineAndBlanksPastTheBuffer) {
    struct Case {
        int Rows, Zeil;
        int FirstLine;   // buffer line on row 0
        int LinesShown;  // rows with a line; the rest are blank
    };
    const Case cases[] = {
        {21, 3, 0, 5},       // lines 0..n while they fit
        {21, 150, 130, 21},  // the cursor line on the bottom row
        {151, 150, 0, 151},  // exactly the whole buffer
        {152, 150, 0, 151},  // one row more than the buffer has
        {200, 150, 0, 151},  // many more
        {200, 149, 0, 151},  // lines 0..150, the one under the cursor too
        {200, 10, 0, 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("rows " + std::to_string(c.Rows) + ", cursor line " + std::to_string(c.Zeil));
        vt::TTestRoot root(Width, c.Rows);
        const TRS232Buffer buffer = Numbered(c.Zeil);
        root.Insert(std::make_unique<TRS232_Interior>(TRect(0, 0, Width, c.Rows), buffer));
        vt::Redraw();
        for (int row = 0; row < c.Rows; ++row) {
            const std::string want =
                row < c.LinesShown ? "L" + std::to_string(c.FirstLine + row) : "";
            ASSERT_EQ(Shown(row), want) << "row " << row;
        }
    }
}
