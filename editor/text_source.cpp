#include "editor/text_source.h"

#include <algorithm>
#include <cstring>

namespace {

bool IsBreak(uint8_t C) {
    return C == '\r' || C == '\n';
}

// The first CR or LF in [S, S + N), or null. Text lines are short next to
// the distance between line ends in most of a buffer's bytes, so two memchr
// calls (the second bounded by the first's hit) beat a byte loop.
const uint8_t* FindBreak(const uint8_t* S, size_t N) {
    const void* Lf = std::memchr(S, '\n', N);
    const size_t Upto = Lf ? static_cast<size_t>(static_cast<const uint8_t*>(Lf) - S) : N;
    const void* Cr = std::memchr(S, '\r', Upto);
    return static_cast<const uint8_t*>(Cr ? Cr : Lf);
}

}  // namespace

uint8_t TTextSource::At(uint32_t P) const {
    const auto R = Run(P);
    return R.empty() ? 0 : R[0];
}

size_t TTextSource::Copy(uint32_t P, uint8_t* Out, size_t N) const {
    size_t Done = 0;
    while (Done < N) {
        const auto R = Run(P + static_cast<uint32_t>(Done));
        if (R.empty()) break;
        const size_t K = std::min(R.size(), N - Done);
        std::memcpy(Out + Done, R.data(), K);
        Done += K;
    }
    return Done;
}

uint32_t TTextSource::LineEnd(uint32_t P) const {
    const uint32_t Len = Length();
    while (P < Len) {
        const auto R = Run(P);
        if (const uint8_t* B = FindBreak(R.data(), R.size()))
            return P + static_cast<uint32_t>(B - R.data());
        P += static_cast<uint32_t>(R.size());
    }
    return Len;
}

uint32_t TTextSource::NextLine(uint32_t P) const {
    const uint32_t E = LineEnd(P);
    if (E >= Length()) return Length();
    // CR LF and LF CR are one break, as the editor steps over them.
    const uint8_t A = At(E);
    const uint8_t B = E + 1 < Length() ? At(E + 1) : 0;
    return IsBreak(B) && A != B ? E + 2 : E + 1;
}

uint32_t TTextSource::LineStart(uint32_t P) const {
    P = std::min(P, Length());
    while (P > 0) {
        const auto R = RunBefore(P);
        for (size_t I = R.size(); I > 0; --I)
            if (IsBreak(R[I - 1])) return P - static_cast<uint32_t>(R.size() - I);
        P -= static_cast<uint32_t>(R.size());
    }
    return 0;
}
