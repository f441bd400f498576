// Menu data: items, menus and the builders that let a menu bar be written
// as a readable table, plus the framework's standard File/Edit/Window items.
//
//   auto bar = TSubMenu("~F~ile", hcNoContext) + StdFileMenuItems() +
//              TSubMenu("~E~dit", hcNoContext) + TMenuItem("~U~ndo", cmUndo, kbAltBack) +
//              TMenuLine() + ...;
//   auto menuBar = std::make_unique<TMenuBar>(r, std::move(bar));
//
// Items added after a TSubMenu go into that submenu; a further TSubMenu
// starts the next entry of the same (bar) level.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tui/core/view.h"

// Help contexts of the standard menu items.
enum : uint16_t {
    hcNew = 0xFF01,
    hcOpen = 0xFF02,
    hcSave = 0xFF03,
    hcSaveAs = 0xFF04,
    hcSaveAll = 0xFF05,
    hcChangeDir = 0xFF06,
    hcDosShell = 0xFF07,
    hcExit = 0xFF08,
    hcUndo = 0xFF10,
    hcCut = 0xFF11,
    hcCopy = 0xFF12,
    hcPaste = 0xFF13,
    hcClear = 0xFF14,
    hcTile = 0xFF20,
    hcCascade = 0xFF21,
    hcCloseAll = 0xFF22,
    hcResize = 0xFF23,
    hcZoom = 0xFF24,
    hcNext = 0xFF25,
    hcPrev = 0xFF26,
    hcClose = 0xFF27,
};

struct TMenu;

struct TMenuItem {
    // A separator line.
    TMenuItem() = default;
    // A command item; param is the hint shown right-aligned ("F3", "Alt+X").
    TMenuItem(std::string name, uint16_t command, uint16_t keyCode, uint16_t helpCtx = hcNoContext,
              std::string param = {});
    // An item that opens a submenu.
    TMenuItem(std::string name, uint16_t keyCode, std::unique_ptr<TMenu> subMenu,
              uint16_t helpCtx = hcNoContext);
    TMenuItem(TMenuItem&&) noexcept;
    TMenuItem& operator=(TMenuItem&&) noexcept;
    ~TMenuItem();

    std::string Name;  // "~" marks the hot letter; empty = separator
    uint16_t Command = 0;
    uint16_t KeyCode = 0;
    uint16_t HelpCtx = hcNoContext;
    std::string Param;
    std::unique_ptr<TMenu> SubMenu;
    bool Disabled = false;

    bool IsSeparator() const { return Name.empty(); }
    // Greyed: disabled by hand, or its command is out of the command set.
    bool Greyed() const {
        return Disabled || (!SubMenu && Command != 0 && !TView::CommandEnabled(Command));
    }
    // Can be highlighted by keyboard and chosen.
    bool Selectable() const { return !IsSeparator() && !Greyed(); }
    // The hot letter (upper case), 0 when there is none. A one-character
    // name such as the system menu's "\xF0" is its own hot letter.
    char HotLetter() const;
};

// A separator line, for the table style of building menus.
struct TMenuLine : TMenuItem {
    TMenuLine() = default;
};

struct TMenu {
    TMenu() = default;
    explicit TMenu(std::vector<TMenuItem> items) : Items(std::move(items)) {}
    std::vector<TMenuItem> Items;
    int Default = 0;  // index of the item highlighted when the menu opens
};

// Builder of a menu level made of submenus (usually the menu bar).
class TSubMenu {
public:
    explicit TSubMenu(std::string name, uint16_t helpCtx = hcNoContext, uint16_t keyCode = kbNoKey);

    // Appends to the submenu started last.
    friend TSubMenu operator+(TSubMenu s, TMenuItem item);
    friend TSubMenu operator+(TSubMenu s, std::vector<TMenuItem> items);
    // Starts the next submenu on the same level.
    friend TSubMenu operator+(TSubMenu s, TSubMenu next);

    // The finished menu.
    std::unique_ptr<TMenu> Release() &&;

private:
    std::vector<TMenuItem> Entries;
};

// Appends to a plain list of items (a menu box's items, standard item sets).
std::vector<TMenuItem> operator+(std::vector<TMenuItem> items, TMenuItem item);
std::vector<TMenuItem> operator+(std::vector<TMenuItem> items, std::vector<TMenuItem> more);
std::unique_ptr<TMenu> NewMenu(std::vector<TMenuItem> items);

// The framework's standard items.
// File: New, Open... F3, Save F2, Save as..., Save all, ---, Change dir...,
//       OS shell, Exit Alt+X.
std::vector<TMenuItem> StdFileMenuItems();
// Edit: Undo (Alt+Backspace), ---, Cut Shift+Del, Copy Ctrl+Ins,
//       Paste Shift+Ins, Clear Ctrl+Del.
std::vector<TMenuItem> StdEditMenuItems();
// Window: Tile, Cascade, Close all, ---, Size/Move Ctrl+F5, Zoom F5,
//         Next F6, Previous Shift+F6, Close Alt+F3.
std::vector<TMenuItem> StdWindowMenuItems();
