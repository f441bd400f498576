// The editor settings that live in the settings file: whether C sources are
// coloured, and whose register names are.
#include "app/view/commands.h"
#include "app/view/menu_find.h"
#include "app/view/tolve_app.h"
#include "editor/avr_registers.h"
#include "editor/editor.h"
#include "project/chosen_chip.h"
#include "settings/core/settings.h"
#include "settings/core/settings_ext.h"
#include "tui/app/desktop.h"
#include "tui/app/menu.h"
#include "tui/app/menu_bar.h"

void TTOLVE::ApplyEditorSettings() {
    SyntaxColours = SettingsExt.SyntaxColours;
    const TChip* chip = ChosenChip(McuSettings, SettingsExt);
    SyntaxRegisters = chip ? AvrRegistersFor(chip->Mmcu) : nullptr;
    if (MenuBar)
        if (TMenuItem* Item = FindItem(MenuBar->Menu, cmSyntaxColours))
            Item->Param = SyntaxColours ? "On" : "Off";
    if (DeskTop) DeskTop->Redraw();
}

void TTOLVE::ToggleSyntaxColours() {
    SettingsExt.SyntaxColours = !SettingsExt.SyntaxColours;
    ApplyEditorSettings();
}
