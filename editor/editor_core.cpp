#include "editor/editor_core.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>
#include <optional>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "editor/editor_dialog.h"
#include "tui/terminal/grapheme.h"

namespace {

constexpr uint8_t CR = 13;
constexpr uint8_t LF = 10;
constexpr uint8_t Tab = 9;

bool IsBreak(uint8_t C) {
    return C == CR || C == LF;
}

// CR LF and LF CR; the cursor-motion test (codes adding up to 23) is wider.
bool IsBreakPair(uint8_t A, uint8_t B) {
    return IsBreak(A) && A + B == 23;
}

// Greedy line-break count over raw bytes, one byte at a time. State carries
// the last break byte that may still pair with the next byte, so that
// counting a text in pieces gives the same total as counting it whole.
uint32_t CountBytes(const uint8_t* P, size_t N, uint8_t& State) {
    uint32_t Lines = 0;
    const uint8_t* End = P + N;
    while (P < End) {
        if (State == 0) {
            // The common case: ordinary text, nothing to pair with.
            while (P != End && *P > CR) ++P;
            if (P == End) break;
        }
        uint8_t C = *P++;
        if (!IsBreak(C)) {
            State = 0;
        } else if (State != 0 && State + C == 23) {
            State = 0;
        } else {
            ++Lines;
            State = C;
        }
    }
    return Lines;
}

// Texts are counted 64 bytes at a time, with one bit per byte. A block in
// which no LF stands right before a CR (every LF-only, CR LF or CR-only
// text) is settled by bit arithmetic: each break counts except an LF that
// completes a CR LF pair. Blocks with LF CR in them go byte by byte, which
// gives the greedy pairing of long CR/LF runs.
constexpr size_t BlockBytes = 64;

struct TBreakBits {
    uint64_t Lf = 0;
    uint64_t Cr = 0;
};

[[gnu::always_inline]] inline TBreakBits BreakBits(const uint8_t* P) {
    TBreakBits B;
#if defined(__SSE2__)
    const __m128i L = _mm_set1_epi8(LF), C = _mm_set1_epi8(CR);
    for (int I = 0; I < 4; ++I) {
        const __m128i V = _mm_loadu_si128(reinterpret_cast<const __m128i*>(P + 16 * I));
        B.Lf |= uint64_t(uint16_t(_mm_movemask_epi8(_mm_cmpeq_epi8(V, L)))) << (16 * I);
        B.Cr |= uint64_t(uint16_t(_mm_movemask_epi8(_mm_cmpeq_epi8(V, C)))) << (16 * I);
    }
#else
    for (size_t I = 0; I < BlockBytes; ++I) {
        B.Lf |= uint64_t(P[I] == LF) << I;
        B.Cr |= uint64_t(P[I] == CR) << I;
    }
#endif
    return B;
}

// Set bits of X; inline even where the processor's own count may not be
// assumed.
[[gnu::always_inline]] inline uint32_t Ones(uint64_t X) {
#if defined(__POPCNT__)
    return static_cast<uint32_t>(std::popcount(X));
#else
    X = X - ((X >> 1) & 0x5555555555555555u);
    X = (X & 0x3333333333333333u) + ((X >> 2) & 0x3333333333333333u);
    X = (X + (X >> 4)) & 0x0F0F0F0F0F0F0F0Fu;
    return static_cast<uint32_t>((X * 0x0101010101010101u) >> 56);
#endif
}

// The breaks of one block that count, and the LFs that complete a pair
// (they stand right after a counted CR), or false when the block needs the
// byte-by-byte parse. Updates State for the next block.
[[gnu::always_inline]] inline bool CountedBreaks(const TBreakBits& B, uint8_t& State,
                                                 uint64_t& Counted, uint64_t& Paired) {
    const uint64_t PrevLf = (B.Lf << 1) | (State == LF);
    if (PrevLf & B.Cr) return false;
    const uint64_t PrevCr = (B.Cr << 1) | (State == CR);
    Paired = B.Lf & PrevCr;
    Counted = (B.Lf | B.Cr) & ~Paired;
    if (Counted >> 63)
        State = (B.Cr >> 63) ? CR : LF;
    else
        State = 0;
    return true;
}

// Line breaks in the whole blocks of N bytes at P, block by block; HadCr
// tells whether any CR was among them.
uint32_t CountBlocks(const uint8_t* P, size_t N, uint8_t& State, bool& HadCr) {
    uint32_t Lines = 0;
    HadCr = false;
    for (; N >= BlockBytes; P += BlockBytes, N -= BlockBytes) {
        const TBreakBits B = BreakBits(P);
        uint64_t Counted, Paired;
        HadCr = HadCr || B.Cr != 0;
        if ((B.Lf | B.Cr) == 0)
            State = 0;
        else if (CountedBreaks(B, State, Counted, Paired))
            Lines += Ones(Counted);
        else
            Lines += CountBytes(P, BlockBytes, State);
    }
    return Lines;
}

// Most texts have no CR at all. Their stretches are counted by adding up
// LF bytes in byte-wide counters, which cannot overflow within a stretch;
// a stretch with a CR in it goes through the blocks instead, and so do the
// stretches after it for as long as they have CRs too.
constexpr size_t Stretch = 63 * BlockBytes;

#if defined(__SSE2__)
// The LF bytes of a stretch, or nothing when it holds a CR.
std::optional<uint32_t> CountLfOnly(const uint8_t* P) {
    const __m128i L = _mm_set1_epi8(LF), C = _mm_set1_epi8(CR);
    __m128i Lf0 = _mm_setzero_si128(), Lf1 = Lf0, AnyCr = Lf0;
    for (size_t I = 0; I < Stretch; I += 32) {
        const __m128i V0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(P + I));
        const __m128i V1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(P + I + 16));
        Lf0 = _mm_sub_epi8(Lf0, _mm_cmpeq_epi8(V0, L));
        Lf1 = _mm_sub_epi8(Lf1, _mm_cmpeq_epi8(V1, L));
        AnyCr = _mm_or_si128(AnyCr, _mm_or_si128(_mm_cmpeq_epi8(V0, C), _mm_cmpeq_epi8(V1, C)));
    }
    if (_mm_movemask_epi8(AnyCr)) return std::nullopt;
    const __m128i Zero = _mm_setzero_si128();
    const __m128i Sum = _mm_add_epi64(_mm_sad_epu8(Lf0, Zero), _mm_sad_epu8(Lf1, Zero));
    return static_cast<uint32_t>(_mm_cvtsi128_si32(Sum) + _mm_extract_epi16(Sum, 4));
}
#else
std::optional<uint32_t> CountLfOnly(const uint8_t* P) {
    if (std::memchr(P, CR, Stretch)) return std::nullopt;
    return static_cast<uint32_t>(std::count(P, P + Stretch, LF));
}
#endif

