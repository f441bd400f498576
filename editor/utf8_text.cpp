/*
 * Steps through byte text one UTF-8 character at a time and measures it in columns and terminal
 * cells. Stepping and measuring both decode through Utf8CharAt, so they agree on where a character
 * ends even where the text is split in two pieces. The measuring functions count from column 0 at
 * LineStart, so tab stops come out right only if that is a real line start. No state is kept
 * between calls; each one walks the line again.
 */
#include "editor/utf8_text.h"

#include <algorithm>
#include <iterator>

namespace {

bool IsCont(uint8_t B) {
    return (B & 0xC0) == 0x80;
}
bool IsBreak(uint8_t C) {
    return C == '\r' || C == '\n';
}

int32_t NextTabStop(int32_t Col, int32_t TabWidth) {
    // A width of zero or less would break the division, so 8 stands in. With width 8, column 3
    // goes to 8 and column 8 to 16.
    if (TabWidth <= 0) TabWidth = 8;
    return (Col / TabWidth + 1) * TabWidth;
}

}  // namespace



TUtf8Char Utf8CharAt(const TTextSource& Text, uint32_t P) {
    const auto R = Text.Run(P);
    // No sequence is longer than four bytes and ASCII needs one, so these cases decode in place.
    if (R.size() >= 4 || R.empty() || R[0] < 0x80) return Utf8Decode(R.data(), R.size());
    // A sequence may run on past the gap: read it into one piece.
    uint8_t Tmp[4];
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
    const TUtf8Char C = Utf8CharAt(Text, S);
    // After E2 82 AC, P = 3 steps back to 0, where length 3 fits; for P = 2 it does not, giving 1.
    return C.Valid && S + C.Length == P ? S : P - 1;
}

int32_t Utf8Column(const TTextSource& Text, uint32_t LineStart, uint32_t Target, int32_t TabWidth) {
    Target = std::min(Target, Text.Length());
    int64_t Col = 0;
    for (uint32_t P = LineStart; P < Target;) {
        const TUtf8Char C = Utf8CharAt(Text, P);
        Col = C.CodePoint == '\t' && C.Valid ? NextTabStop(static_cast<int32_t>(Col), TabWidth)
                                             : Col + 1;
        // The cap keeps Col within int32_t for the cast above.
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
        // For "a\tb" with width 8, column 5 gives position 1 and column 8 gives 2.
        if (Next > Column) break;  // the column lies inside this tab
        Col = Next;
        P += C.Length;
    }
    return P;
}

int32_t Utf8Cells(const TTextSource& Text, uint32_t LineStart, uint32_t Target, int32_t TabWidth) {
    Target = std::min(Target, Text.Length());
    int32_t Col = 0, Cells = 0;
    for (uint32_t P = LineStart; P < Target && Cells < INT32_MAX / 2;) {
        const TUtf8Char C = Utf8CharAt(Text, P);
        if (C.Valid && C.CodePoint == '\t') {
            // Tab stops follow Col, not Cells: after one wide character a tab adds 7, making 9
            // cells.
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
