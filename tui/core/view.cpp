/*
 * Gives on-screen elements their base behaviour: a position relative to an owner, colours, clipped
 * output, state bits, focus and event delivery. Much of it climbs the Owner links: coordinates add
 * up origins, MapColor passes an index through each palette, and GetEvent asks upwards until an
 * override supplies an event. MoveTo, GrowTo and DragView go through Locate, which applies the
 * size limits before ChangeBounds stores the result and marks the screen layout stale. The command
 * set is static and so shared by all views.
 */
#include "tui/core/view.h"

#include <algorithm>

#include "tui/core/group.h"
#include "tui/core/screen.h"

TCommandSet TView::CurCommandSet = [] {
    TCommandSet s;
    s.EnableAll();
    // Window commands start disabled; windows enable them while they are active.
    for (uint16_t c : {cmZoom, cmClose, cmResize, cmNext, cmPrev}) s.DisableCmd(c);
    return s;
}();
bool TView::CommandSetChanged = false;
TPoint TView::ShadowSize = {2, 1};

TView::TView(const TRect& bounds) {
    // During construction this call reaches TView::ChangeBounds even for a derived class, so an
    // override does not run here.
    ChangeBounds(bounds);
}

TView::~TView() = default;

// ---------------------------------------------------------------- drawing

void TView::Draw() {
    TDrawBuffer b;
    b.MoveChar(0, ' ', MapColor(1), Size.X);
    WriteLine(0, 0, Size.X, Size.Y, b);
}

bool TView::Exposed() const {
    if (!(State & sfVisible) || !(State & sfExposed) || Size.X <= 0 || Size.Y <= 0) return false;
    for (const TView* v = this; v; v = v->Owner)
        if (!(v->State & sfVisible)) return false;
    return true;
}

void TView::DrawView() {
    if (Exposed()) Draw();
}

void TView::DrawLayoutChange() {
    TScreen::LayoutChanged();
}

// Each non-empty palette on the way up translates the index, an empty one passes it on, and what
// leaves the top is the attribute. Indices start at 1: with 8 entries, index 8 reads p[7] and
// index 9 gives ErrorAttr.
uint8_t TView::MapColor(uint8_t index) const {
    if (index == 0) return ErrorAttr;
    const TView* v = this;
    while (v) {
        TPalette p = v->GetPalette();
        if (!p.empty()) {
            if (index > p.size()) return ErrorAttr;
            index = static_cast<uint8_t>(p[index - 1]);
            if (index == 0) return ErrorAttr;
        }
        v = v->Owner;
    }
    return index;
}

uint16_t TView::GetColor(uint16_t colorPair) const {
    uint16_t lo = MapColor(static_cast<uint8_t>(colorPair & 0xFF));
    // A zero high byte means no second colour and stays 0; MapColor would turn it into ErrorAttr.
    uint16_t hi = (colorPair >> 8) ? MapColor(static_cast<uint8_t>(colorPair >> 8)) : 0;
    return static_cast<uint16_t>(hi << 8 | lo);
}

void TView::WriteBuf(int x, int y, int w, int h, const TCell* buf) {
    if (!Exposed()) return;
    for (int row = 0; row < h; ++row) {
        int vy = y + row;
        if (vy < 0 || vy >= Size.Y) continue;
        // Clips to this view only; TScreen::Write handles overlap and the owners' edges. With x =
        // -2, w = 10 and Size.X = 5, columns 0 to 4 show cells 2 to 6 of the row.
        int from = std::max(x, 0), to = std::min(x + w, Size.X);
        if (from >= to) continue;
        TPoint g = MakeGlobal({from, vy});
        TScreen::Write(this, g.X, g.Y, to - from, buf + static_cast<size_t>(row) * w + (from - x));
    }
}

void TView::WriteLine(int x, int y, int w, int h, const TCell* buf) {
    if (!Exposed()) return;
    for (int row = 0; row < h; ++row) {
        int vy = y + row;
        if (vy < 0 || vy >= Size.Y) continue;
        int from = std::max(x, 0), to = std::min(x + w, Size.X);
        if (from >= to) continue;
        TPoint g = MakeGlobal({from, vy});
        // The row number is not part of the offset: the same cells are repeated on each line.
        TScreen::Write(this, g.X, g.Y, to - from, buf + (from - x));
    }
}

void TView::WriteChar(int x, int y, char c, uint8_t color, int count) {
    if (count <= 0) return;
    TDrawBuffer b;
    int n = b.MoveChar(0, c, MapColor(color), count);
    WriteLine(x, y, n, 1, b);
}

void TView::WriteStr(int x, int y, std::string_view s, uint8_t color) {
    TDrawBuffer b;
    int n = b.MoveStr(0, s, MapColor(color));
    WriteLine(x, y, n, 1, b);
}

// ---------------------------------------------------------------- cursor

