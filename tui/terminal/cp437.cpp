#include "tui/terminal/cp437.h"

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

#include "tui/terminal/utf8.h"

namespace {

// Glyph of every byte. 0 and 0xFF (no-break space) show as blanks.
// clang-format off
constexpr std::array<char32_t, 256> kGlyphs = {
    /* 00h */ U' ', U'☺', U'☻', U'♥', U'♦', U'♣', U'♠', U'•',
              U'◘', U'○', U'◙', U'♂', U'♀', U'♪', U'♫', U'☼',
    /* 10h */ U'►', U'◄', U'↕', U'‼', U'¶', U'§', U'▬', U'↨',
              U'↑', U'↓', U'→', U'←', U'∟', U'↔', U'▲', U'▼',
    /* 20h */ U' ', U'!', U'"', U'#', U'$', U'%', U'&', U'\'',
              U'(', U')', U'*', U'+', U',', U'-', U'.', U'/',
    /* 30h */ U'0', U'1', U'2', U'3', U'4', U'5', U'6', U'7',
              U'8', U'9', U':', U';', U'<', U'=', U'>', U'?',
    /* 40h */ U'@', U'A', U'B', U'C', U'D', U'E', U'F', U'G',
              U'H', U'I', U'J', U'K', U'L', U'M', U'N', U'O',
    /* 50h */ U'P', U'Q', U'R', U'S', U'T', U'U', U'V', U'W',
              U'X', U'Y', U'Z', U'[', U'\\', U']', U'^', U'_',
    /* 60h */ U'`', U'a', U'b', U'c', U'd', U'e', U'f', U'g',
              U'h', U'i', U'j', U'k', U'l', U'm', U'n', U'o',
    /* 70h */ U'p', U'q', U'r', U's', U't', U'u', U'v', U'w',
              U'x', U'y', U'z', U'{', U'|', U'}', U'~', U'⌂',
    /* 80h */ U'Ç', U'ü', U'é', U'â', U'ä', U'à', U'å', U'ç',
              U'ê', U'ë', U'è', U'ï', U'î', U'ì', U'Ä', U'Å',
    /* 90h */ U'É', U'æ', U'Æ', U'ô', U'ö', U'ò', U'û', U'ù',
              U'ÿ', U'Ö', U'Ü', U'¢', U'£', U'¥', U'₧', U'ƒ',
    /* A0h */ U'á', U'í', U'ó', U'ú', U'ñ', U'Ñ', U'ª', U'º',
              U'¿', U'⌐', U'¬', U'½', U'¼', U'¡', U'«', U'»',
    /* B0h */ U'░', U'▒', U'▓', U'│', U'┤', U'╡', U'╢', U'╖',
              U'╕', U'╣', U'║', U'╗', U'╝', U'╜', U'╛', U'┐',
    /* C0h */ U'└', U'┴', U'┬', U'├', U'─', U'┼', U'╞', U'╟',
              U'╚', U'╔', U'╩', U'╦', U'╠', U'═', U'╬', U'╧',
    /* D0h */ U'╨', U'╤', U'╥', U'╙', U'╘', U'╒', U'╓', U'╫',
              U'╪', U'┘', U'┌', U'█', U'▄', U'▌', U'▐', U'▀',
    /* E0h */ U'α', U'ß', U'Γ', U'π', U'Σ', U'σ', U'µ', U'τ',
              U'Φ', U'Θ', U'Ω', U'δ', U'∞', U'φ', U'ε', U'∩',
    /* F0h */ U'≡', U'±', U'≥', U'≤', U'⌠', U'⌡', U'÷', U'≈',
              U'°', U'∙', U'·', U'√', U'ⁿ', U'²', U'■', U' ',
};
// clang-format on

using TReverseEntry = std::pair<char32_t, uint8_t>;

// Code points above ASCII, sorted for binary search, plus a few look-alikes
// that keyboards and other programs produce for the same glyphs.
std::vector<TReverseEntry> BuildReverse() {
    std::vector<TReverseEntry> table;
    // Stops before 0xFF, whose blank glyph is an ordinary space and must keep mapping to 0x20.
    for (int b = 0x80; b < 0xFF; ++b) table.emplace_back(kGlyphs[b], static_cast<uint8_t>(b));
    // Starts at 1 because byte 0 is a blank too. These entries make a glyph such as U+263A return
    // control byte 0x01, so callers must expect results below 0x20.
    for (int b = 1; b < 0x20; ++b) table.emplace_back(kGlyphs[b], static_cast<uint8_t>(b));
    table.emplace_back(kGlyphs[0x7F], 0x7F);
    table.emplace_back(U'\u00A0', 0xFF);  // no-break space
    table.emplace_back(U'\u03B2', 0xE1);  // Greek beta drawn as sharp s
    table.emplace_back(U'\u03BC', 0xE6);  // Greek mu
    table.emplace_back(U'\u2126', 0xEA);  // ohm sign
    table.emplace_back(U'\u2211', 0xE4);  // n-ary sum
    table.emplace_back(U'\u2208', 0xEE);  // element of
    // Pairs order by code point first, then byte, which the binary search in UnicodeToCp437 relies
    // on.
    std::sort(table.begin(), table.end());
    return table;
}

}  // namespace

