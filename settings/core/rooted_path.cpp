/*
 * Joins TOLVE_ROOT and a path as plain text, so fixedPath must bring its own leading slash.
 */
#include "settings/core/rooted_path.h"

#include <cstdlib>

std::string RootedPath(std::string_view fixedPath) {
    const char* root = std::getenv("TOLVE_ROOT");
    // A string cannot be built from a null pointer, so an unset variable becomes an empty root.
    std::string result = root ? root : "";
    while (!result.empty() && result.back() == '/') result.pop_back();
    result += fixedPath;
    return result;
}
