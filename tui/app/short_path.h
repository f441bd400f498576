// Paths shortened for showing in a narrow place, such as a message box.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Path when it has at most Width characters; otherwise the path with its
// middle directories replaced by "...", keeping the first directory and as
// many of the last parts as fit ("/home/.../src/blink.c"). When not even the
// name fits after ".../", the beginning and the end of the path are kept
// around "...". The result never has more than Width characters.
std::string ShortenPath(std::string_view Path, size_t Width);