void TView::SetCursor(int x, int y) {
    Cursor = {x, y};
}

// ---------------------------------------------------------------- geometry

TRect TView::GetClipRect() const {
    TRect clip = GetExtent();
    TPoint off{0, 0};
    // off is this view's position inside v->Owner, so moving the owner's extent by -off puts it in
    // local coordinates. At (5, 2) in a 20 by 10 owner, the owner covers (-5, -2) to (15, 8).
    for (const TView* v = this; v->Owner; v = v->Owner) {
        off += v->Origin;
        TRect ownerExt = v->Owner->GetExtent();
        ownerExt.Move(-off.X, -off.Y);
        clip.Intersect(ownerExt);
    }
    return clip;
}

void TView::MoveTo(int x, int y) {
    Locate(TRect(x, y, x + Size.X, y + Size.Y));
}

void TView::GrowTo(int x, int y) {
    Locate(TRect(Origin.X, Origin.Y, Origin.X + x, Origin.Y + y));
}

void TView::Locate(TRect bounds) {
    TPoint min, max;
    SizeLimits(min, max);
    // std::clamp needs its low bound not above the high one, so min wins if the limits cross. The
    // top-left corner stays put.
    bounds.B.X = bounds.A.X + std::clamp(bounds.Width(), min.X, std::max(min.X, max.X));
    bounds.B.Y = bounds.A.Y + std::clamp(bounds.Height(), min.Y, std::max(min.Y, max.Y));
    if (bounds == GetBounds()) return;
    ChangeBounds(bounds);
    if (Owner && (State & sfVisible)) DrawLayoutChange();
}

void TView::ChangeBounds(const TRect& bounds) {
    Origin = bounds.A;
    Size = {bounds.Width(), bounds.Height()};
    if (Owner) DrawLayoutChange();
}

void TView::CalcBounds(TRect& bounds, TPoint delta) {
    // Starting from the bounds before limiting keeps resizes reversible. With a right edge that
    // follows the owner, width 10 and minimum 8, shrinking by 5 gives 5, shown as 8; growing back
    // by 5 gives 10, not 13. A view moved or resized in between starts from its real bounds.
    bounds = HasFitted && GetBounds() == Fitted ? Unfitted : GetBounds();
    auto grow = [&](int& i, int s, int d) {
        if (GrowMode & gfGrowRel) {
            // Scales by new over old owner size, with half the old size added for rounding. For an
            // owner going from 80 to 100, i = 40 gives (4000 + 40) / 80 = 50. The test avoids
            // dividing by an old size of 0.
            if (s != d) i = (i * s + ((s - d) >> 1)) / (s - d);
        } else {
            i += d;
        }
    };
    TPoint s = Owner ? Owner->Size : TPoint{};
    if (GrowMode & gfGrowLoX) grow(bounds.A.X, s.X, delta.X);
    if (GrowMode & gfGrowHiX) grow(bounds.B.X, s.X, delta.X);
    if (GrowMode & gfGrowLoY) grow(bounds.A.Y, s.Y, delta.Y);
    if (GrowMode & gfGrowHiY) grow(bounds.B.Y, s.Y, delta.Y);
    TPoint min, max;
    SizeLimits(min, max);
    Unfitted = bounds;
    bounds.B.X = bounds.A.X + std::clamp(bounds.Width(), min.X, std::max(min.X, max.X));
    bounds.B.Y = bounds.A.Y + std::clamp(bounds.Height(), min.Y, std::max(min.Y, max.Y));
    Fitted = bounds;
    HasFitted = true;
}

void TView::SizeLimits(TPoint& min, TPoint& max) {
    min = {0, 0};
    max = Owner ? Owner->Size : TPoint{INT16_MAX, INT16_MAX};
}

TPoint TView::MakeGlobal(TPoint p) const {
    for (const TView* v = this; v; v = v->Owner) p += v->Origin;
    return p;
}

TPoint TView::MakeLocal(TPoint p) const {
    for (const TView* v = this; v; v = v->Owner) p -= v->Origin;
    return p;
}

bool TView::MouseInView(TPoint where) const {
    return GetExtent().Contains(MakeLocal(where));
}

