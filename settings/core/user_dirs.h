// Per-user folders after the XDG conventions. The state folder holds what a
// run leaves for the next one (recovery files, rescued texts):
// $XDG_STATE_HOME/tolve when that variable holds an absolute path, else
// $HOME/.local/state/tolve (HOME from the password database when unset).
// The config folder holds the settings file: $XDG_CONFIG_HOME/tolve, else
// $HOME/.config/tolve, by the same rule.
// Like every fixed path, both lie below $TOLVE_ROOT when that is set.
#pragma once

#include <string>

// The state folder's path; nothing is created.
std::string StateFolder();

// The state folder, made (mode 0700, parents as needed) when missing.
// False with a message in error when it cannot be made or is no folder.
bool EnsureStateFolder(std::string& path, std::string& error);

// The config folder's path; nothing is created.
std::string ConfigFolder();
// The same without $TOLVE_ROOT in front: the path that messages show.
std::string PlainConfigFolder();

// The config folder, made (mode 0700, parents as needed) when missing.
// False with a message in error when it cannot be made or is no folder.
bool EnsureConfigFolder(std::string& path, std::string& error);

// The user's home folder, not rooted: $HOME, else the password database,
// else "/".
std::string HomeFolder();