uint32_t CountRaw(const uint8_t* P, size_t N, uint8_t& State) {
    uint32_t Lines = 0;
    bool HadCr = false;
    for (; N >= Stretch; P += Stretch, N -= Stretch) {
        std::optional<uint32_t> Lf;
        if (!HadCr) Lf = CountLfOnly(P);
        if (Lf) {
            // An LF first completes a CR left over from before.
            Lines += *Lf - (State == CR && P[0] == LF);
            State = P[Stretch - 1] == LF ? LF : 0;
        } else {
            Lines += CountBlocks(P, Stretch, State, HadCr);
        }
    }
    const size_t Blocks = N / BlockBytes * BlockBytes;
    Lines += CountBlocks(P, Blocks, State, HadCr);
    return Lines + CountBytes(P + Blocks, N - Blocks, State);
}

// GetLimits' parse, one byte at a time: Len is the length of the line so
// far, Longest the longest line ended by a break.
void LimitBytes(const uint8_t* P, size_t N, uint8_t& State, uint32_t& Lines, uint32_t& Len,
                uint32_t& Longest) {
    for (const uint8_t* End = P + N; P < End; ++P) {
        uint8_t C = *P;
        if (!IsBreak(C)) {
            State = 0;
            ++Len;
        } else if (State != 0 && State + C == 23) {
            State = 0;
        } else {
            ++Lines;
            Longest = std::max(Longest, Len);
            Len = 0;
            State = C;
        }
    }
}

bool IsAscii(const uint8_t* P, size_t N) {
    for (size_t I = 0; I < N; ++I)
        if (P[I] >= 0x80) return false;
    return true;
}

bool HasBreakByte(const uint8_t* P, size_t N) {
    return N != 0 && (std::memchr(P, LF, N) || std::memchr(P, CR, N));
}

// Size actually held for a request: whole 4096-byte blocks, at least one,
// at most MaxBufLength.
uint32_t RoundBufSize(uint32_t NewSize) {
    if (NewSize == 0) return MinBufLength;
    if (NewSize > 0x7FFFEF00) return MaxBufLength;
    return (NewSize + (MinBufLength - 1)) & ~(MinBufLength - 1);
}

}  // namespace

std::string LineBreak = "\n";

std::string DetectLineBreak(const uint8_t* Text, uint32_t Length) {
    const void* Lf = Length ? std::memchr(Text, '\n', Length) : nullptr;
    const uint32_t Upto =
        Lf ? static_cast<uint32_t>(static_cast<const uint8_t*>(Lf) - Text) : Length;
    const void* Cr = Upto ? std::memchr(Text, '\r', Upto) : nullptr;
    if (Cr) {
        const uint32_t At = static_cast<uint32_t>(static_cast<const uint8_t*>(Cr) - Text);
        return At + 1 < Length && Text[At + 1] == '\n' ? "\r\n" : "\r";
    }
    return Lf ? "\n" : LineBreak;
}

std::bitset<256> WordChars = [] {
    std::bitset<256> Set;
    for (int C = 33; C < 256; ++C) Set.set(C);
    return Set;
}();

TEditorCore* Clipboard = nullptr;

uint32_t CountLines(const uint8_t* Buf, uint32_t Count) {
    uint8_t State = 0;
    return CountRaw(Buf, Count, State);
}

