// Random key sequences into an editor, checked after every key against a
// small model of the text: the editor's text, its cursor and its line and
// column must be the model's, and nothing may crash or trip a sanitizer.
//
// The keys are those whose effect the model follows exactly: printable
// characters (ASCII, a code page byte that is no UTF-8, and characters of
// two and three bytes typed as Unicode), Enter, Backspace, Del, the arrows,
// Home/End, PgUp/PgDn, text start and end, word moves, the delete-word,
// -line, -to-start and -to-end commands and Ins (overwrite). A character
// is a valid UTF-8 sequence or a byte that is none; columns count
// characters. Blanks are left out on purpose: the editor drops the blanks
// at the end of the line the cursor leaves, a rule whose exact reach is not
// the model's business; without blanks it never fires. The text is C, so
// its colours and bracket pairs are worked out on every draw. Pastes of the
// input's bytes go in as they stand, CR, LF and CR LF as one line break
// each; blanks, tabs and the other control bytes are left out of them (the
// editor steps over any two bytes adding up to 23, as over CR LF, in one).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "editor/editor.h"
#include "editor/utf8_text.h"
#include "tui/terminal/grapheme.h"
#include "view_test_util.h"

namespace {

constexpr int ViewRows = 6;
constexpr uint16_t LineLimit = 12;  // MaxLineChars: typing stops there

// The text as a plain string with '\n' line ends, and a cursor in it.
struct TModel {
    std::string Text;
    size_t Cur = 0;
    bool Overwrite = false;

    size_t LineStart(size_t P) const {
        const size_t B = P == 0 ? std::string::npos : Text.rfind('\n', P - 1);
        return B == std::string::npos ? 0 : B + 1;
    }
    size_t LineEnd(size_t P) const {
        const size_t E = Text.find('\n', P);
        return E == std::string::npos ? Text.size() : E;
    }
    size_t NextLine(size_t P) const { return std::min(LineEnd(P) + 1, Text.size()); }
    size_t Row() const {
        return static_cast<size_t>(
            std::count(Text.begin(), Text.begin() + static_cast<std::ptrdiff_t>(Cur), '\n'));
    }
    static bool Word(char C) { return static_cast<uint8_t>(C) > 32; }

    // Characters: whole ones, as the cluster walk over one string finds
    // them (the editor walks its gap buffer).
    size_t CharLen(size_t P) const { return GraphemeNext(Text, P) - P; }
    size_t NextChar(size_t P) const { return P < Text.size() ? P + CharLen(P) : P; }
    size_t PrevChar(size_t P) const {
        // Walk the line from its start: stepping back must agree with that.
        size_t Q = LineStart(P == 0 ? 0 : P - 1), Last = Q;
        while (Q < P) {
            Last = Q;
            Q = NextChar(Q);
        }
        return P == 0 ? 0 : Last;
    }
    size_t Chars(size_t A, size_t B) const {
        size_t N = 0;
        for (; A < B; A = NextChar(A)) ++N;
        return N;
    }

