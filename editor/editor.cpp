#include "editor/editor.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "editor/indicator.h"
#include "tui/widgets/scroll_bar.h"

uint16_t CustomColor = 0x711E;
uint16_t EditorFlags = 0x0104;
uint16_t MaxLineChars = 80;

namespace {

constexpr uint8_t CR = 13;
constexpr uint8_t LF = 10;
constexpr uint8_t Tab = 9;

void FillBlanks(TCell* Buf, int32_t From, int32_t To, uint8_t Attr) {
    From = std::max(From, 0);
    const TCell Cell = MakeCell(' ', Attr);
    // Four cells a store: most of a row is often blank.
    const uint64_t Four = uint64_t(Cell) * 0x0001000100010001ULL;
    for (; From + 4 <= To; From += 4) std::memcpy(Buf + From, &Four, sizeof Four);
    for (; From < To; ++From) Buf[From] = Cell;
}

}  // namespace

TEditor::TEditor(const TRect& bounds, TScrollBar* AHScrollBar, TScrollBar* AVScrollBar,
                 TIndicator* AIndicator, uint32_t ABufSize)
    : TView(bounds), TEditorCore(ABufSize) {
    GrowMode = gfGrowHiX | gfGrowHiY;
    Options |= ofSelectable;
    Flags = EditorFlags;
    EventMask = evMouseDown | evKeyDown | evCommand | evBroadcast;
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
    if (IsClipboard()) Clipboard = nullptr;
    DoneBuffer();
}

bool TEditor::Valid(uint16_t /*Command*/) {
    return IsValid;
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
    // While the view's columns lie within the line image the line is
    // formatted from column 0; further right only the view's own columns
    // are formatted, so every column of a long line can be shown.
    const bool FromStart = Left + Size.X <= MaxLineLength;
    const int32_t Width = std::min<int32_t>(Size.X, MaxLineLength);
    std::array<TCell, MaxLineLength> Image;
    // A view wider than the image shows blanks past it.
    std::vector<TCell> Row;
    if (Size.X > Width) Row.resize(static_cast<size_t>(Size.X));

    for (; Count > 0; --Count, ++Y) {
        if (FromStart) {
            FormatLine(Image.data(), LinePtr, static_cast<int32_t>(Left) + Size.X, Colors);
            WriteBuf(0, Y, Size.X, 1, Image.data() + Left);
        } else if (Row.empty()) {
            FormatColumns(Image.data(), LinePtr, Left, Width, Colors);
            WriteBuf(0, Y, Size.X, 1, Image.data());
        } else {
            FormatColumns(Image.data(), LinePtr, Left, Width, Colors);
            std::fill(Row.begin(), Row.end(), MakeCell(' ', static_cast<uint8_t>(Colors)));
            std::copy(Image.begin(), Image.begin() + Width, Row.begin());
            WriteBuf(0, Y, Size.X, 1, Row.data());
        }
        LinePtr = NextLine(LinePtr);
    }
}

void TEditor::FormatLine(TCell* DrawBuf, uint32_t LinePtr, int32_t Width, uint16_t Colors) {
    FormatColumns(DrawBuf, LinePtr, 0, Width, Colors);
}

