/*
 * Shows the keys for the current help context and turns matching keys and clicks into commands.
 * Update takes the context from the root group, FindItems picks the definition covering it, and
 * drawing, hit testing and key handling all read that list through CurItems. ItemAt steps through
 * the columns by the same widths as DrawSelect, so the two must change together. A key is
 * rewritten in place and travels on, while a click posts a command through PutEvent.
 */
#include "tui/app/status_line.h"

#include "tui/core/draw_buffer.h"
#include "tui/core/group.h"
#include "tui/core/palettes.h"
#include "tui/core/screen.h"

// Works on its own copy of def and returns it, so a chain of + appends the items in reading order.
TStatusDef operator+(TStatusDef def, TStatusItem item) {
    def.Items.push_back(std::move(item));
    return def;
}

TStatusDef operator+(TStatusDef def, std::vector<TStatusItem> items) {
    for (auto& i : items) def.Items.push_back(std::move(i));
    return def;
}

std::vector<TStatusItem> StdStatusKeys() {
    return {{"", kbAltX, cmQuit},   {"", kbF10, cmMenu},      {"", kbAltF3, cmClose},
            {"", kbF5, cmZoom},     {"", kbCtrlF5, cmResize}, {"", kbF6, cmNext},
            {"", kbShiftF6, cmPrev}};
}

TStatusLine::TStatusLine(const TRect& bounds, std::vector<TStatusDef> defs)
    : TView(bounds), StatusDefs(std::move(defs)) {
    // With this option the owning group offers keys here before the focused view sees them.
    Options |= ofPreProcess;
    // Needed for cmCommandSetChanged, which repaints items whose command was enabled or disabled.
    EventMask |= evBroadcast;
    GrowMode = gfGrowLoY | gfGrowHiX | gfGrowHiY;
    FindItems();
}

TPalette TStatusLine::GetPalette() const {
    return cpStatusLine;
}

std::string TStatusLine::Hint(uint16_t /*helpCtx*/) {
    return {};
}

// The first covering definition wins, so a narrow range must stand before a wide one that contains
// it. CurItems points into StatusDefs and would dangle if that vector were changed afterwards.
void TStatusLine::FindItems() {
    CurItems = nullptr;
    for (const TStatusDef& d : StatusDefs)
        if (HelpCtx >= d.Min && HelpCtx <= d.Max) {
            CurItems = &d.Items;
            return;
        }
}

void TStatusLine::Update() {
    TGroup* top = TScreen::Root();
    uint16_t h = top ? top->GetHelpCtx() : uint16_t(hcNoContext);
    if (h == HelpCtx) return;
    HelpCtx = h;
    FindItems();
    DrawView();
}

void TStatusLine::Draw() {
    DrawSelect(nullptr);
}

// Visible items from column 0, each drawn " text " so that neighbours
// are two blanks apart; then "│ hint" when there is room.
void TStatusLine::DrawSelect(const TStatusItem* selected) {
    uint16_t cNormal = GetColor(0x0301);
    uint16_t cSelect = GetColor(0x0604);
    uint16_t cNormDisabled = GetColor(0x0202);
    uint16_t cSelDisabled = GetColor(0x0505);
    TDrawBuffer b;
    b.MoveChar(0, ' ', static_cast<uint8_t>(cNormal), Size.X);
    int x = 0;
    if (CurItems) {
        for (const TStatusItem& item : *CurItems) {
            if (item.Text.empty()) continue;
            int l = CStrLen(item.Text);
            // The leading blank and the text must fit, the trailing blank may fall off: at width
            // 80 a text of 7 still shows from x = 72, filling columns 73 to 79.
            if (x + l < Size.X) {
                bool enabled = CommandEnabled(item.Command);
                uint16_t color = &item == selected ? (enabled ? cSelect : cSelDisabled)
                                                   : (enabled ? cNormal : cNormDisabled);
                b.MoveChar(x, ' ', static_cast<uint8_t>(color), l + 2);
                b.MoveCStr(x + 1, item.Text, color);
            }
            // Also advances past an item that did not fit. That puts x beyond the right edge, so
            // no later item and no hint is drawn.
            x += l + 2;
        }
    }
    // Leaves at least one column for the hint after the bar and its blank, which keeps room
    // positive.
    if (x < Size.X - 2) {
        std::string hint = Hint(HelpCtx);
        if (!hint.empty()) {
            b.MoveStr(x, "\xB3 ", static_cast<uint8_t>(cNormal));
            x += 2;
            int room = Size.X - x;
            b.MoveStr(x, std::string_view(hint).substr(0, static_cast<size_t>(room)),
                      static_cast<uint8_t>(cNormal));
        }
    }
    WriteLine(0, 0, Size.X, 1, b);
}

const TStatusItem* TStatusLine::ItemAt(TPoint local) const {
    if (!CurItems || local.Y != 0) return nullptr;
    int x = 0;
    for (const TStatusItem& item : *CurItems) {
        if (item.Text.empty()) continue;
        int l = CStrLen(item.Text);
        // Same rule as drawing: an item shows when its text fits.
        if (local.X >= x && local.X < x + l + 2) return x + l < Size.X ? &item : nullptr;
        x += l + 2;
    }
    return nullptr;
}

void TStatusLine::HandleEvent(TEvent& event) {
    TView::HandleEvent(event);
    switch (event.What) {
        case evMouseDown: {
            const TStatusItem* held = nullptr;
            do {
                const TStatusItem* t = ItemAt(MakeLocal(event.Mouse.Where));
                if (t != held) {
                    held = t;
                    DrawSelect(held);
                }
            } while (MouseEvent(event, evMouseMove));
            // Held is null when the button was released off the items. Disabled items can be
            // highlighted too, so the command is checked here.
            if (held && CommandEnabled(held->Command)) {
                event.What = evCommand;
                event.Message.Command = held->Command;
                event.Message.InfoPtr = nullptr;
                PutEvent(event);
            }
            ClearEvent(event);
            DrawView();
            break;
        }
        case evKeyDown:
            // An item without a key holds kbNoKey and would otherwise match such an event.
            if (!CurItems || event.KeyDown.KeyCode == kbNoKey) break;
            for (const TStatusItem& item : *CurItems)
                if (item.KeyCode == event.KeyDown.KeyCode && CommandEnabled(item.Command)) {
                    event.What = evCommand;
                    event.Message.Command = item.Command;
                    event.Message.InfoPtr = nullptr;
                    return;
                }
            break;
        case evBroadcast:
            if (event.Message.Command == cmCommandSetChanged) DrawView();
            break;
        default:
            break;
    }
}
