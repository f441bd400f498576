// The configuration file: the 56-byte settings record, then the extension
// block of settings_ext.h.
#pragma once

#include <string>
#include <string_view>

// The file's name inside the config folder (user_dirs.h).
inline constexpr std::string_view SettingsFileName = "tolve.conf";
// Where earlier versions kept it for every user; read once when the config
// folder has no file yet. Open it through RootedPath.
inline constexpr std::string_view FormerSettingsFile = "/home/tolve.conf";

// The settings file's path: the config folder and SettingsFileName.
std::string SettingsFilePath();
// The same as the notice and the messages name it: without $TOLVE_ROOT.
std::string ShownSettingsFilePath();

enum class TLoadResult {
    Loaded,       // the file held a whole record; the variables hold it
    Moved,        // there was none, the former file held one: it is written to the path
    Created,      // no usable file: defaults set and written (show the notice)
    WriteFailed,  // no usable file, and it could not be created either
};

// Fills the five settings variables from the file at path. A file that
// cannot be opened for reading and writing, is not a regular file (a pipe,
// a device) or holds fewer than 56 bytes, counts as missing: the defaults
// are set and written to path at once.
// Values are taken as they are, without range checks. SettingsExt is set
// from the block after the record, or to its defaults when there is none
// or it is damaged.
TLoadResult LoadSettings(const std::string& path);

// The same, but when nothing at all is at path (not even a broken file) and
// the regular file formerPath can be read and holds a whole record, that is
// loaded and written to path at once (Moved, or WriteFailed when that write
// fails); formerPath itself is left as it is. A former file that cannot be
// read or is short is passed over: the defaults, as above.
TLoadResult LoadSettings(const std::string& path, const std::string& formerPath);

// The same for a run that must leave the file alone (a build from the
// command line): it is only read. Without a usable file the defaults are
// set and false comes back; nothing is written either way.
bool PeekSettings(const std::string& path);

// Packs the five variables and writes them and SettingsExt to path,
// creating it (0666 less the umask) or truncating it first. False when that fails, and
// at once when path is not a regular file: nothing ever waits on it.
bool SaveSettings(const std::string& path);
