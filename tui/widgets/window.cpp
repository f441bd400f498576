/*
 * Gives a group its window behaviour: a frame, zooming, closing, standard scroll bars and the
 * handling of window commands. Events go to the subviews first, and the window acts only on what
 * they leave. Flags gates the resize, close and zoom commands in HandleEvent and also decides
 * which of them SetState enables when the window gains the selection. Closing destroys the object,
 * so that path must return without touching it again.
 */
#include "tui/widgets/window.h"

#include "tui/core/palettes.h"
#include "tui/widgets/frame.h"
#include "tui/widgets/scroll_bar.h"

namespace {
// Rows (in arrow steps) that one turn of the wheel scrolls.
constexpr int WheelLines = 3;
}  // namespace

TWindow::TWindow(const TRect& bounds, std::string_view title, int number)
    : TGroup(bounds), Number(number), Title(title) {
    State |= sfShadow;
    Options |= ofSelectable | ofTopSelect;
    GrowMode = gfGrowAll | gfGrowRel;
    // Gives Zoom valid bounds to return to even when the window starts at its largest size.
    ZoomRect = GetBounds();
    // The group takes ownership of the frame and Frame is just a pointer to it; it stays null when
    // InitFrame returns nothing.
    if (auto f = InitFrame(GetExtent())) Frame = Insert(std::move(f));
}

TWindow::~TWindow() = default;

std::unique_ptr<TFrame> TWindow::InitFrame(const TRect& bounds) {
    return std::make_unique<TFrame>(bounds);
}

TPalette TWindow::GetPalette() const {
    switch (Palette) {
        case wpCyanWindow:
            return cpCyanWindow;
        case wpGrayWindow:
            return cpGrayWindow;
        default:
            return cpBlueWindow;
    }
}

std::string TWindow::GetTitle(int /*maxSize*/) {
    return Title;
}

void TWindow::Close() {
    // A refusal from Valid, or a window without an owner, leaves everything as it was.
    if (!Valid(cmClose) || !Owner) return;
    // Destroys this object: it has to be the very last thing done here.
    Owner->Destroy(this);
}

void TWindow::Zoom() {
    TPoint minSize, maxSize;
    SizeLimits(minSize, maxSize);
    // Only the size decides, not the position. The current bounds are saved before growing, so a
    // move or resize made since the last zoom is what the next one restores.
    if (Size != maxSize) {
        ZoomRect = GetBounds();
        Locate(TRect(0, 0, maxSize.X, maxSize.Y));
    } else {
        Locate(ZoomRect);
    }
}

void TWindow::SizeLimits(TPoint& min, TPoint& max) {
    // The base supplies the maximum; its minimum is then replaced by MinWinSize, which is shared
    // by all windows.
    TGroup::SizeLimits(min, max);
    min = MinWinSize;
}

TScrollBar* TWindow::StandardScrollBar(uint16_t options) {
    // The bars lie on the frame and leave its corners free. In a 40 by 12 window the vertical bar
    // covers column 39, rows 1 to 10, and the horizontal one row 11, columns 2 to 37. The
    // one-column width is what makes TScrollBar vertical.
    TRect r = GetExtent();
    if (options & sbVertical)
        r = TRect(r.B.X - 1, r.A.Y + 1, r.B.X, r.B.Y - 1);
    else
        r = TRect(r.A.X + 2, r.B.Y - 1, r.B.X - 2, r.B.Y);
    auto* s = Insert(std::make_unique<TScrollBar>(r));
    // Post-processing lets the bar see keys that the focused view did not use.
    if (options & sbHandleKeyboard) s->Options |= ofPostProcess;
    return s;
}

// The first visible vertical bar wins, then the first hidden one; null when the window has no
// vertical bar, and the wheel event then stays uncleared.
TScrollBar* TWindow::WheelScrollBar() const {
    TScrollBar* hidden = nullptr;
    for (const auto& v : Subviews()) {
        auto* s = dynamic_cast<TScrollBar*>(v.get());
        if (!s || !s->Vertical()) continue;
        if (s->State & sfVisible) return s;
        if (!hidden) hidden = s;
    }
    // An inactive editor hides its bars but still follows them.
    return hidden;
}

