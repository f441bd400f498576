// Whole characters as a reader sees them (grapheme clusters): a base
// character with the marks that ride on it ("e" + U+0301), an emoji with its
// skin tone or variation selector, emoji joined by ZWJ into one picture, a
// pair of regional indicators (a flag), CR LF, a Hangul syllable made of
// jamo. The cursor steps over them whole and a cluster takes the cells of
// its base (a flag two).
//
// The rules are those of the text people type, not every corner of the
// Unicode rules: marks (general categories Mn, Mc, Me), characters of no
// cell and skin tones join what is before them unless that is a control,
// CR or LF; an emoji, any marks, ZWJ, then an emoji join; regional
// indicators pair from the first on; CR LF is one; Hangul leading jamo join
// the jamo or syllable after them. A byte that is no UTF-8 is a cluster of
// its own, as is every control character.
//
// The walks read code points through a source, so the same rules serve a
// byte string and the editor's gap buffer:
//   TUtf8Char Char(Pos P) const;  the character at P
//   Pos Back(Pos P) const;        the start of the character that ends at P
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "tui/terminal/utf8.h"

// The state of a cluster read forward.
class TGraphemeWalk {
public:
    explicit TGraphemeWalk(const TUtf8Char& First);
    // True when Next belongs to the cluster read so far (it is then taken
    // in); false when a new cluster starts with it.
    bool Joins(const TUtf8Char& Next);
    // The cells the cluster takes: those of its base, at least one (a mark
    // with no base shows on a blank), two for a flag.
    int Cells() const { return CellCount; }

private:
    uint8_t Last;        // the kind of the character read last
    bool Pictured;       // an emoji began it, and only marks followed
    bool JoinedPicture;  // that emoji, its marks and a ZWJ are the last read
    uint8_t Indicators;  // regional indicators read (a flag takes two)
    int CellCount;
};

// True when a cluster ends between A and B whatever came before A: what a
// step back needs to find a place to start reading forward.
bool GraphemeBreakCertain(const TUtf8Char& A, const TUtf8Char& B);

// The end of the cluster that starts at P (End at or past End), and, when
// Cells is given, its cells.
template <typename Source, typename Pos>
Pos GraphemeNextIn(const Source& S, Pos P, Pos End, int* Cells = nullptr) {
    if (P >= End) {
        if (Cells) *Cells = 0;
        return End;
    }
    const TUtf8Char First = S.Char(P);
    TGraphemeWalk Walk(First);
    P += First.Length;
    while (P < End) {
        const TUtf8Char C = S.Char(P);
        if (!Walk.Joins(C)) break;
        P += C.Length;
    }
    if (Cells) *Cells = Walk.Cells();
    return P < End ? P : End;
}

// The start of the cluster that holds the byte before P (0 at 0): the
// boundary that a walk forward from any earlier boundary finds.
template <typename Source, typename Pos>
Pos GraphemePrevIn(const Source& S, Pos P) {
    if (P == 0) return 0;
    Pos Start = S.Back(P);
    while (Start > 0) {
        const Pos Before = S.Back(Start);
        if (GraphemeBreakCertain(S.Char(Before), S.Char(Start))) break;
        Start = Before;
    }
    Pos Last = Start;
    for (Pos Q = Start; Q < P;) {
        Last = Q;
        Q = GraphemeNextIn(S, Q, P);
    }
    return Last;
}

// The same over a byte string.
size_t GraphemeNext(std::string_view S, size_t Pos, int* Cells = nullptr);
size_t GraphemePrev(std::string_view S, size_t Pos);
