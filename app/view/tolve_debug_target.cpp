// "Debug" > "Debug target...": where the next debugging session runs.
#include <memory>
#include <string>
#include <vector>

#include "app/view/debug_target_dialog.h"
#include "app/view/tolve_app.h"
#include "editor/edit_window.h"
#include "editor/file_editor.h"
#include "project/project_file.h"
#include "serial/port_choice.h"
#include "serial/port_discovery.h"
#include "settings/core/settings_ext.h"
#include "tui/app/desktop.h"
#include "tui/app/message_box.h"

void TTOLVE::DebugTargetDialog() {
    // The monitor's list: the devices present now, and the one stored.
    const std::vector<TSerialDevice> devices = DiscoverSerialDevices(SettingsExt.DebugPort);
    TDebugTargetData data = DebugTargetDataOf(SettingsExt, devices);
    if (ExecuteDialog(std::make_unique<TDebugTargetDialog>(DeviceLabels(devices)), &data) != cmOK)
        return;
    TakeDebugTargetData(data, devices, SettingsExt);
    // A project that names its own target keeps it: the user hears so.
    auto* w = dynamic_cast<TEditWindow*>(DeskTop ? DeskTop->Current : nullptr);
    if (!w || !w->Editor || w->Editor->FileName.empty()) return;
    const std::string folder = FindProject(w->Editor->FileName);
    if (folder.empty()) return;
    const TProjectLoad load = LoadProject(folder);
    if (load.Project && !load.Project->DebugTarget.empty())
        MessageBox("\x03" + folder + "/" + ProjectFileName + " sets\r\x03\"debugtarget = " +
                       load.Project->DebugTarget + "\": that project is debugged there.",
                   mfInformation | mfOKButton);
}