void TWindow::HandleEvent(TEvent& event) {
    TGroup::HandleEvent(event);
    switch (event.What) {
        case evCommand:
            switch (event.Message.Command) {
                case cmResize:
                    if (Flags & (wfMove | wfGrow)) {
                        TRect limits = Owner ? Owner->GetExtent() : GetBounds();
                        TPoint minSize, maxSize;
                        SizeLimits(minSize, maxSize);
                        // The window flags are OR-ed straight into the drag mode, so their bit
                        // values double as drag mode bits; renumbering them would change what
                        // DragView permits.
                        auto mode = static_cast<uint8_t>(DragMode | (Flags & (wfMove | wfGrow)));
                        DragView(event, mode, limits, minSize, maxSize);
                        ClearEvent(event);
                    }
                    break;
                case cmClose:
                    // A null InfoPtr addresses whichever window receives the command; otherwise it
                    // must name this one.
                    if ((Flags & wfClose) &&
                        (!event.Message.InfoPtr || event.Message.InfoPtr == this)) {
                        // Cleared before closing, because ClearEvent is a member call and the
                        // object may be gone afterwards. A modal window ends its loop with
                        // cmCancel instead of being destroyed here.
                        ClearEvent(event);
                        if (State & sfModal)
                            EndModal(cmCancel);
                        else
                            Close();  // may destroy this: return at once
                        return;
                    }
                    break;
                case cmZoom:
                    if ((Flags & wfZoom) &&
                        (!event.Message.InfoPtr || event.Message.InfoPtr == this)) {
                        Zoom();
                        ClearEvent(event);
                    }
                    break;
            }
            break;
        case evKeyDown:
            // Reached only if no subview consumed Tab, so a view that uses the key itself keeps
            // it.
            if (event.KeyDown.KeyCode == kbTab) {
                FocusNext(false);
                ClearEvent(event);
            } else if (event.KeyDown.KeyCode == kbShiftTab) {
                FocusNext(true);
                ClearEvent(event);
            }
            break;
        case evBroadcast:
            // Windows without a number are left out, so a request for 0 does not select one of
            // them.
            if (event.Message.Command == cmSelectWindowNum && Number != wnNoNumber &&
                (Options & ofSelectable)) {
                // The number comes either through a pointer, which must point to an int, or
                // directly in InfoLong. Clearing the event on a match marks the request as
                // answered.
                long wanted = event.Message.InfoPtr
                                  ? *static_cast<const int*>(event.Message.InfoPtr)
                                  : event.Message.InfoLong;
                if (wanted == Number) {
                    Select();
                    ClearEvent(event);
                }
            }
            break;
        case evMouseWheel:
            // Nothing inside took the wheel: it turns the vertical bar.
            if (TScrollBar* s = WheelScrollBar()) {
                s->SetValue(s->Value + WheelLines * s->ArStep * event.Mouse.Wheel);
                ClearEvent(event);
            }
            break;
    }
}

void TWindow::SetState(uint16_t aState, bool enable) {
    TGroup::SetState(aState, enable);
    if (aState & sfSelected) {
        // Re-enters this method with sfActive alone, so the block is not run a second time.
        SetState(sfActive, enable);
        // Window commands are on while a window is selected, so the menus
        // and status line grey what the front window does not allow.
        TCommandSet windowCommands;
        windowCommands += cmNext;
        windowCommands += cmPrev;
        // Flags is read at each change of selection, so altering it on a selected window does not
        // update the commands until the selection changes again.
        if (Flags & (wfGrow | wfMove)) windowCommands += cmResize;
        if (Flags & wfClose) windowCommands += cmClose;
        if (Flags & wfZoom) windowCommands += cmZoom;
        if (enable)
            EnableCommands(windowCommands);
        else
            DisableCommands(windowCommands);
    }
}
