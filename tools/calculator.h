// The calculator desk tool (module calc2: calc_state, calc_display and this
// file): a small dialog of twenty buttons over a one-line display. It is an
// ordinary window on the desktop; any number may be open, each with its own
// state, which is lost when it closes.
#pragma once

#include <array>

#include "tui/widgets/dialog.h"

// The button characters, row by row: clear, correction (code page 437 left
// arrow), percent, sign change (plus-minus), then the digits and operators.
inline constexpr std::array<char, 20> KeyChar{
    'C', '\x1B', '%', '\xF1',  //
    '7', '8',    '9', '/',     //
    '4', '5',    '6', '*',     //
    '1', '2',    '3', '-',     //
    '0', '.',    '=', '+',     //
};

class TCalculator : public TDialog {
public:
    // Builds the whole calculator at its own place on the desktop.
    TCalculator();
};
