// The Board window: the simulated controller as a person would look at a
// board. Its name, clock and run state, the simulated time and how fast it
// runs against the wall clock; each port as a row of its pins, an output
// as an LED (lit when high), an input as its level and pull-up. A click on
// an input pin, or Enter on the focused one, flips the level fed into it
// like a switch; Space pauses and resumes, R resets. The focused pin's
// number on the chip's package stands above the pins, where the package is
// known. Closing the window
// ends the simulation (the owner is told through Closed).
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "sim/board_state.h"
#include "sim/controllers.h"
#include "sim/sim_protocol.h"
#include "tui/widgets/window.h"

class TBoardView : public TView {
public:
    TBoardView(const TRect& bounds, const TBoardState& state);

    void Draw() override;
    void HandleEvent(TEvent& event) override;

    // Where commands go: the simulation.
    std::function<void(const TSimCommand&)> Command;
    // The monitor's speed when it reads the simulated UART; 0 otherwise.
    uint32_t MonitorBaud = 0;

    int FocusPort = 0;
    int FocusBit = 0;  // 7 at the left, 0 at the right, as data sheets draw them

    // Cell of a pin on the view, and the pin at a cell (false off the pins).
    static constexpr int PinColumn0 = 5;
    static constexpr int PortRow0 = 4;
    static int PinX(int bit) { return PinColumn0 + 3 * (7 - bit); }
    bool PinAt(TPoint p, int& port, int& bit) const;

private:
    void Toggle(int port, int bit);
    // The bits of a port that are pins of the chip shown.
    uint8_t PinsOf(int port) const;
    // The chip shown, looked up again when the simulation changes it; null
    // for one the table does not know.
    const TSimController* Chip() const;
    // "PB5 = pin 19 (DIP-28)" for the focused pin; empty without a package.
    std::string FocusedPinText() const;
    // The focus to the next pin in that direction (1 to the left), or kept.
    void MoveFocus(int step);
    void KeepFocusOnAPin();
    const TBoardState& Board;
    mutable std::string ChipName;
    mutable std::optional<TSimController> ChipData;
    mutable std::optional<TChipPackage> Package;
};

class TBoardWindow : public TWindow {
public:
    TBoardWindow(const TRect& bounds, const TBoardState& state);
    ~TBoardWindow() override;

    TBoardView* View = nullptr;
    std::function<void()> Closed;
};

// The window's size for a controller with that many ports (the desktop
// may have less room: the window's last rows are notes).
TPoint BoardWindowSize(int ports = 3);