void GetLimits(const uint8_t* Buf, uint32_t Count, TPoint& Lim) {
    uint32_t Lines = 0, Len = 0, Longest = 0;
    uint8_t State = 0;
    const uint8_t* P = Buf;
    size_t N = Count;
    for (; N >= BlockBytes; P += BlockBytes, N -= BlockBytes) {
        const TBreakBits B = BreakBits(P);
        uint64_t Counted, Paired;
        if ((B.Lf | B.Cr) == 0) {
            State = 0;
            Len += BlockBytes;
        } else if (CountedBreaks(B, State, Counted, Paired)) {
            // A line's length counts the bytes up to its break, less the LF
            // that may complete the pair of the break before it; such an LF
            // only ever stands right after that break.
            Lines += Ones(Counted);
            if (Counted == 0) {
                Len += BlockBytes - static_cast<uint32_t>(Paired & 1);
                continue;
            }
            if (Longest >= BlockBytes - 2) {
                // Lines that begin and end within the block are shorter than
                // the longest so far: only the line the first break ends and
                // the one after the last break matter.
                const auto First = static_cast<uint32_t>(std::countr_zero(Counted));
                Len += First - static_cast<uint32_t>(Paired & 1);
                Longest = std::max(Longest, Len);
                const uint32_t Start = BlockBytes - std::countl_zero(Counted);
                Len = Start < BlockBytes
                          ? BlockBytes - Start - static_cast<uint32_t>((Paired >> Start) & 1)
                          : 0;
                continue;
            }
            uint32_t Start = 0;
            for (uint64_t C = Counted; C; C &= C - 1) {
                const auto At = static_cast<uint32_t>(std::countr_zero(C));
                Len += At - Start - static_cast<uint32_t>((Paired >> Start) & 1);
                Longest = std::max(Longest, Len);
                Len = 0;
                Start = At + 1;
            }
            if (Start < BlockBytes)
                Len += BlockBytes - Start - static_cast<uint32_t>((Paired >> Start) & 1);
        } else {
            LimitBytes(P, BlockBytes, State, Lines, Len, Longest);
        }
    }
    LimitBytes(P, N, State, Lines, Len, Longest);
    Lim.X = static_cast<int>(Longest);
    Lim.Y = static_cast<int>(Lines);
}

uint32_t LastLineLength(const uint8_t* Buf, uint32_t Count) {
    uint32_t N = 0;
    while (N < Count && !IsBreak(Buf[Count - 1 - N])) ++N;
    return N;
}

TEditorCore::TEditorCore(uint32_t ABufSize) {
    BufSize = ABufSize;
    InitBuffer();
    if (!Buffer.Empty()) {
        IsValid = true;
    } else {
        EditorDialog(edOutOfMemory, nullptr);
        BufSize = 0;
    }
    SetBufLen(0);
    Tab_Settings.assign(70, ' ');
    for (size_t I = 4; I < Tab_Settings.size(); I += 5) Tab_Settings[I] = 'x';
}

// ---------------------------------------------------------------------------
// Position arithmetic

uint8_t TEditorCore::BufChar(uint32_t P) const {
    if (P < CurPtr) return Buffer[P];
    if (P < BufLen) return Buffer[P + GapLen];
    return 0;
}

uint32_t TEditorCore::LineStart(uint32_t P) const {
    P = std::min(P, BufLen);
    const uint8_t* D = Buffer.Data();
    // The part after the gap first, then the part before it.
    for (; P > CurPtr; --P)
        if (IsBreak(D[P - 1 + GapLen])) return P;
    for (; P > 0; --P)
        if (IsBreak(D[P - 1])) return P;
    return 0;
}

uint32_t TEditorCore::LineEnd(uint32_t P) const {
    P = std::min(P, BufLen);
    const uint8_t* D = Buffer.Data();
    for (; P < CurPtr; ++P)
        if (IsBreak(D[P])) return P;
    for (; P < BufLen; ++P)
        if (IsBreak(D[P + GapLen])) return P;
    return BufLen;
}

TUtf8Char TEditorCore::CharAt(uint32_t P) const {
    if (P >= BufLen) return {};
    const uint8_t B = BufChar(P);
    if (B < 0x80) return {B, 1, true};
    // A sequence may run on past the gap: read it into one piece.
    uint8_t Tmp[4];
    size_t N = 0;
    for (; N < 4 && P + N < BufLen; ++N) Tmp[N] = BufChar(P + static_cast<uint32_t>(N));
    return Utf8Decode(Tmp, N);
}

uint32_t TEditorCore::CharCount(uint32_t A, uint32_t B) const {
    B = std::min(B, BufLen);
    uint32_t N = 0;
    while (A < B) {
        A = NextCluster(A);
        ++N;
    }
    return N;
}

namespace {

// The editor's text as a source of characters for the cluster walks.
struct TCoreChars {
    const TEditorCore& E;

    TUtf8Char Char(uint32_t P) const { return E.CharAt(P); }
    // The nearest byte before P that is no continuation byte, at most four
    // back, is the only lead byte whose sequence could end at P, or hold
    // it: from inside a character (a lead byte typed before stray
    // continuation bytes makes one around the cursor) the step goes to its
    // start, as a walk from the line's start would have it.
    uint32_t Back(uint32_t P) const {
        if (E.BufChar(P - 1) < 0x80) return P - 1;
        uint32_t S = P - 1;
        while (S > 0 && P - S < 4 && (E.BufChar(S) & 0xC0) == 0x80) --S;
        const TUtf8Char C = E.CharAt(S);
        return C.Valid && S + C.Length >= P ? S : P - 1;
    }
};

}  // namespace

uint32_t TEditorCore::NextCluster(uint32_t P, int* Cells) const {
    if (P >= BufLen) return BufLen;
    // Plain ASCII with no mark after it is the common case.
    if (BufChar(P) < 0x80 && (P + 1 >= BufLen || BufChar(P + 1) < 0x80)) {
        if (Cells) *Cells = 1;
        return P + 1;
    }
    return GraphemeNextIn(TCoreChars{*this}, P, BufLen, Cells);
}

uint32_t TEditorCore::NextChar(uint32_t P) const {
    if (P >= BufLen) return BufLen;
    if (P + 1 < BufLen && BufChar(P) + BufChar(P + 1) == 23) return P + 2;
    return NextCluster(P);
}

