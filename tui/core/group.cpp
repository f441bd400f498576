/*
 * Manages a container view: owned subviews kept front to back, one of them current, with events,
 * state changes, drawing and data records passed down to them. HandleEvent picks the receivers and
 * DoHandleEvent does the final filtering. Inserting, removing, reordering or resizing only marks
 * the screen layout stale; the redraw comes with the next flush. ExecView nests a modal run: the
 * view becomes current, its Execute runs to an end command, then focus, options and commands are
 * restored.
 */
#include "tui/core/group.h"

#include <algorithm>

#include "tui/core/screen.h"

TGroup::TGroup(const TRect& bounds) : TView(bounds) {
    Options |= ofSelectable;
    EventMask = 0xFFFF;
}

TGroup::~TGroup() {
    // Subviews go front to back; none may reach back into a half-gone owner.
    Current = nullptr;
    while (!Views.empty()) {
        std::unique_ptr<TView> v = std::move(Views.front());
        Views.erase(Views.begin());
        v->Owner = nullptr;
    }
}

// ---------------------------------------------------------------- subviews

TView* TGroup::Insert(std::unique_ptr<TView> p) { return InsertBefore(std::move(p), First()); }

TView* TGroup::InsertBefore(std::unique_ptr<TView> p, TView* target) {
    if (!p) return nullptr;
    TView* v = p.get();
    if (v->Options & ofCenterX) v->Origin.X = (Size.X - v->Size.X) / 2;
    if (v->Options & ofCenterY) v->Origin.Y = (Size.Y - v->Size.Y) / 2;
    uint16_t saveState = v->State;
    // Kept hidden while it is linked in, so that Show below is a real change made with Owner set:
    // it passes on exposure and may pick a new current view.
    v->State &= static_cast<uint16_t>(~sfVisible);
    v->Owner = this;
    int at = target ? IndexOf(target) : static_cast<int>(Views.size());
    if (at < 0) at = static_cast<int>(Views.size());
    Views.insert(Views.begin() + at, std::move(p));
    if (saveState & sfVisible) v->Show();
    if (State & sfActive) v->SetState(sfActive, true);
    TScreen::LayoutChanged();
    return v;
}

std::unique_ptr<TView> TGroup::Remove(TView* p) {
    int i = IndexOf(p);
    if (i < 0) return nullptr;
    uint16_t saveState = p->State;
    // Must run while Owner is still set: SetState then withdraws exposure and, if p is selectable,
    // lets the group choose another current view.
    p->Hide();
    std::unique_ptr<TView> out = std::move(Views[static_cast<size_t>(i)]);
    Views.erase(Views.begin() + i);
    // p can still be current here, for example when it was hidden already. Clearing Current first
    // keeps SetCurrent from sending state changes to the departed view.
    if (Current == p) {
        Current = nullptr;
        ResetCurrent();
    }
    p->Owner = nullptr;
    // The bit is set directly, so that a later insert finds the view marked visible and shows it.
    if (saveState & sfVisible) p->State |= sfVisible;
    TScreen::LayoutChanged();
    return out;
}

void TGroup::Destroy(TView* p) { Remove(p).reset(); }

int TGroup::IndexOf(const TView* p) const {
    for (size_t i = 0; i < Views.size(); ++i)
        if (Views[i].get() == p) return static_cast<int>(i);
    return -1;
}

TView* TGroup::FirstThat(const std::function<bool(TView*)>& test) const {
    for (const auto& v : Views)
        if (test(v.get())) return v.get();
    return nullptr;
}

void TGroup::ForEach(const std::function<void(TView*)>& action) {
    // A copy of the order: an action may remove views.
    std::vector<TView*> order;
    order.reserve(Views.size());
    for (auto& v : Views) order.push_back(v.get());
    // The pointer is only compared until IndexOf finds it, so a view destroyed by an earlier
    // action is skipped without being touched.
    for (TView* v : order)
        if (IndexOf(v) >= 0) action(v);
}

void TGroup::MoveView(TView* p, TView* target) {
    int i = IndexOf(p);
    if (i < 0) return;
    std::unique_ptr<TView> keep = std::move(Views[static_cast<size_t>(i)]);
    Views.erase(Views.begin() + i);
    // Looked up after p is out, so the index fits the shortened list: in A, B, C, moving A in
    // front of C finds C at 1 and gives B, A, C.
    int at = target ? IndexOf(target) : static_cast<int>(Views.size());
    if (at < 0) at = static_cast<int>(Views.size());
    Views.insert(Views.begin() + at, std::move(keep));
    TScreen::LayoutChanged();
}

