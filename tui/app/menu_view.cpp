/*
 * Runs menus, both closed and open. While closed, HandleEvent turns an item's key into a command
 * or calls DoSelect, which runs Execute through the owner. Execute is a modal loop: the step
 * methods move Current and record in TRun what to do, then the loop opens a submenu, takes a
 * command or returns. Submenus run nested, linked by ParentMenu, and a level that closes puts its
 * unconsumed event back for its parent to handle. The chosen command travels up as the return
 * value of each Execute, and DoSelect posts it.
 */
#include "tui/app/menu_view.h"

#include "tui/app/menu_box.h"
#include "tui/core/group.h"
#include "tui/core/palettes.h"

TMenuView::TMenuView(const TRect& bounds, TMenu* menu, TMenuView* parentMenu)
    : TView(bounds), Menu(menu), ParentMenu(parentMenu) {
    EventMask |= evBroadcast;
}

TPalette TMenuView::GetPalette() const {
    return cpMenuView;
}

uint16_t TMenuView::ItemColor(bool selected, bool greyed) const {
    // The low byte colors fill and plain text, the high byte the hot letter. Greyed pairs repeat
    // one index, so their hot letter does not stand out.
    if (selected) return greyed ? GetColor(0x0505) : GetColor(0x0604);
    return greyed ? GetColor(0x0202) : GetColor(0x0301);
}

TRect TMenuView::GetItemRect(int /*index*/) const {
    return {};
}

std::unique_ptr<TMenuView> TMenuView::NewSubView(const TRect& bounds, TMenu* menu,
                                                 TMenuView* parentMenu) {
    // RunSubMenu calls this on the top menu at every depth, so the top menu decides which view its
    // submenus get.
    return std::make_unique<TMenuBox>(bounds, menu, parentMenu);
}

// ---------------------------------------------------------------- lookups

int TMenuView::FindItem(char ch) const {
    // Items without a hot letter report 0, so a key without a character would otherwise match
    // them.
    if (!Menu || ch == 0) return -1;
    ch = UpCase(ch);
    for (size_t i = 0; i < Menu->Items.size(); ++i) {
        const TMenuItem& item = Menu->Items[i];
        if (item.Selectable() && item.HotLetter() == ch) return static_cast<int>(i);
    }
    return -1;
}

namespace {
// Searches depth first and returns the first usable match. A disabled submenu hides everything
// below it, and a submenu's own key code is not compared. A greyed item is passed over, so a later
// item with the same key can still match.
const TMenuItem* FindHotKey(const TMenu& menu, uint16_t keyCode) {
    for (const TMenuItem& item : menu.Items) {
        if (item.IsSeparator() || item.Disabled) continue;
        if (item.SubMenu) {
            if (const TMenuItem* p = FindHotKey(*item.SubMenu, keyCode)) return p;
        } else if (item.KeyCode == keyCode && item.Selectable()) {
            return &item;
        }
    }
    return nullptr;
}
}  // namespace

const TMenuItem* TMenuView::HotKey(uint16_t keyCode) const {
    // Items without a key store kbNoKey and would all match it.
    if (!Menu || keyCode == kbNoKey) return nullptr;
    return FindHotKey(*Menu, keyCode);
}

uint16_t TMenuView::GetHelpCtx() {
    // The innermost highlighted item with a help context wins; a level without one defers to its
    // parent, and the view's own context is the last resort.
    for (const TMenuView* c = this; c; c = c->ParentMenu) {
        if (c->Current < 0 || !c->Menu) continue;
        const TMenuItem& item = c->Menu->Items[static_cast<size_t>(c->Current)];
        if (!item.IsSeparator() && item.HelpCtx != hcNoContext) return item.HelpCtx;
    }
    return HelpCtx;
}

// ---------------------------------------------------------------- closed menu

