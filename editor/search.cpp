// The scans look for candidates where the first, the last and the rarest
// byte of the pattern line up, 32 positions at a time with AVX2 where the processor
// has it (16 with SSE2 otherwise), and compare the whole pattern only
// there. The skip-table loop finishes what is too short for a vector. All
// give the first match at or after the block start.
#include "editor/search.h"

#include <locale.h>
#include <wctype.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <vector>

#include "tui/terminal/utf8.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define TOLVE_SEARCH_X86 1
#endif

std::string FindStr;
std::string ReplaceStr;
TSkipTable BTable;
bool SearchWithoutAvx2 = false;

namespace {

constexpr uint8_t Fold(uint8_t C) {
    return C >= 'a' && C <= 'z' ? static_cast<uint8_t>(C - 32) : C;
}

std::string FoldString(std::string_view S) {
    std::string U(S);
    for (char& C : U) C = static_cast<char>(Fold(static_cast<uint8_t>(C)));
    return U;
}

// The pattern as the scans see it. P is what the filter and the skip loop
// look for (folded to capitals for a case-folded scan). A window byte W[I]
// matches when W[I] | Or[I] equals Want[I]: exact, Or is all zero and Want
// is P; folded, a letter has Or 20h and Want the small letter, so that both
// cases match it (only "A".."Z" and "a".."z" turn into a small letter that
// way) and every other byte only itself.
struct TNeedle {
    const uint8_t* P;
    size_t L;
    std::string Want, Or;
};

TNeedle MakeNeedle(std::string_view Pattern, bool Folded) {
    TNeedle N{reinterpret_cast<const uint8_t*>(Pattern.data()), Pattern.size(), {}, {}};
    if (!Folded) return N;
    N.Want.resize(N.L);
    N.Or.resize(N.L);
    for (size_t I = 0; I < N.L; ++I) {
        const bool Letter = N.P[I] >= 'A' && N.P[I] <= 'Z';
        N.Or[I] = Letter ? 0x20 : 0;
        N.Want[I] = static_cast<char>(N.P[I] | N.Or[I]);
    }
    return N;
}

// The pattern's bytes from the second to the one before the last, against
// the window at W (whose first and last bytes already match).
bool InnerMatches(const uint8_t* W, const TNeedle& N) {
    return N.L <= 2 || std::memcmp(W + 1, N.P + 1, N.L - 2) == 0;
}

// The same folded, sixteen bytes a step where the processor has vectors,
// else eight: a text where nearly every window gets this far must not cost
// a byte-by-byte loop per window.
bool InnerMatchesFolded(const uint8_t* W, const TNeedle& N) {
    if (N.L <= 2) return true;
    const auto* Want = reinterpret_cast<const uint8_t*>(N.Want.data());
    const auto* Or = reinterpret_cast<const uint8_t*>(N.Or.data());
    const size_t End = N.L - 1;
    size_t I = 1;
#ifdef TOLVE_SEARCH_X86
    auto Load = [](const uint8_t* At) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(At));
    };
    for (; I + 16 <= End; I += 16) {
        const __m128i V = _mm_or_si128(Load(W + I), Load(Or + I));
        if (_mm_movemask_epi8(_mm_cmpeq_epi8(V, Load(Want + I))) != 0xFFFF) return false;
    }
#endif
    for (; I + 8 <= End; I += 8) {
        uint64_t A, B, C;
        std::memcpy(&A, W + I, 8);
        std::memcpy(&B, Or + I, 8);
        std::memcpy(&C, Want + I, 8);
        if ((A | B) != C) return false;
    }
    for (; I < End; ++I)
        if ((W[I] | Or[I]) != Want[I]) return false;
    return true;
}

template <bool Folded>
bool Verify(const uint8_t* W, const TNeedle& N) {
    return Folded ? InnerMatchesFolded(W, N) : InnerMatches(W, N);
}