uint32_t TEditorCore::PrevChar(uint32_t P) const {
    P = std::min(P, BufLen);
    if (P <= 1) return 0;
    if (BufChar(P - 2) + BufChar(P - 1) == 23) return P - 2;
    // Nothing joins an ASCII character to the one before it (but LF to CR,
    // a pair taken above).
    if (BufChar(P - 1) < 0x80) return P - 1;
    return GraphemePrevIn(TCoreChars{*this}, P);
}

uint32_t TEditorCore::NextWord(uint32_t P) const {
    P = std::min(P, BufLen);
    while (P < BufLen && WordChars[BufChar(P)]) P = NextChar(P);
    while (P < BufLen && !WordChars[BufChar(P)]) P = NextChar(P);
    return P;
}

uint32_t TEditorCore::PrevWord(uint32_t P) const {
    P = std::min(P, BufLen);
    while (P > 0 && !WordChars[BufChar(PrevChar(P))]) P = PrevChar(P);
    while (P > 0 && WordChars[BufChar(PrevChar(P))]) P = PrevChar(P);
    return P;
}

uint32_t TEditorCore::LineMove(uint32_t P, int32_t Count) const {
    P = std::min(P, BufLen);
    uint32_t Start = LineStart(P);
    int32_t Column = CharPos(Start, P);
    uint32_t Before = P;
    while (Count != 0) {
        Before = Start;
        if (Count < 0) {
            Start = PrevLine(Start);
            ++Count;
        } else {
            Start = NextLine(Start);
            --Count;
        }
        if (Start == Before) break;  // first or last line: no step moves further
    }
    return Start == Before ? Start : CharPtr(Start, Column);
}

int32_t TEditorCore::CharPos(uint32_t P, uint32_t Target) const {
    Target = std::min(Target, BufLen);
    int64_t Pos = 0;
    while (P < Target) {
        const uint8_t C = BufChar(P);
        if (C == Tab) Pos |= 7;
        ++Pos;
        // A whole character is one column, however many bytes it has.
        P = NextCluster(P);
    }
    return static_cast<int32_t>(std::min<int64_t>(Pos, INT32_MAX));
}

uint32_t TEditorCore::CharPtr(uint32_t P, int32_t Target) const {
    P = std::min(P, BufLen);
    int64_t Pos = 0;
    uint32_t Last = P;
    while (Pos < Target && P < BufLen) {
        const uint8_t C = BufChar(P);
        if (IsBreak(C)) break;
        if (C == Tab) Pos |= 7;
        ++Pos;
        Last = P;
        P = NextCluster(P);
    }
    if (Pos > Target) P = Last;
    return P;
}

// ---------------------------------------------------------------------------
// Line counting across the gap. A CR LF or LF CR pair is one break, parsed
// greedily from the start of the text; CurPos.Y and Limit.Y follow that
// parse exactly, also when an edit or a cursor move splits or joins a pair.

uint8_t TEditorCore::PairStateAt(uint32_t P) const {
    if (P == 0) return 0;
    uint8_t C = BufChar(P - 1);
    if (!IsBreak(C)) return 0;
    // Inside a run of alternating CR and LF, pairs start at every other
    // byte counted from the run's start.
    uint32_t Q = P - 1;
    while (Q > 0 && IsBreakPair(BufChar(Q - 1), BufChar(Q))) --Q;
    return ((P - 1 - Q) & 1) ? 0 : C;
}

uint32_t TEditorCore::CountBreaks(uint32_t A, uint32_t B, uint8_t& State) const {
    uint32_t Lines = 0;
    const uint8_t* D = Buffer.Data();
    if (A < CurPtr) {
        uint32_t E = std::min(B, CurPtr);
        Lines += CountRaw(D + A, E - A, State);
        A = E;
    }
    if (A < B) Lines += CountRaw(D + A + GapLen, B - A, State);
    return Lines;
}

uint32_t TEditorCore::PairRunLength(uint32_t P) const {
    if (P >= BufLen || !IsBreak(BufChar(P))) return 0;
    uint32_t N = 1;
    while (P + N < BufLen && IsBreakPair(BufChar(P + N - 1), BufChar(P + N))) ++N;
    return N;
}

bool TEditorCore::ContainsBreak(uint32_t A, uint32_t B) const {
    const uint8_t* D = Buffer.Data();
    if (A < CurPtr) {
        uint32_t E = std::min(B, CurPtr);
        if (HasBreakByte(D + A, E - A)) return true;
        A = E;
    }
    return A < B && HasBreakByte(D + A + GapLen, B - A);
}

// ---------------------------------------------------------------------------
// Cursor and selection

void TEditorCore::MoveGap(uint32_t P) {
    uint8_t* D = Buffer.Data();
    const uint32_t Old = CurPtr;
    if (P > CurPtr) {
        uint32_t N = P - CurPtr;
        uint8_t State = PairStateAt(CurPtr);
        CurPos.Y += static_cast<int>(CountBreaks(CurPtr, P, State));
        std::memmove(D + CurPtr, D + CurPtr + GapLen, N);
        CurPtr = P;
    } else {
        uint32_t N = CurPtr - P;
        uint8_t State = PairStateAt(P);
        CurPos.Y -= static_cast<int>(CountBreaks(P, CurPtr, State));
        CurPtr = P;
        std::memmove(D + P + GapLen, D + P, N);
    }
    DrawLine = CurPos.Y;
    if (!ColumnWithinLine(Old, P)) {
        CurLineStart = LineStart(P);
        CurPos.X = CharPos(CurLineStart, P);
    }
    DrawPtr = CurLineStart;
    CurLineWidth = -1;
    // Tabs make a line wider than its bytes, which is all loading measured:
    // the cursor's column must stay within the scroll range.
    Limit.X = static_cast<int32_t>(std::max<int64_t>(Limit.X, int64_t(CurPos.X) + 1));
    // A cursor move ends a run of typing, unless a step of its own is
    // being made (a command moves the cursor as it works).
    if (UndoDepth == 0 && !Replaying) History.Close();
    SetBufSize(BufLen);
}

