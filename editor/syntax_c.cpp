#include "editor/syntax_c.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "editor/avr_registers.h"

namespace {

// Sorted for binary search.
constexpr std::string_view Keywords[] = {
    "_Alignas",      "_Alignof",   "_Atomic",  "_Generic",      "_Noreturn",     "_Static_assert",
    "_Thread_local", "__asm",      "__asm__",  "__attribute__", "__extension__", "__flash",
    "__inline",      "__inline__", "__memx",   "__restrict",    "__restrict__",  "__typeof__",
    "__volatile__",  "asm",        "auto",     "break",         "case",          "const",
    "continue",      "default",    "do",       "else",          "enum",          "extern",
    "for",           "goto",       "if",       "inline",        "register",      "restrict",
    "return",        "sizeof",     "static",   "struct",        "switch",        "typedef",
    "typeof",        "union",      "volatile", "while",
};
// Sorted by byte value as well: capitals, then _, then small letters, with digits before them all,
// so int8_t stands before int_fast16_t. No entry in either table starts with a capital, which Word
// relies on.
constexpr std::string_view TypeNames[] = {
    "_Bool",         "_Complex",     "_Imaginary",     "__int24",        "__uint24",
    "bool",          "char",         "double",         "float",          "int",
    "int16_t",       "int32_t",      "int64_t",        "int8_t",         "int_fast16_t",
    "int_fast32_t",  "int_fast64_t", "int_fast8_t",    "int_least16_t",  "int_least32_t",
    "int_least64_t", "int_least8_t", "intmax_t",       "intptr_t",       "long",
    "ptrdiff_t",     "short",        "signed",         "size_t",         "uint16_t",
    "uint32_t",      "uint64_t",     "uint8_t",        "uint_fast16_t",  "uint_fast32_t",
    "uint_fast64_t", "uint_fast8_t", "uint_least16_t", "uint_least32_t", "uint_least64_t",
    "uint_least8_t", "uintmax_t",    "uintptr_t",      "unsigned",       "void",
    "wchar_t",
};

// Whole-word, case-sensitive lookup by halving; an entry out of order in Table could make it miss
// words that are there.
template <size_t N>
bool In(const std::string_view (&Table)[N], std::string_view S) {
    return std::binary_search(std::begin(Table), std::end(Table), S);
}

bool IsDigit(uint8_t C) {
    return C >= '0' && C <= '9';
}
bool IsHex(uint8_t C) {
    return IsDigit(C) || (C >= 'a' && C <= 'f') || (C >= 'A' && C <= 'F');
}
bool IsAlpha(uint8_t C) {
    return (C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z');
}
// Letters, digits, _ and $ (which the compiler takes in names), and the
// bytes of UTF-8 names.
bool IsIdent(uint8_t C) {
    return IsAlpha(C) || IsDigit(C) || C == '_' || C == '$' || C >= 0x80;
}
// Bytes from 0x80 up count as a start too, so a UTF-8 name is taken whole and not byte by byte.
bool IsIdentStart(uint8_t C) {
    return IsIdent(C) && !IsDigit(C);
}
bool IsBlank(uint8_t C) {
    return C == ' ' || C == '\t' || C == '\f' || C == '\v';
}

// Bytes that can change the lexer's state in code: everything else is
// skipped when only the state is wanted.
constexpr std::array<bool, 256> StateBytes = [] {
    // The * and the backslash are missing on purpose: they matter only inside a comment or
    // literal, where BlockComment and Literal look for them. A # counts only at the line's start,
    // which DirectiveStart handles.
    std::array<bool, 256> T{};
    T['/'] = T['"'] = T['\''] = true;
    return T;
}();

size_t Span(std::string_view S, size_t I, bool (*Pred)(uint8_t)) {
    while (I < S.size() && Pred(static_cast<uint8_t>(S[I]))) ++I;
    return I;
}

bool IsUnsigned(char C) {
    return C == 'u' || C == 'U';
}

// u, l, ll in either order (ll in one case), or nothing.
bool IsIntSuffix(std::string_view S) {
    // The empty string passes, so a lone u is accepted; mixed case such as lL is not.
    auto Longs = [](std::string_view T) {
        return T.empty() || T == "l" || T == "L" || T == "ll" || T == "LL";
    };
    // One u is taken off, at the front or else at the back: "ull" leaves "ll" and passes, "uu"
    // leaves "u" and fails.
    if (!S.empty() && IsUnsigned(S.front())) return Longs(S.substr(1));
    if (!S.empty() && IsUnsigned(S.back())) return Longs(S.substr(0, S.size() - 1));
    return Longs(S);
}

// Fixed-point: [u] [h | l | ll] (k | r).
bool IsFixedSuffix(std::string_view S) {
    // Nothing at all is no fixed-point suffix; the k or r is required. For "uhk" the k goes first,
    // then the u, and the "h" left over is a valid size.
    if (S.empty()) return false;
    const char Last = S.back();
    if (Last != 'k' && Last != 'K' && Last != 'r' && Last != 'R') return false;
    S.remove_suffix(1);
    if (!S.empty() && IsUnsigned(S.front())) S.remove_prefix(1);
    return S.empty() || S == "h" || S == "H" || S == "l" || S == "L" || S == "ll" || S == "LL";
}

bool IsFloatSuffix(std::string_view S) {
    return S.empty() || S == "f" || S == "F" || S == "l" || S == "L" || S == "df" || S == "DF" ||
           S == "dd" || S == "DD" || S == "dl" || S == "DL" || IsFixedSuffix(S);
}

// One i or j (imaginary) may stand before or after the other suffix letters.
std::string_view WithoutImaginary(std::string_view S) {
    // At most one letter is removed, the last one before the first. A second stays and fails the
    // suffix tests: "ii" becomes "i", which no suffix matches.
    auto Imag = [](char C) { return C == 'i' || C == 'I' || C == 'j' || C == 'J'; };
    if (!S.empty() && Imag(S.back())) return S.substr(0, S.size() - 1);
    if (!S.empty() && Imag(S.front())) return S.substr(1);
    return S;
}

// S is everything after the digits and must be used up by the suffix, so the "f" of "10f" makes
// that number malformed.
bool IsIntegerTail(std::string_view S) {
    S = WithoutImaginary(S);
    return IsIntSuffix(S) || IsFixedSuffix(S);
}

bool IsFloatTail(std::string_view S) {
    return IsFloatSuffix(WithoutImaginary(S));
}

// [+-] digits after an exponent letter at S[I - 1]; npos when malformed.
size_t Exponent(std::string_view S, size_t I) {
    if (I < S.size() && (S[I] == '+' || S[I] == '-')) ++I;
    const size_t D = Span(S, I, IsDigit);
    return D == I ? std::string_view::npos : D;
}

// The end of the preprocessing number at I: digits, letters, _, . and a
// sign after an exponent letter.
size_t PpNumberEnd(const uint8_t* S, size_t N, size_t I) {
    while (I < N) {
        const uint8_t C = S[I];
        if ((C == '+' || C == '-') &&
            (S[I - 1] == 'e' || S[I - 1] == 'E' || S[I - 1] == 'p' || S[I - 1] == 'P'))
            ++I;
        else if (IsAlpha(C) || IsDigit(C) || C == '_' || C == '.')
            ++I;
        else
            break;
    }
    return I;
}

template <bool Colour>
class TLineLexer {
public:
    TLineLexer(TSyntaxState In, std::span<const uint8_t> Line, std::span<TSyntaxClass> Out,
               const TAvrRegisters* Regs)
        : S(Line.data()), Full(Line.size()), Out(Out.data()), OutN(Out.size()), Regs(Regs) {
        Mode = In.Mode();
        Directive = In.InDirective();
        Escaped = In.Bits & TSyntaxState::Escape;
        Skip = In.Skip;
        // A backslash ending the line, blanks after it allowed, joins the
        // next line on: the lexer reads the line without it.
        size_t K = Full;
        while (K > 0 && IsBlank(S[K - 1])) --K;
        Spliced = K > 0 && S[K - 1] == '\\';
        N = Spliced ? K - 1 : Full;
    }

    TSyntaxState Run() {
        size_t I = 0;
        switch (Mode) {
            case TSyntaxState::BlockComment:
                I = BlockComment(0, 0);
                break;
            case TSyntaxState::LineComment:
                Paint(0, N, TSyntaxClass::Comment);
                I = N;
                break;
            case TSyntaxState::String:
            case TSyntaxState::Char:
                I = Literal(0, 0, Escaped);
                break;
            default:
                if (!Directive) I = DirectiveStart();
                break;
        }
        while (I < N) I = Token(I);
        Paint(N, Full, EndClass());
        // A line of a disabled block is comment, all of it; the directive
        // that ends the block is not.
        if (Skip > 0 && !Opened) Paint(0, Full, TSyntaxClass::Comment);
        TSyntaxState Out = EndState();
        Out.Skip = Skip;
        return Out;
    }

private:
    TSyntaxClass Base() const {
        return Directive ? TSyntaxClass::Preprocessor : TSyntaxClass::Text;
    }

    // Compiles to nothing when Colour is false, which is why Out may be null there. Clipping to
    // OutN limits the painting only; the lexer still reads to the end for the state. Later calls
    // overwrite earlier ones.
    void Paint(size_t From, size_t To, TSyntaxClass C) {
        if constexpr (Colour) {
            To = std::min(To, OutN);
            for (size_t I = From; I < To; ++I) Out[I] = C;
        }
    }

    // A # first on the line (after blanks) opens a directive. After an
    // include, the <header> is coloured as a string.
    size_t DirectiveStart() {
        size_t I = 0;
        while (I < N && IsBlank(S[I])) ++I;
        if (I >= N || S[I] != '#') return 0;
        Directive = true;
        ++I;
        while (I < N && IsBlank(S[I])) ++I;
        const size_t Name = I;
        while (I < N && IsIdent(S[I])) ++I;
        const std::string_view Word(reinterpret_cast<const char*>(S + Name), I - Name);
        Conditional(Word, I);
        Paint(0, I, TSyntaxClass::Preprocessor);
        if (Word != "include" && Word != "include_next" && Word != "import") return I;
        while (I < N && IsBlank(S[I])) ++I;
        Paint(0, I, TSyntaxClass::Preprocessor);
        if (I < N && S[I] == '<') {
            const void* Close = std::memchr(S + I, '>', N - I);
            if (Close) {
                const size_t E = static_cast<size_t>(static_cast<const uint8_t*>(Close) - S) + 1;
                Paint(I, E, TSyntaxClass::String);
                return E;
            }
        }
        return I;
    }

    // Counts the conditional directive Word (its name ends at I) into Skip:
    // "#if 0" opens a disabled block, conditionals inside it nest, and the
    // #else, #elif or #endif of the block's own #if ends it.
    void Conditional(std::string_view Word, size_t I) {
        if (Skip == 0) {
            if (Word != "if") return;
            while (I < N && IsBlank(S[I])) ++I;
            if (I >= N || S[I] != '0') return;
            ++I;
            while (I < N && IsBlank(S[I])) ++I;
            // Only a comment may follow the 0.
            if (I < N && !(S[I] == '/' && I + 1 < N && (S[I + 1] == '/' || S[I + 1] == '*')))
                return;
            Skip = 1;
            Opened = true;  // this line itself is live
            return;
        }
        if (Word == "if" || Word == "ifdef" || Word == "ifndef") {
            if (Skip < UINT16_MAX) ++Skip;
        } else if (Word == "endif") {
            if (--Skip == 0) Opened = true;
        } else if (Skip == 1 &&
                   (Word == "else" || Word == "elif" || Word == "elifdef" || Word == "elifndef")) {
            Skip = 0;
            Opened = true;
        }
    }

    // The comment body from I on (its opening, if any, from Start). Ends
    // after the closing */ or at the line's end.
    size_t BlockComment(size_t Start, size_t I) {
        // Set before the search, so that running out of line leaves the comment open for the next
        // one.
        Mode = TSyntaxState::BlockComment;
        while (I < N) {
            const void* Star = std::memchr(S + I, '*', N - I);
            if (!Star) {
                I = N;
                break;
            }
            I = static_cast<size_t>(static_cast<const uint8_t*>(Star) - S) + 1;
            if (I < N && S[I] == '/') {
                ++I;
                Mode = TSyntaxState::Code;
                break;
            }
        }
        Paint(Start, I, TSyntaxClass::Comment);
        return I;
    }

    // A literal's body from I on, its opening (quote and prefix) from
    // Start; Mode says which quote ends it. With Skip, the first byte is
    // escaped by the previous line.
    size_t Literal(size_t Start, size_t I, bool Skip) {
        const uint8_t Quote = Mode == TSyntaxState::String ? '"' : '\'';
        const TSyntaxClass C =
            Mode == TSyntaxState::String ? TSyntaxClass::String : TSyntaxClass::Char;
        Escaped = false;
        // If the line has no byte to skip, the escape stays pending and goes to the following
        // line, provided this one is joined to it.
        if (Skip && I < N)
            ++I;
        else if (Skip)
            Escaped = true;
        while (I < N) {
            const uint8_t B = S[I];
            if (B == '\\') {
                // The else case arises only on a joined line. With two backslashes at its end, the
                // last joins the lines and the one before it, at N - 1, escapes the first byte of
                // the next line.
                if (I + 1 < N) {
                    I += 2;
                    continue;
                }
                Escaped = true;  // the escaped byte is on the next line
                I = N;
                break;
            }
            ++I;
            if (B == Quote) {
                // Without a closing quote Mode stays String or Char, and EndState decides whether
                // the literal goes on.
                Mode = TSyntaxState::Code;
                break;
            }
        }
        Paint(Start, I, C);
        return I;
    }

    size_t Token(size_t I) {
        // What this skips can't change the state. A / that opens no comment still gets here and is
        // stepped over at the end.
        if constexpr (!Colour) {
            while (I < N && !StateBytes[S[I]]) ++I;
            if (I >= N) return N;
        }
        const uint8_t C = S[I];
        if (C == '/' && I + 1 < N && S[I + 1] == '*') return BlockComment(I, I + 2);
        if (C == '/' && I + 1 < N && S[I + 1] == '/') {
            Mode = TSyntaxState::LineComment;
            Paint(I, N, TSyntaxClass::Comment);
            return N;
        }
        if (C == '"' || C == '\'') {
            Mode = C == '"' ? TSyntaxState::String : TSyntaxState::Char;
            return Literal(I, I + 1, false);
        }
        if constexpr (Colour) {
            if (IsIdentStart(C)) return Word(I);
            if (IsDigit(C) || (C == '.' && I + 1 < N && IsDigit(S[I + 1]))) {
                // The first byte is already known to belong to the number, so the scan starts one
                // further on, as PpNumberEnd needs.
                const size_t E = PpNumberEnd(S, N, I + 1);
                const std::string_view Num(reinterpret_cast<const char*>(S + I), E - I);
                Paint(I, E,
                      Directive        ? TSyntaxClass::Preprocessor
                      : IsCNumber(Num) ? TSyntaxClass::Number
                                       : TSyntaxClass::Text);
                return E;
            }
        }
        // Every path moves at least one byte on, or the loop in Run would not end.
        Paint(I, I + 1, Base());
        return I + 1;
    }

    // A name, or the prefix of a literal (L"", u8"", U'').
    size_t Word(size_t I) {
        size_t E = I;
        while (E < N && IsIdent(S[E])) ++E;
        const std::string_view W(reinterpret_cast<const char*>(S + I), E - I);
        // Checked before the tables, and inside directives too, so that the prefix gets the
        // literal's colour. The prefix must be the whole word: in FOOL"x" the name and the literal
        // are coloured apart.
        if (E < N && (S[E] == '"' || S[E] == '\'') &&
            (W == "L" || W == "u" || W == "U" || W == "u8")) {
            Mode = S[E] == '"' ? TSyntaxState::String : TSyntaxState::Char;
            return Literal(I, E + 1, false);
        }
        TSyntaxClass C = Base();
        if (!Directive) {
            // A name with a capital first can only be a register, as neither table holds one;
            // _Bool starts with _ and goes to the tables.
            if (W[0] >= 'A' && W[0] <= 'Z') {
                if (Regs && Regs->Contains(W)) C = TSyntaxClass::Register;
            } else if (In(Keywords, W)) {
                C = TSyntaxClass::Keyword;
            } else if (In(TypeNames, W)) {
                C = TSyntaxClass::Type;
            }
        }
        Paint(I, E, C);
        return E;
    }

    TSyntaxClass EndClass() const {
        switch (Mode) {
            case TSyntaxState::BlockComment:
            case TSyntaxState::LineComment:
                return TSyntaxClass::Comment;
            case TSyntaxState::String:
                return TSyntaxClass::String;
            case TSyntaxState::Char:
                return TSyntaxClass::Char;
            default:
                return Base();
        }
    }

    TSyntaxState EndState() const {
        const uint8_t Dir = Directive ? TSyntaxState::Directive : 0;
        switch (Mode) {
            case TSyntaxState::BlockComment:
                return {static_cast<uint8_t>(TSyntaxState::BlockComment | Dir)};
            case TSyntaxState::LineComment:
                return {static_cast<uint8_t>(Spliced ? TSyntaxState::LineComment | Dir : 0)};
            case TSyntaxState::String:
            case TSyntaxState::Char:
                if (!Spliced) return {};  // unterminated: it ends with the line
                return {static_cast<uint8_t>(Mode | Dir | (Escaped ? TSyntaxState::Escape : 0))};
            default:
                return {static_cast<uint8_t>(Spliced ? Dir : 0)};
        }
    }

    const uint8_t* S;
    size_t Full;  // the line's length
    size_t N;     // the length without a joining backslash
    TSyntaxClass* Out;
    size_t OutN;
    const TAvrRegisters* Regs;
    uint8_t Mode = TSyntaxState::Code;
    bool Directive = false;
    bool Escaped = false;
    bool Spliced = false;
    uint16_t Skip = 0;
    bool Opened = false;  // the line opened or closed a disabled block
};

}  // namespace

TSyntaxState HighlightCLine(TSyntaxState In, std::span<const uint8_t> Line,
                            std::span<TSyntaxClass> Out, const TAvrRegisters* Regs) {
    return TLineLexer<true>(In, Line, Out, Regs).Run();
}

// No output span or register table is needed: this form paints nothing and never calls Word.
TSyntaxState AdvanceCLine(TSyntaxState In, std::span<const uint8_t> Line) {
    return TLineLexer<false>(In, Line, {}, nullptr).Run();
}

uint8_t SyntaxAttribute(TSyntaxClass C, uint8_t Normal) {
    // Foregrounds by class, in the order of TSyntaxClass; 0 keeps Normal's.
    static constexpr uint8_t Fore[SyntaxClassCount] = {0x0, 0x7, 0xA, 0xA, 0xB, 0xF, 0xF, 0xC, 0xD};
    // Only the low four bits are replaced: a comment on Normal 0x1E gives 0x17. As 0 means "keep",
    // no class can be drawn in colour 0. A new class needs its entry in Fore at the matching
    // place.
    const uint8_t F = Fore[static_cast<int>(C)];
    return F ? static_cast<uint8_t>((Normal & 0xF0) | F) : Normal;
}

bool IsCSourceName(std::string_view FileName) {
    // Three characters at least, so that there is one before the dot to look at below.
    if (FileName.size() < 3 || FileName[FileName.size() - 2] != '.') return false;
    const char E = FileName.back();
    const char Before = FileName[FileName.size() - 3];
    // ".c" alone, or a directory's "/.c", is no source name.
    if (Before == '/') return false;
    return E == 'c' || E == 'C' || E == 'h' || E == 'H';
}

bool IsCKeyword(std::string_view S) {
    return In(Keywords, S);
}
bool IsCTypeName(std::string_view S) {
    return In(TypeNames, S);
}

// Each form counts its digits, then hands the rest to a suffix test that must match all of it. A
// sign in front is not part of the number.
bool IsCNumber(std::string_view S) {
    if (S.empty() || !(IsDigit(static_cast<uint8_t>(S[0])) || S[0] == '.')) return false;
    if (S.size() >= 2 && S[0] == '0' && (S[1] == 'x' || S[1] == 'X')) {
        size_t I = Span(S, 2, IsHex);
        size_t Digits = I - 2;
        const bool Dot = I < S.size() && S[I] == '.';
        if (Dot) {
            // In "0x1.8p3" the whole part ends at 3 and the fraction at 5, so Digits is 1 + 5 - 3
            // - 1 = 2. Either part may be empty, but not both.
            const size_t F = Span(S, I + 1, IsHex);
            Digits += F - I - 1;
            I = F;
        }
        if (Digits == 0) return false;
        if (I < S.size() && (S[I] == 'p' || S[I] == 'P')) {
            I = Exponent(S, I + 1);
            return I != std::string_view::npos && IsFloatTail(S.substr(I));
        }
        // A hexadecimal fraction needs its p exponent: "0x1.8" is refused.
        return !Dot && IsIntegerTail(S.substr(I));
    }
    if (S.size() >= 2 && S[0] == '0' && (S[1] == 'b' || S[1] == 'B')) {
        const size_t I = Span(S, 2, [](uint8_t C) { return C == '0' || C == '1'; });
        // I > 2 asks for at least one digit; in "0b12" the scan stops at the 2, which is no
        // suffix.
        return I > 2 && IsIntegerTail(S.substr(I));
    }
    size_t I = Span(S, 0, IsDigit);
    const size_t Whole = I;
    size_t Digits = I;
    const bool Dot = I < S.size() && S[I] == '.';
    if (Dot) {
        const size_t F = Span(S, I + 1, IsDigit);
        Digits += F - I - 1;
        I = F;
    }
    if (Digits == 0) return false;
    bool Exp = false;
    if (I < S.size() && (S[I] == 'e' || S[I] == 'E')) {
        I = Exponent(S, I + 1);
        // Has to return here: substr throws on npos.
        if (I == std::string_view::npos) return false;
        Exp = true;
    }
    // Comes before the octal test because a leading 0 means nothing in a floating constant: "09.5"
    // is fine, "09" is not.
    if (Dot || Exp) return IsFloatTail(S.substr(I));
    // An integer with a leading 0 is octal.
    if (S[0] == '0' && S.substr(0, Whole).find_first_of("89") != std::string_view::npos)
        return false;
    return IsIntegerTail(S.substr(I));
}
