/*
 * Turns keys, wheel turns and mouse presses into a new value, and draws the bar to match. Input
 * handlers work out a target and hand it to SetValue, which goes through SetParams; that is where
 * clamping, redrawing and the broadcast to the owner happen. GetPos maps the value to a thumb
 * cell, and both drawing and hit-testing use it, so what the user sees and what a click hits
 * agree.
 */
#include "tui/widgets/scroll_bar.h"

#include <algorithm>

#include "tui/core/group.h"

namespace {

// Characters: lower arrow, upper arrow, page area, thumb.
struct TBarChars {
    char Lo, Hi, Page, Thumb;
};
constexpr TBarChars VChars{'\x1E', '\x1F', '\xB1', '\xFE'};
constexpr TBarChars HChars{'\x11', '\x10', '\xB1', '\xFE'};

// Palette: 1 page area, 2 arrows, 3 thumb (window entries 4, 5, 5).
constexpr TPalette cpScrollBar{"\x04\x05\x05", 3};
// Arrow steps per unit of wheel movement: with ArStep 1, a Wheel of 1 moves the value by 3.
constexpr int WheelLines = 3;

}  // namespace

TScrollBar::TScrollBar(const TRect& bounds) : TView(bounds) {
    EventMask |= evMouseWheel;
    // Both edges across the bar move together, so it keeps its thickness and follows the owner's
    // right or bottom edge; along the bar only the far end moves, so it stretches.
    GrowMode = Vertical() ? gfGrowLoX | gfGrowHiX | gfGrowHiY : gfGrowLoY | gfGrowHiX | gfGrowHiY;
}

TPalette TScrollBar::GetPalette() const {
    return cpScrollBar;
}

int TScrollBar::GetSize() const {
    // The floor of 3 leaves room for two arrows and one cell between them, and keeps GetSize() - 3
    // in GetPos from going negative.
    return std::max(Vertical() ? Size.Y : Size.X, 3);
}

// Scales the value onto the cells between the arrows, adding half the range to round to nearest.
// With 10 cells, range 0..100 and value 50: (50 * 7 + 50) / 100 = 4, plus 1 gives cell 5. An empty
// range gives cell 1 and avoids dividing by zero.
int TScrollBar::GetPos() const {
    int r = Max - Min;
    if (r == 0) return 1;
    // 64-bit: a long range times a long bar must not overflow.
    long long p = static_cast<long long>(Value - Min) * (GetSize() - 3) + (r >> 1);
    return static_cast<int>(p / r) + 1;
}

void TScrollBar::Draw() {
    DrawPos(GetPos());
}

void TScrollBar::DrawPos(int pos) {
    const TBarChars& c = Vertical() ? VChars : HChars;
    const int last = GetSize() - 1;
    TDrawBuffer b;
    b.MoveChar(0, c.Lo, MapColor(2), 1);
    b.MoveChar(1, c.Page, MapColor(1), last - 1);
    // The thumb overwrites a page cell, so it has to come after the page fill. An empty range
    // shows no thumb, as there is nothing to scroll.
    if (Max != Min) b.MoveChar(pos, c.Thumb, MapColor(3), 1);
    b.MoveChar(last, c.Hi, MapColor(2), 1);
    // A vertical bar reads the row as one cell per line.
    WriteBuf(0, 0, Size.X, Size.Y, b);
}

// The new fields are stored before DrawView and the broadcast, so an owner reading Value in its
// handler sees the new one. A change of range alone redraws without a broadcast.
void TScrollBar::SetParams(int value, int min, int max, int pgStep, int arStep) {
    max = std::max(max, min);
    value = std::clamp(value, min, max);
    int old = Value;
    if (old != value || Min != min || Max != max) {
        Value = value;
        Min = min;
        Max = max;
        DrawView();
        if (old != value) ScrollDraw();
    }
    // The steps do not affect the picture, so changing only them neither redraws nor broadcasts.
    PgStep = pgStep;
    ArStep = arStep;
}

void TScrollBar::ScrollDraw() {
    Message(Owner, evBroadcast, cmScrollBarChanged, this);
}

// Bit 1 of the part code picks page over arrow and bit 0 picks the direction; the vertical codes
// add 4, which is ignored here. sbPageUp is 6 (binary 110), giving -PgStep.
int TScrollBar::ScrollStep(int part) {
    int step = (part & 2) ? PgStep : ArStep;
    return (part & 1) ? step : -step;
}

