/*
 * Builds a fixed-size window, without the grow and zoom flags, whose calendar view fills the area
 * inside the frame.
 */
#include "tools/calendar_window.h"

#include <memory>

#include "tools/calendar_view.h"
#include "tui/core/palettes.h"

TCalendarWindow::TCalendarWindow(TDate today) : TWindow(TRect(3, 2, 25, 12), "Month", wnNoNumber) {
    Flags &= static_cast<uint8_t>(~(wfGrow | wfZoom));
    GrowMode = 0;
    Palette = wpCyanWindow;
    TRect r = GetExtent();
    r.Grow(-1, -1);
    Insert(std::make_unique<TCalendarView>(r, today));
}
