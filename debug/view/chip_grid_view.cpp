/*
 * Shows rows of text in which some stretches are cells, and moves a cursor from cell to cell by
 * keys, mouse and scroll bar. The cursor is Row and Cell, Top is the first row in sight, and
 * Column remembers a text column for moves up and down. Nearly every cursor change ends in MoveTo,
 * which clamps it, scrolls, updates the bar, redraws and calls Moved. SetRows swaps the contents
 * but holds on to the cursor's cell by its id. What a cell means is left to the callbacks Moved,
 * Clicked, Activated, Toggled, Key and Beyond.
 */
#include "debug/view/chip_grid_view.h"

#include <algorithm>
#include <cstdlib>

#include "tui/core/draw_buffer.h"
#include "tui/widgets/scroll_bar.h"

namespace {
// Into the window's palette: 1 normal text, 2 the cursor's cell.
constexpr TPalette cpChipGrid{"\x06\x07", 2};
constexpr int WheelRows = 3;
}  // namespace

TChipGridView::TChipGridView(const TRect& bounds, TScrollBar* vScrollBar)
    : TView(bounds), Bar(vScrollBar) {
    Options |= ofSelectable | ofFirstClick;
    // The mask needs evBroadcast for the scroll bar's changes to arrive in HandleEvent.
    EventMask |= evBroadcast | evMouseWheel;
    GrowMode = gfGrowHiX | gfGrowHiY;
    UpdateBar();
}

TPalette TChipGridView::GetPalette() const {
    return cpChipGrid;
}

void TChipGridView::SetRows(std::vector<TChipRow> rows) {
    if (rows == Items) return;
    // The id has to be read before Items is replaced, because CursorId looks it up there.
    const int id = CursorId();
    const int oldRow = Row, oldTop = Top;
    Items = std::move(rows);
    Row = std::clamp(oldRow, 0, std::max(0, static_cast<int>(Items.size()) - 1));
    Cell = 0;
    Top = oldTop;
    // When the id is gone, the cursor goes to the nearest row with cells at or below its old
    // place, else above it. Moved is called on this way too, not only when the user moves.
    if (id < 0 || !MoveToId(id)) {
        int r = CellRow(Row, 1);
        if (r < 0) r = CellRow(Row, -1);
        MoveTo(r < 0 ? Row : r, 0);
        if (r >= 0 && CellRow(0, 1) == r) Top = 0;  // the heading above the first cells in sight
    }
    UpdateBar();
    DrawView();
}

// -1 on a row without cells or in an empty list, so callers test the id before acting on it.
int TChipGridView::CursorId() const {
    if (Row < 0 || Row >= static_cast<int>(Items.size())) return -1;
    const auto& cells = Items[static_cast<size_t>(Row)].Cells;
    if (Cell < 0 || Cell >= static_cast<int>(cells.size())) return -1;
    return cells[static_cast<size_t>(Cell)].Id;
}

// Scans from the first row and takes the first cell with the id. When there is none the cursor
// stays where it was.
bool TChipGridView::MoveToId(int id) {
    // Nearest to the cursor's row first: ids repeat nowhere, but a search
    // from there keeps a long list from jumping.
    for (size_t r = 0; r < Items.size(); ++r)
        for (size_t c = 0; c < Items[r].Cells.size(); ++c)
            if (Items[r].Cells[c].Id == id) {
                MoveTo(static_cast<int>(r), static_cast<int>(c));
                return true;
            }
    return false;
}

void TChipGridView::MoveTo(int row, int cell, bool keepColumn) {
    if (Items.empty()) {
        Row = Cell = Top = 0;
        return;
    }
    Row = std::clamp(row, 0, static_cast<int>(Items.size()) - 1);
    const auto& cells = Items[static_cast<size_t>(Row)].Cells;
    Cell = cells.empty() ? 0 : std::clamp(cell, 0, static_cast<int>(cells.size()) - 1);
    // MoveRows keeps the old Column, so passing a short row does not lose the place: from a cell
    // at column 21 down to a row with one cell and back up, the cursor returns to column 21.
    if (!keepColumn && !cells.empty()) Column = cells[static_cast<size_t>(Cell)].Start;
    ScrollIntoView();
    // Row is already set here, so when the bar reports its change HandleEvent finds the same value
    // and does not move again.
    if (Bar) Bar->SetValue(Row);
    DrawView();
    if (Moved) Moved(CursorId());
}

void TChipGridView::ScrollIntoView() {
    if (Size.Y <= 0) return;
    if (Row < Top) Top = Row;
    // Row 12 in a view 10 high gives Top = 3, which shows rows 3 to 12. The clamp after it leaves
    // no blank lines at the end while there are rows enough to fill the view.
    if (Row >= Top + Size.Y) Top = Row - Size.Y + 1;
    Top = std::clamp(Top, 0, std::max(0, static_cast<int>(Items.size()) - Size.Y));
}

