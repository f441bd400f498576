// Finding a menu item by its command, to show a setting's state in it.
#pragma once

#include <cstdint>

#include "tui/app/menu.h"

// The menu item of Command, searched through every submenu.
inline TMenuItem* FindItem(TMenu* Menu, uint16_t Command) {
    if (!Menu) return nullptr;
    for (TMenuItem& Item : Menu->Items) {
        if (!Item.SubMenu && Item.Command == Command) return &Item;
        if (TMenuItem* Found = FindItem(Item.SubMenu.get(), Command)) return Found;
    }
    return nullptr;
}
