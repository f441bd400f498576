#include "editor/editor.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <vector>

#include "editor/editor_text.h"
#include "editor/indicator.h"
#include "editor/syntax_cache.h"
#include "tui/core/cell_clusters.h"
#include "tui/terminal/cp437.h"
#include "tui/widgets/scroll_bar.h"
#include "tui/widgets/utf8_cells.h"

uint16_t CustomColor = 0x711E;
uint16_t EditorFlags = 0x0104;
uint32_t MaxLineChars = LongestLine;
bool SyntaxColours = true;
const TAvrRegisters* SyntaxRegisters = nullptr;
uint8_t BracketMatchAttr = 0x3F;

namespace {

constexpr uint8_t CR = 13;
constexpr uint8_t LF = 10;
constexpr uint8_t Tab = 9;

// A negative From starts at cell 0 and an empty range writes nothing; To is not checked against
// the buffer, so callers cap it at their width.
void FillBlanks(TCell* Buf, int32_t From, int32_t To, uint8_t Attr) {
    From = std::max(From, 0);
    if (From < To) std::fill(Buf + From, Buf + To, MakeCell(' ', Attr));
}

// Gathers all bytes with OR, eight at a time: one byte of 0x80 or more leaves a top bit set in
// High, whatever its place in the word. No bytes at all count as ASCII.
bool IsAsciiText(const uint8_t* P, size_t N) {
    uint64_t High = 0;
    size_t I = 0;
    for (; I + 8 <= N; I += 8) {
        uint64_t W;
        std::memcpy(&W, P + I, sizeof W);
        High |= W;
    }
    for (; I < N; ++I) High |= P[I];
    return (High & 0x8080808080808080ULL) == 0;
}

}  // namespace

TEditor::TEditor(const TRect& bounds, TScrollBar* AHScrollBar, TScrollBar* AVScrollBar,
                 TIndicator* AIndicator, uint32_t ABufSize)
    : TView(bounds), TEditorCore(ABufSize) {
    GrowMode = gfGrowHiX | gfGrowHiY;
    Options |= ofSelectable;
    Flags = EditorFlags;
    EventMask = evMouseDown | evKeyDown | evPaste | evCommand | evBroadcast;
    ShowCursor();
    HScrollBar = AHScrollBar;
    VScrollBar = AVScrollBar;
    Indicator = AIndicator;
    AutoIndent = true;
    CanUndo = true;
    Place_Marker.fill(0);
    Right_Margin = 76;
    TabSize = 8;
    // The core set up the empty text before this view existed; show it now,
    // so the bars and the indicator start out right.
    Update(ufView);
}

TEditor::~TEditor() {
    // The cache reads the text through SyntaxText: it goes first.
    Syntax.reset();
    // Other editors reach the clipboard through this shared pointer, which must not outlive the
    // editor it names.
    if (IsClipboard()) Clipboard = nullptr;
    DoneBuffer();
}

bool TEditor::Valid(uint16_t /*Command*/) {
    return IsValid;
}

std::string TEditor::LineEndNote() const {
    return TextLineBreak == "\r\n" ? "CRLF" : TextLineBreak == "\r" ? "CR" : "";
}

// ---------------------------------------------------------------------------
// Drawing

void TEditor::Draw() {
    if (DrawLine != Delta.Y) {
        DrawPtr = LineMove(DrawPtr, Delta.Y - DrawLine);
        DrawLine = Delta.Y;
    }
    DrawLines(0, Size.Y, DrawPtr);
}

