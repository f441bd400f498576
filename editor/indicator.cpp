#include "editor/indicator.h"

#include <algorithm>
#include <string>

#include "tui/core/draw_buffer.h"
#include "tui/core/group.h"

TIndicator::TIndicator(const TRect& bounds) : TView(bounds) {
    GrowMode = gfGrowLoY | gfGrowHiY;
    BaseWidth = Size.X;
}

void TIndicator::SetValue(TPoint ALocation, bool IsAutoIndent, bool IsModified, bool IsWordWrap) {
    if (Location == ALocation && AutoIndent == IsAutoIndent && Modified == IsModified &&
        WordWrap == IsWordWrap)
        return;
    Location = ALocation;
    AutoIndent = IsAutoIndent;
    Modified = IsModified;
    WordWrap = IsWordWrap;
    Fit();
    DrawView();
}

void TIndicator::SetLineEnd(std::string_view Name) {
    if (LineEnd == Name) return;
    LineEnd = Name;
    Fit();
    DrawView();
}

std::string TIndicator::Text(int& Start) const {
    // Line first, both counted from 1; the colon lands in cell 8 while the
    // line number leaves the flag cells free, after them when it is longer.
    const std::string LineText = std::to_string(static_cast<int64_t>(Location.Y) + 1);
    std::string T =
        " " + LineText + ":" + std::to_string(static_cast<int64_t>(Location.X) + 1) + " ";
    if (!LineEnd.empty()) T += LineEnd + " ";
    const int ColonPlace = static_cast<int>(LineText.size()) + 2;  // 1-based
    Start = std::max(FirstTextCell, 9 - ColonPlace);
    return T;
}

void TIndicator::Fit() {
    int Start = 0;
    const int Length = static_cast<int>(Text(Start).size());
    const int Cells = Start + Length;
    int Width = std::max(BaseWidth, Cells);
    // The frame's corner and the cell before it stay the frame's.
    if (Owner) Width = std::min(Width, std::max(BaseWidth, Owner->Size.X - Origin.X - 2));
    if (Width != Size.X) Locate(TRect(Origin.X, Origin.Y, Origin.X + Width, Origin.Y + Size.Y));
}

void TIndicator::Draw() {
    const bool Dragging = (State & sfDragging) != 0;
    const uint8_t Color = MapColor(Dragging ? 2 : 1);
    const char Frame = static_cast<char>(Dragging ? 196 : 205);
    int Width = std::min(Size.X, TDrawBuffer::MaxWidth);
    // A window made narrower since the strip grew: up to its corner.
    if (Owner) Width = std::max(0, std::min(Width, Owner->Size.X - Origin.X - 2));

    TDrawBuffer B;
    B.MoveChar(0, Frame, Color, Width);
    if (AutoIndent && Width > 0) B.PutChar(0, 'I');
    if (Modified && Width > 1) B.PutChar(1, 'M');
    if (WordWrap && Width > 2) B.PutChar(2, 'W');

    int Start = 0;
    std::string T = Text(Start);
    // Too narrow a window: the closing blank goes first, then the line end's
    // name, then the column is shown in thousands or millions ("9177k");
    // the flags and the line number stay whole while they fit.
    const size_t Room = Width > Start ? static_cast<size_t>(Width - Start) : 0;
    if (T.size() > Room) {
        const std::string LineText = std::to_string(static_cast<int64_t>(Location.Y) + 1);
        const int64_t Column = static_cast<int64_t>(Location.X) + 1;
        T = " " + LineText + ":" + std::to_string(Column);
        if (T.size() > Room && Column >= 1000) {
            T = " " + LineText + ":" +
                (Column >= 1000000 ? std::to_string(Column / 1000000) + "M"
                                   : std::to_string(Column / 1000) + "k");
        }
    }
    if (Room > 0) B.MoveStr(Start, std::string_view(T).substr(0, Room), Color);
    WriteLine(0, 0, Width, 1, B);
}

void TIndicator::SetState(uint16_t AState, bool Enable) {
    TView::SetState(AState, Enable);
    // Draw picks its colour and frame character by this bit, so other state changes need no
    // repaint here.
    if (AState & sfDragging) DrawView();
}
