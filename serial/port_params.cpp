/*
 * Translates stored monitor settings into port parameters, reading the port choice first and then
 * each line setting on its own. Typed rates, the named device and line ends come from the shared
 * SettingsExt, so the result depends on more than the arguments.
 */
#include "serial/port_params.h"

#include "settings/core/rooted_path.h"
#include "settings/core/settings_ext.h"

TPortParams MonitorPortParams(const TermSetPara& p, std::string_view simulatorUart) {
    TPortParams r;
    if (p.Port == MonitorPortSimulator) {
        r.Device = SimulatorPortName;
        r.Path = simulatorUart;  // a pseudo terminal: never under the root
        r.Simulated = true;
    } else if (p.Port == MonitorPortDevice) {
        // Only an absolute path names a device; anything else in the
        // settings file is damage and means none was chosen.
        const std::string& d = SettingsExt.MonitorDevice;
        if (d.starts_with('/')) {
            r.Device = d;
            r.Path = RootedPath(d);
        }
    } else {
        r.Device = "/dev/ttyS" + std::to_string(p.Port);
        r.Path = RootedPath(r.Device);
    }
    // Index 7 gives 19200. Index 17, just past the table, takes the typed rate if it lies within
    // its limits; anything else gives 0.
    r.Baud = p.Baud >= 0 && p.Baud < static_cast<int>(BRates.size())
                 ? BRates[static_cast<size_t>(p.Baud)]
             : p.Baud == BaudOther && SettingsExt.MonitorBaud >= MinTypedBaud &&
                     SettingsExt.MonitorBaud <= MaxTypedBaud
                 ? static_cast<int>(SettingsExt.MonitorBaud)
                 : 0;
    r.DataBits = p.DataB == 0 || p.DataB == 1 ? p.DataB + 7 : 0;
    r.StopBits = p.StopB == 0 || p.StopB == 1 ? p.StopB + 1 : 0;
    r.Parity = p.Parity == 0 ? 'N' : p.Parity == 1 ? 'E' : p.Parity == 2 ? 'O' : '?';
    r.LocalEcho = (p.Misc & 1) != 0;
    r.Feedback = (p.Misc & 2) != 0;
    r.CRLF = p.RKey == 0;
    // Unlike the settings above, an unknown value here falls back to a usable one, Any.
    r.LineEnds = SettingsExt.MonitorLineEnds <= MaxLineEndsSetting
                     ? static_cast<TLineEnds>(SettingsExt.MonitorLineEnds)
                     : TLineEnds::Any;
    return r;
}