// ---------------------------------------------------------------- focus

void TGroup::FocusView(TView* p, bool enable) {
    if ((State & sfFocused) && p) p->SetState(sfFocused, enable);
}

void TGroup::SelectView(TView* p, bool enable) {
    if (p) p->SetState(sfSelected, enable);
}

// Enter leaves the old view selected and Leave does not select p again, so the pair can lend the
// focus to a modal view and take it back. Current changes last: focus broadcasts sent on the way
// still find the old view there.
void TGroup::SetCurrent(TView* p, TSelectMode mode) {
    if (Current == p) return;
    FocusView(Current, false);
    if (mode != TSelectMode::Enter) SelectView(Current, false);
    if (mode != TSelectMode::Leave) SelectView(p, true);
    FocusView(p, true);
    Current = p;
}

void TGroup::ResetCurrent() {
    TView* p = FirstThat([](TView* v) {
        return (v->State & sfVisible) && (v->Options & ofSelectable) && !(v->State & sfDisabled);
    });
    SetCurrent(p, TSelectMode::Normal);
}

// Tab order is insertion order: from the back of the Z-order to the front.
TView* TGroup::FindNext(bool forwards) const {
    if (!Current || Views.empty()) return nullptr;
    int n = static_cast<int>(Views.size());
    int start = IndexOf(Current);
    int i = start;
    // Goes round the ring at most once: with 3 views, backwards from index 0 is (0 + 3 - 1) % 3 =
    // 2. Arriving back at Current means no other candidate.
    do {
        i = forwards ? (i + 1) % n : (i + n - 1) % n;
        TView* p = Views[static_cast<size_t>(i)].get();
        if ((p->State & (sfVisible | sfDisabled)) == sfVisible && (p->Options & ofSelectable))
            return p == Current ? nullptr : p;
    } while (i != start);
    return nullptr;
}

bool TGroup::FocusNext(bool forwards) {
    TView* p = FindNext(forwards);
    // Having nowhere to go counts as success; false means that validation refused the change.
    return p ? p->Focus() : true;
}

void TGroup::SelectNext(bool forwards) {
    if (TView* p = FindNext(forwards)) p->Select();
}

// ---------------------------------------------------------------- drawing

void TGroup::Draw() {
    for (auto it = Views.rbegin(); it != Views.rend(); ++it) (*it)->DrawView();
}

void TGroup::ChangeBounds(const TRect& bounds) {
    TPoint d{bounds.Width() - Size.X, bounds.Height() - Size.Y};
    if (d.X == 0 && d.Y == 0) {
        TView::ChangeBounds(bounds);
        return;
    }
    TView::ChangeBounds(bounds);
    // CalcBounds reads the owner's new Size and derives the old one by subtracting d, so the base
    // call must come first.
    for (auto& v : Views) {
        TRect r;
        v->CalcBounds(r, d);
        v->ChangeBounds(r);
    }
    TScreen::LayoutChanged();
}

void TGroup::SetState(uint16_t aState, bool enable) {
    TView::SetState(aState, enable);
    // A hidden subview is left out of exposure because its own Show picks that up later. The
    // branches exclude each other, so a call should carry one kind of bit.
    if (aState & (sfActive | sfDragging)) {
        for (auto& v : Views) v->SetState(aState, enable);
    } else if (aState & sfFocused) {
        if (Current) Current->SetState(sfFocused, enable);
    } else if (aState & sfExposed) {
        for (auto& v : Views)
            if (v->State & sfVisible) v->SetState(sfExposed, enable);
    }
}

// ---------------------------------------------------------------- events

void TGroup::DoHandleEvent(TView* p, TEvent& event) {
    if (!p) return;
    if ((p->State & sfDisabled) && (event.What & (evPositional | evFocused | evPaste))) return;
    switch (Phase) {
        case TPhase::PreProcess:
            if (!(p->Options & ofPreProcess)) return;
            break;
        case TPhase::PostProcess:
            if (!(p->Options & ofPostProcess)) return;
            break;
        case TPhase::Focused:
            break;
    }
    if (event.What & p->EventMask) p->HandleEvent(event);
}

