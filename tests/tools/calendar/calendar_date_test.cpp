// Day of the week, leap years, month lengths and paging over the centuries.
#include "tools/calendar_date.h"

#include <gtest/gtest.h>

namespace {

// Checks the date arithmetic by fixed tables and by stepping through months. The weekday and
// month-length tables cluster around century years, where the leap rule changes. Paging is tested
// on one year and month pair that NextMonth and PrevMonth change in place, so each step starts
// from the result of the one before.
TEST(CalendarDate, DayOfWeekAcrossCenturies) {
    // Expected weekdays from the proleptic Gregorian calendar, 0 = Sunday.
    struct Case {
        int16_t d, m, y;
        int16_t want;
    } cases[] = {
        {14, 12, 2026, 1}, {1, 12, 2026, 2}, {1, 8, 2026, 6}, {1, 1, 1, 1},     {1, 1, 1600, 6},
        {29, 2, 1600, 2},  {4, 7, 1776, 4},  {1, 1, 1900, 1}, {28, 2, 1900, 3}, {1, 3, 1900, 4},
        {1, 1, 2000, 6},   {29, 2, 2000, 2}, {1, 3, 2000, 3}, {1, 2, 2024, 4},  {29, 2, 2024, 4},
        {1, 1, 2100, 5},   {28, 2, 2100, 0}, {1, 3, 2100, 1}, {1, 1, 2400, 6},  {29, 2, 2400, 2},
        {31, 12, 9999, 5},
    };
    // Neighbouring dates show the leap rule: 28 February 1900 is 3 and 1 March is 4, with no day
    // between, while in 2000 the 29th is 2 and 1 March is 3.
    for (const Case& c : cases)
        EXPECT_EQ(DayOfWeek(c.d, c.m, c.y), c.want) << c.d << "." << c.m << "." << c.y;
}

TEST(CalendarDate, DayOfWeekStaysInRangeAtTheEndsOfTheYearRange) {
    // Outside the calendar's years the answer means little, but it must
    // still be a weekday: the view indexes its grid with it.
    for (int16_t y : {int16_t{-32768}, int16_t{-1}, int16_t{0}, int16_t{32767}})
        for (int16_t m = 1; m <= 12; ++m) {
            int16_t w = DayOfWeek(1, m, y);
            EXPECT_GE(w, 0) << y << "/" << m;
            EXPECT_LE(w, 6) << y << "/" << m;
        }
}

TEST(CalendarDate, MonthLengthsFollowTheGregorianLeapYears) {
    // 1900 and 2100 divide by 100 but not by 400, so February has 28 days; 2000 and 2400 have 29.
    struct Case {
        uint16_t m, y, want;
    } cases[] = {
        {2, 1900, 28}, {2, 2000, 29}, {2, 2023, 28},  {2, 2024, 29},  {2, 2100, 28},
        {2, 2400, 29}, {1, 2026, 31}, {4, 2026, 30},  {6, 2026, 30},  {7, 2026, 31},
        {8, 2026, 31}, {9, 2026, 30}, {11, 2026, 30}, {12, 2026, 31},
    };
    for (const Case& c : cases) EXPECT_EQ(MonthLength(c.m, c.y), c.want) << c.m << "/" << c.y;
    uint16_t total = 0;
    for (uint16_t m = 1; m <= 12; ++m) total = static_cast<uint16_t>(total + MonthLength(m, 2026));
    EXPECT_EQ(total, 365);
}

TEST(CalendarDate, PagingCrossesYearEnds) {
    uint16_t y = 2026, m = 12;
    NextMonth(y, m);
    EXPECT_EQ(y, 2027);
    EXPECT_EQ(m, 1);
    PrevMonth(y, m);
    EXPECT_EQ(y, 2026);
    EXPECT_EQ(m, 12);
    // Eleven steps back from December stay within 2026; only the twelfth changes the year.
    for (int i = 0; i < 11; ++i) PrevMonth(y, m);
    EXPECT_EQ(y, 2026);
    EXPECT_EQ(m, 1);
    PrevMonth(y, m);
    EXPECT_EQ(y, 2025);
    EXPECT_EQ(m, 12);
}

TEST(CalendarDate, MonthNamesArePaddedToTenCharacters) {
    // "September" has nine letters and so gets one blank.
    for (std::string_view s : MonthStr) EXPECT_EQ(s.size(), 10u) << s;
    EXPECT_EQ(MonthStr[8], "September ");
}

}  // namespace
