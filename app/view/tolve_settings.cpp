// The settings dialogs of the "Compile" menu: each loads its settings
// variable, runs modally and stores the choice when the dialog says so.
#include <cstdint>
#include <memory>

#include "app/view/tolve_app.h"
#include "settings/core/settings.h"
#include "settings/settings_dialogs.h"
#include "tui/app/desktop.h"

void TTOLVE::SetMCU() {
    McuDataVal data = McuSettings;
    if (ExecuteDialog(std::make_unique<TMcuDialog>(), &data) == cmOK) {
        McuSettings = data;
        ApplyEditorSettings();
    }
}

void TTOLVE::SetPort() {
    int32_t data = ProgPortSetting;
    if (ExecuteDialog(std::make_unique<TPortDialog>(), &data) == cmOK) ProgPortSetting = data;
}

void TTOLVE::LinkerOptions() {
    int32_t data = LinkerSettings;
    if (ExecuteDialog(std::make_unique<TLinkerDialog>(), &data) == cmOK) LinkerSettings = data;
}

void TTOLVE::SetFuse() {
    // Both buttons store the choice, "~F~lash" (cmCancel) too, so the
    // dialog is run by hand rather than through ExecuteDialog.
    auto d = ValidView(std::make_unique<TFuseDialog>());
    if (!d) return;
    FuseDatVal data = FuseSettings;
    d->SetData(&data);
    const uint16_t c = DeskTop->ExecView(d.get());
    d->GetData(&data);
    d.reset();
    if (c == cmCancel) {
        FuseSettings = data;
        FlashFuse();
    } else if (c == cmOK) {
        FuseSettings = data;
    }
}
