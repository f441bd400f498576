#include "tools/calculator.h"

#include <memory>
#include <string>

#include "tools/calc_display.h"
#include "tui/widgets/button.h"

TCalculator::TCalculator() : TDialog(TRect(5, 3, 29, 18), "Calc") {
    Options |= ofFirstClick;
    for (int i = 0; i < static_cast<int>(KeyChar.size()); ++i) {
        int x = 2 + 5 * (i % 4);
        int y = 4 + 2 * (i / 4);
        // The buttons never take the focus: it stays on the display, which
        // is the calculator's keyboard.
        auto* b = Insert(std::make_unique<TButton>(
            TRect(x, y, x + 5, y + 2), std::string(1, KeyChar[i]), cmCalcButton, bfBroadcast));
        b->Options &= static_cast<uint16_t>(~ofSelectable);
    }
    Insert(std::make_unique<TCalcDisplay>(TRect(3, 2, 21, 3)));
}
