// TMenuBox: a framed pop-up list of menu items with a shadow; names at the
// left, hints (key names) at the right, submenus marked with an arrow.
#pragma once

#include "tui/app/menu_view.h"

class TMenuBox : public TMenuView {
public:
    // bounds is the room the box may use: it is placed at bounds' top-left
    // corner and moved left or up as far as needed to fit inside it.
    TMenuBox(const TRect& bounds, TMenu* menu, TMenuView* parentMenu);

    void Draw() override;
    TRect GetItemRect(int index) const override;
};