void TEditor::FormatColumns(TCell* DrawBuf, uint32_t LinePtr, int64_t Left, int32_t Width,
                            uint16_t Colors) const {
    Width = std::clamp<int32_t>(Width, 0, MaxLineLength);
    Left = std::max<int64_t>(Left, 0);
    const int64_t Right = Left + Width;
    const uint8_t Normal = static_cast<uint8_t>(Colors);
    const uint8_t Selected = static_cast<uint8_t>(Colors >> 8);
    const int32_t TabWidth =
        TabSize > 0 && TabSize <= MaxLineLength ? static_cast<int32_t>(TabSize) : 8;
    // Blanks for the columns [From, To) that fall into the image.
    const auto Fill = [&](int64_t From, int64_t To, uint8_t Attr) {
        FillBlanks(DrawBuf, static_cast<int32_t>(std::max(From, Left) - Left),
                   static_cast<int32_t>(To - Left), Attr);
    };

    // Before the selection, the selection before and after the cursor (one
    // of them is empty), after the selection.
    const struct {
        uint32_t End;
        uint8_t Attr;
    } Stretches[] = {{SelStart, Normal}, {CurPtr, Selected}, {SelEnd, Selected}, {BufLen, Normal}};

    int64_t X = 0;  // the column of P
    uint32_t P = LinePtr;
    for (const auto& S : Stretches) {
        const uint32_t End = std::min(S.End, BufLen);
        while (P < End && X < Right) {
            // A run that lies on one side of the gap, read straight on.
            const uint32_t RunEnd = P < CurPtr ? std::min(End, CurPtr) : End;
            const uint8_t* Src = Buffer.Data() + BufPtr(P);
            uint32_t I = 0;
            if (X < Left) {
                // Left of the image: plain bytes are only counted.
                const auto N = static_cast<uint32_t>(std::min<int64_t>(RunEnd - P, Left - X));
                while (I < N && Src[I] != Tab && Src[I] != CR && Src[I] != LF) ++I;
                X += I;
                P += I;
                if (I == N) continue;
            } else {
                const auto N = static_cast<uint32_t>(std::min<int64_t>(RunEnd - P, Right - X));
                TCell* Out = DrawBuf + (X - Left);
                const uint16_t High = static_cast<uint16_t>(S.Attr << 8);
                for (; I < N; ++I) {
                    const uint8_t C = Src[I];
                    if (C == Tab || C == CR || C == LF) break;
                    Out[I] = static_cast<TCell>(High | C);
                }
                X += I;
                P += I;
                if (I == N) continue;
            }
            const uint8_t C = Src[I];
            ++P;
            if (C != Tab) {
                Fill(X, Right, S.Attr);
                return;
            }
            const int64_t Next = std::min<int64_t>(Right, (X / TabWidth + 1) * TabWidth);
            Fill(X, Next, S.Attr);
            X = Next;
        }
        if (X >= Right) return;
    }
    Fill(X, Right, Normal);
}

// ---------------------------------------------------------------------------
// Redraw

void TEditor::DoUpdate() {
    if (UpdateFlags == 0) return;
    SetCursor(CurPos.X - Delta.X, CurPos.Y - Delta.Y);
    if (UpdateFlags & ufView)
        DrawView();
    else if (UpdateFlags & ufLine)
        DrawLines(CurPos.Y - Delta.Y, 1, LineStart(CurPtr));
    if (HScrollBar) HScrollBar->SetParams(Delta.X, 0, Limit.X - Size.X, Size.X / 2, 1);
    if (VScrollBar) VScrollBar->SetParams(Delta.Y, 0, Limit.Y - Size.Y, Size.Y - 1, 1);
    if (Indicator) Indicator->SetValue(CurPos, AutoIndent, Modified, Word_Wrap);
    if (State & sfActive) UpdateCommands();
    UpdateFlags = 0;
}

// ---------------------------------------------------------------------------
// Scrolling and the cursor

void TEditor::ScrollTo(int32_t X, int32_t Y) {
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

bool TEditor::CursorVisible() const {
    return Delta.Y <= CurPos.Y && CurPos.Y < Delta.Y + Size.Y;
}

void TEditor::ChangeBounds(const TRect& Bounds) {
    TView::ChangeBounds(Bounds);
    Delta.X = std::max(0, std::min(Delta.X, Limit.X - Size.X));
    Delta.Y = std::max(0, std::min(Delta.Y, Limit.Y - Size.Y));
    Update(ufView);
}

void TEditor::SetCurPtr(uint32_t P, uint8_t SelectMode) {
    uint32_t Anchor = P;
    if (SelectMode & smExtend) Anchor = CurPtr == SelStart ? SelEnd : SelStart;
    if (P < Anchor) {
        if (SelectMode & smDouble) {
            P = PrevLine(NextLine(P));
            Anchor = NextLine(PrevLine(Anchor));
        }
        SetSelect(P, Anchor, true);
    } else {
        if (SelectMode & smDouble) {
            P = NextLine(P);
            Anchor = PrevLine(NextLine(Anchor));
        }
        SetSelect(Anchor, P, false);
    }
}

void TEditor::StartSelect() {
    HideSelect();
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
    return CharPtr(LineMove(DrawPtr, M.Y + Delta.Y - DrawLine), M.X + Delta.X);
}

// ---------------------------------------------------------------------------
// State

void TEditor::SetState(uint16_t AState, bool Enable) {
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
    if (Enable && (State & sfActive))
        EnableCommand(Command);
    else
        DisableCommand(Command);
}

void TEditor::UpdateCommands() {
    SetCmdState(cmUndo, DelCount != 0 || InsCount != 0);
    if (!IsClipboard()) {
        SetCmdState(cmCut, HasSelection());
        SetCmdState(cmCopy, HasSelection());
        SetCmdState(cmPaste, Clipboard && Clipboard->HasSelection());
    }
    SetCmdState(cmClear, HasSelection());
}
