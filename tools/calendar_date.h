// The date arithmetic behind the calendar window: day of the week, month
// lengths of the Gregorian calendar, paging by month and the system date.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

// Lengths of the months of a common year, January first.
inline constexpr std::array<uint8_t, 12> DaysInMonth{31, 28, 31, 30, 31, 30,
                                                     31, 31, 30, 31, 30, 31};

// English month names, padded with blanks to exactly 10 characters.
inline constexpr std::array<std::string_view, 12> MonthStr{
    "January   ", "February  ", "March     ", "April     ", "May       ", "June      ",
    "July      ", "August    ", "September ", "October   ", "November  ", "December  "};

// 0 for Sunday, 1 for Monday, ... 6 for Saturday. month is 1..12. Works on
// the whole 16-bit range (years below 1 give some weekday, never a fault).
int16_t DayOfWeek(int16_t day, int16_t month, int16_t year);

// Divisible by 4, except centuries not divisible by 400.
bool IsLeapYear(uint16_t year);

// Days of month (1..12) in year.
uint16_t MonthLength(uint16_t month, uint16_t year);

// One month on or back; December pages to January of the next year and
// January back to December of the year before (16-bit years wrap round).
void NextMonth(uint16_t& year, uint16_t& month);
void PrevMonth(uint16_t& year, uint16_t& month);

struct TDate {
    uint16_t Year = 1970;
    uint16_t Month = 1;  // 1..12
    uint16_t Day = 1;    // 1..31
};

// Today in the local time zone.
TDate SystemDate();
