#include "app/core/startup.h"

#include <unistd.h>

#include <string>

#include "app/core/console.h"
#include "app/core/first_info.h"
#include "settings/core/rooted_path.h"
#include "settings/core/settings_file.h"
#include "settings/core/user_dirs.h"

void WriteFailureMessage(std::ostream& out) {
    out << "\nUnerwarteter Fehler: Kann Datei \"" << ShownSettingsFilePath()
        << "\" nicht schreiben ...\n\n";
    out.flush();
}

bool StartupSettings(std::istream& in, std::ostream& out) {
    std::string folder, error;
    // A folder that cannot be made shows as the file that cannot be written.
    if (EnsureConfigFolder(folder, error)) {
        const std::string path = SettingsFilePath();
        switch (LoadSettings(path, RootedPath(FormerSettingsFile))) {
            case TLoadResult::Loaded:
            case TLoadResult::Moved:
                return true;
            case TLoadResult::Created:
                ShowFirstInfo(ShownSettingsFilePath(), in, out);
                return true;
            case TLoadResult::WriteFailed:
                break;
        }
    }
    WriteFailureMessage(out);
    return false;
}

bool ReadBuildSettings() {
    // Where the program would move them from, while they were never moved.
    const std::string path = SettingsFilePath();
    if (access(path.c_str(), F_OK) != 0 && access(RootedPath(FormerSettingsFile).c_str(), F_OK) == 0)
        return PeekSettings(RootedPath(FormerSettingsFile));
    return PeekSettings(path);
}

bool ShutdownSettings(std::ostream& out) {
    ConTxAttr(0x07, out);
    ConClrScr(out);
    // The folder may have gone during the run; the settings should not.
    std::string folder, error;
    if (EnsureConfigFolder(folder, error) && SaveSettings(SettingsFilePath())) return true;
    WriteFailureMessage(out);
    return false;
}
