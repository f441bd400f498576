// The fixed "Output" window below the editors and the scroller that shows
// the output line buffer in it.
#pragma once

#include <string_view>

#include "tui/widgets/scroller.h"
#include "tui/widgets/window.h"

class TOutInterior : public TScroller {
public:
    TOutInterior(const TRect& bounds, TScrollBar* hScrollBar, TScrollBar* vScrollBar);
    void Draw() override;
};

class TOutputWindow : public TWindow {
public:
    TOutputWindow(const TRect& bounds, std::string_view title);
    void MakeInterior(const TRect& bounds);
    void HandleEvent(TEvent& event) override;

    TOutInterior* Interior = nullptr;
};
