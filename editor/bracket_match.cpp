#include "editor/bracket_match.h"

#include <algorithm>
#include <vector>

#include "editor/syntax_cache.h"

namespace {

// Lines are read backwards in stretches of about this many bytes.
constexpr uint32_t BackBlock = 16 * 1024;

char PartnerOf(uint8_t C) {
    switch (C) {
        case '(':
            return ')';
        case ')':
            return '(';
        case '[':
            return ']';
        case ']':
            return '[';
        case '{':
            return '}';
        case '}':
            return '{';
        default:
            return 0;
    }
}

bool IsOpener(uint8_t C) {
    return C == '(' || C == '[' || C == '{';
}

bool InCode(TSyntaxClass C) {
    return C != TSyntaxClass::Comment && C != TSyntaxClass::String && C != TSyntaxClass::Char;
}

class TBracketSearch {
public:
    TBracketSearch(TSyntaxCache& Cache, uint32_t MaxDistance)
        : Cache(Cache), Text(Cache.Source()), MaxDistance(MaxDistance) {}

    // Whether the byte at Q is a bracket in code.
    bool IsCodeBracket(uint32_t Q) {
        if (Q >= Text.Length() || !PartnerOf(Text.At(Q))) return false;
        const uint32_t L = Text.LineStart(Q);
        // Deep inside a line of megabytes the bracket's colour would cost
        // reading the line up to it on every key: such brackets go unmatched.
        if (Q - L > MaxDistance) return false;
        Classes.resize(Q - L + 1);
        Cache.ColourLine(L, Classes);
        return InCode(Classes.back());
    }

    // Colours the lines from the line start From on, up to and including
    // the one that holds Upto - 1 (never past Upto), calling Visit(pos, byte)
    // for each bracket of the two kinds Open/Close in code; Visit returns
    // false to stop.
    template <class F>
    void EachBracket(uint32_t From, uint32_t Upto, uint8_t Open, uint8_t Close, F Visit) {
        TSyntaxState S = Cache.StateAt(From);
        for (uint32_t L = From; L < Upto;) {
            const uint32_t End = std::min(Text.LineEnd(L), Upto);
            const auto Bytes = Cache.LineBytes(L, End);
            Classes.resize(Bytes.size());
            S = HighlightCLine(S, Bytes, Classes, nullptr);
            for (size_t I = 0; I < Bytes.size(); ++I)
                if ((Bytes[I] == Open || Bytes[I] == Close) && InCode(Classes[I]) &&
                    !Visit(L + static_cast<uint32_t>(I), Bytes[I]))
                    return;
            const uint32_t Next = Text.NextLine(L);
            if (Next <= L) break;
            L = Next;
        }
    }

    bool Forward(uint32_t Q, uint8_t Open, uint32_t& Partner) {
        const uint8_t Close = static_cast<uint8_t>(PartnerOf(Open));
        const uint32_t Upto =
            static_cast<uint32_t>(std::min<uint64_t>(Text.Length(), uint64_t(Q) + MaxDistance + 1));
        int64_t Depth = 0;
        bool Found = false;
        EachBracket(Text.LineStart(Q), Upto, Open, Close, [&](uint32_t P, uint8_t C) {
            if (P <= Q) return true;
            if (C == Open) {
                ++Depth;
            } else if (Depth-- == 0) {
                Partner = P;
                Found = true;
                return false;
            }
            return true;
        });
        return Found;
    }

    bool Backward(uint32_t Q, uint8_t Close, uint32_t& Partner) {
        const uint8_t Open = static_cast<uint8_t>(PartnerOf(Close));
        const uint32_t Lo = Q > MaxDistance ? Q - MaxDistance : 0;
        int64_t Depth = 0;
        std::vector<uint32_t> Found;  // brackets of one stretch, in text order
        for (uint32_t End = Q; End > Lo;) {
            const uint32_t From =
                Text.LineStart(std::max(Lo, End > BackBlock ? End - BackBlock : 0));
            if (Lo - std::min(Lo, From) > MaxDistance) break;  // one line of megabytes
            Found.clear();
            EachBracket(From, End, Open, Close, [&](uint32_t P, uint8_t) {
                Found.push_back(P);
                return true;
            });
            for (size_t I = Found.size(); I-- > 0;) {
                if (Found[I] < Lo) return false;
                if (Text.At(Found[I]) == Close) {
                    ++Depth;
                } else if (Depth-- == 0) {
                    Partner = Found[I];
                    return true;
                }
            }
            End = From;
        }
        return false;
    }

private:
    TSyntaxCache& Cache;
    const TTextSource& Text;
    uint32_t MaxDistance;
    std::vector<TSyntaxClass> Classes;
};

}  // namespace

TBracketMatch MatchBracket(TSyntaxCache& Cache, uint32_t Cursor, uint32_t MaxDistance) {
    TBracketSearch Search(Cache, MaxDistance);
    TBracketMatch M;
    for (const uint32_t Q : {Cursor, Cursor - 1}) {
        if (Q == UINT32_MAX || !Search.IsCodeBracket(Q)) continue;
        M.OnBracket = true;
        M.Bracket = Q;
        const uint8_t C = Cache.Source().At(Q);
        M.Found = IsOpener(C) ? Search.Forward(Q, C, M.Partner) : Search.Backward(Q, C, M.Partner);
        return M;
    }
    return M;
}
