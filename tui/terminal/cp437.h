// Code page 437: the glyph each of the 256 character bytes stands for.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Unicode code point of a code page 437 byte (0 shows as a blank;
// control bytes 1..31 as their classic glyphs, 127 as a house).
char32_t Cp437ToUnicode(uint8_t ch);
// The glyph as UTF-8.
std::string Cp437ToUtf8(uint8_t ch);
// Any code point as UTF-8 (a surrogate or a value above U+10FFFF as "?").
std::string CodePointToUtf8(char32_t cp);
// Code page 437 byte for a Unicode code point; '?' when it has none.
uint8_t UnicodeToCp437(char32_t cp);
// UTF-8 text as code page 437 bytes, one per character; a byte that is no
// part of a valid UTF-8 character, and a character the code page lacks,
// become '?'.
std::string Utf8ToCp437(std::string_view text);
