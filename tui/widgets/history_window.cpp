/*
 * Builds a window whose interior is filled by a list of one history id's entries, and reads the
 * picked entry back from that list. The window holds the list through Insert, and Viewer only
 * points to it, so GetSelection has to be called while the window still exists.
 */
#include "tui/widgets/history_window.h"

#include "tui/widgets/history_viewer.h"
#include "tui/widgets/scroll_bar.h"

namespace {
constexpr int MaxEntryLen = 255;
}

THistoryWindow::THistoryWindow(const TRect& bounds, uint8_t historyId)
    : TWindow(bounds, "", wnNoNumber) {
    Flags = wfClose;
    TRect r = GetExtent();
    r.Grow(-1, -1);
    TScrollBar* h = StandardScrollBar(sbHorizontal | sbHandleKeyboard);
    TScrollBar* v = StandardScrollBar(sbVertical | sbHandleKeyboard);
    Viewer = Insert(std::make_unique<THistoryViewer>(r, h, v, historyId));
}

// Into the dialog palette: frame passive, frame active, frame icons,
// scroll bar page, scroll bar controls, list normal, list focused.
TPalette THistoryWindow::GetPalette() const {
    return TPalette("\x13\x13\x15\x18\x19\x13\x14", 7);
}

void THistoryWindow::HandleEvent(TEvent& event) {
    // Tested before the base handler, and only in a modal run, where a click elsewhere means
    // giving up.
    if (event.What == evMouseDown && (State & sfModal) && !MouseInView(event.Mouse.Where)) {
        EndModal(cmCancel);
        ClearEvent(event);
        return;
    }
    TWindow::HandleEvent(event);
}

std::string THistoryWindow::GetSelection() {
    if (!Viewer || Viewer->Range <= 0) return {};
    return Viewer->GetText(Viewer->Focused, MaxEntryLen);
}