void TGroup::HandleEvent(TEvent& event) {
    TView::HandleEvent(event);
    if (event.What == evNothing) return;
    if (event.What & (evFocused | evPaste)) {  // a paste goes where keys go
        Phase = TPhase::PreProcess;
        ForEach([&](TView* v) { DoHandleEvent(v, event); });
        Phase = TPhase::Focused;
        DoHandleEvent(Current, event);
        Phase = TPhase::PostProcess;
        ForEach([&](TView* v) { DoHandleEvent(v, event); });
        Phase = TPhase::Focused;
    } else {
        Phase = TPhase::Focused;
        if (event.What & evPositional) {
            TPoint where = event.Mouse.Where;
            // Only the frontmost visible view under the pointer is asked. If it is disabled, the
            // event does not fall through to a view behind it.
            TView* p = FirstThat([&](TView* v) {
                return (v->State & sfVisible) && v->MouseInView(where);
            });
            DoHandleEvent(p, event);
        } else {
            ForEach([&](TView* v) { DoHandleEvent(v, event); });
        }
    }
}

// EndState 0 means keep running, so command 0 cannot end the loop. When Valid refuses a command,
// EndState is cleared and event handling resumes.
uint16_t TGroup::Execute() {
    do {
        EndState = 0;
        do {
            TEvent e;
            GetEvent(e);
            HandleEvent(e);
            if (e.What != evNothing) EventError(e);
        } while (EndState == 0);
    } while (!Valid(EndState));
    return EndState;
}

uint16_t TGroup::ExecView(TView* p) {
    if (!p) return cmCancel;
    uint16_t saveOptions = p->Options;
    TGroup* saveOwner = p->Owner;
    TView* saveCurrent = Current;
    TCommandSet saveCommands;
    GetCommands(saveCommands);
    // Without this bit neither Insert nor ResetCurrent picks p as an ordinary current view;
    // SetCurrent with Enter does it instead.
    p->Options &= static_cast<uint16_t>(~ofSelectable);
    p->SetState(sfModal, true);
    // The caller keeps ownership of an unowned view; the group only borrows it.
    if (!saveOwner) Insert(std::unique_ptr<TView>(p));
    SetCurrent(p, TSelectMode::Enter);
    uint16_t result = p->Execute();
    // Hand the focus back before taking p out, so the removal does not pick
    // a new current view that the hand-back would then unselect.
    TView* back = (saveCurrent != p && IndexOf(saveCurrent) >= 0) ? saveCurrent : nullptr;
    SetCurrent(back, TSelectMode::Leave);
    if (!saveOwner) Remove(p).release();
    // p is still unselectable here, so it cannot be chosen even if it stays in the group.
    if (!Current) ResetCurrent();
    p->SetState(sfModal, false);
    p->Options = saveOptions;
    SetCommands(saveCommands);
    return result;
}

void TGroup::EndModal(uint16_t command) {
    if (State & sfModal)
        EndState = command;
    else
        TView::EndModal(command);
}

bool TGroup::Valid(uint16_t command) {
    // Giving up focus concerns the current view alone; other commands need the consent of the
    // subviews, up to the first refusal.
    if (command == cmReleasedFocus) {
        if (Current && (Current->Options & ofValidate)) return Current->Valid(command);
        return true;
    }
    for (auto& v : Views)
        if (!v->Valid(command)) return false;
    return true;
}

uint16_t TGroup::GetHelpCtx() {
    uint16_t h = hcNoContext;
    if (Current) h = Current->GetHelpCtx();
    if (h == hcNoContext) h = TView::GetHelpCtx();
    return h;
}

void TGroup::Awaken() {
    for (auto& v : Views) v->Awaken();
}

// ---------------------------------------------------------------- data

size_t TGroup::DataSize() {
    size_t n = 0;
    for (auto& v : Views) n += v->DataSize();
    return n;
}

// rec needs room for DataSize() bytes, packed without gaps: from the back, sizes 2, 4 and 1 land
// at offsets 0, 2 and 6. Reordering subviews with MoveView therefore changes the record layout.
void TGroup::GetData(void* rec) {
    auto* p = static_cast<uint8_t*>(rec);
    for (auto it = Views.rbegin(); it != Views.rend(); ++it) {
        (*it)->GetData(p);
        p += (*it)->DataSize();
    }
}

void TGroup::SetData(const void* rec) {
    const auto* p = static_cast<const uint8_t*>(rec);
    for (auto it = Views.rbegin(); it != Views.rend(); ++it) {
        (*it)->SetData(p);
        p += (*it)->DataSize();
    }
}
