// TMenuBar: the row of menus at the top of the screen. It owns its menu,
// pre-processes keys (Alt+hot letter, item key codes) and opens on F10
// (cmMenu) or a press.
#pragma once

#include <memory>

#include "tui/app/menu_view.h"

class TMenuBar : public TMenuView {
public:
    TMenuBar(const TRect& bounds, std::unique_ptr<TMenu> menu);
    TMenuBar(const TRect& bounds, TSubMenu menu);

    void Draw() override;
    TRect GetItemRect(int index) const override;
    bool Horizontal() const override { return true; }

private:
    std::unique_ptr<TMenu> OwnedMenu;
};
