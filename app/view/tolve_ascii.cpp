// The ASCII chart of the system menu.
#include <memory>

#include "app/view/tolve_app.h"
#include "tools/ascii_chart.h"
#include "tui/app/desktop.h"

void TTOLVE::AsciiWindow() {
    auto chart = std::make_unique<TASCIIChart>();
    AsciiChart = chart.get();
    DeskTop->Insert(std::move(chart));
}
