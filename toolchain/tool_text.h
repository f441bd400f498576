// Tool text, which is UTF-8, as the screen shows it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// One character of tool text as the screen shows it: its code page 437
// byte; typographic quotes and dashes as their ASCII look-alikes; for
// anything else, CodePoint is the character and Cp437 its stand-in "?".
// A byte that starts no UTF-8 sequence is one character, its own code
// page 437 glyph.
struct TToolChar {
    uint8_t Cp437 = 0;
    char32_t CodePoint = 0;  // 0 when Cp437 is the character
    size_t Length = 1;       // bytes of text it takes
};
TToolChar ToolCharAt(std::string_view text, size_t at);

// The whole text in code page 437 bytes (anything without one as "?").
std::string ToolTextForScreen(std::string_view text);
