/*
 * Sizes a box to its menu, places it within the room given and paints it row by row. Item i sits
 * in row i + 1, below the top frame; BoxBounds, GetItemRect and Draw all depend on this and on the
 * same column layout, so they must change together.
 */
#include "tui/app/menu_box.h"

#include <algorithm>

#include "tui/core/draw_buffer.h"

namespace {
// Columns: blank, frame, blank, name, two blanks, hint, blank, frame, blank.
TRect BoxBounds(TRect r, const TMenu* menu) {
    int w = 10;
    int h = 2;
    if (menu) {
        for (const TMenuItem& item : menu->Items) {
            ++h;
            if (item.IsSeparator()) continue;
            int l = CStrLen(item.Name) + 6;
            if (item.SubMenu)
                l += 3;
            else if (!item.Param.empty())
                l += static_cast<int>(item.Param.size()) + 2;
            // A 4-column name with the hint "F3" needs 4 + 6 + 2 + 2 = 14 columns.
            w = std::max(w, l);
        }
    }
    // Keep the preferred corner when the box fits, else slide it back in.
    r.A.X = std::max(0, std::min(r.A.X, r.B.X - w));
    // With room down to row 25 and a box 10 high, a wanted top of 20 becomes 15. The outer max
    // wins when the box is larger than the room: it then starts at 0.
    r.A.Y = std::max(0, std::min(r.A.Y, r.B.Y - h));
    r.B = {r.A.X + w, r.A.Y + h};
    return r;
}
}  // namespace

TMenuBox::TMenuBox(const TRect& bounds, TMenu* menu, TMenuView* parentMenu)
    : TMenuView(BoxBounds(bounds, menu), menu, parentMenu) {
    State |= sfShadow;
    Options |= ofPreProcess;
}

TRect TMenuBox::GetItemRect(int index) const {
    // Frame and margins are left out, so a press there hits no item.
    return {2, index + 1, Size.X - 2, index + 2};
}

void TMenuBox::Draw() {
    uint8_t frameColor = static_cast<uint8_t>(ItemColor(false, false));
    auto frameRow = [&](TDrawBuffer& b, char left, char fill, char right, uint8_t color) {
        b.MoveChar(0, ' ', frameColor, 1);
        b.MoveChar(1, left, frameColor, 1);
        // Only the inside takes the item's color, so the highlight stops at the frame. The five
        // pieces cover the whole width and leave nothing of the previous row in the shared buffer.
        b.MoveChar(2, fill, color, Size.X - 4);
        b.MoveChar(Size.X - 2, right, frameColor, 1);
        b.MoveChar(Size.X - 1, ' ', frameColor, 1);
    };
    TDrawBuffer b;
    frameRow(b, '\xDA', '\xC4', '\xBF', frameColor);
    WriteLine(0, 0, Size.X, 1, b);
    int y = 1;
    if (Menu) {
        for (int i = 0; i < static_cast<int>(Menu->Items.size()); ++i, ++y) {
            const TMenuItem& item = Menu->Items[static_cast<size_t>(i)];
            if (item.IsSeparator()) {
                frameRow(b, '\xC3', '\xC4', '\xB4', frameColor);
            } else {
                uint16_t color = ItemColor(i == Current, item.Greyed());
                frameRow(b, '\xB3', ' ', '\xB3', static_cast<uint8_t>(color));
                b.MoveCStr(3, item.Name, color);
                if (item.SubMenu)
                    b.MoveChar(Size.X - 4, '\x10', static_cast<uint8_t>(color), 1);
                else if (!item.Param.empty())
                    b.MoveStr(Size.X - 3 - static_cast<int>(item.Param.size()), item.Param,
                              static_cast<uint8_t>(color));
            }
            WriteLine(0, y, Size.X, 1, b);
        }
    }
    // y is now one past the last item, the bottom row of the box.
    frameRow(b, '\xC0', '\xC4', '\xD9', frameColor);
    WriteLine(0, y, Size.X, 1, b);
}
