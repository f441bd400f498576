// TScroller: a view onto a larger area (Limit cells) shown from the offset
// Delta. Its scroll bars are the truth: ScrollTo sets their values (they
// clamp them) and the scroller follows their cmScrollBarChanged.
#pragma once

#include "tui/core/view.h"

class TScrollBar;

class TScroller : public TView {
public:
    // Either bar may be null; an axis without a bar clamps on its own.
    TScroller(const TRect& bounds, TScrollBar* hScrollBar, TScrollBar* vScrollBar);

    TPoint Delta;
    TPoint Limit;
    TScrollBar* HScrollBar;
    TScrollBar* VScrollBar;

    // Sets the area size; the bars range over 0..Limit-Size.
    void SetLimit(int x, int y);
    void ScrollTo(int x, int y);
    // Takes Delta from the bars and redraws when it changed.
    virtual void ScrollDraw();

    void ChangeBounds(const TRect& bounds) override;
    TPalette GetPalette() const override;
    void HandleEvent(TEvent& event) override;
    void SetState(uint16_t aState, bool enable) override;

private:
    // Defers the redraws of several bar changes into one.
    void CheckDraw();
    // Delta from the bars; x and y serve the axes without a bar (clamped).
    void SyncDelta(int x, int y);
    void ShowSBar(TScrollBar* bar);
    int DrawLock = 0;
    bool DrawFlag = false;
};
