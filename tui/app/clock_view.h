// TClockView: the wall clock gadget, "hh:mm:ss" right-aligned in its width
// (a 9-column view shows a blank before the time).
#pragma once

#include <ctime>
#include <functional>
#include <string>

#include "tui/core/view.h"

class TClockView : public TView {
public:
    explicit TClockView(const TRect& bounds);

    // Where the time comes from: local wall-clock time by default; tests
    // put a fixed time here.
    std::function<std::tm()> Clock;

    void Draw() override;
    TPalette GetPalette() const override;
    // Reads the clock and redraws only when the shown text changed.
    void Update();
    const std::string& Text() const { return Shown; }

    static std::string Format(const std::tm& t);

private:
    std::string Shown;
};
