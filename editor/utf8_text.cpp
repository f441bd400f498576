/*
 * Turns bytes into characters and characters into columns and screen cells. Everything rests on
 * Utf8Decode, which gives each undecodable byte a length of one, so the loops that step by Length
 * always move forward. Utf8CharAt feeds it from a text that may lie in pieces, and the stepping
 * and counting functions read through that. No state is kept between calls: each count walks again
 * from the line start it is given.
 */
#include "editor/utf8_text.h"

#include <algorithm>
#include <iterator>

namespace {

// Both ends belong to the range.
struct TRange {
    uint32_t First, Last;
};

// Generated: WideRanges and ZeroRanges, sorted and disjoint.
#include "char_widths.inc"

// Finds the first range that starts above C; as the ranges are sorted and disjoint, only the one
// before it can hold C.
template <size_t N>
bool InRanges(const TRange (&R)[N], uint32_t C) {
    const auto* It = std::upper_bound(std::begin(R), std::end(R), C,
                                      [](uint32_t V, const TRange& X) { return V < X.First; });
    return It != std::begin(R) && C <= (It - 1)->Last;
}

bool IsCont(uint8_t B) {
    return (B & 0xC0) == 0x80;
}
bool IsBreak(uint8_t C) {
    return C == '\r' || C == '\n';
}

// Always moves on, even from a stop: with width 8, column 7 gives 8 and column 8 gives 16. A width
// of zero or less counts as 8, which also avoids dividing by zero.
int32_t NextTabStop(int32_t Col, int32_t TabWidth) {
    if (TabWidth <= 0) TabWidth = 8;
    return (Col / TabWidth + 1) * TabWidth;
}

}  // namespace

TUtf8Char Utf8Decode(const uint8_t* S, size_t N) {
    TUtf8Char Bad;
    if (N == 0) return Bad;
    const uint8_t B0 = S[0];
    Bad.CodePoint = B0;
    if (B0 < 0x80) return {B0, 1, true};
    uint8_t Len;
    uint32_t Cp;
    // The second byte's range also rules out overlong forms, surrogates and
    // values above U+10FFFF.
    uint8_t Lo = 0x80, Hi = 0xBF;
    // C0 and C1 are left out because they could only start overlong forms of ASCII.
    if (B0 >= 0xC2 && B0 <= 0xDF) {
        Len = 2;
        Cp = B0 & 0x1F;
    } else if (B0 >= 0xE0 && B0 <= 0xEF) {
        Len = 3;
        Cp = B0 & 0x0F;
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
    // The length test comes first, so S[1] is read only when it is there.
    if (N < Len || S[1] < Lo || S[1] > Hi) return Bad;
    for (uint8_t I = 1; I < Len; ++I) {
        if (!IsCont(S[I])) return Bad;
        // Each continuation byte adds six bits: E2 82 AC goes 2, 0x82, 0x20AC.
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
    // Tested before any byte is written, since surrogates would otherwise fit the three-byte form.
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
    if (InRanges(WideRanges, C)) return 2;
    if (InRanges(ZeroRanges, C)) return 0;
    return 1;
}

TUtf8Char Utf8CharAt(const TTextSource& Text, uint32_t P) {
    const auto R = Text.Run(P);
    // Four bytes hold the longest sequence and ASCII needs just one, so neither has to look beyond
    // this run.
    if (R.size() >= 4 || R.empty() || R[0] < 0x80) return Utf8Decode(R.data(), R.size());
    // A sequence may run on past the gap: read it into one piece.
    uint8_t Tmp[4];
    // Near the text's end Copy returns fewer than four, and the decoder then rejects a sequence
    // cut short.
    return Utf8Decode(Tmp, Text.Copy(P, Tmp, 4));
}

uint32_t Utf8Next(const TTextSource& Text, uint32_t P) {
    if (P >= Text.Length()) return Text.Length();
    return P + Utf8CharAt(Text, P).Length;
}

uint32_t Utf8Prev(const TTextSource& Text, uint32_t P) {
    P = std::min(P, Text.Length());
    if (P == 0) return 0;
    // The nearest byte that is no continuation byte, at most four back, is
    // the only lead byte whose sequence could end at P.
    uint32_t S = P - 1;
    while (S > 0 && P - S < 4 && IsCont(Text.At(S))) --S;
    // The length must match exactly: in E2 82 AC 80 with P = 4 the search reaches 0, but that
    // sequence ends at 3, so the last byte stands alone and the result is 3.
    const TUtf8Char C = Utf8CharAt(Text, S);
    return C.Valid && S + C.Length == P ? S : P - 1;
}

int32_t Utf8Column(const TTextSource& Text, uint32_t LineStart, uint32_t Target, int32_t TabWidth) {
    Target = std::min(Target, Text.Length());
    int64_t Col = 0;
    for (uint32_t P = LineStart; P < Target;) {
        const TUtf8Char C = Utf8CharAt(Text, P);
        Col = C.CodePoint == '\t' && C.Valid ? NextTabStop(static_cast<int32_t>(Col), TabWidth)
                                             : Col + 1;
        // Capped so that the column still fits the 32-bit cast on the next tab.
        if (Col >= INT32_MAX / 2) return INT32_MAX / 2;
        P += C.Length;
    }
    return static_cast<int32_t>(Col);
}

uint32_t Utf8ColumnPtr(const TTextSource& Text, uint32_t LineStart, int32_t Column,
                       int32_t TabWidth) {
    const uint32_t Len = Text.Length();
    uint32_t P = std::min(LineStart, Len);
    int32_t Col = 0;
    while (Col < Column && P < Len) {
        const TUtf8Char C = Utf8CharAt(Text, P);
        if (C.Valid && IsBreak(static_cast<uint8_t>(C.CodePoint))) break;
        const int32_t Next = C.Valid && C.CodePoint == '\t' ? NextTabStop(Col, TabWidth) : Col + 1;
        // Only a tab can overshoot, as other characters add one: for column 5, a tab at column 0
        // of width 8 would reach 8, so P stays on the tab.
        if (Next > Column) break;  // the column lies inside this tab
        Col = Next;
        P += C.Length;
    }
    return P;
}

// Columns and cells are counted apart because tab stops follow columns. A two-cell character and
// then a tab of width 8 give column 8 but 2 + 7 = 9 cells.
int32_t Utf8Cells(const TTextSource& Text, uint32_t LineStart, uint32_t Target, int32_t TabWidth) {
    Target = std::min(Target, Text.Length());
    int32_t Col = 0, Cells = 0;
    for (uint32_t P = LineStart; P < Target && Cells < INT32_MAX / 2;) {
        const TUtf8Char C = Utf8CharAt(Text, P);
        if (C.Valid && C.CodePoint == '\t') {
            const int32_t Next = NextTabStop(Col, TabWidth);
            Cells += Next - Col;
            Col = Next;
        } else {
            Cells += C.Valid ? Utf8CharWidth(C.CodePoint) : 1;
            ++Col;
        }
        P += C.Length;
    }
    return Cells;
}
