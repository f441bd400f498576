/*
 * Lays out and paints a one-row menu; key, mouse and command handling come from TMenuView.
 * GetItemRect is the single source of entry positions, used for drawing, for mouse hits and for
 * placing the box under an entry.
 */
#include "tui/app/menu_bar.h"

#include "tui/core/draw_buffer.h"

// The base class is initialized before OwnedMenu, so menu.get() is read before the move empties
// menu.
TMenuBar::TMenuBar(const TRect& bounds, std::unique_ptr<TMenu> menu)
    : TMenuView(bounds, menu.get(), nullptr), OwnedMenu(std::move(menu)) {
    GrowMode = gfGrowHiX;
    Options |= ofPreProcess;
}

TMenuBar::TMenuBar(const TRect& bounds, TSubMenu menu)
    : TMenuBar(bounds, std::move(menu).Release()) {}

// Entries sit side by side from column 1, each as " name ".
TRect TMenuBar::GetItemRect(int index) const {
    int x = 1;
    for (int i = 0; i < static_cast<int>(Menu->Items.size()); ++i) {
        const TMenuItem& item = Menu->Items[static_cast<size_t>(i)];
        int w = item.IsSeparator() ? 0 : CStrLen(item.Name) + 2;
        // With two names 4 columns long, the entries span columns 1 to 6 and 7 to 12. A separator
        // has no width, so the mouse cannot hit it.
        if (i == index) return {x, 0, x + w, 1};
        x += w;
    }
    return {};
}

void TMenuBar::Draw() {
    TDrawBuffer b;
    b.MoveChar(0, ' ', static_cast<uint8_t>(ItemColor(false, false)), Size.X);
    if (Menu) {
        for (int i = 0; i < static_cast<int>(Menu->Items.size()); ++i) {
            const TMenuItem& item = Menu->Items[static_cast<size_t>(i)];
            if (item.IsSeparator()) continue;
            TRect r = GetItemRect(i);
            if (r.B.X > Size.X) break;  // only whole entries are shown
            uint16_t color = ItemColor(i == Current, item.Greyed());
            b.MoveChar(r.A.X, ' ', static_cast<uint8_t>(color), r.Width());
            b.MoveCStr(r.A.X + 1, item.Name, color);
        }
    }
    WriteLine(0, 0, Size.X, 1, b);
}
