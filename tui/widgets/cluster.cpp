/*
 * Lays out, draws and operates a list of items, leaving what a mark means to the subclass through
 * Mark and Press. Column and Row turn an item index into a place and FindSel does the reverse;
 * drawing, the cursor and the mouse share them, so they must agree. Sel is the item under the
 * cursor, Value the data. Arrow keys move Sel through MoveSel, while a click, a hot letter or
 * Space also presses the item.
 */
#include "tui/widgets/cluster.h"

#include <algorithm>
#include <cstring>

#include "tui/core/group.h"
#include "tui/widgets/hot_key.h"

namespace {
// " ( ) " and the blank between columns.
constexpr int IconWidth = 5;
constexpr int ColumnGap = 1;
}  // namespace

TCluster::TCluster(const TRect& bounds, std::vector<std::string> items)
    : TView(bounds), Items(std::move(items)) {
    Options |= ofSelectable | ofFirstClick | ofPreProcess | ofPostProcess;
    SetCursor(2, 0);
    ShowCursor();
}

// 1 normal, 2 item under the cursor, 3 hot letter, 4 hot letter under the
// cursor, 5 disabled item.
TPalette TCluster::GetPalette() const {
    return TPalette("\x10\x11\x12\x12\x1F", 5);
}

bool TCluster::ButtonState(int item) const {
    if (item < 0 || item >= Count()) return false;
    // The mask has no bit for items past 32: they stay enabled.
    if (item >= 32) return true;
    return (EnableMask >> item) & 1;
}

void TCluster::SetButtonState(uint32_t mask, bool enable) {
    if (enable)
        EnableMask |= mask;
    else
        EnableMask &= ~mask;
    bool any = false;
    for (int i = 0; i < Count(); ++i) any = any || ButtonState(i);
    // With every item disabled the cluster cannot be selected, and HandleEvent ignores mouse and
    // keys too, as it tests the same option.
    if (any)
        Options |= ofSelectable;
    else
        Options &= static_cast<uint16_t>(~ofSelectable);
    DrawView();
}

int TCluster::Column(int item) const {
    if (Size.Y <= 0 || item < Size.Y) return 0;
    // Starts one icon and gap left of the view so that the first column lands on 0. With 2 rows
    // and texts 3, 5 and 4 cells wide, item 2 stands at 5 + 5 + 1 = 11: icon, widest text, gap.
    int width = 0, col = -(IconWidth + ColumnGap), l = 0;
    for (int i = 0; i <= item; ++i) {
        if (i % Size.Y == 0) {
            col += width + IconWidth + ColumnGap;
            width = 0;
        }
        if (i < Count()) l = CStrLen(Items[static_cast<size_t>(i)]);
        width = std::max(width, l);
    }
    return col;
}

int TCluster::FindSel(TPoint p) const {
    if (!GetExtent().Contains(p) || Size.Y <= 0) return -1;
    // Moves i to the top item of the last column that starts at or before p.X, so the blank after
    // a column belongs to it. With 3 items in 2 rows, a point beside item 2 but one row lower
    // gives 3, which is no item, hence -1.
    int i = 0;
    while (i + Size.Y < Count() && p.X >= Column(i + Size.Y)) i += Size.Y;
    int s = i + p.Y;
    return s < Count() ? s : -1;
}

void TCluster::DrawMultiBox(std::string_view icon, std::string_view marker) {
    uint16_t cNorm = GetColor(0x0301);
    uint16_t cSel = GetColor(0x0402);
    uint16_t cDis = GetColor(0x0505);
    if (State & sfDisabled) cNorm = cSel = cDis;
    for (int y = 0; y < Size.Y; ++y) {
        TDrawBuffer b;
        b.MoveChar(0, ' ', static_cast<uint8_t>(cNorm), Size.X);
        for (int cur = y; cur < Count(); cur += Size.Y) {
            int col = Column(cur);
            const std::string& text = Items[static_cast<size_t>(cur)];
            // Skips an item that starts beyond the view or whose text would not fit in the draw
            // buffer.
            if (col >= Size.X || col + CStrLen(text) + IconWidth >= TDrawBuffer::MaxWidth) continue;
            uint16_t color = cNorm;
            if (!ButtonState(cur))
                color = cDis;
            else if (cur == Sel && (State & sfFocused))
                color = cSel;
            // Colours everything to the right edge; an item further right then paints over its own
            // part, so the highlight ends where the next column begins.
            b.MoveChar(col, ' ', static_cast<uint8_t>(color), Size.X - col);
            b.MoveCStr(col, icon, color);
            size_t m = Mark(cur) ? 1 : 0;
            if (m < marker.size()) b.PutChar(col + 2, marker[m]);
            b.MoveCStr(col + IconWidth, text, color);
        }
        WriteBuf(0, y, Size.X, 1, b);
    }
    SetCursor(Column(Sel) + 2, Row(Sel));
}

