// The calculator of the system menu.
#include <memory>

#include "app/view/tolve_app.h"
#include "tools/calculator.h"
#include "tui/app/desktop.h"

void TTOLVE::Calculator() {
    if (auto calc = ValidView(std::make_unique<TCalculator>())) DeskTop->Insert(std::move(calc));
}
