// TClockView: the wall clock gadget, "hh:mm:ss" right-aligned in its width
// (a 9-column view shows a blank before the time).
#pragma once

#include <chrono>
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
    // When the shown time next changes: the wall clock's next second.
    static std::chrono::steady_clock::time_point NextTick(
        std::chrono::steady_clock::time_point now);

private:
    std::string Shown;
};

// The moment on the steady clock (now standing for the present) at which the
// wall clock next stands ms milliseconds (0..999) into a second; a
// millisecond late rather than early, so that whoever wakes then finds the
// wall clock there.
std::chrono::steady_clock::time_point NextWallMoment(int ms,
                                                     std::chrono::steady_clock::time_point now);