// Horspool from window end K on: the textbook loop, exact or folded.
template <bool Folded>
uint32_t SkipLoop(const uint8_t* Block, uint32_t Size, const TNeedle& N, size_t K,
                  const TSkipTable& Table) {
    const size_t L = N.L;
    const uint8_t Last = N.P[L - 1];
    while (K < Size) {
        const uint8_t C = Folded ? Fold(Block[K]) : Block[K];
        if (C == Last) {
            const uint8_t* W = Block + K - (L - 1);
            const uint8_t First = Folded ? Fold(W[0]) : W[0];
            if (First == N.P[0] && Verify<Folded>(W, N)) return static_cast<uint32_t>(K - (L - 1));
            ++K;
        } else {
            K += std::max<size_t>(Table[C], 1);
        }
    }
    return sfSearchFailed;
}

// How common a byte is in program text, roughly: the filter checks the
// pattern's first and last bytes and its rarest byte in between, so that
// few windows need the full comparison.
int Commonness(uint8_t C, bool Folded) {
    if (Folded && C >= 'A' && C <= 'Z') C = static_cast<uint8_t>(C + 32);
    if (C == ' ' || C == '\n') return 10;
    if (C >= 'a' && C <= 'z') {
        static const char Frequent[] = "etaoinsrhl";
        static const char Middling[] = "dcumfpgwyb";
        if (std::strchr(Frequent, C)) return 9;
        if (std::strchr(Middling, C)) return 6;
        return 3;
    }
    if (C == '\t' || C == '(' || C == ')' || C == ';' || C == '_' || C == ',') return 5;
    if ((C >= 'A' && C <= 'Z') || (C >= '0' && C <= '9')) return 3;
    if (C < 32 || C >= 128) return 1;
    return 2;
}

// Offsets in the pattern that the filter compares.
struct TProbe {
    size_t At[3];
};

// The rarest two come first: the third is looked at only where they match.
TProbe ChooseProbe(const uint8_t* P, size_t L, bool Folded) {
    TProbe Probe{{0, L - 1, L - 1}};
    int Best = 100;
    for (size_t I = 1; I + 1 < L; ++I) {
        const int C = Commonness(P[I], Folded);
        if (C < Best) {
            Best = C;
            Probe.At[2] = I;
        }
    }
    std::stable_sort(std::begin(Probe.At), std::end(Probe.At), [&](size_t A, size_t B) {
        return Commonness(P[A], Folded) < Commonness(P[B], Folded);
    });
    return Probe;
}

#ifdef TOLVE_SEARCH_X86

// The first window start I + bit, for the bits set in Mask, whose window
// matches the whole pattern; sfSearchFailed when none does.
template <bool Folded>
uint32_t FirstVerified(uint32_t Mask, const uint8_t* Block, size_t I, const TNeedle& N) {
    for (; Mask; Mask &= Mask - 1) {
        const size_t At = I + static_cast<unsigned>(__builtin_ctz(Mask));
        if (Verify<Folded>(Block + At, N)) return static_cast<uint32_t>(At);
    }
    return sfSearchFailed;
}

// What one probe compares: the window byte at At, with OrMask set in it,
// against Byte. Folded, a capital letter is compared as a small one with
// 20h set in the window byte: only "A".."Z" and "a".."z" become a small
// letter that way, so one compare takes both cases.
struct TProbeByte {
    size_t At;
    char Byte, OrMask;
};

template <bool Folded>
TProbeByte ProbeByte(const uint8_t* P, size_t At) {
    const uint8_t X = P[At];
    if (Folded && X >= 'A' && X <= 'Z') return {At, static_cast<char>(X + 32), 0x20};
    return {At, static_cast<char>(X), 0};
}