void TMenuView::HandleEvent(TEvent& event) {
    TView::HandleEvent(event);
    if (!Menu) return;
    switch (event.What) {
        case evMouseDown:
            DoSelect(event);
            break;
        case evKeyDown:
            // The bar's hot letters come before item keys: Alt+R opens a
            // menu "~R~..." even when some item is bound to Alt+R.
            if (FindItem(GetAltChar(event.KeyDown.KeyCode)) >= 0) {
                DoSelect(event);
            } else if (const TMenuItem* p = HotKey(event.KeyDown.KeyCode)) {
                event.What = evCommand;
                event.Message.Command = p->Command;
                event.Message.InfoPtr = nullptr;
                // The command is queued and the key cleared, so the key is not handled a second
                // time elsewhere.
                PutEvent(event);
                ClearEvent(event);
            }
            break;
        case evCommand:
            if (event.Message.Command == cmMenu) DoSelect(event);
            break;
        case evBroadcast:
            // Whether an item is greyed depends on the command set, so a change of the set alters
            // the picture.
            if (event.Message.Command == cmCommandSetChanged) DrawView();
            break;
        default:
            break;
    }
}

// Runs the menu with the opening event as its first input and posts the
// chosen command.
void TMenuView::DoSelect(TEvent& event) {
    if (!Owner) return;
    // A press or key is put back so that Execute reads it as its first event. The cmMenu command
    // must not be: CommandStep takes it as the request to leave, and the menu would close at once.
    if (event.What != evCommand) PutEvent(event);
    uint16_t cmd = Owner->ExecView(this);
    if (cmd != 0 && CommandEnabled(cmd)) {
        event.What = evCommand;
        event.Message.Command = cmd;
        event.Message.InfoPtr = nullptr;
        PutEvent(event);
    }
    ClearEvent(event);
}

// ---------------------------------------------------------------- open menu

uint16_t TMenuView::Execute() {
    if (!Menu || !Owner) return 0;
    TRun run;
    ClosedByEsc = false;
    Current = FirstSelectable(Menu->Default, true);
    int shown = Current;
    DrawView();
    TEvent e;
    do {
        // Action is reset for each event, while AutoSelect stays on so that moving along an opened
        // bar keeps opening boxes.
        run.Action = TAction::None;
        GetEvent(e);
        if (e.What & evMouse)
            MouseStep(e, run);
        else if (e.What == evKeyDown)
            KeyStep(e, run);
        else if (e.What == evCommand)
            CommandStep(e, run);
        else if (e.What == evBroadcast && e.Message.Command == cmCommandSetChanged)
            DrawView();

        // Redraws before a submenu opens, so the entry it belongs to is already highlighted.
        if (Current != shown) {
            shown = Current;
            DrawView();
        }
        // AutoSelect alone opens submenus only; a plain command needs an explicit Select, so
        // moving over it never runs it.
        bool go = run.Action == TAction::Select || (run.Action == TAction::None && run.AutoSelect);
        if (go && Current >= 0) {
            const TMenuItem& item = Menu->Items[static_cast<size_t>(Current)];
            if (item.SubMenu && item.Selectable())
                RunSubMenu(e, run);
            else if (run.Action == TAction::Select && item.Selectable())
                run.Result = item.Command;
        }
        // The result may come from this level, from a submenu or from a hot key. Clearing the
        // event keeps the input that made the choice from being put back below. A disabled command
        // is dropped.
        if (run.Result != 0 && CommandEnabled(run.Result)) {
            run.Action = TAction::Return;
            ClearEvent(e);
        } else {
            run.Result = 0;
        }
    } while (run.Action != TAction::Return);

    // What ended a submenu belongs to its parent (a press on the bar, an
    // arrow, a hot letter); the top menu hands on only commands.
    if (e.What != evNothing && (ParentMenu || e.What == evCommand)) PutEvent(e);
    // The next opening starts at this item. Current may be a separator or a greyed item after
    // mouse tracking, and those are not remembered.
    if (Current >= 0 && Menu->Items[static_cast<size_t>(Current)].Selectable())
        Menu->Default = Current;
    Current = -1;
    DrawView();
    return run.Result;
}

