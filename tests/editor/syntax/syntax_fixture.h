// Helpers for the colouring tests: a text in two pieces (as the editor's
// gap splits it), classes written as one letter a byte, and a reference
// that colours a whole text from its start.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "editor/syntax_c.h"
#include "editor/text_source.h"

// A text whose bytes before Split and from Split on are two runs.
class TSplitText : public TTextSource {
public:
    explicit TSplitText(std::string S = {}, uint32_t Split = 0)
        : Bytes(std::move(S)), Split(Split) {}

    uint32_t Length() const override { return static_cast<uint32_t>(Bytes.size()); }
    std::span<const uint8_t> Run(uint32_t P) const override {
        if (P >= Length()) return {};
        const uint32_t End = P < Split ? std::min(Split, Length()) : Length();
        return {Data() + P, End - P};
    }
    std::span<const uint8_t> RunBefore(uint32_t P) const override {
        P = std::min(P, Length());
        if (P <= Split) return {Data(), P};
        return {Data() + Split, P - Split};
    }

    std::string Bytes;
    uint32_t Split;

private:
    const uint8_t* Data() const { return reinterpret_cast<const uint8_t*>(Bytes.data()); }
};

// One letter per class: Text, Comment, String, cHar, Preprocessor,
// Keyword, tYpe, Number, Register.
inline char ClassLetter(TSyntaxClass C) {
    return "TCSHPKYNR"[static_cast<int>(C)];
}

inline std::string Letters(const std::vector<TSyntaxClass>& Cs) {
    std::string S;
    for (auto C : Cs) S += ClassLetter(C);
    return S;
}

inline std::span<const uint8_t> Bytes(std::string_view S) {
    return {reinterpret_cast<const uint8_t*>(S.data()), S.size()};
}

// The lines of S (split at LF only; the tests use LF texts unless they say).
inline std::vector<std::string> SplitLines(std::string_view S) {
    std::vector<std::string> L;
    size_t B = 0;
    for (size_t I = 0; I <= S.size(); ++I)
        if (I == S.size() || S[I] == '\n') {
            L.emplace_back(S.substr(B, I - B));
            B = I + 1;
        }
    return L;
}

// Colours each line of S in turn from the start: the letters of each line.
inline std::vector<std::string> ColourLines(std::string_view S,
                                            const TAvrRegisters* Regs = nullptr) {
    std::vector<std::string> Out;
    TSyntaxState St;
    for (const auto& L : SplitLines(S)) {
        std::vector<TSyntaxClass> Cs(L.size());
        St = HighlightCLine(St, Bytes(L), Cs, Regs);
        Out.push_back(Letters(Cs));
    }
    return Out;
}

// The state at the start of every line of Text, worked out from the start
// line after line, with the line rules of the editor (CR, LF, CR LF, LF CR).
inline std::vector<std::pair<uint32_t, TSyntaxState>> ReferenceStates(const TTextSource& Text) {
    std::vector<std::pair<uint32_t, TSyntaxState>> R;
    TSyntaxState S;
    uint32_t P = 0;
    std::vector<uint8_t> Buf;
    for (;;) {
        R.emplace_back(P, S);
        const uint32_t E = Text.LineEnd(P);
        Buf.resize(E - P);
        Text.Copy(P, Buf.data(), Buf.size());
        S = AdvanceCLine(S, Buf);
        if (E >= Text.Length()) break;
        P = Text.NextLine(P);
    }
    return R;
}