void TView::DragView(TEvent& event, uint8_t mode, TRect limits, TPoint minSize, TPoint maxSize) {
    auto moveGrow = [&](TPoint p, TPoint s) {
        s.X = std::clamp(s.X, minSize.X, std::max(minSize.X, maxSize.X));
        s.Y = std::clamp(s.Y, minSize.Y, std::max(minSize.Y, maxSize.Y));
        // Keeps at least one column inside the limits: for limits 0 to 80 and width 20, X stays
        // within -19 to 79. The size must be settled first, and the mode bits below tighten the
        // range.
        p.X = std::min(std::max(p.X, limits.A.X - s.X + 1), limits.B.X - 1);
        p.Y = std::min(std::max(p.Y, limits.A.Y - s.Y + 1), limits.B.Y - 1);
        if (mode & dmLimitLoX) p.X = std::max(p.X, limits.A.X);
        if (mode & dmLimitLoY) p.Y = std::max(p.Y, limits.A.Y);
        if (mode & dmLimitHiX) p.X = std::min(p.X, limits.B.X - s.X);
        if (mode & dmLimitHiY) p.Y = std::min(p.Y, limits.B.Y - s.Y);
        Locate(TRect(p.X, p.Y, p.X + s.X, p.Y + s.Y));
    };
    SetState(sfDragging, true);
    if (event.What == evMouseDown) {
        if (mode & dmDragMove) {
            // The offset between origin and pointer is fixed at the click, so the view follows the
            // pointer without jumping to it.
            TPoint p = Origin - event.Mouse.Where;
            while (MouseEvent(event, evMouseMove)) moveGrow(p + event.Mouse.Where, Size);
        } else {
            TPoint p = Size - event.Mouse.Where;
            while (MouseEvent(event, evMouseMove)) moveGrow(Origin, p + event.Mouse.Where);
        }
    } else {
        TRect saveBounds = GetBounds();
        for (;;) {
            TPoint p = Origin, s = Size;
            KeyEvent(event);
            uint16_t k = event.KeyDown.KeyCode;
            // Without Shift the arrows resize only when moving is not allowed; with Shift they
            // resize whenever growing is allowed. Home, End, PgUp and PgDn change the position in
            // either case.
            bool grow = (mode & dmDragGrow) && !(mode & dmDragMove);
            if (event.KeyDown.ShiftState & kbShift) grow = (mode & dmDragGrow) != 0;
            TPoint& t = grow ? s : p;
            if (k == kbLeft)
                --t.X;
            else if (k == kbRight)
                ++t.X;
            else if (k == kbUp)
                --t.Y;
            else if (k == kbDown)
                ++t.Y;
            else if (k == kbCtrlLeft)
                t.X -= 8;
            else if (k == kbCtrlRight)
                t.X += 8;
            else if (k == kbHome)
                p.X = limits.A.X;
            else if (k == kbEnd)
                p.X = limits.B.X - s.X;
            else if (k == kbPgUp)
                p.Y = limits.A.Y;
            else if (k == kbPgDn)
                p.Y = limits.B.Y - s.Y;
            else if (k == kbEnter)
                break;
            else if (k == kbEsc) {
                Locate(saveBounds);
                break;
            }
            moveGrow(p, s);
        }
    }
    SetState(sfDragging, false);
}

// ---------------------------------------------------------------- state

void TView::SetState(uint16_t aState, bool enable) {
    uint16_t old = State;
    if (enable)
        State |= aState;
    else
        State &= static_cast<uint16_t>(~aState);
    if (!Owner) return;
    if (aState & sfVisible) {
        // Under an unexposed owner the bit is left alone; the owner passes it down when it becomes
        // exposed itself.
        if (Owner->State & sfExposed) SetState(sfExposed, enable);
        if (old != State) DrawLayoutChange();
        // A selectable view that appears or vanishes can change which sibling should be current.
        if (Options & ofSelectable) Owner->ResetCurrent();
    }
    if ((aState & sfShadow) && old != State) DrawLayoutChange();
    if (aState & sfFocused) {
        // Sent through the owner so that siblings can react to the focus change; InfoPtr tells
        // them which view it concerns.
        TEvent ev;
        ev.What = evBroadcast;
        ev.Message.Command = enable ? cmReceivedFocus : cmReleasedFocus;
        ev.Message.InfoPtr = this;
        Owner->HandleEvent(ev);
    }
}

void TView::Show() {
    if (!(State & sfVisible)) SetState(sfVisible, true);
}

void TView::Hide() {
    if (State & sfVisible) SetState(sfVisible, false);
}

void TView::Select() {
    if (!(Options & ofSelectable)) return;
    // Moving to the front also makes the view current, because PutInFrontOf ends with
    // ResetCurrent, which searches from the front.
    if (Options & ofTopSelect)
        MakeFirst();
    else if (Owner)
        Owner->SetCurrent(this, TSelectMode::Normal);
}

bool TView::Focus() {
    bool result = true;
    if (!(State & (sfSelected | sfModal))) {
        if (Owner) {
            // The owners are focused first, from the outermost inwards, so a refusal higher up
            // leaves this level unchanged. At each level a current view with ofValidate may veto
            // its loss of focus.
            result = Owner->Focus();
            if (result) {
                TView* cur = Owner->Current;
                if (!cur || !(cur->Options & ofValidate) || cur->Valid(cmReleasedFocus))
                    Select();
                else
                    result = false;
            }
        }
    }
    return result;
}