void TEditor::DrawLines(int32_t Y, int32_t Count, uint32_t LinePtr) {
    if (Size.X <= 0 || Count <= 0) return;
    const uint16_t Colors = CustomColor;
    const int64_t Left = std::max(0, Delta.X);
    const int32_t Width = std::min<int32_t>(Size.X, MaxLineLength);
    std::array<TCell, MaxLineLength> Image;
    // A view wider than the image shows blanks past it.
    std::vector<TCell> Row;
    if (Size.X > Width) Row.resize(static_cast<size_t>(Size.X));
    const bool Colour = Colouring() && Syntax;
    std::vector<TSyntaxClass>& Classes = LineClasses;
    if (Colour) {
        if (Syntax->GetRegisters() != SyntaxRegisters) Syntax->SetRegisters(SyntaxRegisters);
        // A column takes at most four bytes (a tab takes one byte for many):
        // the bytes up to the right edge are all that needs a colour.
        Classes.resize(static_cast<size_t>(std::min<int64_t>((Left + Width) * 4 + 4, 1 << 24)));
    }
    if (RowEnds.size() != static_cast<size_t>(std::max(Size.Y, 0)))
        RowEnds.assign(static_cast<size_t>(std::max(Size.Y, 0)), NoRowState);

    if (Colour) Syntax->ClearGuessed();
    for (; Count > 0; --Count, ++Y) {
        std::span<const TSyntaxClass> Shown;
        if (Colour) {
            const TSyntaxCache::TLine L = Syntax->ColourLine(LinePtr, Classes);
            Shown = std::span<const TSyntaxClass>(Classes).first(L.Coloured);
            if (Y >= 0 && Y < Size.Y)
                RowEnds[static_cast<size_t>(Y)] = L.EndKnown ? L.End.Packed() : NoRowState;
        }
        FormatColumns(Image.data(), LinePtr, Left, Width, Colors, Shown);
        if (const uint8_t Kind = PlacedMarks.empty() ? 0 : MarksOnLine(LinePtr)) {
            // The selection keeps its colour over the line's.
            const uint8_t Attr = (Kind & lmCurrent)    ? CurrentLineAttr
                                 : (Kind & lmDisabled) ? DisabledBreakAttr
                                                       : BreakpointAttr;
            const auto Selected = static_cast<uint8_t>(Colors >> 8);
            for (int32_t I = 0; I < Width; ++I)
                if (CellAttr(Image[static_cast<size_t>(I)]) != Selected)
                    Image[static_cast<size_t>(I)] =
                        CellWithAttr(Image[static_cast<size_t>(I)], Attr);
        }
        if (Row.empty()) {
            WriteBuf(0, Y, Size.X, 1, Image.data());
        } else {
            std::fill(Row.begin(), Row.end(), MakeCell(' ', static_cast<uint8_t>(Colors)));
            std::copy(Image.begin(), Image.begin() + Width, Row.begin());
            WriteBuf(0, Y, Size.X, 1, Row.data());
        }
        LinePtr = NextLine(LinePtr);
    }
    if (Colour && Syntax->Guessed()) ColoursGuessed = true;
}

void TEditor::SetLineMarks(const std::vector<TLineMark>& Marks) {
    LineMarkPlaces.Clear();
    PlacedMarks.clear();
    for (const TLineMark& M : Marks)
        PlacedMarks.push_back(
            {LineMarkPlaces.Add(LineMove(0, std::max<int32_t>(M.Line, 1) - 1)), M.Kind});
    DrawView();
}

std::vector<TEditor::TLineMark> TEditor::LineMarksNow() const {
    std::vector<TLineMark> Now;
    for (const TPlacedMark& M : PlacedMarks) {
        const std::optional<uint32_t> At = LineMarkPlaces.At(M.Id);
        Now.push_back({At ? LineOfPtr(*At) : 0, M.Kind});
    }
    return Now;
}

int32_t TEditor::LineOfPtr(uint32_t P) const {
    P = std::min(P, BufLen);
    // Through the line ends the editor knows (LF, CR LF, CR).
    int32_t Line = 1;
    for (uint32_t L = 0; LineEnd(L) < BufLen;) {
        const uint32_t Next = NextLine(L);
        if (Next > P || Next == L) break;
        L = Next;
        ++Line;
    }
    return Line;
}

uint8_t TEditor::MarksOnLine(uint32_t LinePtr) const {
    uint8_t Kind = 0;
    for (const TPlacedMark& M : PlacedMarks)
        if (const std::optional<uint32_t> At = LineMarkPlaces.At(M.Id);
            At && LineStart(*At) == LinePtr)
            Kind |= M.Kind;
    return Kind;
}

int32_t TEditor::RowLine(int32_t Y) const {
    if (Y < 0 || Y >= Size.Y || Delta.Y + Y >= Limit.Y) return 0;
    return Delta.Y + Y + 1;
}

uint8_t TEditor::RowMarks(int32_t Y) const {
    if ((PlacedMarks.empty() && PlacedNotes.empty()) || RowLine(Y) == 0) return 0;
    const uint32_t LinePtr = LineMove(DrawPtr, Delta.Y - DrawLine + Y);
    uint8_t Kind = PlacedMarks.empty() ? 0 : MarksOnLine(LinePtr);
    if (!PlacedNotes.empty()) {
        const TTextNote N = NoteOnLine(LinePtr);
        if (!N.Message.empty()) Kind |= N.Error ? lmError : lmWarning;
    }
    return Kind;
}