char32_t Cp437ToUnicode(uint8_t ch) {
    // A uint8_t cannot exceed 255, so the index needs no range check.
    return kGlyphs[ch];
}

std::string Cp437ToUtf8(uint8_t ch) {
    return CodePointToUtf8(kGlyphs[ch]);
}

std::string CodePointToUtf8(char32_t cp) {
    uint8_t bytes[4];
    const size_t n = Utf8Encode(static_cast<uint32_t>(cp), bytes);
    if (n == 0) return "?";
    return std::string(reinterpret_cast<const char*>(bytes), n);
}

uint8_t UnicodeToCp437(char32_t cp) {
    // ASCII passes unchanged, control codes included; the reverse table has no entries for this
    // range.
    if (cp < 0x80) return static_cast<uint8_t>(cp);
    static const std::vector<TReverseEntry> reverse = BuildReverse();
    // Byte 0 makes the probe sort before every entry with the same code point, so the search lands
    // on the first match.
    auto it = std::lower_bound(reverse.begin(), reverse.end(), TReverseEntry{cp, 0});
    // Without a match the search stops at the next larger code point or at the end, hence both
    // tests.
    if (it != reverse.end() && it->first == cp) return it->second;
    return '?';
}

namespace {

// Continuation bytes a UTF-8 lead byte announces; -1 for a byte that
// cannot start a character.
int Utf8Trail(uint8_t b) {
    if (b < 0x80) return 0;
    if (b >= 0xC2 && b <= 0xDF) return 1;
    if (b >= 0xE0 && b <= 0xEF) return 2;
    if (b >= 0xF0 && b <= 0xF4) return 3;
    return -1;
}

}  // namespace

std::string Utf8ToCp437(std::string_view text) {
    constexpr uint8_t kLeadBits[4] = {0x7F, 0x1F, 0x0F, 0x07};
    constexpr char32_t kSmallest[4] = {0, 0x80, 0x800, 0x10000};  // no overlong forms
    std::string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<uint8_t>(text[i]);
        const int trail = Utf8Trail(lead);
        bool ok = trail >= 0 && i + static_cast<size_t>(trail) < text.size();
        char32_t cp = ok ? lead & kLeadBits[trail] : 0;
        for (int k = 1; ok && k <= trail; ++k) {
            const auto b = static_cast<uint8_t>(text[i + static_cast<size_t>(k)]);
            ok = (b & 0xC0) == 0x80;
            cp = cp << 6 | (b & 0x3F);
        }
        if (ok) ok = cp >= kSmallest[trail] && (cp < 0xD800 || cp > 0xDFFF) && cp <= 0x10FFFF;
        if (!ok) {
            out.push_back('?');  // the bad byte alone; what follows is read afresh
            ++i;
            continue;
        }
        out.push_back(static_cast<char>(UnicodeToCp437(cp)));
        i += 1 + static_cast<size_t>(trail);
    }
    return out;
}