// The search includes from itself. dir must be 1 or -1, as 0 would never leave a row without
// cells.
int TChipGridView::CellRow(int from, int dir) const {
    for (int r = from; r >= 0 && r < static_cast<int>(Items.size()); r += dir)
        if (!Items[static_cast<size_t>(r)].Cells.empty()) return r;
    return -1;
}

void TChipGridView::MoveRows(int delta) {
    if (Items.empty()) return;
    const int dir = delta < 0 ? -1 : 1;
    const int last = static_cast<int>(Items.size()) - 1;
    // Rows without cells (headings) are passed over.
    int r = CellRow(std::clamp(Row + delta, 0, last), dir);
    // Nothing lies further that way, so look back from the target: a page down that ends on
    // headings still reaches the last row with cells before them.
    if (r < 0) r = CellRow(std::clamp(Row + delta, 0, last), -dir);
    // A row that is not strictly further in the asked direction counts as the edge. With a heading
    // in row 0 and the cursor in row 1, going up finds only row 1 again, so Beyond(-1) is called
    // and the cursor stays.
    if (r < 0 || r == Row || (dir > 0) != (r > Row)) {
        if (Beyond) Beyond(dir);
        return;
    }
    MoveTo(r, std::max(0, CellAt(r, Column)), true);
    // Going up, the heading over the row comes into sight with it.
    if (dir < 0) {
        int k = r;
        while (k > 0 && Items[static_cast<size_t>(k - 1)].Cells.empty()) --k;
        // Scrolls up to the heading only if row r still fits in the view below it.
        if (k < Top && r - k < Size.Y) {
            Top = k;
            DrawView();
        }
    }
}

void TChipGridView::MoveCells(int delta) {
    if (Items.empty()) return;
    int r = Row, c = Cell + delta;
    // Over the row's end to the next row with cells, and back.
    while (r >= 0 && r < static_cast<int>(Items.size())) {
        const int n = static_cast<int>(Items[static_cast<size_t>(r)].Cells.size());
        if (c >= 0 && c < n) {
            MoveTo(r, c);
            return;
        }
        r += delta > 0 ? 1 : -1;
        if (r < 0 || r >= static_cast<int>(Items.size())) return;
        // An empty row gives c = -1 when going left, which fails the test above, so the loop steps
        // on past headings. At either end of the list the cursor stays put.
        c = delta > 0 ? 0 : static_cast<int>(Items[static_cast<size_t>(r)].Cells.size()) - 1;
    }
}

// The cell nearest to text column x, or -1 for a row without cells. Ties go to the left one: with
// cells at 0 to 5 and 7 to 12, x = 6 is 1 away from both and gives the first.
int TChipGridView::CellAt(int row, int x) const {
    if (row < 0 || row >= static_cast<int>(Items.size())) return -1;
    const auto& cells = Items[static_cast<size_t>(row)].Cells;
    int best = -1, bestDistance = 0;
    for (size_t c = 0; c < cells.size(); ++c) {
        const TChipCell& cell = cells[c];
        const int d = x < cell.Start                  ? cell.Start - x
                      : x >= cell.Start + cell.Length ? x - (cell.Start + cell.Length - 1)
                                                      : 0;
        if (best < 0 || d < bestDistance) {
            best = static_cast<int>(c);
            bestDistance = d;
        }
    }
    return best;
}

void TChipGridView::UpdateBar() {
    if (!Bar) return;
    // The bar follows the cursor's row, not Top, so its range ends at the last row.
    Bar->SetParams(Row, 0, std::max(0, static_cast<int>(Items.size()) - 1), std::max(Size.Y - 1, 1),
                   1);
}

void TChipGridView::ChangeBounds(const TRect& bounds) {
    TView::ChangeBounds(bounds);
    // Needs the new Size, so the base class goes first.
    ScrollIntoView();
    UpdateBar();
}

void TChipGridView::SetState(uint16_t aState, bool enable) {
    TView::SetState(aState, enable);
    // Draw shows the cursor's cell only while focused, so a change of focus has to repaint.
    if (aState & (sfFocused | sfActive | sfSelected)) DrawView();
}