// The filter runs over window starts I with I + L + Width - 1 <= Size;
// Next gets the first start not looked at.
template <bool Folded>
__attribute__((target("avx2"))) uint32_t Filter32(const uint8_t* Block, uint32_t Size,
                                                  const TNeedle& N, const TProbe& Probe,
                                                  size_t& Next) {
    const uint8_t* P = N.P;
    const size_t L = N.L;
    __m256i Want[3], Or[3];
    size_t At[3];
    for (int J = 0; J < 3; ++J) {
        const TProbeByte B = ProbeByte<Folded>(P, Probe.At[J]);
        Want[J] = _mm256_set1_epi8(B.Byte);
        Or[J] = _mm256_set1_epi8(B.OrMask);
        At[J] = B.At;
    }
    auto Equal = [&](const uint8_t* W, int J) __attribute__((target("avx2"))) {
        __m256i V = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(W + At[J]));
        if (Folded) V = _mm256_or_si256(V, Or[J]);
        return _mm256_cmpeq_epi8(V, Want[J]);
    };
    auto Candidates = [&](const uint8_t* W) __attribute__((target("avx2"))) {
        return _mm256_and_si256(_mm256_and_si256(Equal(W, 0), Equal(W, 1)), Equal(W, 2));
    };
    auto Check = [&](size_t I, __m256i All, uint32_t & Found) __attribute__((target("avx2"))) {
        const auto Mask = static_cast<uint32_t>(_mm256_movemask_epi8(All));
        Found = FirstVerified<Folded>(Mask, Block, I, N);
        return Found != sfSearchFailed;
    };
    size_t I = 0;
    uint32_t Found = sfSearchFailed;
    // Two vectors a round: one test tells whether either has a candidate.
    for (; I + L + 63 <= Size; I += 64) {
        const __m256i A = Candidates(Block + I);
        const __m256i B = Candidates(Block + I + 32);
        if (_mm256_testz_si256(_mm256_or_si256(A, B), _mm256_or_si256(A, B))) continue;
        if (Check(I, A, Found) || Check(I + 32, B, Found)) return Found;
    }
    for (; I + L + 31 <= Size; I += 32)
        if (Check(I, Candidates(Block + I), Found)) return Found;
    Next = I;
    return sfSearchFailed;
}

template <bool Folded>
uint32_t Filter16(const uint8_t* Block, uint32_t Size, const TNeedle& N, const TProbe& Probe,
                  size_t& Next) {
    const uint8_t* P = N.P;
    const size_t L = N.L;
    __m128i Want[3], Or[3];
    size_t At[3];
    for (int J = 0; J < 3; ++J) {
        const TProbeByte B = ProbeByte<Folded>(P, Probe.At[J]);
        Want[J] = _mm_set1_epi8(B.Byte);
        Or[J] = _mm_set1_epi8(B.OrMask);
        At[J] = B.At;
    }
    auto Equal = [&](const uint8_t* W, int J) {
        __m128i V = _mm_loadu_si128(reinterpret_cast<const __m128i*>(W + At[J]));
        if (Folded) V = _mm_or_si128(V, Or[J]);
        return _mm_cmpeq_epi8(V, Want[J]);
    };
    size_t I = 0;
    for (; I + L + 15 <= Size; I += 16) {
        const uint8_t* W = Block + I;
        const __m128i All = _mm_and_si128(_mm_and_si128(Equal(W, 0), Equal(W, 1)), Equal(W, 2));
        const auto Mask = static_cast<uint32_t>(_mm_movemask_epi8(All));
        const uint32_t Found = FirstVerified<Folded>(Mask, Block, I, N);
        if (Found != sfSearchFailed) return Found;
    }
    Next = I;
    return sfSearchFailed;
}

bool HasAvx2() {
    static const bool Has = __builtin_cpu_supports("avx2");
    return Has && !SearchWithoutAvx2;
}

#endif

template <bool Folded>
uint32_t ScanWith(const uint8_t* Block, uint32_t Size, std::string_view Pattern) {
    const size_t L = Pattern.size();
    if (L == 0 || L > Size) return sfSearchFailed;
    const TNeedle N = MakeNeedle(Pattern, Folded);
    size_t Start = 0;  // first window start the vector filter left over
#ifdef TOLVE_SEARCH_X86
    const TProbe Probe = ChooseProbe(N.P, L, Folded);
    const uint32_t Found = HasAvx2() ? Filter32<Folded>(Block, Size, N, Probe, Start)
                                     : Filter16<Folded>(Block, Size, N, Probe, Start);
    if (Found != sfSearchFailed) return Found;
#endif
    BMMakeTable(Pattern, BTable);
    return SkipLoop<Folded>(Block, Size, N, Start + L - 1, BTable);
}

}  // namespace

