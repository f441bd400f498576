// TCalendarView: one month as a grid of weeks starting on Sunday, today in
// the highlight colour; "+"/Down and "-"/Up, or clicks on the two triangles
// of the heading, page by month.
#pragma once

#include <cstdint>

#include "tools/calendar_date.h"
#include "tui/core/view.h"

class TCalendarView : public TView {
public:
    // today stands for the system date; tests pass a date of their own.
    explicit TCalendarView(const TRect& bounds, TDate today = SystemDate());

    uint16_t ShownYear;
    uint16_t ShownMonth;   // 1..12
    uint16_t MonthLength;  // days of the shown month, set by Draw
    uint16_t TodayYear;
    uint16_t TodayMonth;
    uint16_t TodayDay;

    void Draw() override;
    // Pages, but leaves the events for the other views of the window.
    void HandleEvent(TEvent& event) override;

    // Heading columns of the triangles: next month, previous month.
    static constexpr int UpArrowX = 15;
    static constexpr int DownArrowX = 18;
};