int TScrollBar::GetPartCode(TPoint local) const {
    if (!GetExtent().Contains(local)) return -1;
    int mark = Vertical() ? local.Y : local.X;
    int pos = GetPos();
    int last = GetSize() - 1;
    int part;
    // Tested first, since the thumb lies within the page area. It returns directly because
    // sbIndicator is the same for both directions and must not get the vertical offset of 4.
    if (mark == pos && Max != Min)
        return sbIndicator;
    else if (mark < 1)
        part = sbLeftArrow;
    else if (mark < pos)
        part = sbPageLeft;
    else if (mark < last)
        part = sbPageRight;
    else
        part = sbRightArrow;
    return Vertical() ? part + 4 : part;
}

void TScrollBar::HandleMouse(TEvent& event) {
    // Sent before the value moves, so the owner can react to the press first.
    Message(Owner, evBroadcast, cmScrollBarClicked, this);
    int clickPart = GetPartCode(MakeLocal(event.Mouse.Where));
    if (clickPart < 0) return;
    if (clickPart != sbIndicator) {
        // One step now, then one per auto-repeat while the mouse stays on
        // the part (a page area shrinks as the thumb comes towards it).
        do {
            if (GetPartCode(MakeLocal(event.Mouse.Where)) == clickPart)
                SetValue(Value + ScrollStep(clickPart));
        } while (MouseEvent(event, evMouseAuto));
        return;
    }
    // Thumb drag: the value follows the mouse along the page area.
    const int length = GetSize() - 1;
    TRect zone = GetExtent();
    // The pointer may stray one cell off the bar without losing the drag; further out, moves are
    // ignored and the value stays where it was.
    zone.Grow(1, 1);
    while (MouseEvent(event, evMouseMove)) {
        TPoint m = MakeLocal(event.Mouse.Where);
        // A bar of 3 cells has length 2 and so a span of 0; skipping it avoids a division by zero
        // below.
        if (!zone.Contains(m) || length <= 2) continue;
        int p = std::clamp(Vertical() ? m.Y : m.X, 1, length - 1);
        int span = length - 2;
        // The inverse of GetPos, also rounded. With 10 cells (span 7) and range 0..100, cell 5
        // gives (4 * 100 + 3) / 7 = 57, which GetPos maps back to cell 5.
        long long v = static_cast<long long>(p - 1) * (Max - Min) + (span >> 1);
        SetValue(static_cast<int>(v / span) + Min);
    }
}

// Keys of the other direction or without a meaning here return early and stay uncleared for other
// views. A recognised key is consumed even when the value is already at its limit, since SetValue
// does the clamping.
void TScrollBar::HandleKey(TEvent& event) {
    int target = Value;
    const uint16_t k = event.KeyDown.KeyCode;
    if (Vertical()) {
        switch (k) {
            case kbUp:
                target += ScrollStep(sbUpArrow);
                break;
            case kbDown:
                target += ScrollStep(sbDownArrow);
                break;
            case kbPgUp:
                target += ScrollStep(sbPageUp);
                break;
            case kbPgDn:
                target += ScrollStep(sbPageDown);
                break;
            case kbCtrlPgUp:
                target = Min;
                break;
            case kbCtrlPgDn:
                target = Max;
                break;
            default:
                return;
        }
    } else {
        switch (k) {
            case kbLeft:
                target += ScrollStep(sbLeftArrow);
                break;
            case kbRight:
                target += ScrollStep(sbRightArrow);
                break;
            case kbCtrlLeft:
                target += ScrollStep(sbPageLeft);
                break;
            case kbCtrlRight:
                target += ScrollStep(sbPageRight);
                break;
            case kbHome:
                target = Min;
                break;
            case kbEnd:
                target = Max;
                break;
            default:
                return;
        }
    }
    SetValue(target);
    ClearEvent(event);
}

void TScrollBar::HandleEvent(TEvent& event) {
    TView::HandleEvent(event);
    switch (event.What) {
        case evMouseDown:
            HandleMouse(event);
            ClearEvent(event);
            break;
        case evKeyDown:
            // A hidden bar leaves keys alone, though it still answers the wheel.
            if (State & sfVisible) HandleKey(event);
            break;
        case evMouseWheel:
            SetValue(Value + WheelLines * ArStep * event.Mouse.Wheel);
            ClearEvent(event);
            break;
    }
}
