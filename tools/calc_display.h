// TCalcDisplay: the calculator's one-line display. It holds the focus of its
// window and is the calculator's keyboard: every key press that reaches it
// is consumed (Esc corrects instead of closing the window, Enter means "="),
// and the buttons reach it by the broadcast cmCalcButton.
#pragma once

#include <cstdint>

#include "tools/calc_state.h"
#include "tui/core/view.h"

// Broadcast of a calculator button; InfoPtr is the button.
enum : uint16_t { cmCalcButton = 100 };

class TCalcDisplay : public TView, public TCalcEngine {
public:
    explicit TCalcDisplay(const TRect& bounds);

    // One colour: the owning dialog's input line colour.
    TPalette GetPalette() const override;
    void Draw() override;
    void HandleEvent(TEvent& event) override;

    // The engine's key step, then the display is redrawn.
    void CalcKey(char key);
};