void TEditor::SetTextNotes(const std::vector<TTextNote>& Notes) {
    PlacedNotes.clear();
    NotePlaces.Clear();
    for (const TTextNote& N : Notes) {
        const uint32_t A = std::min(N.Start, BufLen);
        const uint32_t B = std::clamp(N.End, A, BufLen);
        PlacedNotes.push_back({NotePlaces.Add(A), NotePlaces.Add(B), N.Error, N.Message});
    }
    DrawView();
}

std::vector<TEditor::TTextNote> TEditor::TextNotesNow() const {
    std::vector<TTextNote> Now;
    for (const TPlacedNote& N : PlacedNotes) {
        const uint32_t A = NotePlaces.At(N.Start).value_or(0);
        const uint32_t B = std::max(A, NotePlaces.At(N.End).value_or(A));
        Now.push_back({A, B, N.Error, N.Message});
    }
    return Now;
}

TEditor::TTextNote TEditor::NoteOnLine(uint32_t P) const {
    const uint32_t Start = LineStart(std::min(P, BufLen));
    TTextNote Found;
    for (const TPlacedNote& N : PlacedNotes) {
        const std::optional<uint32_t> At = NotePlaces.At(N.Start);
        if (!At || LineStart(*At) != Start) continue;
        if (Found.Message.empty() || (N.Error && !Found.Error)) {
            Found = {*At, std::max(*At, NotePlaces.At(N.End).value_or(*At)), N.Error, N.Message};
            if (N.Error) break;
        }
    }
    return Found;
}

void TEditor::NoteSpans(uint32_t LinePtr, std::vector<TNoteSpan>& Out) const {
    Out.clear();
    if (PlacedNotes.empty()) return;
    const uint32_t End = LineEnd(LinePtr);
    for (const TPlacedNote& N : PlacedNotes) {
        const std::optional<uint32_t> A = NotePlaces.At(N.Start);
        if (!A) continue;
        uint32_t B = std::max(*A, NotePlaces.At(N.End).value_or(*A));
        if (B == *A) B = *A + 1;
        if (B <= LinePtr || *A > End) continue;
        Out.push_back({*A, B, N.Error ? ErrorBack : WarningBack});
    }
}

// Without classes the line comes out in normal and selected colours, and from column 0 even when
// the view is scrolled.
void TEditor::FormatLine(TCell* DrawBuf, uint32_t LinePtr, int32_t Width, uint16_t Colors) {
    FormatColumns(DrawBuf, LinePtr, 0, Width, Colors);
}

