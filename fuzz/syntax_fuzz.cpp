// Arbitrary bytes as a C text, with an edit in it: the colour cache must
// give the states of a pass from the text's start at every line, the fast
// state pass must agree with the colouring pass, bracket partners must be
// brackets of the right kind, the lines of an "#if 0" block must be
// comment, and UTF-8 stepping must agree both ways.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "editor/bracket_match.h"
#include "editor/syntax_cache.h"
#include "editor/utf8_text.h"
#include "tui/terminal/grapheme.h"

namespace {

// The text in two runs, split where the edit was made.
class TTwoRuns : public TTextSource {
public:
    std::string S;
    uint32_t Split = 0;
    uint32_t Length() const override { return static_cast<uint32_t>(S.size()); }
    std::span<const uint8_t> Run(uint32_t P) const override {
        if (P >= Length()) return {};
        const uint32_t E = P < Split ? Split : Length();
        return {Data() + P, E - P};
    }
    std::span<const uint8_t> RunBefore(uint32_t P) const override {
        P = std::min(P, Length());
        if (P <= Split) return {Data(), P};
        return {Data() + Split, P - Split};
    }

private:
    const uint8_t* Data() const { return reinterpret_cast<const uint8_t*>(S.data()); }
};

void CheckAllLines(TSyntaxCache& Cache, const TTextSource& T) {
    TSyntaxState S;
    std::vector<uint8_t> Line;
    std::vector<TSyntaxClass> Cls;
    for (uint32_t P = 0;;) {
        if (Cache.StateAt(P) != S) std::abort();
        const uint32_t E = T.LineEnd(P);
        Line.resize(E - P);
        T.Copy(P, Line.data(), Line.size());
        Cls.resize(Line.size());
        const TSyntaxState Next = AdvanceCLine(S, Line);
        if (HighlightCLine(S, Line, Cls, nullptr) != Next) std::abort();
        // A line inside an "#if 0" block, neither opening nor closing it,
        // is comment throughout.
        if (S.Skip > 0 && Next.Skip > 0 && std::any_of(Cls.begin(), Cls.end(), [](TSyntaxClass C) {
                return C != TSyntaxClass::Comment;
            }))
            std::abort();
        S = Next;
        if (E >= T.Length()) break;
        P = T.NextLine(P);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    if (Size < 4) return 0;
    // Two bytes place the edit, one says how much to remove, the rest is
    // the text; the inserted piece is the text's own first bytes.
    const uint32_t Where = Data[0] | (Data[1] << 8);
    const uint32_t Remove = Data[2] % 16;
    TTwoRuns T;
    T.S.assign(reinterpret_cast<const char*>(Data + 3), Size - 3);
    TSyntaxCache Cache(T, nullptr, 64);
    CheckAllLines(Cache, T);

    const uint32_t Pos = Where % (T.Length() + 1);
    const uint32_t Rem = std::min(Remove, T.Length() - Pos);
    const std::string Ins = T.S.substr(0, Data[2] / 16);
    T.S.replace(Pos, Rem, Ins);
    T.Split = Pos + static_cast<uint32_t>(Ins.size());
    Cache.Edited(Pos, Rem, static_cast<uint32_t>(Ins.size()));
    CheckAllLines(Cache, T);

    for (uint32_t P = 0; P <= T.Length(); P += 7) {
        const TBracketMatch M = MatchBracket(Cache, P, 4096);
        if (M.Found) {
            const char A = T.S[M.Bracket], B = T.S[M.Partner];
            const bool Pair = (A == '(' && B == ')') || (A == ')' && B == '(') ||
                              (A == '[' && B == ']') || (A == ']' && B == '[') ||
                              (A == '{' && B == '}') || (A == '}' && B == '{');
            if (!Pair || M.Partner == M.Bracket) std::abort();
        }
    }
    std::vector<uint32_t> Fwd;
    for (uint32_t P = 0; P < T.Length(); P = Utf8Next(T, P)) Fwd.push_back(P);
    for (uint32_t P = T.Length(); P > 0;) {
        P = Utf8Prev(T, P);
        if (Fwd.empty() || Fwd.back() != P) std::abort();
        Fwd.pop_back();
    }
    if (!Fwd.empty()) std::abort();
    // Whole characters across the split agree with those of one string,
    // and a step back lands where the steps forward did.
    struct TSplitChars {
        const TTextSource& T;
        TUtf8Char Char(uint32_t P) const { return Utf8CharAt(T, P); }
        uint32_t Back(uint32_t P) const { return Utf8Prev(T, P); }
    } Chars{T};
    for (uint32_t P = 0; P < T.Length();) {
        const uint32_t Next = GraphemeNextIn(Chars, P, T.Length());
        if (Next <= P || Next != GraphemeNext(T.S, P)) std::abort();
        Fwd.push_back(P);
        P = Next;
    }
    for (uint32_t P = T.Length(); P > 0;) {
        P = GraphemePrevIn(Chars, P);
        if (Fwd.empty() || Fwd.back() != P) std::abort();
        Fwd.pop_back();
    }
    return 0;
}
