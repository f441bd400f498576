/*
 * Keeps the offset Delta in step with up to two scroll bars. Every scroll ends in SyncDelta,
 * reached either through a bar's broadcast or by a direct call from ScrollTo and SetLimit.
 * DrawLock counts nested operations, and while it is above zero a changed offset only sets
 * DrawFlag; CheckDraw then paints once when the last lock is released.
 */
#include "tui/widgets/scroller.h"

#include <algorithm>

#include "tui/widgets/scroll_bar.h"

namespace {
// Scroller palette: normal and selected text (window entries 6, 7).
constexpr TPalette cpScroller{"\x06\x07", 2};
constexpr int WheelLines = 3;
}  // namespace

TScroller::TScroller(const TRect& bounds, TScrollBar* hScrollBar, TScrollBar* vScrollBar)
    : TView(bounds), HScrollBar(hScrollBar), VScrollBar(vScrollBar) {
    Options |= ofSelectable;
    // Broadcasts must be in the mask, or the bars' change messages would not be handled.
    EventMask |= evBroadcast | evMouseWheel;
}

TPalette TScroller::GetPalette() const {
    return cpScroller;
}

// The base call comes first because SetLimit derives the bar ranges from the new Size. The extra
// lock keeps SetLimit from painting, and DrawFlag is dropped because the DrawView below paints
// anyway.
void TScroller::ChangeBounds(const TRect& bounds) {
    TView::ChangeBounds(bounds);
    ++DrawLock;
    SetLimit(Limit.X, Limit.Y);
    --DrawLock;
    DrawFlag = false;
    DrawView();
}

void TScroller::CheckDraw() {
    if (DrawLock == 0 && DrawFlag) {
        DrawFlag = false;
        DrawView();
    }
}

void TScroller::SyncDelta(int x, int y) {
    TPoint d{HScrollBar ? HScrollBar->Value : std::clamp(x, 0, std::max(Limit.X - Size.X, 0)),
             VScrollBar ? VScrollBar->Value : std::clamp(y, 0, std::max(Limit.Y - Size.Y, 0))};
    if (d == Delta) return;
    // The cursor is local to the view, so it shifts against the scroll to stay on the same
    // content: Delta.Y going from 10 to 13 moves it from row 5 to row 2.
    SetCursor(Cursor.X + Delta.X - d.X, Cursor.Y + Delta.Y - d.Y);
    Delta = d;
    if (DrawLock)
        DrawFlag = true;
    else
        DrawView();
}

void TScroller::ScrollDraw() {
    SyncDelta(Delta.X, Delta.Y);
}

void TScroller::ScrollTo(int x, int y) {
    ++DrawLock;
    if (HScrollBar) HScrollBar->SetValue(x);
    if (VScrollBar) VScrollBar->SetValue(y);
    // The bars' broadcasts usually did this already; bars kept in another
    // group do not reach us, and an axis without a bar clamps here.
    SyncDelta(x, y);
    --DrawLock;
    CheckDraw();
}

void TScroller::SetLimit(int x, int y) {
    Limit = {x, y};
    ++DrawLock;
    // Content smaller than the view gives a negative maximum, which SetParams raises to 0. A page
    // is one cell less than the view, so one column or row stays visible: Limit.X 200 and Size.X
    // 80 give range 0..120 and page step 79.
    if (HScrollBar) HScrollBar->SetParams(HScrollBar->Value, 0, x - Size.X, Size.X - 1, 1);
    if (VScrollBar) VScrollBar->SetParams(VScrollBar->Value, 0, y - Size.Y, Size.Y - 1, 1);
    SyncDelta(Delta.X, Delta.Y);
    --DrawLock;
    CheckDraw();
}

void TScroller::HandleEvent(TEvent& event) {
    TView::HandleEvent(event);
    // The null test matters because an absent bar is null too and would match a broadcast without
    // a sender. The event is left uncleared for other listeners.
    if (event.What == evBroadcast && event.Message.Command == cmScrollBarChanged &&
        event.Message.InfoPtr &&
        (event.Message.InfoPtr == HScrollBar || event.Message.InfoPtr == VScrollBar)) {
        ScrollDraw();
    } else if (event.What == evMouseWheel) {
        ScrollTo(Delta.X, Delta.Y + WheelLines * event.Mouse.Wheel);
        ClearEvent(event);
    }
}

void TScroller::ShowSBar(TScrollBar* bar) {
    if (!bar) return;
    if (GetState(sfActive | sfSelected))
        bar->Show();
    else
        bar->Hide();
}

void TScroller::SetState(uint16_t aState, bool enable) {
    // The base updates the state first, so ShowSBar decides on the new flags.
    TView::SetState(aState, enable);
    if (aState & (sfActive | sfSelected)) {
        ShowSBar(HScrollBar);
        ShowSBar(VScrollBar);
    }
}