void TEditor::FormatColumns(TCell* DrawBuf, uint32_t LinePtr, int64_t Left, int32_t Width,
                            uint16_t Colors, std::span<const TSyntaxClass> Classes) const {
    Width = std::clamp<int32_t>(Width, 0, MaxLineLength);
    Left = std::max<int64_t>(Left, 0);
    const uint8_t Normal = static_cast<uint8_t>(Colors);
    const uint8_t Selected = static_cast<uint8_t>(Colors >> 8);
    const int32_t TabWidth =
        TabSize > 0 && TabSize <= MaxLineLength ? static_cast<int32_t>(TabSize) : 8;
    uint8_t ClassAttr[SyntaxClassCount];
    for (int C = 0; C < SyntaxClassCount; ++C)
        ClassAttr[C] = SyntaxAttribute(static_cast<TSyntaxClass>(C), Normal);
    std::vector<TNoteSpan> Notes;
    NoteSpans(LinePtr, Notes);
    // The colour of the byte at P: the selection (a search match is one)
    // over the bracket partner over the syntax colours, on a note's
    // background where one covers P.
    const auto AttrAt = [&](uint32_t P) {
        if (P >= SelStart && P < SelEnd) return Selected;
        if (P == ShownPartner) return BracketMatchAttr;
        const uint32_t I = P - LinePtr;
        const uint8_t A = I < Classes.size() ? ClassAttr[static_cast<int>(Classes[I])] : Normal;
        for (const TNoteSpan& N : Notes)
            if (P >= N.Start && P < N.End) return static_cast<uint8_t>((A & 0x0F) | N.Back);
        return A;
    };

    int64_t X = 0;     // the column of P
    int64_t Abs = 0;   // the cell of P counted from the line's start
    int32_t Cell = 0;  // the image cell of P, once X reaches Left
    uint32_t P = std::min(LinePtr, BufLen);
    // A byte that may carry marks or be a cluster's start ends a run of
    // plain bytes: the character before it goes the slow way.
    const auto MarkAfter = [&](uint32_t Q) { return Q < BufLen && BufChar(Q) >= 0x80; };
    while (Cell < Width) {
        if (P >= BufLen) {
            FillBlanks(DrawBuf, Cell, Width, Normal);
            return;
        }
        // A run that lies on one side of the gap, read straight on.
        const uint32_t RunEnd = P < CurPtr ? CurPtr : BufLen;
        const uint8_t* Src = Buffer.Data() + BufPtr(P);
        const uint32_t N = RunEnd - P;
        uint32_t I = 0;
        if (X < Left) {
            // Left of the image: plain bytes are only counted.
            const auto M = static_cast<uint32_t>(std::min<int64_t>(N, Left - X));
            while (I < M && Src[I] > CR && Src[I] < 0x80) ++I;
            if (I > 0 && MarkAfter(P + I)) --I;
            X += I;
            Abs += I;
            P += I;
            if (I == M) continue;
        } else {
            // Plain ASCII goes straight into the image.
            const auto M = static_cast<uint32_t>(std::min<int64_t>(N, Width - Cell));
            for (; I < M; ++I) {
                const uint8_t C = Src[I];
                if (C <= CR || C >= 0x80) break;
                DrawBuf[Cell + I] = MakeCell(C, AttrAt(P + I));
            }
            if (I > 0 && MarkAfter(P + I)) --I;
            X += I;
            Abs += I;
            P += I;
            Cell += static_cast<int32_t>(I);
            if (I == M) continue;
        }
        // A tab, a line break, a control byte or a character beyond ASCII.
        const uint8_t C = BufChar(P);
        if (C == CR || C == LF) {
            // A note at the line's end ("expected ';'") marks one cell.
            const uint8_t Attr = AttrAt(P);
            const bool Noted = std::any_of(Notes.begin(), Notes.end(), [P](const TNoteSpan& N) {
                return P >= N.Start && P < N.End;
            });
            if (Noted && Attr != Selected && Cell < Width) {
                DrawBuf[Cell++] = MakeCell(' ', Attr);
                FillBlanks(DrawBuf, Cell, Width, Normal);
                return;
            }
            FillBlanks(DrawBuf, Cell, Width, Attr);
            return;
        }
        const uint8_t Attr = AttrAt(P);
        if (C == Tab) {
            // Tab stops are screen cells: after a wide character the tab
            // still ends on a multiple of the tab width.
            const int64_t NextAbs = (Abs / TabWidth + 1) * TabWidth;
            const int64_t Next = X + (NextAbs - Abs);
            if (Next > Left) {
                const int64_t To = std::min<int64_t>(Cell + (Next - std::max(X, Left)), Width);
                FillBlanks(DrawBuf, Cell, static_cast<int32_t>(To), Attr);
                Cell = static_cast<int32_t>(To);
            }
            X = Next;
            Abs = NextAbs;
            ++P;
            continue;
        }
        const uint32_t Start = P;
        int W = 1;
        P = NextCluster(P, &W);
        Abs += W;
        if (X++ < Left) continue;
        if (C < 0x80 && P == Start + 1) {
            // Control bytes show their code page 437 glyph, as they always
            // did.
            DrawBuf[Cell++] = MakeCell(C, Attr);
            continue;
        }
        if (W == 2 && Cell + 1 >= Width) {
            DrawBuf[Cell++] = MakeCell(' ', Attr);  // only half of it would fit
            continue;
        }
        // The whole character, its marks and joined parts with it (the
        // table cuts a longer one between two characters).
        uint8_t Bytes[TCellClusters::MaxText + 4];
        uint32_t Len = 0;
        for (; Len < P - Start && Len < sizeof Bytes; ++Len) Bytes[Len] = BufChar(Start + Len);
        DrawBuf[Cell++] =
            Utf8ClusterCell(std::string_view(reinterpret_cast<const char*>(Bytes), Len), Attr);
        if (W == 2) DrawBuf[Cell++] = MakeTrailerCell(Attr);
    }
}

