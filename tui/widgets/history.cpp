#include "tui/widgets/history.h"

#include <algorithm>

#include "tui/core/group.h"
#include "tui/widgets/history_list.h"
#include "tui/widgets/history_window.h"
#include "tui/widgets/input_line.h"

namespace {
// Rows of list the window offers, besides its frame.
constexpr int ListRows = 6;
// Fewest rows a history window takes: frame, one entry, frame.
constexpr int MinWindowRows = 3;
}  // namespace

THistory::THistory(const TRect& bounds, TInputLine* link, uint8_t historyId)
    : TView(bounds), Link(link), HistoryId(historyId) {
    Options |= ofPostProcess;
    EventMask |= evBroadcast;
}

// 1 arrow, 2 sides.
TPalette THistory::GetPalette() const {
    return TPalette("\x16\x17", 2);
}

void THistory::Draw() {
    TDrawBuffer b;
    b.MoveCStr(0, "\xDE~\x19~\xDD", GetColor(0x0102));
    WriteLine(0, 0, Size.X, Size.Y, b);
}

void THistory::RecordHistory(std::string_view s) {
    HistoryAdd(HistoryId, s);
}

std::unique_ptr<THistoryWindow> THistory::InitHistoryWindow(const TRect& r) {
    auto w = std::make_unique<THistoryWindow>(r, HistoryId);
    w->HelpCtx = Link->HelpCtx;
    return w;
}

void THistory::OpenList() {
    RecordHistory(Link->Data);
    // Under the input line, one column wider on each side; where the owner
    // has too little room below, the window grows upwards instead.
    TRect lb = Link->GetBounds();
    TRect r(lb.A.X - 1, lb.B.Y, lb.B.X + 1, lb.B.Y + ListRows + 2);
    TRect limits = Owner->GetExtent();
    r.Intersect(limits);
    if (r.Height() < MinWindowRows) {
        r.B.Y = std::min(limits.B.Y, lb.A.Y);
        r.A.Y = std::max(limits.A.Y, r.B.Y - ListRows - 2);
    }
    if (r.Empty()) return;
    std::unique_ptr<THistoryWindow> w = InitHistoryWindow(r);
    if (!w) return;
    uint16_t c = Owner->ExecView(w.get());
    if (c == cmOK) {
        std::string picked = w->GetSelection();
        if (!picked.empty()) Link->SetText(picked);
        Link->DrawView();
    }
}

void THistory::HandleEvent(TEvent& event) {
    TView::HandleEvent(event);
    if (!Link || !Owner) return;
    bool down = event.What == evKeyDown && event.KeyDown.KeyCode == kbDown &&
                (Link->State & sfFocused) != 0;
    if (event.What == evMouseDown || down) {
        if (Link->Focus()) OpenList();
        ClearEvent(event);
    } else if (event.What == evBroadcast) {
        if ((event.Message.Command == cmReleasedFocus && event.Message.InfoPtr == Link) ||
            event.Message.Command == cmRecordHistory)
            RecordHistory(Link->Data);
    }
}