void TCluster::SetState(uint16_t aState, bool enable) {
    TView::SetState(aState, enable);
    if (aState & (sfSelected | sfFocused | sfDisabled)) DrawView();
}

void TCluster::GetData(void* rec) {
    if (DataBytes == 2) {
        auto v = static_cast<uint16_t>(Value);
        std::memcpy(rec, &v, 2);
    } else {
        std::memcpy(rec, &Value, 4);
    }
}

void TCluster::SetData(const void* rec) {
    if (DataBytes == 2) {
        uint16_t v;
        std::memcpy(&v, rec, 2);
        Value = v;
    } else {
        std::memcpy(&Value, rec, 4);
    }
    DrawView();
}

void TCluster::MoveSel(int steps, int item) {
    // More steps than items means the search went all the way round and met no enabled item, so
    // Sel stays put.
    if (steps > Count()) return;
    Sel = item;
    MovedTo(Sel);
    DrawView();
}

void TCluster::HandleEvent(TEvent& event) {
    TView::HandleEvent(event);
    if (!(Options & ofSelectable) || Count() == 0 || Size.Y <= 0) return;
    if (event.What == evMouseDown) {
        int i = FindSel(MakeLocal(event.Mouse.Where));
        // A disabled item does not take the cursor. Sel then differs from the item under the
        // mouse, so letting go there presses nothing.
        if (i != -1 && ButtonState(i)) Sel = i;
        DrawView();
        do {
            if (FindSel(MakeLocal(event.Mouse.Where)) == Sel)
                ShowCursor();
            else
                HideCursor();
        } while (MouseEvent(event, evMouseMove));
        ShowCursor();
        if (FindSel(MakeLocal(event.Mouse.Where)) == Sel && ButtonState(Sel)) {
            Press(Sel);
            DrawView();
        }
        ClearEvent(event);
        return;
    }
    if (event.What != evKeyDown) return;

    const int n = Count();
    const bool focused = (State & sfFocused) != 0;
    int s = Sel, i = 0;
    switch (event.KeyDown.KeyCode) {
        case kbUp:
            if (!focused) return;
            do {
                ++i;
                if (--s < 0) s = n - 1;
            } while (!(ButtonState(s) || i > n));
            MoveSel(i, s);
            ClearEvent(event);
            return;
        case kbDown:
            if (!focused) return;
            do {
                ++i;
                if (++s >= n) s = 0;
            } while (!(ButtonState(s) || i > n));
            MoveSel(i, s);
            ClearEvent(event);
            return;
        case kbRight:
            if (!focused) return;
            do {
                ++i;
                // With 5 items in 2 rows, item 4 goes to 6, past the end, and wraps to (6 + 1) % 2
                // = 1; item 3 wraps to 0.
                s += Size.Y;
                if (s >= n) {
                    // Past the last column: the next row of the first one.
                    s = (s + 1) % Size.Y;
                    if (s >= n) s = 0;
                }
            } while (!(ButtonState(s) || i > n));
            MoveSel(i, s);
            ClearEvent(event);
            return;
        case kbLeft:
            if (!focused) return;
            do {
                ++i;
                if (s > 0) {
                    s -= Size.Y;
                    if (s < 0) {
                        // Before the first column: the row above in the last.
                        s = ((n + Size.Y - 1) / Size.Y) * Size.Y + s - 1;
                        if (s >= n) s = n - 1;
                    }
                } else {
                    s = n - 1;
                }
            } while (!(ButtonState(s) || i > n));
            MoveSel(i, s);
            ClearEvent(event);
            return;
        default:
            break;
    }

    bool plainToo = focused || (Owner && Owner->Phase == TPhase::PostProcess);
    for (int k = 0; k < n; ++k) {
        char c = HotKey(Items[static_cast<size_t>(k)]);
        if (!HotKeyMatches(c, event.KeyDown, plainToo)) continue;
        // The first item with this letter decides. If it is disabled, the key stays uncleared; if
        // Focus refuses, nothing is pressed but the key is used up.
        if (ButtonState(k)) {
            if (Focus()) {
                Sel = k;
                MovedTo(Sel);
                Press(Sel);
                DrawView();
            }
            ClearEvent(event);
        }
        return;
    }
    if (focused && event.KeyDown.KeyCode != kbNoKey && event.KeyDown.CharCode() == ' ') {
        if (ButtonState(Sel)) {
            Press(Sel);
            DrawView();
        }
        ClearEvent(event);
    }
}
