#include "tui/widgets/history_viewer.h"

#include <algorithm>

#include "tui/widgets/history_list.h"
#include "tui/widgets/scroll_bar.h"

THistoryViewer::THistoryViewer(const TRect& bounds, TScrollBar* hScrollBar, TScrollBar* vScrollBar,
                               uint8_t historyId)
    : TListViewer(bounds, 1, hScrollBar, vScrollBar), HistoryId(historyId) {
    SetRange(HistoryCount(historyId));
    // The newest entry is what the input line holds already: offer the one
    // before it.
    if (Range > 1) FocusItem(1);
    if (HScrollBar) HScrollBar->SetRange(0, std::max(0, HistoryWidth() - Size.X + 3));
}

// Into the history window's palette: normal, inactive, focused, selected,
// divider.
TPalette THistoryViewer::GetPalette() const {
    return TPalette("\x06\x06\x07\x06\x06", 5);
}

std::string THistoryViewer::GetText(int item, int maxLen) {
    std::string s = HistoryStr(HistoryId, item);
    if (maxLen >= 0 && s.size() > static_cast<size_t>(maxLen))
        s.resize(static_cast<size_t>(maxLen));
    return s;
}

int THistoryViewer::HistoryWidth() const {
    int w = 0;
    for (int i = 0; i < HistoryCount(HistoryId); ++i)
        w = std::max(w, static_cast<int>(HistoryStr(HistoryId, i).size()));
    return w;
}

void THistoryViewer::SelectItem(int /*item*/) {
    EndModal(cmOK);
}

void THistoryViewer::HandleEvent(TEvent& event) {
    if ((event.What == evKeyDown && event.KeyDown.KeyCode == kbEsc) ||
        (event.What == evCommand && event.Message.Command == cmCancel)) {
        EndModal(cmCancel);
        ClearEvent(event);
        return;
    }
    // An empty list still closes on Enter (taking nothing).
    if (event.What == evKeyDown && event.KeyDown.KeyCode == kbEnter && Range == 0) {
        EndModal(cmOK);
        ClearEvent(event);
        return;
    }
    TListViewer::HandleEvent(event);
}
