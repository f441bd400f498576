// THistoryViewer: the list inside a history window, the newest entry of
// its history id first. Choosing an entry (Enter, Space, double click)
// ends the window's modal run with cmOK, Esc with cmCancel.
#pragma once

#include <cstdint>
#include <string>

#include "tui/widgets/list_viewer.h"

class THistoryViewer : public TListViewer {
public:
    THistoryViewer(const TRect& bounds, TScrollBar* hScrollBar, TScrollBar* vScrollBar,
                   uint8_t historyId);

    std::string GetText(int item, int maxLen) override;
    void SelectItem(int item) override;
    TPalette GetPalette() const override;
    void HandleEvent(TEvent& event) override;
    // Width of the longest entry.
    int HistoryWidth() const;

    uint8_t HistoryId;
};