uint32_t TEditorCore::FindInText(uint32_t A, uint32_t B, uint8_t C) const {
    const uint8_t* D = Buffer.Data();
    auto Find = [&](uint32_t From, uint32_t To, uint32_t Offset) -> uint32_t {
        if (From >= To) return To;
        const void* Hit = std::memchr(D + From + Offset, C, To - From);
        return Hit ? static_cast<uint32_t>(static_cast<const uint8_t*>(Hit) - D) - Offset : To;
    };
    if (A < CurPtr) {
        const uint32_t E = std::min(B, CurPtr);
        const uint32_t At = Find(A, E, 0);
        if (At < E || E == B) return At;
        A = E;
    }
    return Find(A, B, GapLen);
}

bool TEditorCore::ColumnWithinLine(uint32_t Old, uint32_t P) {
    if (P == Old) return true;
    const uint32_t Lo = std::min(P, Old), Hi = std::max(P, Old);
    // Both ends must start whole characters, as a walk from the line's
    // start finds them (a combining mark or a joiner continues the one
    // before it), and no line break may lie between them.
    auto Starts = [&](uint32_t Q) {
        if (Q >= BufLen) return true;
        const uint8_t C = BufChar(Q);
        if (C < 0x80 && C != '\n') return true;  // ASCII always begins a character, LF but after CR
        return Q == 0 || NextChar(PrevChar(Q)) == Q;
    };
    if (Lo < CurLineStart || CurPos.X == INT32_MAX || !Starts(Lo) || !Starts(Hi) ||
        ContainsBreak(Lo, Hi))
        return false;
    if (P == CurLineStart) {
        CurPos.X = 0;
        return true;
    }
    const uint32_t T = FindInText(Lo, Hi, Tab);
    int64_t X;
    if (P > Old) {
        // Tab stops are multiples of 8: past the first tab the columns count
        // as from a line start.
        X = int64_t(CurPos.X) + CharPos(Old, T);
        if (T < Hi) X = ((X | 7) + 1) + CharPos(T + 1, P);
    } else {
        // Back over plain characters only; a tab's width depends on what
        // stands before it.
        if (T < Hi) return false;
        X = int64_t(CurPos.X) - CharPos(P, Old);
    }
    if (X < 0 || X >= INT32_MAX) return false;
    CurPos.X = static_cast<int32_t>(X);
    return true;
}

void TEditorCore::WidenLimit(uint32_t From, int64_t Col) {
    const uint8_t* D = Buffer.Data();
    int64_t Widest = Col;
    // Up to the cursor the bytes lie before the gap; after it, only the
    // rest of the cursor's line is left to measure.
    for (uint32_t P = From; P < CurPtr; ++P) {
        const uint8_t C = D[P];
        if (C == Tab) {
            Col = (Col | 7) + 1;
        } else if (IsBreak(C)) {
            Widest = std::max(Widest, Col);
            Col = 0;
        } else {
            ++Col;
        }
    }
    for (const uint8_t *P = D + CurPtr + GapLen, *End = D + GapLen + BufLen;
         P < End && !IsBreak(*P); ++P)
        Col = *P == Tab ? (Col | 7) + 1 : Col + 1;
    CurLineWidth = Col;
    Widest = std::max(Widest, Col);
    Limit.X = static_cast<int32_t>(std::clamp<int64_t>(Widest + 1, Limit.X, INT32_MAX));
}

void TEditorCore::SetSelect(uint32_t NewStart, uint32_t NewEnd, bool CurStart) {
    NewStart = std::min(NewStart, BufLen);
    NewEnd = std::min(NewEnd, BufLen);
    if (NewStart > NewEnd) std::swap(NewStart, NewEnd);
    uint32_t P = CurStart ? NewStart : NewEnd;
    uint8_t Flags = ufUpdate;
    if ((NewStart != SelStart || NewEnd != SelEnd) && (NewStart != NewEnd || SelStart != SelEnd))
        Flags = ufView;
    if (P != CurPtr) MoveGap(P);
    SelStart = NewStart;
    SelEnd = NewEnd;
    Update(Flags);
}

// ---------------------------------------------------------------------------
// Editing

bool TEditorCore::InsertBuffer(const TEditBuffer& P, uint32_t Offset, uint32_t Length,
                               bool AllowUndo, bool SelectText) {
    if (uint64_t(Offset) + Length > P.Size()) return false;
    return DoInsert(&P, nullptr, Offset, Length, AllowUndo, SelectText);
}

bool TEditorCore::InsertBuffer(const uint8_t* P, uint32_t Offset, uint32_t Length, bool AllowUndo,
                               bool SelectText) {
    if (!P) Length = 0;
    return DoInsert(nullptr, P, Offset, Length, AllowUndo, SelectText);
}

