// The hot letter of a control text: the character after the first "~",
// upper-cased, or 0 when the text has none.
#pragma once

#include <string_view>

#include "tui/core/event.h"

inline char HotKey(std::string_view s) {
    size_t p = s.find('~');
    if (p == std::string_view::npos || p + 1 >= s.size()) return 0;
    return UpCase(s[p + 1]);
}

// True when the key event picks the hot letter c: Alt+letter always, the
// plain letter only when plainToo (the focused view left it alone, or the
// control itself has the focus).
inline bool HotKeyMatches(char c, const KeyDownEvent& key, bool plainToo) {
    if (c == 0) return false;
    if (GetAltCode(c) != 0 && key.KeyCode == GetAltCode(c)) return true;
    return plainToo && key.CharCode() != 0 && UpCase(static_cast<char>(key.CharCode())) == c;
}