void TView::MakeFirst() {
    PutInFrontOf(Owner ? Owner->First() : nullptr);
}

void TView::PutInFrontOf(TView* target) {
    if (!Owner || target == this || (target && target->Owner != Owner)) return;
    // Lower indices are nearer the front, so the place directly in front of target is one index
    // below it.
    if (target && Owner->IndexOf(target) == Owner->IndexOf(this) + 1) {
        // Already directly in front of target.
    } else {
        Owner->MoveView(this, target);
    }
    if (Options & ofSelectable) Owner->ResetCurrent();
}

TView* TView::NextView() const {
    if (!Owner) return nullptr;
    const auto& v = Owner->Subviews();
    int i = Owner->IndexOf(this);
    return v[static_cast<size_t>((i + 1) % static_cast<int>(v.size()))].get();
}

TView* TView::PrevView() const {
    if (!Owner) return nullptr;
    const auto& v = Owner->Subviews();
    int n = static_cast<int>(v.size());
    int i = Owner->IndexOf(this);
    // Adding n keeps the remainder from going negative: with 3 views, index 0 leads to 2. An only
    // child gets itself.
    return v[static_cast<size_t>((i + n - 1) % n)].get();
}

TView* TView::TopView() {
    for (TView* v = this; v; v = v->Owner)
        if (v->State & sfModal) return v;
    return nullptr;
}

// ---------------------------------------------------------------- events

void TView::HandleEvent(TEvent& event) {
    if (event.What == evMouseDown) {
        if (!(State & (sfSelected | sfDisabled)) && (Options & ofSelectable)) {
            // A click that focuses the view is used up by that, unless ofFirstClick lets it act as
            // well. A refused focus change always swallows it.
            if (!Focus() || !(Options & ofFirstClick)) ClearEvent(event);
        }
    }
}

void TView::GetEvent(TEvent& event) {
    if (Owner)
        Owner->GetEvent(event);
    else
        event.What = evNothing;
}

void TView::PutEvent(TEvent& event) {
    if (Owner) Owner->PutEvent(event);
}

void TView::ClearEvent(TEvent& event) {
    event.What = evNothing;
    // Records who handled the event; Message returns this pointer to its caller.
    event.Message.InfoPtr = this;
}

bool TView::MouseEvent(TEvent& event, uint16_t mask) {
    do {
        // Events outside the mask are dropped while waiting. A button release ends the wait and
        // returns false, which stops a drag loop.
        GetEvent(event);
    } while (!(event.What & (mask | evMouseUp)));
    return event.What != evMouseUp;
}

void TView::KeyEvent(TEvent& event) {
    // Some owner must override GetEvent and deliver keys, since the base version at the top yields
    // only evNothing and this loop would not end.
    do {
        GetEvent(event);
    } while (event.What != evKeyDown);
}

void TView::EndModal(uint16_t command) {
    if (TView* top = TopView()) top->EndModal(command);
}

uint16_t TView::GetHelpCtx() {
    return (State & sfDragging) ? uint16_t(hcDragging) : HelpCtx;
}

// ---------------------------------------------------------------- commands

bool TView::CommandEnabled(uint16_t command) {
    return CurCommandSet.Has(command);
}

void TView::EnableCommand(uint16_t command) {
    // Membership is tested before the change, so enabling an enabled command does not raise the
    // flag.
    if (!CurCommandSet.Has(command)) CommandSetChanged = true;
    CurCommandSet.EnableCmd(command);
}

void TView::DisableCommand(uint16_t command) {
    if (CurCommandSet.Has(command)) CommandSetChanged = true;
    CurCommandSet.DisableCmd(command);
}

void TView::EnableCommands(const TCommandSet& commands) {
    TCommandSet old = CurCommandSet;
    CurCommandSet.EnableCmd(commands);
    if (!(old == CurCommandSet)) CommandSetChanged = true;
}

void TView::DisableCommands(const TCommandSet& commands) {
    TCommandSet old = CurCommandSet;
    CurCommandSet.DisableCmd(commands);
    if (!(old == CurCommandSet)) CommandSetChanged = true;
}

void TView::GetCommands(TCommandSet& commands) {
    commands = CurCommandSet;
}

void TView::SetCommands(const TCommandSet& commands) {
    if (!(CurCommandSet == commands)) CommandSetChanged = true;
    CurCommandSet = commands;
}

void* Message(TView* receiver, uint16_t what, uint16_t command, void* infoPtr) {
    if (!receiver) return nullptr;
    TEvent ev;
    ev.What = what;
    ev.Message.Command = command;
    ev.Message.InfoPtr = infoPtr;
    receiver->HandleEvent(ev);
    // Non-null only if a handler cleared the event; with ClearEvent the result is the view that
    // did so.
    return ev.What == evNothing ? ev.Message.InfoPtr : nullptr;
}