bool TEditorCore::DoInsert(const TEditBuffer* Block, const uint8_t* Bytes, uint32_t Offset,
                           uint32_t Length, bool AllowUndo, bool SelectText) {
    // A text still being read takes no edit: its end is not in place yet.
    if (BufLen + GapLen != BufSize) return false;
    Selecting = false;
    // Every edit needs the cursor at one end of the selection.
    if (SelEnd > BufLen || SelStart > SelEnd || (CurPtr != SelStart && CurPtr != SelEnd))
        SetSelect(SelStart, SelEnd, false);
    uint32_t SelLen = SelEnd - SelStart;
    if (SelLen == 0 && Length == 0) return true;

    const uint64_t Held = BufLen;
    const uint64_t NewSize = Held - SelLen + Length;
    // Only grow here; the buffer shrinks once the edit is done.
    if (NewSize > Held &&
        (NewSize > MaxBufLength || (NewSize > BufSize && !SetBufSize(uint32_t(NewSize))))) {
        EditorDialog(edOutOfMemory, nullptr);
        bool Had = HasSelection();
        SelStart = SelEnd = CurPtr;
        if (Had) Update(ufView);
        return false;
    }

    uint8_t* D = Buffer.Data();
    if (CanUndo && !Replaying) {
        SyncSaved();
        if (AllowUndo) {
            // The selection lies on one side of the gap, in one piece.
            try {
                History.Record(SelStart, D + BufPtr(SelStart), SelLen, Length);
            } catch (const std::bad_alloc&) {
                // No memory for the step: the history can no longer lead
                // back, but the edit itself goes on.
                History.Clear(false);
            }
        } else {
            // An edit the history does not know would make every step
            // before it put text back in the wrong places.
            History.Clear(false);
        }
    }
    uint8_t StartState = PairStateAt(SelStart);
    uint8_t State = StartState;
    uint32_t SelLines = CountBreaks(SelStart, SelEnd, State);
    uint32_t RunLen = PairRunLength(SelEnd);
    uint32_t OldRunLines = CountBreaks(SelEnd, SelEnd + RunLen, State);
    bool Breaks = ContainsBreak(SelStart, SelEnd);

    if (CurPtr == SelEnd) {
        CurPtr = SelStart;
        CurPos.Y -= static_cast<int>(SelLines);
    }
    // With the cursor at SelStart the selection already follows the gap:
    // it joins the gap below.
    if (Delta.Y > CurPos.Y) Delta.Y = std::max(CurPos.Y, Delta.Y - static_cast<int>(SelLines));

    const uint8_t* Src = (Block ? Block->Data() : Bytes);
    if (Length) std::memmove(D + CurPtr, Src + Offset, Length);
    Breaks = Breaks || HasBreakByte(D + CurPtr, Length);
    uint32_t Start = CurPtr;
    CurPtr += Length;
    BufLen = BufLen - SelLen + Length;
    GapLen = BufSize - BufLen;

    State = StartState;
    uint32_t Lines = CountBreaks(Start, CurPtr, State);
    uint32_t NewRunLines = CountBreaks(CurPtr, CurPtr + RunLen, State);
    CurPos.Y += static_cast<int>(Lines);
    DrawLine = CurPos.Y;
    // Bytes beyond ASCII may join with their neighbours into one character:
    // such an edit counts its columns from the line start.
    const bool Ascii = IsAscii(D + Start, Length) && (Start == 0 || BufChar(Start - 1) < 0x80) &&
                       (CurPtr == BufLen || BufChar(CurPtr) < 0x80);
    if (SelLen == 0 && !Breaks && Ascii) {
        // Typing within a line: the line start stays and the column moves
        // on by the new bytes, so a long line is not scanned per key.
        int64_t Col = CurPos.X;
        for (uint32_t I = 0; I < Length; ++I) Col = D[Start + I] == Tab ? (Col | 7) + 1 : Col + 1;
        // The line grows by as many columns at most (a tab after the cursor
        // may take some of them up): its width, once known, is kept up to
        // date without a scan, and at the line end it is the cursor's column.
        if (CurPtr == BufLen || IsBreak(D[CurPtr + GapLen]))
            CurLineWidth = Col;
        else if (CurLineWidth >= 0)
            CurLineWidth += Col - CurPos.X;
        CurPos.X = static_cast<int32_t>(std::min<int64_t>(Col, INT32_MAX));
        if (CurLineWidth < 0) WidenLimit(CurPtr, CurPos.X);
    } else {
        CurLineStart = LineStart(CurPtr);
        CurPos.X = CharPos(CurLineStart, CurPtr);
        // The scroll range follows the lines an edit made longer.
        if (Length > 0 || Breaks) WidenLimit(Start == CurLineStart ? Start : LineStart(Start), 0);
    }
    DrawPtr = CurLineStart;
    if (CurLineWidth >= 0)
        Limit.X = static_cast<int32_t>(std::clamp<int64_t>(CurLineWidth + 1, Limit.X, INT32_MAX));

    SelEnd = CurPtr;
    if (!SelectText) SelStart = CurPtr;
    if (AllowUndo && CanUndo && !Replaying) History.SetAfter(SelStart, SelEnd, CurPtr);
    Limit.Y += static_cast<int>(Lines + NewRunLines) - static_cast<int>(SelLines + OldRunLines);
    Delta.Y = std::max(0, std::min(Delta.Y, Limit.Y - ViewRows()));
    if (!IsClipboard()) Modified = true;
    ++Changes;
    SetBufSize(BufLen);
    Marks.Edited(Start, SelLen, Length);
    LineMarkPlaces.Edited(Start, SelLen, Length);
    TextEdited(Start, SelLen, Length);
    Update(Breaks || NewRunLines != OldRunLines ? ufView : ufLine);
    return true;
}

bool TEditorCore::InsertText(const void* Text, uint32_t Length, bool SelectText) {
    if (!Text) Length = 0;
    if (Text && !Search_Replace) Update_Place_Markers(Length, 0, SelStart, SelEnd);
    return InsertBuffer(static_cast<const uint8_t*>(Text), 0, Length, CanUndo, SelectText);
}