void BMMakeTable(std::string_view S, TSkipTable& Table) {
    const size_t L = S.size();
    const uint8_t Initial = static_cast<uint8_t>(std::min<size_t>(L, 255));
    Table.fill(Initial);
    for (size_t X = L; X >= 1; --X) {
        uint8_t& E = Table[static_cast<uint8_t>(S[X - 1])];
        if (E == Initial) E = static_cast<uint8_t>(std::min<size_t>(L - X, 255));
    }
}

uint32_t Scan(const uint8_t* Block, uint32_t Size, std::string_view Str) {
    return ScanWith<false>(Block, Size, Str);
}

uint32_t IScan(const uint8_t* Block, uint32_t Size, std::string_view Str) {
    const std::string U = FoldString(Str);
    return ScanWith<true>(Block, Size, U);
}

namespace {

// Folding with a UTF-8 locale of its own, whatever LC_CTYPE the program
// runs under: in the plain C locale towlower knows only ASCII.
uint32_t FoldChar(uint32_t cp) {
    static const locale_t Utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
    if (!Utf8) return cp < 0x80 && cp >= 'A' && cp <= 'Z' ? cp + 32 : cp;
    return static_cast<uint32_t>(towlower_l(static_cast<wint_t>(cp), Utf8));
}

uint32_t UpperChar(uint32_t cp) {
    static const locale_t Utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
    if (!Utf8) return cp;
    return static_cast<uint32_t>(towupper_l(static_cast<wint_t>(cp), Utf8));
}

// A character as the folded scan compares it: a stray byte keeps a value
// no code point has.
constexpr uint32_t StrayByte = 0x80000000u;

uint32_t Folded(const TUtf8Char& c) {
    return c.Valid ? FoldChar(c.CodePoint) : (StrayByte | c.CodePoint);
}

// True when the byte at I continues a valid character that starts before it.
bool InsideCharacter(const uint8_t* Block, uint32_t Size, uint32_t I) {
    if ((Block[I] & 0xC0) != 0x80) return false;
    for (uint32_t Back = 1; Back <= 3 && Back <= I; ++Back) {
        if ((Block[I - Back] & 0xC0) == 0x80) continue;
        const TUtf8Char C = Utf8Decode(Block + I - Back, Size - (I - Back));
        return C.Valid && C.Length > Back;
    }
    return false;
}

uint8_t LeadByte(uint32_t cp) {
    uint8_t bytes[4];
    return Utf8Encode(cp, bytes) ? bytes[0] : 0;
}

}  // namespace

bool HasNonAscii(std::string_view Str) {
    return std::any_of(Str.begin(), Str.end(),
                       [](char c) { return static_cast<uint8_t>(c) >= 0x80; });
}

uint32_t IScanUtf8(const uint8_t* Block, uint32_t Size, std::string_view Str, uint32_t& MatchLen) {
    std::vector<uint32_t> Want;
    const auto* P = reinterpret_cast<const uint8_t*>(Str.data());
    for (size_t I = 0; I < Str.size();) {
        const TUtf8Char C = Utf8Decode(P + I, Str.size() - I);
        Want.push_back(Folded(C));
        I += C.Length;
    }
    if (Want.empty()) return sfSearchFailed;
    // The bytes a match can start with: the first character as written, in
    // small and in capital letters.
    std::array<bool, 256> First{};
    const TUtf8Char C0 = Utf8Decode(P, Str.size());
    if (!C0.Valid) {
        First[C0.CodePoint & 0xFF] = true;
    } else {
        for (uint32_t Cp : {C0.CodePoint, Want[0], UpperChar(Want[0]), UpperChar(C0.CodePoint)})
            if (const uint8_t B = LeadByte(Cp)) First[B] = true;
    }
    for (uint32_t I = 0; I < Size; ++I) {
        if (!First[Block[I]] || InsideCharacter(Block, Size, I)) continue;
        uint32_t J = I;
        size_t K = 0;
        for (; K < Want.size() && J < Size; ++K) {
            const TUtf8Char C = Utf8Decode(Block + J, Size - J);
            if (Folded(C) != Want[K]) break;
            J += C.Length;
        }
        if (K == Want.size()) {
            MatchLen = J - I;
            return I;
        }
    }
    return sfSearchFailed;
}
