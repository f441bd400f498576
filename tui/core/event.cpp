/*
 * Translates between Alt key codes and their characters through one scan code table, searched one
 * way and indexed the other, and normalises line breaks in text.
 */
#include "tui/core/event.h"

namespace {
// Scan codes of the letters A..Z on the PC keyboard.
constexpr uint8_t LetterScan[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17,
                                    0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13,
                                    0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
}  // namespace

char GetAltChar(uint16_t keyCode) {
    // A nonzero low byte is a character code, so Ctrl+A (0x1E01) is not taken for Alt+A (0x1E00).
    if ((keyCode & 0xFF) != 0) return 0;
    uint8_t scan = static_cast<uint8_t>(keyCode >> 8);
    if (scan == 0x02) return static_cast<char>(0xF0);  // Alt+Space: the system menu
    for (int i = 0; i < 26; ++i)
        if (LetterScan[i] == scan) return static_cast<char>('A' + i);
    if (scan >= 0x78 && scan <= 0x80) return static_cast<char>('1' + (scan - 0x78));
    // Zero follows nine on the keyboard, so the sum above would give ':' here.
    if (scan == 0x81) return '0';
    return 0;
}

uint16_t GetAltCode(char c) {
    c = UpCase(c);
    // 'x' becomes 'X', index 23, scan code 0x2D, giving 0x2D00 (kbAltX).
    if (c >= 'A' && c <= 'Z') return static_cast<uint16_t>(LetterScan[c - 'A'] << 8);
    if (c >= '1' && c <= '9') return static_cast<uint16_t>((0x78 + (c - '1')) << 8);
    if (c == '0') return kbAlt0;
    if (c == static_cast<char>(0xF0)) return kbAltSpace;
    return 0;
}

std::string WithLineBreaks(std::string_view text, std::string_view lineBreak) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c != '\r' && c != '\n') {
            out.push_back(c);
            continue;
        }
        out += lineBreak;
        // Skips the LF of a CR LF pair, so it yields one break; LF CR yields two.
        if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    }
    return out;
}
