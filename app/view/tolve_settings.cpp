// The settings dialogs of the "Compile" menu: each loads its settings
// variable, runs modally and stores the choice when the dialog says so.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/view/fuse_bits_dialog.h"
#include "app/view/tolve_app.h"
#include "project/chips/chips.h"
#include "project/chosen_chip.h"
#include "serial/port_choice.h"
#include "serial/port_discovery.h"
#include "settings/core/settings.h"
#include "settings/core/settings_ext.h"
#include "settings/settings_dialogs.h"
#include "toolchain/settings_check.h"
#include "tui/app/desktop.h"
#include "tui/app/message_box.h"

void TTOLVE::SetMCU() {
    // The dialog's controller is the chip's place in the table.
    const TChip* chosen = ChosenChip(McuSettings, SettingsExt);
    TMcuDialogData data{
        {chosen ? static_cast<int32_t>(chosen - Chips().data()) : -1, McuSettings.Flasher},
        (SettingsExt.VerifyFlash ? 1 : 0) | (SettingsExt.ShowCommandLines ? 2 : 0)};
    if (ExecuteDialog(std::make_unique<TMcuDialog>(), &data) == cmOK) {
        // The list lets OK through only on a chip that can be chosen.
        const auto at = static_cast<size_t>(data.Mcu.McuTyp);
        if (data.Mcu.McuTyp >= 0 && at < Chips().size() && Chips()[at].Available())
            StoreChosenChip(Chips()[at], McuSettings, SettingsExt);
        McuSettings.Flasher = data.Mcu.Flasher;
        SettingsExt.VerifyFlash = (data.Verify & 1) != 0;
        SettingsExt.ShowCommandLines = (data.Verify & 2) != 0;
        ApplyEditorSettings();
    }
}

void TTOLVE::SetPort() {
    // The port list shows the devices present now and the one stored.
    const TPortChoice stored{ProgPortSetting, SettingsExt.ProgrammerDevice};
    const std::string chosen = stored.Value == ProgPortDevice ? stored.Device : "";
    // All of them: the dialog's device list scrolls.
    const std::vector<TSerialDevice> devices = DiscoverSerialDevices(chosen);
    int32_t data = PortItemOf(stored, ProgPortDevice, devices);
    auto d = std::make_unique<TPortDialog>(DeviceLabels(devices));
    if (ExecuteDialog(std::move(d), &data) != cmOK) return;
    const TPortChoice c = PortChoiceOf(data, stored, ProgPortDevice, devices);
    ProgPortSetting = c.Value;
    SettingsExt.ProgrammerDevice = c.Device;
}

void TTOLVE::LinkerOptions() {
    TLinkerDialogData data{LinkerSettings};
    const std::string jobs = std::to_string(SettingsExt.ParallelJobs);
    jobs.copy(data.Jobs, sizeof data.Jobs - 1);
    if (ExecuteDialog(std::make_unique<TLinkerDialog>(), &data) != cmOK) return;
    LinkerSettings = data.Linker;
    data.Jobs[sizeof data.Jobs - 1] = 0;
    if (const auto n = ParseJobsText(data.Jobs, MaxJobsSetting))
        SettingsExt.ParallelJobs = *n;
    else
        MessageBox(
            "\x03Parallel jobs must be a number\r\x03"
            "from 0 to " +
                std::to_string(MaxJobsSetting) + " (0: one per core).\r\x03It stays " + jobs + ".",
            mfError | mfOKButton);
}

void TTOLVE::SetFuse() {
    // Both buttons store the choice, "~F~lash" (cmCancel) too, so the
    // dialog is run by hand rather than through ExecuteDialog.
    auto d = ValidView(std::make_unique<TFuseSetDialog>());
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
    } else if (c == cmYes) {
        // "Fuse bits": the bit editor on the chosen controller.
        FuseSettings = data;
        if (const TChip* chip = ChipOfMcuTyp(FuseSettings.McuTyp))
            EditFuseBits(*chip);
        else
            MessageBox(SettingProblem("controller", FuseSettings.McuTyp, "Fuses"),
                       mfError | mfOKButton);
    }
}

void TTOLVE::ChosenChipFuseBits() {
    const TChip* chip = ChosenChip(McuSettings, SettingsExt);
    if (!chip) {
        MessageBox(SettingProblem("controller", ChosenChipNumber(McuSettings, SettingsExt),
                                  "Microcontroller & Programmer"),
                   mfError | mfOKButton);
        return;
    }
    EditFuseBits(*chip);
}