    void Type(const std::string& Bytes) {
        if (Chars(LineStart(Cur), LineEnd(Cur)) >= LineLimit) return;
        if (Overwrite && Cur != LineEnd(Cur))
            Text.replace(Cur, CharLen(Cur), Bytes);
        else
            Text.insert(Cur, Bytes);
        Cur += Bytes.size();
    }
    void Type(char C) { Type(std::string(1, C)); }
    void Erase(size_t From, size_t To) {
        Text.erase(From, To - From);
        Cur = From;
    }
    // Up or down by Count lines keeping the column; past the first line
    // the cursor goes to the start of the text, past the last to its end.
    void MoveLines(long Count) {
        const size_t Col = Chars(LineStart(Cur), Cur);
        size_t Start = LineStart(Cur);
        for (; Count < 0; ++Count) {
            if (Start == 0) {
                Cur = 0;
                return;
            }
            Start = LineStart(Start - 1);
        }
        for (; Count > 0; --Count) {
            if (LineEnd(Start) == Text.size()) {
                Cur = Text.size();
                return;
            }
            Start = LineEnd(Start) + 1;
        }
        Cur = Start;
        for (size_t I = 0; I < Col && Cur < LineEnd(Start); ++I) Cur = NextChar(Cur);
    }
    size_t NextWord(size_t P) const {
        while (P < Text.size() && Word(Text[P])) ++P;
        while (P < Text.size() && !Word(Text[P])) ++P;
        return P;
    }
    size_t PrevWord(size_t P) const {
        while (P > 0 && !Word(Text[P - 1])) --P;
        while (P > 0 && Word(Text[P - 1])) --P;
        return P;
    }
};

struct TKey {
    uint16_t Code;
    void (*Apply)(TModel&);
    char32_t CodePoint = 0;  // a character typed as Unicode
};

// clang-format off
const TKey Keys[] = {
    {'a', [](TModel& M) { M.Type('a'); }},
    {'b', [](TModel& M) { M.Type('b'); }},
    {'.', [](TModel& M) { M.Type('.'); }},
    {0xE9, [](TModel& M) { M.Type('\xE9'); }},
    {0x84, [](TModel& M) { M.Type("\xC3\xA4"); }, U'\u00E4'},
    {'?', [](TModel& M) { M.Type("\xE2\x82\xAC"); }, U'\u20AC'},
    {'(', [](TModel& M) { M.Type('('); }},
    {'}', [](TModel& M) { M.Type('}'); }},
    {'/', [](TModel& M) { M.Type('/'); }},
    {'*', [](TModel& M) { M.Type('*'); }},
    {'"', [](TModel& M) { M.Type('"'); }},
    {kbEnter, [](TModel& M) { M.Text.insert(M.Cur++, 1, '\n'); }},
    {kbBack, [](TModel& M) { if (M.Cur > 0) M.Erase(M.PrevChar(M.Cur), M.Cur); }},
    {kbDel, [](TModel& M) { if (M.Cur < M.Text.size()) M.Erase(M.Cur, M.NextChar(M.Cur)); }},
    {kbLeft, [](TModel& M) { M.Cur = M.PrevChar(M.Cur); }},
    {kbRight, [](TModel& M) { M.Cur = M.NextChar(M.Cur); }},
    {kbUp, [](TModel& M) { M.MoveLines(-1); }},
    {kbDown, [](TModel& M) { M.MoveLines(1); }},
    {kbPgUp, [](TModel& M) { M.MoveLines(-(ViewRows - 1)); }},
    {kbPgDn, [](TModel& M) { M.MoveLines(ViewRows - 1); }},
    {kbHome, [](TModel& M) { M.Cur = M.LineStart(M.Cur); }},
    {kbEnd, [](TModel& M) { M.Cur = M.LineEnd(M.Cur); }},
    {kbCtrlPgUp, [](TModel& M) { M.Cur = 0; }},
    {kbCtrlPgDn, [](TModel& M) { M.Cur = M.Text.size(); }},
    {kbCtrlLeft, [](TModel& M) { M.Cur = M.PrevWord(M.Cur); }},
    {kbCtrlRight, [](TModel& M) { M.Cur = M.NextWord(M.Cur); }},
    {kbCtrlT, [](TModel& M) { M.Erase(M.Cur, M.NextWord(M.Cur)); }},
    {kbCtrlY, [](TModel& M) { M.Erase(M.LineStart(M.Cur), M.NextLine(M.Cur)); }},
    {kbCtrlBack, [](TModel& M) { M.Erase(M.LineStart(M.Cur), M.Cur); }},
    {kbIns, [](TModel& M) { M.Overwrite = !M.Overwrite; }},
};
// clang-format on
constexpr size_t KeyCount = sizeof Keys / sizeof Keys[0];
// One code past the table: Ctrl+Q Y, delete to the end of the line.
constexpr size_t DelEndKey = KeyCount;
// Two past it: a paste of the bytes that follow (the next byte says how many).
constexpr size_t PasteKey = KeyCount + 1;

// The bytes of a paste, and in Model the text the paste must give: no
// blanks or control bytes but line ends (see above), each line end one LF.
std::string PasteText(const uint8_t* Data, size_t Size, std::string& Model) {
    std::string Pasted(reinterpret_cast<const char*>(Data), Size);
    for (char& C : Pasted)
        if (static_cast<uint8_t>(C) <= ' ' && C != '\r' && C != '\n') C = 'x';
    Model.clear();
    for (size_t I = 0; I < Pasted.size(); ++I) {
        const char C = Pasted[I];
        Model.push_back(C == '\r' ? '\n' : C);
        if (C == '\r' && I + 1 < Pasted.size() && Pasted[I + 1] == '\n') ++I;
    }
    return Pasted;
}

std::string EditorText(const TEditor& E) {
    std::string S;
    S.reserve(E.BufLen);
    for (uint32_t P = 0; P < E.BufLen; ++P) S += static_cast<char>(E.BufChar(P));
    return S;
}

void Press(TEditor& E, uint16_t Code, char32_t CodePoint = 0) {
    TEvent Ev = vt::Key(Code);
    Ev.KeyDown.CodePoint = CodePoint;
    E.HandleEvent(Ev);
}

[[noreturn]] void Mismatch(const char* What, const TModel& M, const TEditor& E) {
    std::fprintf(stderr, "%s differs: model cursor %zu, editor cursor %u\n", What, M.Cur, E.CurPtr);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    MaxLineChars = LineLimit;
    vt::TTestRoot Root(24, ViewRows + 2);
    TEditor* E = Root.Insert(std::make_unique<TEditor>(TRect(1, 1, 23, 1 + ViewRows), nullptr,
                                                       nullptr, nullptr, MinBufLength));
    E->SetCSource(true);
    TModel M;
    for (size_t I = 0; I < Size; ++I) {
        const size_t Pick = Data[I] % (KeyCount + 2);
        if (Pick == PasteKey) {
            size_t Length = 0;
            if (I + 1 < Size) {
                ++I;
                Length = std::min<size_t>(Data[I] % 16, Size - I - 1);
            }
            std::string Model;
            TEvent Ev = vt::Paste(PasteText(Data + I + 1, Length, Model));
            I += Length;
            E->HandleEvent(Ev);
            M.Text.insert(M.Cur, Model);
            M.Cur += Model.size();
        } else if (Pick == DelEndKey) {
            Press(*E, kbCtrlQ);
            Press(*E, 'Y');
            M.Erase(M.Cur, M.LineEnd(M.Cur));
        } else {
            Press(*E, Keys[Pick].Code, Keys[Pick].CodePoint);
            Keys[Pick].Apply(M);
        }
        if (EditorText(*E) != M.Text) Mismatch("text", M, *E);
        if (E->CurPtr != M.Cur) Mismatch("cursor", M, *E);
        if (E->Overwrite != M.Overwrite) Mismatch("overwrite mode", M, *E);
        const size_t Col = M.Chars(M.LineStart(M.Cur), M.Cur);
        if (static_cast<size_t>(E->CurPos.X) != Col || static_cast<size_t>(E->CurPos.Y) != M.Row())
            Mismatch("line or column", M, *E);
        // Every few keys the screen is drawn, so drawing is fuzzed too.
        if (I % 8 == 7) TScreen::Flush();
    }
    TScreen::Flush();
    return 0;
}
