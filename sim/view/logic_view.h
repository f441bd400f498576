// The Logic analyser window: a recorded pin trace drawn in text, one row a
// pin (and a row for each UART direction that carried bytes), time to the
// right under a ruler, two cursors and what they read.
//
// Keys: Up/Down pick the row; Left/Right move the cursor a cell, Home/End
// to the start and end; N/P (or Ctrl+Right/Ctrl+Left) to the row's next
// and previous edge; Tab switches between cursors A and B; + and - zoom,
// W shows the whole trace; F shows every pin of the ports or only those
// that changed. Mouse: a click puts the moving cursor there (a right click
// the other one), the wheel zooms, the scroll bar scrolls in time.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "sim/logic_model.h"
#include "sim/pin_trace.h"
#include "tui/widgets/window.h"

class TScrollBar;

class TLogicView : public TView {
public:
    // Columns of the row names left of the trace.
    static constexpr int NameWidth = 9;
    // Rows below the trace: the focused row's level, the cursors, the keys.
    static constexpr int FootRows = 3;

    TLogicView(const TRect& bounds, TLogicModel& model, TScrollBar* bar);

    void Draw() override;
    void HandleEvent(TEvent& event) override;
    void ChangeBounds(const TRect& bounds) override;

    int FocusRow = 0;
    int TopRow = 0;
    // Fits the model to the view's width and the scroll bar to the model.
    void Sync();

private:
    int TraceRows() const { return std::max(0, Size.Y - 1 - FootRows); }
    void KeepFocusInView();
    TLogicModel& Model;
    TScrollBar* Bar;
    // Scroll bar units a cell: long traces at fine scales have more cells
    // than the bar's int counts.
    uint64_t BarUnit = 1;
    bool Syncing = false;
};

class TLogicWindow : public TWindow {
public:
    // pins[i]: the bits of the trace's port i that are pins of the chip.
    TLogicWindow(const TRect& bounds, TPinTrace trace, std::vector<uint8_t> pins);
    ~TLogicWindow() override;

    // A new recording of the same program: shown at the same scale and
    // cursors where they still fall within it.
    void Replace(TPinTrace trace, std::vector<uint8_t> pins);
    const TPinTrace& Trace() const { return *Data; }
    TLogicModel& Model() { return *ModelData; }
    TLogicView* View = nullptr;
    std::function<void()> Closed;

private:
    std::unique_ptr<TPinTrace> Data;
    std::unique_ptr<TLogicModel> ModelData;
};
