// The calendar window on the test screen: layout, today's highlight and
// paging by keys, clicks and mouse auto-repeat.
#include "tools/calendar_view.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "tools/calendar_window.h"
#include "tui/widgets/view_test_util.h"

namespace {

// Cyan window palette entries 6 and 7 in the application palette.
constexpr uint8_t Normal = 0x3E;
constexpr uint8_t Highlight = 0x21;

class CalendarTest : public ::testing::Test {
protected:
    // The window sits at (3, 2)-(25, 12): its interior starts at (4, 3).
    void Open(TDate today) {
        Win = Root.Insert(std::make_unique<TCalendarWindow>(today));
        Win->Select();
        View = dynamic_cast<TCalendarView*>(Win->Current);
        ASSERT_NE(View, nullptr);
        vt::Redraw();
    }
    static std::string Line(int row) { return vt::Text(X0, Y0 + row, 20); }
    // Handles one event and gives back what is left of it.
    TEvent Send(TEvent e) {
        Root.HandleEvent(e);
        vt::Redraw();
        return e;
    }
    std::string Heading() const { return Line(0).substr(0, 14); }

    static constexpr int X0 = 4, Y0 = 3;
    vt::TTestRoot Root{40, 14};
    TWindow* Win = nullptr;
    TCalendarView* View = nullptr;
};

TEST_F(CalendarTest, WindowIsAFixedMonthWindowInTheCyanPalette) {
    Open({2026, 12, 14});
    EXPECT_EQ(Win->GetBounds(), TRect(3, 2, 25, 12));
    EXPECT_EQ(Win->Title, "Month");
    EXPECT_EQ(Win->Number, wnNoNumber);
    EXPECT_EQ(Win->Flags, wfMove | wfClose);
    EXPECT_EQ(Win->GrowMode, 0);
    EXPECT_EQ(View->GetBounds(), TRect(1, 1, 21, 9));
    EXPECT_TRUE(View->Options & ofSelectable);
    EXPECT_TRUE(View->EventMask & evMouseAuto);
}

TEST_F(CalendarTest, DrawsDecemberTwentyTwentySixWithTodayHighlighted) {
    Open({2026, 12, 14});
    const char* want[8] = {
        "December  2026 \x1E  \x1F ", "Su Mo Tu We Th Fr Sa", "       1  2  3  4  5",
        " 6  7  8  9 10 11 12",       "13 14 15 16 17 18 19", "20 21 22 23 24 25 26",
        "27 28 29 30 31      ",       "                    ",
    };
    for (int row = 0; row < 8; ++row) EXPECT_EQ(Line(row), want[row]) << "row " << row;
    EXPECT_EQ(vt::CharAt(X0 + 15, Y0), 30);
    EXPECT_EQ(vt::CharAt(X0 + 18, Y0), 31);
    // 14 is cell 1 of the third week row: its two digits in the highlight
    // colour, the blank after them and everything else in the normal one.
    for (int row = 0; row < 8; ++row)
        for (int x = 0; x < 20; ++x) {
            bool today = row == 4 && (x == 3 || x == 4);
            EXPECT_EQ(vt::AttrAt(X0 + x, Y0 + row), today ? Highlight : Normal) << x << "," << row;
        }
    EXPECT_EQ(View->MonthLength, 31);
}

TEST_F(CalendarTest, MonthStartingOnSaturdayFillsSixWeekRowsWithoutHighlight) {
    // Today in December: August of the same year shows no highlight.
    Open({2026, 12, 1});
    for (int i = 0; i < 4; ++i) Send(vt::Key('-'));
    const char* want[8] = {
        "August    2026 \x1E  \x1F ", "Su Mo Tu We Th Fr Sa", "                   1",
        " 2  3  4  5  6  7  8",       " 9 10 11 12 13 14 15", "16 17 18 19 20 21 22",
        "23 24 25 26 27 28 29",       "30 31               ",
    };
    for (int row = 0; row < 8; ++row) EXPECT_EQ(Line(row), want[row]) << "row " << row;
    for (int row = 0; row < 8; ++row)
        for (int x = 0; x < 20; ++x)
            EXPECT_EQ(vt::AttrAt(X0 + x, Y0 + row), Normal) << x << "," << row;
}

TEST_F(CalendarTest, TodayIsHighlightedInItsOwnMonthOnly) {
    Open({2026, 8, 1});
    EXPECT_EQ(vt::AttrAt(X0 + 18, Y0 + 2), Highlight);
    // A year on, the same month and day stay in the normal colour.
    for (int i = 0; i < 12; ++i) Send(vt::Key('+'));
    EXPECT_EQ(Heading(), "August    2027");
    EXPECT_EQ(Line(2).substr(0, 3), " 1 ");  // a Sunday this time
    for (int row = 0; row < 8; ++row)
        for (int x = 0; x < 20; ++x)
            EXPECT_EQ(vt::AttrAt(X0 + x, Y0 + row), Normal) << x << "," << row;
    for (int i = 0; i < 12; ++i) Send(vt::Key(kbUp));
    EXPECT_EQ(vt::AttrAt(X0 + 18, Y0 + 2), Highlight);
}

TEST_F(CalendarTest, KeysPageButStayAvailableToOtherViews) {
    Open({2026, 12, 14});
    struct Case {
        TEvent key;
        const char* heading;
    } cases[] = {
        {vt::Key('+'), "January   2027"},        {vt::Key(kbDown), "February  2027"},
        {vt::Key(kbGrayPlus), "March     2027"}, {vt::Key('-'), "February  2027"},
        {vt::Key(kbUp), "January   2027"},       {vt::Key(kbGrayMinus), "December  2026"},
        {vt::Key(kbUp), "November  2026"},       {vt::Key('x'), "November  2026"},
        {vt::Key(kbLeft), "November  2026"},     {vt::Key(kbPgDn), "November  2026"},
    };
    for (const Case& c : cases) {
        TEvent left = Send(c.key);
        EXPECT_EQ(Heading(), c.heading) << "key " << std::hex << c.key.KeyDown.KeyCode;
        EXPECT_EQ(left.What, evKeyDown) << "key " << std::hex << c.key.KeyDown.KeyCode;
    }
}

TEST(CalendarScreen, FebruaryLengths) {
    struct Case {
        uint16_t year;
        uint16_t length;
        int row;  // the week row that holds the month's last day
        const char* lastRow;
    } cases[] = {
        {2024, 29, 6, "25 26 27 28 29      "},  // starts on Thursday
        {2100, 28, 6, "28                  "},  // starts on Monday
        {2000, 29, 6, "27 28 29            "},  // starts on Tuesday
        {2026, 28, 5, "22 23 24 25 26 27 28"},  // starts on Sunday: four full rows
    };
    for (const Case& c : cases) {
        vt::TTestRoot root(40, 14);
        auto* w = root.Insert(std::make_unique<TCalendarWindow>(TDate{c.year, 2, 1}));
        w->Select();
        vt::Redraw();
        EXPECT_EQ(vt::Text(4, 3 + c.row, 20), c.lastRow) << c.year;
        for (int row = c.row + 1; row < 8; ++row)
            EXPECT_EQ(vt::Text(4, 3 + row, 20), std::string(20, ' ')) << c.year;
        EXPECT_EQ(dynamic_cast<TCalendarView*>(w->Current)->MonthLength, c.length) << c.year;
    }
}

TEST_F(CalendarTest, ClicksOnTheTrianglesPageAndNowhereElse) {
    Open({2026, 12, 14});
    struct Case {
        int x, y;  // view coordinates
        const char* heading;
    } cases[] = {
        {15, 0, "January   2027"}, {18, 0, "December  2026"}, {18, 0, "November  2026"},
        {14, 0, "November  2026"}, {16, 0, "November  2026"}, {17, 0, "November  2026"},
        {19, 0, "November  2026"}, {15, 1, "November  2026"}, {18, 2, "November  2026"},
        {0, 0, "November  2026"},
    };
    for (const Case& c : cases) {
        Send(vt::MouseDown({X0 + c.x, Y0 + c.y}));
        Send(vt::MouseUp({X0 + c.x, Y0 + c.y}));
        EXPECT_EQ(Heading(), c.heading) << c.x << "," << c.y;
    }
}

TEST_F(CalendarTest, HoldingTheButtonOnATriangleKeepsPaging) {
    Open({2026, 12, 14});
    TPoint up{X0 + 15, Y0}, down{X0 + 18, Y0};
    Send(vt::MouseDown(up));
    for (int i = 0; i < 3; ++i) Send(vt::MouseAuto(up));
    Send(vt::MouseUp(up));
    EXPECT_EQ(Heading(), "April     2027");
    Send(vt::MouseDown(down));
    for (int i = 0; i < 5; ++i) Send(vt::MouseAuto(down));
    EXPECT_EQ(Heading(), "October   2026");
    // Repeats that arrive while the mouse stands elsewhere do nothing.
    Send(vt::MouseAuto({X0 + 10, Y0 + 4}));
    EXPECT_EQ(Heading(), "October   2026");
}

TEST_F(CalendarTest, FarPagingDoesNotFail) {
    Open({1, 1, 1});
    Send(vt::Key('-'));  // year 0, then the 16-bit year wraps round
    Send(vt::Key('-'));
    EXPECT_EQ(View->ShownMonth, 11);
    EXPECT_EQ(View->ShownYear, 0);
    for (int i = 0; i < 12; ++i) Send(vt::Key('-'));
    EXPECT_EQ(View->ShownYear, 65535);
    // Five digits push into the month's padding, never onto the triangles.
    EXPECT_EQ(Line(0), "November 65535 \x1E  \x1F ");
}

}  // namespace