void TChipGridView::Draw() {
    const uint8_t normal = MapColor(1);
    const uint8_t cursor = MapColor(2);
    const bool focused = GetState(sfFocused);
    for (int y = 0; y < Size.Y; ++y) {
        TDrawBuffer b;
        const int r = Top + y;
        b.MoveChar(0, ' ', normal, Size.X);
        if (r < static_cast<int>(Items.size())) {
            const TChipRow& row = Items[static_cast<size_t>(r)];
            const uint8_t base = row.Warn ? WarnAttr : row.Heading ? HeadingAttr : normal;
            if (row.Warn) b.MoveChar(0, ' ', base, Size.X);
            // Column 0 stays blank as a margin. Text starts at 1, which is why cells are drawn at
            // 1 + Start and the mouse code takes 1 off.
            b.MoveStr(1, row.Text.substr(0, static_cast<size_t>(std::max(0, Size.X - 1))), base);
            for (size_t c = 0; c < row.Cells.size(); ++c) {
                const TChipCell& cell = row.Cells[c];
                const bool here = r == Row && static_cast<int>(c) == Cell;
                // The base line already shows the plain cells; only changed ones and the focused
                // cursor are painted over it, the cursor's colour winning when both apply.
                if (!cell.Changed && !(here && focused)) continue;
                const int x = 1 + cell.Start;
                if (x >= Size.X) continue;
                const int w = std::min(cell.Length, Size.X - x);
                // A cell's Start must lie within its row's Text, since substr throws beyond the
                // end.
                b.MoveStr(x,
                          row.Text.substr(static_cast<size_t>(cell.Start), static_cast<size_t>(w)),
                          here && focused ? cursor : ChangedAttr);
            }
        }
        WriteLine(0, y, Size.X, 1, b);
    }
    // The terminal's cursor on the cell too, for screen readers and the eye.
    if (Row >= Top && Row < Top + Size.Y && CursorId() >= 0)
        SetCursor(1 + Items[static_cast<size_t>(Row)].Cells[static_cast<size_t>(Cell)].Start,
                  Row - Top);
}

void TChipGridView::HandleEvent(TEvent& event) {
    TView::HandleEvent(event);
    switch (event.What) {
        case evMouseDown: {
            const TPoint at = MakeLocal(event.Mouse.Where);
            const int r = Top + at.Y;
            if (r < 0 || r >= static_cast<int>(Items.size())) {
                ClearEvent(event);
                return;
            }
            const auto& cells = Items[static_cast<size_t>(r)].Cells;
            const int c = CellAt(r, at.X - 1);
            // Only a press on a cell itself chooses it.
            const bool onCell = c >= 0 && at.X - 1 >= cells[static_cast<size_t>(c)].Start &&
                                at.X - 1 < cells[static_cast<size_t>(c)].Start +
                                               cells[static_cast<size_t>(c)].Length;
            // A press beside the cells still moves the cursor to the nearest one, but calls
            // neither Clicked nor Activated.
            MoveTo(r, std::max(c, 0));
            // Saved first, because the loop below overwrites event while it waits for the button
            // to be released.
            const bool dbl = event.Mouse.Double;
            while (MouseEvent(event, evMouseMove | evMouseAuto)) {
            }
            ClearEvent(event);
            if (!onCell) return;
            if (dbl && Activated)
                Activated(CursorId());
            else if (!dbl && Clicked)
                Clicked(CursorId());
            return;
        }
        case evMouseWheel:
            if (!Items.empty()) {
                Top = std::clamp(Top + WheelRows * event.Mouse.Wheel, 0,
                                 std::max(0, static_cast<int>(Items.size()) - Size.Y));
                // The cursor is moved only when scrolling leaves it out of sight: in a view 10
                // high with Top going from 0 to 3, a cursor in row 1 is brought to row 3.
                if (Row < Top || Row >= Top + Size.Y)
                    MoveTo(std::clamp(Row, Top, Top + Size.Y - 1), 0);
                else
                    DrawView();
            }
            ClearEvent(event);
            return;
        case evKeyDown:
            break;
        case evBroadcast:
            // Bar->Value equals Row when the change came from MoveTo itself; without that test
            // each move would be answered by another, to cell 0.
            if (event.Message.Command == cmScrollBarChanged && event.Message.InfoPtr == Bar &&
                Bar && Bar->Value != Row)
                MoveTo(Bar->Value, 0);
            return;
        default:
            return;
    }
    const int id = CursorId();
    switch (event.KeyDown.KeyCode) {
        case kbUp:
            MoveRows(-1);
            break;
        case kbDown:
            MoveRows(1);
            break;
        case kbLeft:
            MoveCells(-1);
            break;
        case kbRight:
            MoveCells(1);
            break;
        case kbPgUp:
            MoveRows(-std::max(Size.Y - 1, 1));
            break;
        case kbPgDn:
            MoveRows(std::max(Size.Y - 1, 1));
            break;
        case kbHome:
            MoveTo(Row, 0);
            break;
        case kbEnd:
            // A row without cells gives -1 here, which MoveTo turns into 0.
            MoveTo(Row, static_cast<int>(
                            Items.empty() ? 0 : Items[static_cast<size_t>(Row)].Cells.size()) -
                            1);
            break;
        case kbCtrlPgUp:
            MoveTo(0, 0);
            break;
        case kbCtrlPgDn:
            MoveTo(static_cast<int>(Items.size()) - 1, 0);
            break;
        case kbEnter:
            // Key has the first say on Enter and on keys not listed above, and true from it means
            // the key is used up. It may be given -1 as the id.
            if (Key && Key(id, event)) break;
            if (id >= 0 && Activated) Activated(id);
            break;
        default:
            if (Key && Key(id, event)) break;
            if (event.KeyDown.CharCode() == ' ' && id >= 0 && Toggled) {
                Toggled(id);
                break;
            }
            // An unused key is not cleared, so others can still handle it.
            return;
    }
    ClearEvent(event);
}