bool TEditorCore::InsertFrom(TEditorCore& Editor) {
    if (&Editor == this) return false;
    return InsertBuffer(Editor.Buffer, Editor.BufPtr(Editor.SelStart),
                        Editor.SelEnd - Editor.SelStart, CanUndo, IsClipboard());
}

void TEditorCore::DeleteRange(uint32_t StartPtr, uint32_t EndPtr, bool DelSelect) {
    EndPtr = std::min(EndPtr, BufLen);
    StartPtr = std::min(StartPtr, EndPtr);
    Update_Place_Markers(0, EndPtr - StartPtr, StartPtr, EndPtr);
    if (DelSelect && HasSelection()) {
        DeleteSelect();
        return;
    }
    SetSelect(CurPtr, EndPtr, true);
    DeleteSelect();
    SetSelect(StartPtr, CurPtr, false);
    DeleteSelect();
}

void TEditorCore::SyncSaved() {
    if (!Modified && !History.AtSaved())
        History.MarkSaved();
    else if (Modified && History.AtSaved())
        History.LoseSaved();
}

void TEditorCore::BeginUndoStep(TUndoScope Scope) {
    if (UndoDepth++ > 0) return;
    UndoScope = Scope;
    if (Scope != TUndoScope::Typing) History.Close();
}

void TEditorCore::EndUndoGroup() {
    // Inside a step the whole step stays one.
    if (UndoDepth == 0) History.Close();
}

void TEditorCore::EndUndoStep() {
    if (UndoDepth == 0 || --UndoDepth > 0) return;
    // The cursor may have moved on after the last edit of the step.
    History.SetAfter(SelStart, SelEnd, CurPtr);
    if (UndoScope == TUndoScope::Own) History.Close();
}

bool TEditorCore::ApplyStep(TUndoStep& S, bool Backwards, uint32_t& Lo, uint32_t& Hi,
                            bool& PutBack) {
    // Each edit swaps its Present bytes in the text for its Absent ones;
    // the bytes taken out become the step's new Bytes, in edit order.
    const size_t N = S.Edits.size();
    std::vector<size_t> OldAt(N), NewAt(N);
    size_t OldSize = 0, NewSize = 0;
    for (size_t I = 0; I < N; ++I) {
        OldAt[I] = OldSize;
        NewAt[I] = NewSize;
        OldSize += S.Edits[I].Absent;
        NewSize += S.Edits[I].Present;
    }
    std::string Taken(NewSize, '\0');
    // The span of the text the step touched, kept in the coordinates of
    // the text as it changes.
    Lo = Hi = S.Edits.empty() ? CurPtr : S.Edits[Backwards ? N - 1 : 0].Pos;
    PutBack = OldSize > 0;
    Replaying = true;
    for (size_t K = 0; K < N; ++K) {
        const size_t I = Backwards ? N - 1 - K : K;
        TUndoEdit& E = S.Edits[I];
        SetSelect(E.Pos, E.Pos + E.Present, true);
        // With the cursor at its start, the selection lies after the gap.
        if (E.Present)
            std::memcpy(Taken.data() + NewAt[I], Buffer.Data() + BufPtr(E.Pos), E.Present);
        if (E.Present) Update_Place_Markers(0, E.Present, E.Pos, E.Pos + E.Present);
        if (E.Absent) Update_Place_Markers(E.Absent, 0, E.Pos, E.Pos);
        if (!DoInsert(nullptr, reinterpret_cast<const uint8_t*>(S.Bytes.data()), uint32_t(OldAt[I]),
                      E.Absent, false, false)) {
            // Out of memory half-way (reported): the step no longer fits
            // the text, and neither does any other.
            Replaying = false;
            return false;
        }
        const uint64_t Gone = uint64_t(E.Pos) + E.Present, Came = uint64_t(E.Pos) + E.Absent;
        auto Shift = [&](uint32_t X, uint64_t Inside) {
            if (X <= E.Pos) return X;
            return static_cast<uint32_t>(X >= Gone ? X - Gone + Came : Inside);
        };
        Lo = std::min(Shift(Lo, E.Pos), E.Pos);
        Hi = std::max<uint32_t>(Shift(Hi, Came), static_cast<uint32_t>(Came));
        std::swap(E.Present, E.Absent);
    }
    Replaying = false;
    S.Bytes = std::move(Taken);
    return true;
}

bool TEditorCore::Replay(bool Backwards, uint32_t& Lo, uint32_t& Hi, bool& PutBack) {
    TUndoStep& S = Backwards ? History.UndoStep() : History.RedoStep();
    const size_t OldCost = S.Cost();
    bool Done = false;
    try {
        Done = ApplyStep(S, Backwards, Lo, Hi, PutBack);
    } catch (const std::bad_alloc&) {
        // Only the room for the bytes taken out was missing: nothing
        // changed yet.
        EditorDialog(edOutOfMemory, nullptr);
        return false;
    }
    if (!Done) {
        History.Clear(false);
        Modified = true;
        return false;
    }
    if (Backwards)
        History.Undone(OldCost);
    else
        History.Redone(OldCost);
    Modified = !History.AtSaved();
    return true;
}

void TEditorCore::Undo() {
    if (!CanUndo || UndoDepth > 0) return;
    SyncSaved();
    if (!History.CanUndo()) return;
    Lock();
    uint32_t Lo = 0, Hi = 0;
    bool PutBack = false;
    // Text that came back is shown selected; where the step only inserted,
    // the cursor stands where that was.
    if (Replay(true, Lo, Hi, PutBack)) SetSelect(PutBack ? Lo : Hi, Hi, false);
    Update(ufView);
    Unlock();
}

