// TCalendarWindow: the small "Month" window around one TCalendarView. It
// moves and closes, but neither resizes nor zooms.
#pragma once

#include "tools/calendar_date.h"
#include "tui/widgets/window.h"

class TCalendarWindow : public TWindow {
public:
    // today stands for the system date; tests pass a date of their own.
    explicit TCalendarWindow(TDate today = SystemDate());
};