void TMenuView::MouseStep(TEvent& e, TRun& run) {
    bool inView = MouseInView(e.Mouse.Where);
    switch (e.What) {
        case evMouseDown:
            if (inView || MouseInOwner(e)) {
                TrackMouse(e);
                if (Horizontal()) run.AutoSelect = true;
            } else {
                // The press is not consumed: a box hands it to its parent, which judges it again
                // against its own area.
                run.Action = TAction::Return;
            }
            break;
        case evMouseUp:
            TrackMouse(e);
            if (MouseInOwner(e)) {
                // Released on the bar entry that opened this box: stay open.
                Current = FirstSelectable(Menu->Default, true);
            } else if (inView) {
                if (Current >= 0 && Menu->Items[static_cast<size_t>(Current)].Selectable())
                    run.Action = TAction::Select;
                else if (Horizontal())
                    run.Action = TAction::Return;
                // A box ignores a release on its frame, a line or a grey item.
            } else {
                run.Action = TAction::Return;
            }
            break;
        case evMouseMove:
            if (e.Mouse.Buttons != 0) {
                TrackMouse(e);
                // Dragging from the box back over a parent menu closes the box; the parent then
                // gets the same move and can open another entry. Outside all menus the box stays
                // open without a highlight.
                if (!(inView || MouseInOwner(e)) && MouseInMenus(e)) run.Action = TAction::Return;
            }
            break;
        default:
            break;
    }
}

void TMenuView::KeyStep(TEvent& e, TRun& run) {
    uint16_t key = e.KeyDown.KeyCode;
    switch (key) {
        case kbUp:
        case kbDown:
            if (!Horizontal())
                TrackKey(key == kbDown);
            else if (key == kbDown)
                run.AutoSelect = true;
            break;
        case kbLeft:
        case kbRight:
            // The arrow is left unconsumed, so it climbs through nested boxes to the top menu,
            // which moves its highlight and, with AutoSelect on, opens the next box.
            if (!ParentMenu)
                TrackKey(key == kbRight);
            else
                run.Action = TAction::Return;  // the bar moves on
            break;
        case kbHome:
            Current = FirstSelectable(0, true);
            break;
        case kbEnd:
            Current = FirstSelectable(static_cast<int>(Menu->Items.size()) - 1, false);
            break;
        case kbEnter:
            if (Horizontal()) run.AutoSelect = true;
            run.Action = TAction::Select;
            break;
        case kbEsc:
            // One level at a time: a box closes and leaves its parent open.
            run.Action = TAction::Return;
            ClosedByEsc = true;
            // Without this the key would be put back and close the parent too.
            ClearEvent(e);
            break;
        default: {
            // Alt+letter always addresses the top menu, a plain letter the current one. If neither
            // finds an item, the key codes of the whole tree are tried.
            TMenuView* target = this;
            char ch = GetAltChar(key);
            if (ch != 0)
                target = TopMenu();
            else
                ch = static_cast<char>(e.KeyDown.CharCode());
            int i = target->FindItem(ch);
            if (i < 0) {
                if (const TMenuItem* p = TopMenu()->HotKey(key)) {
                    run.Result = p->Command;
                    run.Action = TAction::Return;
                }
            } else if (target == this) {
                if (Horizontal()) run.AutoSelect = true;
                run.Action = TAction::Select;
                Current = i;
            } else if (ParentMenu != target || ParentMenu->Current != i) {
                run.Action = TAction::Return;  // another bar entry: the bar opens it
            }
            break;
        }
    }
}

void TMenuView::CommandStep(TEvent& e, TRun& run) {
    if (e.Message.Command == cmMenu) {
        // F10 leaves the menu.
        run.AutoSelect = false;
        run.Action = TAction::Return;
        // Boxes leave the command in place, so each parent reads it in turn and closes as well.
        // The top menu clears it; otherwise Execute would put it back and reopen the menu.
        if (!ParentMenu) ClearEvent(e);
    } else if (CommandEnabled(e.Message.Command)) {
        // A status-line key pressed while the menu is open: do it.
        run.Result = e.Message.Command;
        run.Action = TAction::Return;
    }
}

