/*
 * Turns UTF-8 tool text into code page 437 bytes, one character at a time. ToolCharAt decodes the
 * sequence at a position, maps it through ScreenChar and reports how many bytes it took;
 * ToolTextForScreen steps through a whole text by those lengths. No state is kept between calls.
 */
#include "toolchain/tool_text.h"

#include "tui/terminal/cp437.h"

namespace {

// Length of the UTF-8 sequence at text[i] and its code point; 0 when the
// bytes there are no well-formed sequence.
size_t DecodeUtf8(std::string_view text, size_t i, char32_t& cp) {
    const auto b = static_cast<unsigned char>(text[i]);
    size_t len = b >= 0xF0 && b <= 0xF4 ? 4 : b >= 0xE0 ? 3 : b >= 0xC2 && b <= 0xDF ? 2 : 0;
    // A sequence cut off by the end of the text counts as none, so its bytes are shown one by one.
    if (len == 0 || i + len > text.size()) return 0;
    cp = b & (len == 2 ? 0x1F : len == 3 ? 0x0F : 0x07);
    for (size_t k = 1; k < len; ++k) {
        const auto c = static_cast<unsigned char>(text[i + k]);
        if ((c & 0xC0) != 0x80) return 0;
        // Each continuation byte adds six bits: E2 80 99 goes 0x2, 0x80, 0x2019, a closing quote.
        cp = (cp << 6) | (c & 0x3F);
    }
    // Refuses overlong forms, such as E0 82 A9, which gives 0xA9 although three bytes must reach
    // 0x800, and surrogates.
    const char32_t least = len == 2 ? 0x80 : len == 3 ? 0x800 : 0x10000;
    return cp >= least && cp <= 0x10FFFF && (cp < 0xD800 || cp > 0xDFFF) ? len : 0;
}

char ScreenChar(char32_t cp) {
    switch (cp) {
        case U'\u2018':
        case U'\u2019':
        case U'\u201A':
        case U'\u201B':
            return '\'';
        case U'\u201C':
        case U'\u201D':
        case U'\u201E':
            return '"';
        case U'\u2010':
        case U'\u2011':
        case U'\u2012':
        case U'\u2013':
        case U'\u2014':
            return '-';
        default:
            return static_cast<char>(UnicodeToCp437(cp));
    }
}

}  // namespace

// at must lie inside text. Length is at least 1, so a caller stepping by it always moves on.
TToolChar ToolCharAt(std::string_view text, size_t at) {
    const auto b = static_cast<uint8_t>(text[at]);
    char32_t cp = 0;
    const size_t len = b < 0x80 ? 0 : DecodeUtf8(text, at, cp);
    if (len == 0) return {b, 0, 1};
    // A real "?" is ASCII and has returned above, so one here means a missing glyph.
    const auto shown = static_cast<uint8_t>(ScreenChar(cp));
    // No byte for it: a screen that knows the character still shows it.
    if (shown == '?') return {shown, cp, len};
    return {shown, 0, len};
}

std::string ToolTextForScreen(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        const TToolChar c = ToolCharAt(text, i);
        out += static_cast<char>(c.Cp437);
        i += c.Length;
    }
    return out;
}
