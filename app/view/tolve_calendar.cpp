// The calendar of the system menu.
#include <memory>

#include "app/view/tolve_app.h"
#include "tools/calendar_window.h"
#include "tui/app/desktop.h"

void TTOLVE::Calendar() {
    if (auto w = ValidView(std::make_unique<TCalendarWindow>())) DeskTop->Insert(std::move(w));
}
