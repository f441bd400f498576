#include "tools/calendar_date.h"

#include <ctime>

int16_t DayOfWeek(int16_t day, int16_t month, int16_t year) {
    // Zeller-style count with March as month 1, so that the leap day falls
    // at the end of the counting year. Plain int keeps the arithmetic free
    // of overflow at the ends of the 16-bit range; C++ division rounds
    // toward zero, as the formula expects.
    int d = day, m = month, y = year;
    if (m < 3) {
        m += 10;
        y -= 1;
    } else {
        m -= 2;
    }
    int c = y / 100;
    int r = y % 100;
    int w = ((26 * m - 2) / 10 + d + r + r / 4 + c / 4 - 2 * c) % 7;
    if (w < 0) w += 7;
    return static_cast<int16_t>(w);
}

bool IsLeapYear(uint16_t year) {
    return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

uint16_t MonthLength(uint16_t month, uint16_t year) {
    if (month < 1 || month > 12) return 0;
    uint16_t n = DaysInMonth[month - 1u];
    if (month == 2 && IsLeapYear(year)) ++n;
    return n;
}

void NextMonth(uint16_t& year, uint16_t& month) {
    if (month >= 12) {
        month = 1;
        ++year;
    } else {
        ++month;
    }
}

void PrevMonth(uint16_t& year, uint16_t& month) {
    if (month <= 1) {
        month = 12;
        --year;
    } else {
        --month;
    }
}

TDate SystemDate() {
    std::time_t now = std::time(nullptr);
    std::tm t{};
    if (!localtime_r(&now, &t)) return {};
    return {static_cast<uint16_t>(t.tm_year + 1900), static_cast<uint16_t>(t.tm_mon + 1),
            static_cast<uint16_t>(t.tm_mday)};
}
