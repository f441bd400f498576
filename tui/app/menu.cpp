/*
 * Builds menu trees by moving items from one temporary to the next. The + operators take their
 * operands by value and return the result, so a whole menu can be one expression even though items
 * cannot be copied. A TSubMenu collects the entries of one level, each with its own TMenu, and
 * Release turns them into the final menu. The standard item sets are plain vectors that can be
 * added to either kind of list.
 */
#include "tui/app/menu.h"

TMenuItem::TMenuItem(std::string name, uint16_t command, uint16_t keyCode, uint16_t helpCtx,
                     std::string param)
    : Name(std::move(name)),
      Command(command),
      KeyCode(keyCode),
      HelpCtx(helpCtx),
      Param(std::move(param)) {}

TMenuItem::TMenuItem(std::string name, uint16_t keyCode, std::unique_ptr<TMenu> subMenu,
                     uint16_t helpCtx)
    : Name(std::move(name)), KeyCode(keyCode), HelpCtx(helpCtx), SubMenu(std::move(subMenu)) {}

// These are defaulted here and not in the class because destroying the SubMenu pointer needs the
// complete TMenu, which the header defines only after TMenuItem.
TMenuItem::TMenuItem(TMenuItem&&) noexcept = default;
TMenuItem& TMenuItem::operator=(TMenuItem&&) noexcept = default;
TMenuItem::~TMenuItem() = default;

char TMenuItem::HotLetter() const {
    if (Name.size() == 1) return UpCase(Name[0]);
    size_t t = Name.find('~');
    // "S~a~ve as..." gives 'A'. A name without "~", with nothing after it or with "~~" gives 0,
    // which FindItem never matches.
    if (t == std::string::npos || t + 1 >= Name.size() || Name[t + 1] == '~') return 0;
    return UpCase(Name[t + 1]);
}

TSubMenu::TSubMenu(std::string name, uint16_t helpCtx, uint16_t keyCode) {
    // The builder starts with one entry that has an empty menu, so the + operators can rely on
    // back() and its SubMenu.
    Entries.emplace_back(std::move(name), keyCode, std::make_unique<TMenu>(), helpCtx);
}

TSubMenu operator+(TSubMenu s, TMenuItem item) {
    s.Entries.back().SubMenu->Items.push_back(std::move(item));
    return s;
}

TSubMenu operator+(TSubMenu s, std::vector<TMenuItem> items) {
    auto& into = s.Entries.back().SubMenu->Items;
    for (auto& i : items) into.push_back(std::move(i));
    return s;
}

TSubMenu operator+(TSubMenu s, TSubMenu next) {
    // The last entry of next becomes back(), so items added from here on go into it.
    for (auto& e : next.Entries) s.Entries.push_back(std::move(e));
    return s;
}

std::unique_ptr<TMenu> TSubMenu::Release() && {
    // Entries is moved out, so the builder must not be added to afterwards: back() would have no
    // entry.
    return std::make_unique<TMenu>(std::move(Entries));
}

std::vector<TMenuItem> operator+(std::vector<TMenuItem> items, TMenuItem item) {
    items.push_back(std::move(item));
    return items;
}

std::vector<TMenuItem> operator+(std::vector<TMenuItem> items, std::vector<TMenuItem> more) {
    for (auto& i : more) items.push_back(std::move(i));
    return items;
}

std::unique_ptr<TMenu> NewMenu(std::vector<TMenuItem> items) {
    return std::make_unique<TMenu>(std::move(items));
}

namespace {
// Builds a list from items written one after another (TMenuItem is move-only,
// so an initializer list cannot hold them).
template <class... Items>
std::vector<TMenuItem> List(Items&&... items) {
    std::vector<TMenuItem> v;
    // A TMenuLine is moved in as its TMenuItem base; it has no fields of its own, so nothing is
    // lost.
    v.reserve(sizeof...(items));
    (v.push_back(std::forward<Items>(items)), ...);
    return v;
}
}  // namespace

std::vector<TMenuItem> StdFileMenuItems() {
    // The key code is what HotKey matches; the last argument is only the text shown. Hot letters
    // should differ within a menu, since FindItem takes the first match.
    return List(TMenuItem("~N~ew", cmNew, kbNoKey, hcNew),
                TMenuItem("~O~pen...", cmOpen, kbF3, hcOpen, "F3"),
                TMenuItem("~S~ave", cmSave, kbF2, hcSave, "F2"),
                TMenuItem("S~a~ve as...", cmSaveAs, kbNoKey, hcSaveAs),
                TMenuItem("Save a~l~l", cmSaveAll, kbNoKey, hcSaveAll), TMenuLine(),
                TMenuItem("~C~hange dir...", cmChangeDir, kbNoKey, hcChangeDir),
                TMenuItem("OS shell", cmDosShell, kbNoKey, hcDosShell),
                TMenuItem("E~x~it", cmQuit, kbAltX, hcExit, "Alt+X"));
}

std::vector<TMenuItem> StdEditMenuItems() {
    return List(TMenuItem("~U~ndo", cmUndo, kbAltBack, hcUndo), TMenuLine(),
                TMenuItem("Cu~t~", cmCut, kbShiftDel, hcCut, "Shift+Del"),
                TMenuItem("~C~opy", cmCopy, kbCtrlIns, hcCopy, "Ctrl+Ins"),
                TMenuItem("~P~aste", cmPaste, kbShiftIns, hcPaste, "Shift+Ins"),
                TMenuItem("C~l~ear", cmClear, kbCtrlDel, hcClear, "Ctrl+Del"));
}

std::vector<TMenuItem> StdWindowMenuItems() {
    return List(TMenuItem("~T~ile", cmTile, kbNoKey, hcTile),
                TMenuItem("C~a~scade", cmCascade, kbNoKey, hcCascade),
                TMenuItem("Cl~o~se all", cmCloseAll, kbNoKey, hcCloseAll), TMenuLine(),
                TMenuItem("~S~ize/Move", cmResize, kbCtrlF5, hcResize, "Ctrl+F5"),
                TMenuItem("~Z~oom", cmZoom, kbF5, hcZoom, "F5"),
                TMenuItem("~N~ext", cmNext, kbF6, hcNext, "F6"),
                TMenuItem("~P~revious", cmPrev, kbShiftF6, hcPrev, "Shift+F6"),
                TMenuItem("~C~lose", cmClose, kbAltF3, hcClose, "Alt+F3"));
}
