// The scans look for candidates where both the first and the last byte of
// the pattern line up, 32 positions at a time with AVX2 where the processor
// has it (16 with SSE2 otherwise), and compare the whole pattern only
// there. The skip-table loop finishes what is too short for a vector. All
// give the first match at or after the block start.
#include "editor/search.h"

#include <algorithm>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define TOLVE_SEARCH_X86 1
#endif

std::string FindStr;
std::string ReplaceStr;
TSkipTable BTable;

namespace {

constexpr uint8_t Fold(uint8_t C) {
    return C >= 'a' && C <= 'z' ? static_cast<uint8_t>(C - 32) : C;
}

std::string FoldString(std::string_view S) {
    std::string U(S);
    for (char& C : U) C = static_cast<char>(Fold(static_cast<uint8_t>(C)));
    return U;
}

// The pattern's bytes from the second to the one before the last, against
// the window at W (whose first and last bytes already match).
bool InnerMatches(const uint8_t* W, const uint8_t* P, size_t L) {
    return L <= 2 || std::memcmp(W + 1, P + 1, L - 2) == 0;
}

bool InnerMatchesFolded(const uint8_t* W, const uint8_t* U, size_t L) {
    for (size_t I = 1; I + 1 < L; ++I)
        if (Fold(W[I]) != U[I]) return false;
    return true;
}

// Horspool from window end K on: the textbook loop, exact or folded.
template <bool Folded>
uint32_t SkipLoop(const uint8_t* Block, uint32_t Size, const uint8_t* P, size_t L, size_t K,
                  const TSkipTable& Table) {
    const uint8_t Last = P[L - 1];
    while (K < Size) {
        const uint8_t C = Folded ? Fold(Block[K]) : Block[K];
        if (C == Last) {
            const uint8_t* W = Block + K - (L - 1);
            const uint8_t First = Folded ? Fold(W[0]) : W[0];
            if (First == P[0] &&
                (Folded ? InnerMatchesFolded(W, P, L) : InnerMatches(W, P, L)))
                return static_cast<uint32_t>(K - (L - 1));
            ++K;
        } else {
            K += std::max<size_t>(Table[C], 1);
        }
    }
    return sfSearchFailed;
}

#ifdef TOLVE_SEARCH_X86

// Bits set where the 32 bytes at A equal X (and, folded, X's small letter).
template <bool Folded>
__attribute__((target("avx2"))) inline uint32_t Equal32(__m256i A, uint8_t X) {
    __m256i M = _mm256_cmpeq_epi8(A, _mm256_set1_epi8(static_cast<char>(X)));
    if (Folded && X >= 'A' && X <= 'Z')
        M = _mm256_or_si256(M, _mm256_cmpeq_epi8(A, _mm256_set1_epi8(static_cast<char>(X + 32))));
    return static_cast<uint32_t>(_mm256_movemask_epi8(M));
}

template <bool Folded>
inline uint32_t Equal16(__m128i A, uint8_t X) {
    __m128i M = _mm_cmpeq_epi8(A, _mm_set1_epi8(static_cast<char>(X)));
    if (Folded && X >= 'A' && X <= 'Z')
        M = _mm_or_si128(M, _mm_cmpeq_epi8(A, _mm_set1_epi8(static_cast<char>(X + 32))));
    return static_cast<uint32_t>(_mm_movemask_epi8(M));
}

template <bool Folded>
bool Verify(const uint8_t* W, const uint8_t* P, size_t L) {
    return Folded ? InnerMatchesFolded(W, P, L) : InnerMatches(W, P, L);
}

// Window starts I with I + L + 31 <= Size are looked at here; Next gets
// the first start not looked at.
template <bool Folded>
__attribute__((target("avx2"))) uint32_t Filter32(const uint8_t* Block, uint32_t Size,
                                                  const uint8_t* P, size_t L, size_t& Next) {
    size_t I = 0;
    for (; I + L + 31 <= Size; I += 32) {
        const __m256i A = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(Block + I));
        const __m256i B = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(Block + I + L - 1));
        uint32_t Mask = Equal32<Folded>(A, P[0]) & Equal32<Folded>(B, P[L - 1]);
        while (Mask) {
            const unsigned Bit = static_cast<unsigned>(__builtin_ctz(Mask));
            if (Verify<Folded>(Block + I + Bit, P, L)) return static_cast<uint32_t>(I + Bit);
            Mask &= Mask - 1;
        }
    }
    Next = I;
    return sfSearchFailed;
}

template <bool Folded>
uint32_t Filter16(const uint8_t* Block, uint32_t Size, const uint8_t* P, size_t L, size_t& Next) {
    size_t I = 0;
    for (; I + L + 15 <= Size; I += 16) {
        const __m128i A = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Block + I));
        const __m128i B = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Block + I + L - 1));
        uint32_t Mask = Equal16<Folded>(A, P[0]) & Equal16<Folded>(B, P[L - 1]);
        while (Mask) {
            const unsigned Bit = static_cast<unsigned>(__builtin_ctz(Mask));
            if (Verify<Folded>(Block + I + Bit, P, L)) return static_cast<uint32_t>(I + Bit);
            Mask &= Mask - 1;
        }
    }
    Next = I;
    return sfSearchFailed;
}

bool HasAvx2() {
    static const bool Has = __builtin_cpu_supports("avx2");
    return Has;
}

#endif

template <bool Folded>
uint32_t ScanWith(const uint8_t* Block, uint32_t Size, std::string_view Pattern) {
    const size_t L = Pattern.size();
    if (L == 0 || L > Size) return sfSearchFailed;
    const auto* P = reinterpret_cast<const uint8_t*>(Pattern.data());
    size_t Start = 0;  // first window start the vector filter left over
#ifdef TOLVE_SEARCH_X86
    const uint32_t Found = HasAvx2() ? Filter32<Folded>(Block, Size, P, L, Start)
                                     : Filter16<Folded>(Block, Size, P, L, Start);
    if (Found != sfSearchFailed) return Found;
#endif
    BMMakeTable(Pattern, BTable);
    return SkipLoop<Folded>(Block, Size, P, L, Start + L - 1, BTable);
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