void TMenuView::RunSubMenu(TEvent& e, TRun& run) {
    // The box sees the press or drag that opened it, so it can track it.
    if (e.What & (evMouseDown | evMouseMove)) PutEvent(e);
    // Converts the item's rectangle to owner coordinates and starts the box one row below it. A
    // bar entry at column 1 gives a box at column 0, so the frame, in the box's second column,
    // lines up with the entry. The far corner is the owner's size, within which the box is fitted.
    TRect r = GetItemRect(Current);
    r.A.X += Origin.X;
    r.A.Y = r.B.Y + Origin.Y;
    r.B = Owner->Size;
    if (Horizontal()) --r.A.X;
    TMenu* sub = Menu->Items[static_cast<size_t>(Current)].SubMenu.get();
    std::unique_ptr<TMenuView> box = TopMenu()->NewSubView(r, sub, this);
    run.Result = Owner->ExecView(box.get());
    // With AutoSelect still on, the next event would open the box again. The flag is read while
    // box still owns the view, which is destroyed on return.
    if (box->ClosedByEsc) run.AutoSelect = false;
}

// ---------------------------------------------------------------- helpers

void TMenuView::TrackMouse(const TEvent& e) {
    TPoint mouse = MakeLocal(e.Mouse.Where);
    // Stays -1 off the items. Separators and greyed items can become current here, which is why
    // callers test Selectable before choosing.
    Current = -1;
    for (size_t i = 0; i < Menu->Items.size(); ++i)
        if (GetItemRect(static_cast<int>(i)).Contains(mouse)) {
            Current = static_cast<int>(i);
            return;
        }
}

void TMenuView::TrackKey(bool forwards) {
    int n = static_cast<int>(Menu->Items.size());
    if (n == 0) return;
    if (Current < 0) {
        Current = FirstSelectable(forwards ? 0 : n - 1, forwards);
        return;
    }
    // Adding n - 1 steps back without going negative: with 5 items, from 0 it gives (0 + 4) % 5 =
    // 4.
    int next = FirstSelectable((Current + (forwards ? 1 : n - 1)) % n, forwards);
    if (next >= 0) Current = next;
}

// The first selectable item from index from on (wrapping), -1 when there is none.
int TMenuView::FirstSelectable(int from, bool forwards) const {
    int n = static_cast<int>(Menu->Items.size());
    if (n == 0) return -1;
    // A stored Default may lie outside the list; the search then starts at the first item.
    if (from < 0 || from >= n) from = 0;
    for (int k = 0; k < n; ++k) {
        // Each item is tried once. Backwards from 0 with 3 items, the order is 0, 2, 1.
        int i = forwards ? (from + k) % n : (from - k + n) % n;
        if (Menu->Items[static_cast<size_t>(i)].Selectable()) return i;
    }
    return -1;
}

bool TMenuView::MouseInOwner(const TEvent& e) const {
    if (!ParentMenu || ParentMenu->Current < 0) return false;
    // The rectangle is in the parent's coordinates, so the mouse position is converted by the
    // parent, not by this view.
    TRect r = ParentMenu->GetItemRect(ParentMenu->Current);
    return r.Contains(ParentMenu->MakeLocal(e.Mouse.Where));
}

bool TMenuView::MouseInMenus(const TEvent& e) const {
    // Starts at the parent: this view's own area does not count.
    for (const TMenuView* p = ParentMenu; p; p = p->ParentMenu)
        if (p->MouseInView(e.Mouse.Where)) return true;
    return false;
}

TMenuView* TMenuView::TopMenu() {
    TMenuView* p = this;
    while (p->ParentMenu) p = p->ParentMenu;
    return p;
}
