#include "app/core/startup.h"

#include "app/core/console.h"
#include "app/core/first_info.h"
#include "settings/core/rooted_path.h"
#include "settings/core/settings_file.h"

void WriteFailureMessage(std::ostream& out) {
    out << "\nUnerwarteter Fehler: Kann Datei \"" << SettingsFileName
        << "\" nicht schreiben ...\n\n";
    out.flush();
}

bool StartupSettings(std::istream& in, std::ostream& out) {
    switch (LoadSettings(RootedPath(SettingsFileName))) {
        case TLoadResult::Loaded:
            return true;
        case TLoadResult::Created:
            ShowFirstInfo(in, out);
            return true;
        case TLoadResult::WriteFailed:
            break;
    }
    WriteFailureMessage(out);
    return false;
}

bool ReadBuildSettings() {
    return PeekSettings(RootedPath(SettingsFileName));
}

bool ShutdownSettings(std::ostream& out) {
    ConTxAttr(0x07, out);
    ConClrScr(out);
    if (SaveSettings(RootedPath(SettingsFileName))) return true;
    WriteFailureMessage(out);
    return false;
}
