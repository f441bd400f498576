/*
 * Converts between UTF-8 bytes and code points, and tells from sorted range tables how many cells
 * a code point takes and whether it extends the character before it. Decoding and encoding are
 * table-free; the width and extender tests share one binary search. Nothing here keeps state, so
 * calls may come in any order.
 */
#include "tui/terminal/utf8.h"

#include <algorithm>
#include <iterator>

namespace {

struct TRange {
    uint32_t First, Last;
};

// Generated: WideRanges, ZeroRanges and MarkRanges, each sorted and disjoint.
#include "char_widths.inc"

template <size_t N>
bool InRanges(const TRange (&R)[N], uint32_t C) {
    // Finds the first range that starts after C; as ranges are disjoint, only the one before it
    // can hold C.
    const auto* It = std::upper_bound(std::begin(R), std::end(R), C,
                                      [](uint32_t V, const TRange& X) { return V < X.First; });
    return It != std::begin(R) && C <= (It - 1)->Last;
}

bool IsCont(uint8_t B) {
    return (B & 0xC0) == 0x80;
}

}  // namespace

TUtf8Char Utf8Decode(const uint8_t* S, size_t N) {
    TUtf8Char Bad;
    if (N == 0) return Bad;
    const uint8_t B0 = S[0];
    // Malformed input reports its first byte as the code point.
    Bad.CodePoint = B0;
    if (B0 < 0x80) return {B0, 1, true};
    uint8_t Len;
    uint32_t Cp;
    // The second byte's range also rules out overlong forms, surrogates and
    // values above U+10FFFF.
    uint8_t Lo = 0x80, Hi = 0xBF;
    // C0 and C1 could only begin overlong forms, so they end up as Bad, like stray continuation
    // bytes.
    if (B0 >= 0xC2 && B0 <= 0xDF) {
        Len = 2;
        Cp = B0 & 0x1F;
    } else if (B0 >= 0xE0 && B0 <= 0xEF) {
        Len = 3;
        Cp = B0 & 0x0F;
        // For example, E0 9F BF would give U+07FF, which fits two bytes, and ED A0 80 the
        // surrogate U+D800.
        if (B0 == 0xE0) Lo = 0xA0;
        if (B0 == 0xED) Hi = 0x9F;
    } else if (B0 >= 0xF0 && B0 <= 0xF4) {
        Len = 4;
        Cp = B0 & 0x07;
        if (B0 == 0xF0) Lo = 0x90;
        if (B0 == 0xF4) Hi = 0x8F;
    } else {
        return Bad;
    }
    // The length test must come first: it keeps S[1] and the loop within N.
    if (N < Len || S[1] < Lo || S[1] > Hi) return Bad;
    for (uint8_t I = 1; I < Len; ++I) {
        if (!IsCont(S[I])) return Bad;
        // E2 82 AC grows from 0x2 through 0x82 to 0x20AC.
        Cp = (Cp << 6) | (S[I] & 0x3F);
    }
    return {Cp, Len, true};
}

size_t Utf8Encode(uint32_t C, uint8_t Out[4]) {
    if (C < 0x80) {
        Out[0] = static_cast<uint8_t>(C);
        return 1;
    }
    if (C < 0x800) {
        Out[0] = static_cast<uint8_t>(0xC0 | (C >> 6));
        Out[1] = static_cast<uint8_t>(0x80 | (C & 0x3F));
        return 2;
    }
    // Returns 0 with Out untouched; must precede the three-byte branch, which would encode
    // surrogates.
    if (C >= 0xD800 && C <= 0xDFFF) return 0;
    if (C < 0x10000) {
        Out[0] = static_cast<uint8_t>(0xE0 | (C >> 12));
        Out[1] = static_cast<uint8_t>(0x80 | ((C >> 6) & 0x3F));
        Out[2] = static_cast<uint8_t>(0x80 | (C & 0x3F));
        return 3;
    }
    if (C > 0x10FFFF) return 0;
    Out[0] = static_cast<uint8_t>(0xF0 | (C >> 18));
    Out[1] = static_cast<uint8_t>(0x80 | ((C >> 12) & 0x3F));
    Out[2] = static_cast<uint8_t>(0x80 | ((C >> 6) & 0x3F));
    Out[3] = static_cast<uint8_t>(0x80 | (C & 0x3F));
    return 4;
}

int Utf8CharWidth(uint32_t C) {
    if (C < 0x300) return 1;  // Latin, controls (drawn as glyphs): one cell
    // Wide is asked first, so it wins should a code point stand in both tables.
    if (InRanges(WideRanges, C)) return 2;
    if (InRanges(ZeroRanges, C)) return 0;
    return 1;
}

bool Utf8IsExtender(uint32_t C) {
    if (C < 0x300) return false;
    if (C >= 0x1F3FB && C <= 0x1F3FF) return true;  // skin tones, two cells of their own
    return InRanges(ZeroRanges, C) || InRanges(MarkRanges, C);
}
