// THistoryWindow: the small window that lists a history id's entries under
// an input line while the user picks one. It runs modally; a click outside
// it, Esc or its close box cancel.
#pragma once

#include <cstdint>
#include <string>

#include "tui/widgets/window.h"

class THistoryViewer;

class THistoryWindow : public TWindow {
public:
    THistoryWindow(const TRect& bounds, uint8_t historyId);

    TPalette GetPalette() const override;
    void HandleEvent(TEvent& event) override;
    // The focused entry (empty when the list is).
    std::string GetSelection();

    THistoryViewer* Viewer = nullptr;
};
