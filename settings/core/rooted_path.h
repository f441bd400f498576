// The program's one test seam: fixed absolute paths ("/dev/ttyS0", the
// per-user folders, ...) are used as they stand, unless TOLVE_ROOT is set; then
// its value is put in front of them, so tests can run against a private tree.
#pragma once

#include <string>
#include <string_view>

// fixedPath prefixed with $TOLVE_ROOT (trailing "/" of the root dropped);
// fixedPath unchanged when the variable is unset or empty.
std::string RootedPath(std::string_view fixedPath);
