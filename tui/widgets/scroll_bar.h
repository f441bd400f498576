// TScrollBar: a bar of arrows, page areas and a thumb that shows and sets
// a value within a range. Its owner hears every change as the broadcast
// cmScrollBarChanged (InfoPtr = the bar); scrollers, list viewers and
// editors follow their bars that way.
#pragma once

#include "tui/core/view.h"

// Parts of a scroll bar (what ScrollStep is asked about).
enum : int {
    sbLeftArrow = 0,
    sbRightArrow = 1,
    sbPageLeft = 2,
    sbPageRight = 3,
    sbUpArrow = 4,
    sbDownArrow = 5,
    sbPageUp = 6,
    sbPageDown = 7,
    sbIndicator = 8,
};

// Options of TWindow::StandardScrollBar.
enum : uint16_t {
    sbHorizontal = 0x0000,
    sbVertical = 0x0001,
    sbHandleKeyboard = 0x0002,
};

class TScrollBar : public TView {
public:
    // One column wide makes a vertical bar; anything else a horizontal one.
    explicit TScrollBar(const TRect& bounds);

    int Value = 0;
    int Min = 0;
    int Max = 0;
    int PgStep = 1;
    int ArStep = 1;

    // Sets everything at once: Max is raised to Min when below it and the
    // value is clamped into [Min, Max]. Redraws on a change and tells the
    // owner when the value changed.
    void SetParams(int value, int min, int max, int pgStep, int arStep);
    void SetRange(int min, int max) { SetParams(Value, min, max, PgStep, ArStep); }
    void SetStep(int pgStep, int arStep) { SetParams(Value, Min, Max, pgStep, arStep); }
    void SetValue(int value) { SetParams(value, Min, Max, PgStep, ArStep); }

    bool Vertical() const { return Size.X == 1; }
    // Cell of the thumb along the bar (1 .. length-2).
    int GetPos() const;
    // Length of the bar in cells (at least 3).
    int GetSize() const;
    // The part under a view-local point, or -1 when outside.
    int GetPartCode(TPoint local) const;

    void Draw() override;
    TPalette GetPalette() const override;
    void HandleEvent(TEvent& event) override;
    // Broadcasts cmScrollBarChanged to the owner.
    virtual void ScrollDraw();
    // How far a press on a part (or its key) moves the value.
    virtual int ScrollStep(int part);

private:
    void DrawPos(int pos);
    void HandleMouse(TEvent& event);
    void HandleKey(TEvent& event);
};
