/*
 * Paints a one-row strip from state the indicator keeps itself. SetValue stores the position and
 * flags and repaints only on a difference; Draw lays down frame characters first, then puts the
 * flags and the position text over them.
 */
#include "editor/indicator.h"

#include <algorithm>
#include <string>

#include "tui/core/draw_buffer.h"

TIndicator::TIndicator(const TRect& bounds) : TView(bounds) {
    GrowMode = gfGrowLoY | gfGrowHiY;
}

void TIndicator::SetValue(TPoint ALocation, bool IsAutoIndent, bool IsModified, bool IsWordWrap) {
    if (Location == ALocation && AutoIndent == IsAutoIndent && Modified == IsModified &&
        WordWrap == IsWordWrap)
        return;
    Location = ALocation;
    AutoIndent = IsAutoIndent;
    Modified = IsModified;
    WordWrap = IsWordWrap;
    DrawView();
}

void TIndicator::Draw() {
    const bool Dragging = (State & sfDragging) != 0;
    const uint8_t Color = MapColor(Dragging ? 2 : 1);
    const char Frame = static_cast<char>(Dragging ? 196 : 205);
    const int Width = std::min(Size.X, TDrawBuffer::MaxWidth);

    TDrawBuffer B;
    B.MoveChar(0, Frame, Color, Width);
    if (AutoIndent && Width > 0) B.PutChar(0, 'I');
    if (Modified && Width > 1) B.PutChar(1, 'M');
    if (WordWrap && Width > 2) B.PutChar(2, 'W');

    // Line first, both counted from 1; the colon lands in cell 8.
    const std::string LineText = std::to_string(static_cast<int64_t>(Location.Y) + 1);
    const std::string Text =
        " " + LineText + ":" + std::to_string(static_cast<int64_t>(Location.X) + 1) + " ";
    const int ColonPlace = static_cast<int>(LineText.size()) + 2;  // 1-based
    const int Start = std::max(0, 9 - ColonPlace);
    if (Start < Width)
        B.MoveStr(Start, std::string_view(Text).substr(0, static_cast<size_t>(Width - Start)),
                  Color);
    WriteLine(0, 0, Width, 1, B);
}

void TIndicator::SetState(uint16_t AState, bool Enable) {
    TView::SetState(AState, Enable);
    // Draw picks its colour and frame character by this bit, so other state changes need no
    // repaint here.
    if (AState & sfDragging) DrawView();
}
