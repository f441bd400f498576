#include "tui/terminal/grapheme.h"

#include <algorithm>
#include <iterator>

namespace {

enum TKind : uint8_t {
    kOther,
    kControl,  // also CR, LF and every byte that is no UTF-8
    kCR,
    kLF,
    kExtend,
    kZwj,
    kIndicator,
    kPicture,
    kLeadJamo,
    kSyllable,  // a Hangul syllable, or a vowel or final jamo after a lead
};

struct TRange {
    uint32_t First, Last;
};

// The emoji that ZWJ sequences join (the pictographic ones; the blocks
// above U+1F000 whole, as new emoji keep arriving there).
constexpr TRange Pictures[] = {
    {0xA9, 0xA9},       {0xAE, 0xAE},       {0x203C, 0x203C},   {0x2049, 0x2049},
    {0x2122, 0x2122},   {0x2139, 0x2139},   {0x2194, 0x2199},   {0x21A9, 0x21AA},
    {0x231A, 0x231B},   {0x2328, 0x2328},   {0x23CF, 0x23CF},   {0x23E9, 0x23F3},
    {0x23F8, 0x23FA},   {0x24C2, 0x24C2},   {0x25AA, 0x25AB},   {0x25B6, 0x25B6},
    {0x25C0, 0x25C0},   {0x25FB, 0x25FE},   {0x2600, 0x27BF},   {0x2934, 0x2935},
    {0x2B05, 0x2B07},   {0x2B1B, 0x2B1C},   {0x2B50, 0x2B50},   {0x2B55, 0x2B55},
    {0x3030, 0x3030},   {0x303D, 0x303D},   {0x3297, 0x3297},   {0x3299, 0x3299},
    {0x1F000, 0x1F1E5}, {0x1F200, 0x1F3FA}, {0x1F400, 0x1FAFF}, {0x1FC00, 0x1FFFD},
};

bool IsPicture(uint32_t C) {
    const auto* It = std::upper_bound(std::begin(Pictures), std::end(Pictures), C,
                                      [](uint32_t V, const TRange& R) { return V < R.First; });
    return It != std::begin(Pictures) && C <= (It - 1)->Last;
}

TKind KindOf(const TUtf8Char& U) {
    if (!U.Valid) return kControl;
    const uint32_t C = U.CodePoint;
    if (C < 0x7F) return C == '\r' ? kCR : C == '\n' ? kLF : C < 0x20 ? kControl : kOther;
    if (C <= 0x9F) return kControl;
    if (C < 0x300) return IsPicture(C) ? kPicture : kOther;
    if (C == 0x200D) return kZwj;
    if (C == 0x2028 || C == 0x2029) return kControl;
    if (C >= 0x1F1E6 && C <= 0x1F1FF) return kIndicator;
    if ((C >= 0x1100 && C <= 0x115F) || (C >= 0xA960 && C <= 0xA97C)) return kLeadJamo;
    if (C >= 0xAC00 && C <= 0xD7A3) return kSyllable;
    if (Utf8IsExtender(C)) return kExtend;
    return IsPicture(C) ? kPicture : kOther;
}

bool IsControl(uint8_t K) {
    return K == kControl || K == kCR || K == kLF;
}

int BaseCells(const TUtf8Char& U) {
    if (!U.Valid) return 1;
    return std::max(Utf8CharWidth(U.CodePoint), 1);
}

// A byte string read as a source of characters.
struct TBytes {
    std::string_view S;

    TUtf8Char Char(size_t P) const {
        return Utf8Decode(reinterpret_cast<const uint8_t*>(S.data()) + P, S.size() - P);
    }
    size_t Back(size_t P) const {
        // The nearest byte that is no continuation byte, at most four back,
        // is the only lead byte whose sequence could end at P, or hold it.
        size_t Start = P - 1;
        while (Start > 0 && P - Start < 4 && (static_cast<uint8_t>(S[Start]) & 0xC0) == 0x80)
            --Start;
        const TUtf8Char C = Char(Start);
        return C.Valid && Start + C.Length >= P ? Start : P - 1;
    }
};

}  // namespace

TGraphemeWalk::TGraphemeWalk(const TUtf8Char& First)
    : Last(KindOf(First)),
      Pictured(Last == kPicture),
      JoinedPicture(false),
      Indicators(Last == kIndicator ? 1 : 0),
      CellCount(BaseCells(First)) {}

bool TGraphemeWalk::Joins(const TUtf8Char& Next) {
    const uint8_t K = KindOf(Next);
    bool Join;
    if (Last == kCR)
        Join = K == kLF;
    else if (IsControl(Last) || IsControl(K))
        Join = false;
    else if (K == kExtend || K == kZwj)
        Join = true;
    else if (Last == kLeadJamo)
        Join = K == kLeadJamo || K == kSyllable;
    else if (K == kPicture)
        Join = JoinedPicture;
    else if (K == kIndicator)
        Join = Last == kIndicator && Indicators % 2 == 1;
    else
        Join = false;
    if (!Join) return false;
    JoinedPicture = K == kZwj && Pictured;
    if (K == kIndicator) {
        ++Indicators;
        CellCount = 2;
    }
    // Each emoji of a sequence may have marks and a ZWJ after it.
    Pictured = K == kPicture || (Pictured && K == kExtend);
    if (K != kExtend)
        Last = K;
    else if (Last == kLeadJamo || Last == kIndicator)
        Last = kOther;  // a mark ends what those two could still join
    return true;
}

bool GraphemeBreakCertain(const TUtf8Char& A, const TUtf8Char& B) {
    const uint8_t Ka = KindOf(A), Kb = KindOf(B);
    if (Ka == kCR) return Kb != kLF;
    if (IsControl(Ka) || IsControl(Kb)) return true;
    if (Kb == kExtend || Kb == kZwj) return false;
    if (Ka == kLeadJamo && (Kb == kLeadJamo || Kb == kSyllable)) return false;
    if (Ka == kZwj && Kb == kPicture) return false;
    if (Ka == kIndicator && Kb == kIndicator) return false;
    return true;
}

size_t GraphemeNext(std::string_view S, size_t Pos, int* Cells) {
    return GraphemeNextIn(TBytes{S}, Pos, S.size(), Cells);
}

size_t GraphemePrev(std::string_view S, size_t Pos) {
    return GraphemePrevIn(TBytes{S}, std::min(Pos, S.size()));
}
