// TFrame: the border of a window. It fills the window's bounds and stands
// at the back of the window group, so the window's interior views cover
// everything but the border. It shows the title, the number and the
// close/zoom/resize icons, and turns mouse work on them into commands and
// drags of its window.
#pragma once

#include "tui/core/view.h"

class TWindow;

class TFrame : public TView {
public:
    explicit TFrame(const TRect& bounds);

    void Draw() override;
    void HandleEvent(TEvent& event) override;
    void SetState(uint16_t aState, bool enable) override;

    // Columns of the icons on the top line (left column of "[x]").
    static constexpr int CloseIconX = 2;
    int ZoomIconX() const { return Size.X - 5; }
    // Column of the window number (when 1..9).
    int NumberX() const;

private:
    TWindow* Window() const;
    // Moves or resizes the window with the mouse (event is the press).
    void DragWindow(TEvent& event, uint8_t mode);
    // Follows a press on an icon until release; true when released on it.
    bool TrackIcon(TEvent& event, int iconX);
};
