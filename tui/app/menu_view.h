// TMenuView: what the menu bar and the menu boxes share: the menu they
// show, hot letters and hot keys, and the modal loop that runs while a menu
// is open (Execute, run through the owner's ExecView).
#pragma once

#include <memory>

#include "tui/app/menu.h"
#include "tui/core/view.h"

class TMenuView : public TView {
public:
    // menu is not owned; it must outlive the view.
    TMenuView(const TRect& bounds, TMenu* menu, TMenuView* parentMenu);

    TMenu* Menu;
    TMenuView* ParentMenu;
    int Current = -1;  // highlighted item while the menu runs, -1 for none

    // The modal loop: returns the chosen (enabled) command, 0 when the
    // menu was left without a choice. Submenus run nested inside it.
    uint16_t Execute() override;
    // Opens the menu on a press, on Alt+hot letter or on cmMenu; turns
    // item key codes into their commands.
    void HandleEvent(TEvent& event) override;
    TPalette GetPalette() const override;
    // The help context of the innermost highlighted item.
    uint16_t GetHelpCtx() override;

    // Index of the selectable item whose hot letter is ch (any case), -1 when none.
    int FindItem(char ch) const;
    // The first selectable item in this menu or its submenus bound to keyCode.
    const TMenuItem* HotKey(uint16_t keyCode) const;
    // Where item index lies, in view coordinates.
    virtual TRect GetItemRect(int index) const;
    // The box that shows a submenu; bounds is the room it may use, its
    // top-left corner is the preferred position.
    virtual std::unique_ptr<TMenuView> NewSubView(const TRect& bounds, TMenu* menu,
                                                  TMenuView* parentMenu);
    // True for a one-row bar: Left/Right move, Down opens.
    virtual bool Horizontal() const { return false; }

protected:
    // Colour pairs for an item: normal/shortcut in low/high byte.
    uint16_t ItemColor(bool selected, bool greyed) const;

private:
    enum class TAction { None, Select, Return };
    struct TRun {
        TAction Action = TAction::None;
        bool AutoSelect = false;  // open the highlighted submenu without Enter
        uint16_t Result = 0;
    };

    void DoSelect(TEvent& event);
    void MouseStep(TEvent& event, TRun& run);
    void KeyStep(TEvent& event, TRun& run);
    void CommandStep(TEvent& event, TRun& run);
    void RunSubMenu(TEvent& event, TRun& run);
    void TrackMouse(const TEvent& event);
    void TrackKey(bool forwards);
    int FirstSelectable(int from, bool forwards) const;
    bool MouseInOwner(const TEvent& event) const;
    bool MouseInMenus(const TEvent& event) const;
    TMenuView* TopMenu();

    bool ClosedByEsc = false;  // tells the parent to stop opening boxes by itself
};