void TEditorCore::Redo() {
    if (!CanUndo || UndoDepth > 0) return;
    SyncSaved();
    if (!History.CanRedo()) return;
    Lock();
    uint32_t Lo = 0, Hi = 0;
    bool PutBack = false;
    if (Replay(false, Lo, Hi, PutBack)) {
        const TUndoStep& S = History.UndoStep();
        SetSelect(S.AfterStart, S.AfterEnd,
                  S.AfterCur == S.AfterStart && S.AfterStart != S.AfterEnd);
    }
    Update(ufView);
    Unlock();
}

void TEditorCore::Update_Place_Markers(uint32_t Added, uint32_t Removed, uint32_t Start,
                                       uint32_t End) {
    if (Added > 0) {
        for (size_t I = 1; I < Place_Marker.size(); ++I)
            if (Place_Marker[I] != 0 && Place_Marker[I] >= CurPtr) Place_Marker[I] += Added;
        BlankLine += Added;
        return;
    }
    for (size_t I = 1; I < Place_Marker.size(); ++I) {
        uint32_t& M = Place_Marker[I];
        if (M < Start) continue;
        M = (M < End || M <= Removed) ? 0 : M - Removed;
    }
    BlankLine = BlankLine > Removed ? BlankLine - Removed : 0;
}

// ---------------------------------------------------------------------------
// The buffer

void TEditorCore::SetBufLen(uint32_t Length) {
    Length = std::min(Length, BufSize);
    SetPartialText(Length, Length);
}

void TEditorCore::SetPartialText(uint32_t Length, uint32_t Whole) {
    Whole = std::min(Whole, BufSize);
    Length = std::min(Length, Whole);
    BufLen = Length;
    GapLen = BufSize - Whole;
    SelStart = SelEnd = CurPtr = 0;
    CurPos = TPoint{};
    Delta = TPoint{};
    TextLineBreak = LineBreak;
    if (Length) {
        const uint8_t* Text = Buffer.Data() + GapLen;
        TextLineBreak = DetectLineBreak(Text, Length);
        GetLimits(Text, Length, Limit);
        // A last line without a line end can be scrolled to as well.
        Limit.X = std::max<int32_t>(Limit.X, static_cast<int32_t>(LastLineLength(Text, Length)));
    } else {
        Limit = TPoint{};
    }
    Limit += TPoint{1, 1};
    DrawLine = 0;
    DrawPtr = CurLineStart = 0;
    CurLineWidth = -1;
    Modified = false;
    History.Clear(true);
    ++Changes;
    Marks.DropAll();
    LineMarkPlaces.DropAll();
    TextReplaced();
    Update(ufView);
}

void TEditorCore::GrowText(uint32_t Length) {
    // The new part starts where the text read so far ends, after the gap.
    const uint32_t Old = BufLen;
    Length = std::min(Length, BufSize - GapLen);
    if (Length <= Old) return;
    const uint8_t* Part = Buffer.Data() + GapLen + Old;
    TPoint Grown{};
    GetLimits(Part, Length - Old, Grown);
    BufLen = Length;
    TextEdited(Old, 0, Length - Old);
    Limit.Y += Grown.Y;
    Limit.X = std::max(Limit.X, Grown.X + 1);
    if (BufLen + GapLen == BufSize)  // whole: its last line may have no end
        Limit.X = std::max<int32_t>(Limit.X,
                                    static_cast<int32_t>(LastLineLength(Part, Length - Old)) + 1);
    Update(ufView);
}

bool TEditorCore::SetBufSize(uint32_t NewSize) {
    if (BufLen + GapLen != BufSize) return NewSize <= BufSize;  // still being read: stays as it is
    // More than the largest buffer can never be held; a smaller buffer
    // would cut the text.
    if (NewSize > MaxBufLength) return false;
    uint32_t Size = RoundBufSize(NewSize);
    if (Size == BufSize && !Buffer.Empty()) return true;
    // Never cut into the text.
    if (Size < BufLen) return false;
    uint32_t N = BufLen - CurPtr;  // text after the gap
    if (Size > BufSize) {
        // The new space opens at the end of the gap; in a large block the
        // text behind it moves by whole pages, not byte by byte.
        if (!Buffer.Open(BufSize - N, Size - BufSize)) return false;
    } else {
        uint8_t* D = Buffer.Data();
        std::memmove(D + Size - N, D + BufSize - N, N);
        if (!Buffer.Resize(Size)) {
            std::memmove(D + BufSize - N, D + Size - N, N);
            return false;
        }
    }
    BufSize = Size;
    GapLen = BufSize - BufLen;
    return true;
}

void TEditorCore::InitBuffer() {
    Buffer.Release();
    uint32_t Size = RoundBufSize(BufSize);
    if (Buffer.Resize(Size)) BufSize = Size;
}

void TEditorCore::DoneBuffer() {
    Buffer.Release();
    BufSize = 0;
    BufLen = GapLen = CurPtr = SelStart = SelEnd = CurLineStart = 0;
    History.Clear(false);
    CurLineWidth = -1;
}

// ---------------------------------------------------------------------------
// Redraw requests

void TEditorCore::Unlock() {
    if (LockCount > 0 && --LockCount == 0) DoUpdate();
}

void TEditorCore::Update(uint8_t AFlags) {
    UpdateFlags |= AFlags;
    if (LockCount == 0) DoUpdate();
}