namespace {

// Walks the characters of one line as the view lays them out: column X,
// and the cell from the view's left edge (which shows column Left).
template <typename Stop>
void WalkCells(const TEditorCore& E, uint32_t LinePtr, int64_t Left, int32_t TabWidth, Stop Done) {
    int64_t X = 0, Cell = 0, Abs = 0;
    uint32_t P = LinePtr;
    while (P < E.BufLen) {
        const uint8_t C = E.BufChar(P);
        if (C == CR || C == LF) break;
        int64_t NextX = X + 1, Cells = 1, NextAbs = Abs + 1;
        uint32_t Next = P + 1;
        if (C == Tab) {
            // Tab stops are screen cells, as the line is drawn.
            NextAbs = (Abs / TabWidth + 1) * TabWidth;
            NextX = X + (NextAbs - Abs);
            Cells = NextX - std::max(X, Left);
        } else {
            int W = 1;
            Next = E.NextCluster(P, &W);
            Cells = W;
            NextAbs = Abs + W;
        }
        if (NextX <= Left) Cells = 0;
        if (Done(P, X < Left ? X - Left : Cell, Cells)) return;
        if (X >= Left || NextX > Left) Cell += Cells;
        X = NextX;
        Abs = NextAbs;
        P = Next;
    }
    Done(P, X < Left ? X - Left : Cell, int64_t{-1});
}

}  // namespace

// Stops at the first character at or after Target; a Target beyond the line gives the cell of the
// line's end.
int64_t TEditor::CellOf(uint32_t LinePtr, int64_t Left, uint32_t Target) const {
    const int32_t TabWidth =
        TabSize > 0 && TabSize <= MaxLineLength ? static_cast<int32_t>(TabSize) : 8;
    int64_t Result = 0;
    WalkCells(*this, LinePtr, Left, TabWidth, [&](uint32_t P, int64_t Cell, int64_t Cells) {
        Result = Cell;
        return P >= Target || Cells < 0;
    });
    return Result;
}

// Both cells of a wide character give its position, zero-width characters are passed over, and a
// cell right of the text gives the line's end.
uint32_t TEditor::PtrAtCell(uint32_t LinePtr, int64_t Left, int32_t Cell) const {
    const int32_t TabWidth =
        TabSize > 0 && TabSize <= MaxLineLength ? static_cast<int32_t>(TabSize) : 8;
    uint32_t Result = LinePtr;
    WalkCells(*this, LinePtr, Left, TabWidth, [&](uint32_t P, int64_t At, int64_t Cells) {
        Result = P;
        // The character whose cells hold Cell, or the line's end; a tab
        // reaching in from the left shows from cell 0.
        return Cells < 0 || (Cells > 0 && Cell < std::max<int64_t>(At, 0) + Cells);
    });
    return Result;
}

// ---------------------------------------------------------------------------
// Redraw

void TEditor::DoUpdate() {
    if (UpdateFlags == 0) return;
    if (CSource) TrackBrackets();
    // Before the cursor the line lies in one piece; while what the view
    // shows of it is ASCII, cells are columns. The last CurPos.X - Delta.X
    // bytes before the cursor cover those columns when they are ASCII (a
    // byte takes one column or, a tab, more), so a long line is not read.
    const uint32_t CursorLine = CursorLineStart();
    const auto Shown = static_cast<uint32_t>(
        std::clamp<int64_t>(int64_t(CurPos.X) - Delta.X, 0, CurPtr - CursorLine));
    const int64_t CursorCell = IsAsciiText(Buffer.Data() + CurPtr - Shown, Shown)
                                   ? int64_t(CurPos.X) - Delta.X
                                   : CellOf(CursorLine, Delta.X, CurPtr);
    SetCursor(static_cast<int32_t>(std::clamp<int64_t>(CursorCell, -1, INT32_MAX / 2)),
              CurPos.Y - Delta.Y);
    if (UpdateFlags & ufView)
        DrawView();
    else if (UpdateFlags & ufLine)
        DrawCursorLine();
    if (HScrollBar) HScrollBar->SetParams(Delta.X, 0, Limit.X - Size.X, Size.X / 2, 1);
    if (VScrollBar) VScrollBar->SetParams(Delta.Y, 0, Limit.Y - Size.Y, Size.Y - 1, 1);
    if (Indicator) {
        Indicator->SetLineEnd(LineEndNote());
        Indicator->SetValue(CurPos, AutoIndent, Modified, Word_Wrap);
    }
    if (State & sfActive) UpdateCommands();
    UpdateFlags = 0;
}

// ---------------------------------------------------------------------------
// Scrolling and the cursor

void TEditor::ScrollTo(int32_t X, int32_t Y) {
    // The outer max has to be the one with 0: with 20 columns of text in a view of 80 the inner
    // limit is -60, and the offset must still be 0.
    X = std::max(0, std::min(X, Limit.X - Size.X));
    Y = std::max(0, std::min(Y, Limit.Y - Size.Y));
    if (X != Delta.X || Y != Delta.Y) {
        Delta = {X, Y};
        Update(ufView);
    }
}

