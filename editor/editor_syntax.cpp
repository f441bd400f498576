// What an editor does for C sources: keeps the colouring states in step with
// every edit, widens a redraw when an edit changes how the lines below are
// coloured, and finds, shows and jumps to matching brackets.
#include "editor/bracket_match.h"
#include "editor/editor.h"
#include "editor/editor_text.h"
#include "editor/syntax_cache.h"

namespace {

// A key walks at most this much text for a colouring state (about a
// millisecond); the idle work walks this much a slice.
constexpr uint32_t KeyWalkBytes = 1u << 20;
constexpr uint32_t IdleWalkBytes = 2u << 20;

}  // namespace

void TEditor::SetCSource(bool On) {
    if (On == CSource) return;
    CSource = On;
    if (On) {
        SyntaxText = std::make_unique<TEditorText>(*this);
        Syntax = std::make_unique<TSyntaxCache>(*SyntaxText, SyntaxRegisters);
        Syntax->WalkLimit = KeyWalkBytes;
    } else {
        Syntax.reset();
        SyntaxText.reset();
    }
    ShownPartner = NoPartner;
    RowEnds.clear();
    Update(ufView);
}

bool TEditor::SyntaxIdle() {
    if (!Syntax || !Colouring()) return false;
    const bool More = Syntax->Advance(IdleWalkBytes);
    if (ColoursGuessed && (!More || Syntax->Settled(DrawPtr))) {
        ColoursGuessed = false;
        DrawView();
        // With all the text walked, what is still a guess stays one until
        // the lines are drawn again: no redraw after redraw.
        if (!More) ColoursGuessed = false;
    }
    return More;
}

void TEditor::TextEdited(uint32_t Pos, uint32_t Removed, uint32_t Inserted) {
    if (Syntax) Syntax->Edited(Pos, Removed, Inserted);
    if (!PlacedNotes.empty()) NotePlaces.Edited(Pos, Removed, Inserted);
    if (OnEdited) OnEdited(Pos, Removed, Inserted);
}

void TEditor::TextReplaced() {
    if (Syntax) Syntax->Reset();
    RowEnds.clear();
    ShownPartner = NoPartner;
    PlacedNotes.clear();
    NotePlaces.Clear();
    if (OnReplaced) OnReplaced();
}

void TEditor::DrawCursorLine() {
    const int32_t Row = CurPos.Y - Delta.Y;
    const bool Known = Row >= 0 && static_cast<size_t>(Row) < RowEnds.size() &&
                       RowEnds[static_cast<size_t>(Row)] != NoRowState;
    const uint32_t Before = Known ? RowEnds[static_cast<size_t>(Row)] : NoRowState;
    DrawLines(Row, 1, CursorLineStart());
    if (!Colouring() || Row < 0 || Row >= Size.Y) return;
    // "/*" typed, or a quote, or a backslash at the end: what follows is
    // coloured differently now.
    if (!Known || RowEnds[static_cast<size_t>(Row)] != Before)
        DrawLines(Row + 1, Size.Y - Row - 1, NextLine(CursorLineStart()));
}

TEditor::TBracketPair TEditor::CursorBrackets() {
    TBracketPair R;
    if (!Syntax) return R;
    const TBracketMatch M = MatchBracket(*Syntax, CurPtr);
    if (M.OnBracket && M.Found) R = {true, M.Bracket, M.Partner};
    return R;
}

void TEditor::TrackBrackets() {
    const TBracketPair Pair = CursorBrackets();
    const uint32_t Partner = Pair.Found ? Pair.Partner : NoPartner;
    if (Partner == ShownPartner) return;
    ShownPartner = Partner;
    UpdateFlags |= ufView;
}

void TEditor::Jump_To_Partner(bool BracketBefore, uint8_t SelectMode) {
    if (!Syntax) return;
    // A jump asked for goes by states known right, however far the walk.
    struct TExact {
        TSyntaxCache& C;
        uint32_t Limit = C.WalkLimit;
        explicit TExact(TSyntaxCache& Cache) : C(Cache) { C.WalkLimit = UINT32_MAX; }
        ~TExact() { C.WalkLimit = Limit; }
    } Exact(*Syntax);
    TBracketMatch M;
    if (BracketBefore && CurPtr > 0) {
        // The bracket just before the cursor, when there is one in code.
        M = MatchBracket(*Syntax, CurPtr - 1);
        if (M.Bracket != CurPtr - 1) M = {};
    }
    if (!M.OnBracket) M = MatchBracket(*Syntax, CurPtr);
    if (M.OnBracket && M.Found) SetCurPtr(M.Partner, SelectMode);
}
