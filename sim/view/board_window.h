// The Board window: the simulated controller as a person would look at a
// board. Its name, clock and run state, the simulated time and how fast it
// runs against the wall clock; each port as a row of its pins, an output
// as an LED (lit when high), an input as its level and pull-up. A click on
// an input pin, or Enter on the focused one, flips the level fed into it
// like a switch; Space pauses and resumes, R resets. The focused pin's
// number on the chip's package stands above the pins, where the package is
// known. Below the pins, the voltage on each ADC input the chip has, on
// AREF and AVCC: Enter or a click asks for a new one. T switches recording
// of the pins on and off, L shows what was recorded, V saves it as VCD.
// Closing the window ends the simulation (the owner is told through Closed).
#pragma once

#include <cstdint>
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
    // Space and R: off where someone else runs the program (the debugger).
    bool RunKeys = true;
    // What L and V ask for: the trace shown, or saved as VCD; unset, the
    // keys are not offered.
    std::function<void()> ShowTrace, ExportVcd;
    // Asks for a voltage (name, now, the range, in millivolts); nothing
    // when cancelled. Unset: an input box.
    std::function<std::optional<uint32_t>(const std::string&, uint32_t, uint32_t, uint32_t)>
        AskVoltage;

    int FocusPort = 0;
    int FocusBit = 0;  // 7 at the left, 0 at the right, as data sheets draw them
    // The focus on an analog input (ADC0.., then AREF and AVCC) instead of
    // a pin: its index; -1 on the pins.
    int FocusAnalog = -1;

    // Cell of a pin on the view, and the pin at a cell (false off the pins).
    static constexpr int PinColumn0 = 5;
    static constexpr int PortRow0 = 4;
    static int PinX(int bit) { return PinColumn0 + 3 * (7 - bit); }
    bool PinAt(TPoint p, int& port, int& bit) const;
    // The analog inputs' rows: where they start, how many items a row, and
    // the item at a cell (-1 off them).
    static constexpr int AnalogPerRow = 3;
    static constexpr int AnalogItemWidth = 12;  // "ADC0 2.50 V "
    int AnalogRow0() const;
    int AnalogItems() const;
    int AnalogAt(TPoint p) const;

private:
    void Toggle(int port, int bit);
    // "ADC3", "AREF", "AVCC" and the voltage on it.
    std::string AnalogName(int item) const;
    uint32_t AnalogMv(int item) const;
    void EditAnalog(int item);
    void MoveAnalogFocus(uint16_t key);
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

// The window's size for a controller with that many ports and ADC inputs
// (the desktop may have less room: the window's last rows are notes).
TPoint BoardWindowSize(int ports = 3, int analogInputs = 0);
// The rows the analog inputs take (none for a chip without an ADC).
int AnalogRows(int analogInputs);