void TEditor::TrackCursor(bool Center) {
    if (Center)
        ScrollTo(CurPos.X - Size.X + 1, CurPos.Y - Size.Y / 2);
    else
        ScrollTo(std::max(CurPos.X - Size.X + 1, std::min(Delta.X, CurPos.X)),
                 std::max(CurPos.Y - Size.Y + 1, std::min(Delta.Y, CurPos.Y)));
}

// Looks at rows only; the cursor may still be off to the side.
bool TEditor::CursorVisible() const {
    return Delta.Y <= CurPos.Y && CurPos.Y < Delta.Y + Size.Y;
}

void TEditor::ChangeBounds(const TRect& Bounds) {
    TView::ChangeBounds(Bounds);
    // A view that grew may now reach past the end of the text, so the offset is clamped again.
    Delta.X = std::max(0, std::min(Delta.X, Limit.X - Size.X));
    Delta.Y = std::max(0, std::min(Delta.Y, Limit.Y - Size.Y));
    Update(ufView);
}

void TEditor::SetCurPtr(uint32_t P, uint8_t SelectMode) {
    uint32_t Anchor = P;
    // The anchor is the end of the selection away from the cursor. With 10 to 20 selected and the
    // cursor at 10, moving to 25 selects 20 to 25, and moving to 5 selects 5 to 20.
    if (SelectMode & smExtend) Anchor = CurPtr == SelStart ? SelEnd : SelStart;
    if (P < Anchor) {
        if (SelectMode & smDouble) {
            P = PrevLine(NextLine(P));
            // Stepping back first keeps an anchor that already sits at a line start from taking in
            // one line more.
            Anchor = NextLine(PrevLine(Anchor));
        }
        SetSelect(P, Anchor, true);
    } else {
        if (SelectMode & smDouble) {
            P = NextLine(P);
            Anchor = PrevLine(NextLine(Anchor));
        }
        // Without smExtend or smDouble the anchor equals P, so the selection ends up empty; false
        // puts the cursor at its end, true above at its start.
        SetSelect(Anchor, P, false);
    }
}

void TEditor::StartSelect() {
    HideSelect();
    // Set after HideSelect, which clears it.
    Selecting = true;
}

void TEditor::HideSelect() {
    Selecting = false;
    SetSelect(CurPtr, CurPtr, false);
}

uint32_t TEditor::GetMousePtr(TPoint Mouse) const {
    TPoint M = MakeLocal(Mouse);
    M.X = std::max(0, std::min(M.X, Size.X - 1));
    M.Y = std::max(0, std::min(M.Y, Size.Y - 1));
    // Counted from DrawLine and not from Delta.Y, as DrawPtr may lag behind a scroll not drawn
    // yet: with Delta.Y 12, DrawLine 10 and row 3, the move is five lines.
    const uint32_t Line = LineStart(LineMove(DrawPtr, M.Y + Delta.Y - DrawLine));
    return PtrAtCell(Line, Delta.X, M.X);
}

// ---------------------------------------------------------------------------
// State

void TEditor::SetState(uint16_t AState, bool Enable) {
    // The base class goes first: UpdateCommands below reads the new sfActive from State.
    TView::SetState(AState, Enable);
    if (AState & sfActive) {
        for (TView* V : {static_cast<TView*>(HScrollBar), static_cast<TView*>(VScrollBar),
                         static_cast<TView*>(Indicator)}) {
            if (!V) continue;
            if (Enable)
                V->Show();
            else
                V->Hide();
        }
        UpdateCommands();
    } else if ((AState & sfExposed) && Enable) {
        Unlock();
    }
}

// ---------------------------------------------------------------------------
// Command states

void TEditor::SetCmdState(uint16_t Command, bool Enable) {
    // An inactive editor can only disable: a true Enable still turns the command off.
    if (Enable && (State & sfActive))
        EnableCommand(Command);
    else
        DisableCommand(Command);
}

void TEditor::UpdateCommands() {
    SetCmdState(cmUndo, CanUndoStep());
    SetCmdState(cmRedo, CanRedoStep());
    if (!IsClipboard()) {
        SetCmdState(cmCut, HasSelection());
        SetCmdState(cmCopy, HasSelection());
        SetCmdState(cmPaste, Clipboard && Clipboard->HasSelection());
    }
    SetCmdState(cmClear, HasSelection());
}
