/*
 * Draws a list in one or more columns, keeps one item focused and turns keys, the wheel, the mouse
 * and scroll bar messages into moves of that focus. User moves go through FocusItemNum, which
 * clamps, and then FocusItem, which scrolls TopItem, sets the vertical bar and redraws. The bar's
 * change comes back to HandleEvent as a broadcast, so Focused must be stored before the bar is
 * set. Items run down one column and on into the next; Draw and ItemAt share that layout and must
 * change together.
 */
#include "tui/widgets/list_viewer.h"

#include <algorithm>

#include "tui/core/group.h"
#include "tui/widgets/scroll_bar.h"
#include "tui/widgets/utf8_cells.h"

namespace {
// Palette into the dialog palette: 1 active normal, 2 inactive normal,
// 3 focused, 4 selected, 5 column divider.
constexpr TPalette cpListViewer{"\x1A\x1A\x1B\x1C\x1D", 5};
constexpr char Divider = '\xB3';
constexpr int WheelLines = 3;
// Auto-repeats to let pass between steps while dragging outside the list.
constexpr int MouseAutosToSkip = 2;
}  // namespace

// NumCols is kept at 1 or more because ColWidth and the horizontal page step divide by it.
TListViewer::TListViewer(const TRect& bounds, int numCols, TScrollBar* hScrollBar,
                         TScrollBar* vScrollBar)
    : TView(bounds), HScrollBar(hScrollBar), VScrollBar(vScrollBar), NumCols(std::max(numCols, 1)) {
    Options |= ofFirstClick | ofSelectable;
    EventMask |= evBroadcast | evMouseWheel;
    if (VScrollBar) {
        // A single column pages by one row less than its height, so 10 rows give a step of 9 and a
        // height of 1 still gives 1.
        if (NumCols == 1)
            VScrollBar->SetStep(std::max(Size.Y - 1, 1), 1);
        else
            VScrollBar->SetStep(PageItems(), Size.Y);
    }
    if (HScrollBar) HScrollBar->SetStep(Size.X / NumCols, 1);
}

TPalette TListViewer::GetPalette() const {
    return cpListViewer;
}

std::string TListViewer::GetText(int /*item*/, int /*maxLen*/) {
    return {};
}

bool TListViewer::IsSelected(int item) {
    return item == Focused;
}

void TListViewer::SelectItem(int /*item*/) {
    Message(Owner, evBroadcast, cmListItemSelected, this);
}

void TListViewer::ChangeBounds(const TRect& bounds) {
    // The steps below are worked out from Size, so the base class has to take the new bounds
    // first.
    TView::ChangeBounds(bounds);
    if (HScrollBar) HScrollBar->SetStep(Size.X / NumCols, HScrollBar->ArStep);
    if (VScrollBar)
        VScrollBar->SetStep(NumCols == 1 ? std::max(Size.Y - 1, 1) : PageItems(),
                            VScrollBar->ArStep);
}

void TListViewer::FocusItem(int item) {
    Focused = item;
    if (Size.Y > 0) {
        if (item < TopItem) {
            // Several columns scroll by whole columns: with 5 rows, going back to item 7 gives
            // TopItem 5.
            TopItem = NumCols == 1 ? item : item - item % Size.Y;
        } else if (item >= TopItem + PageItems()) {
            // With 5 rows in one column, item 7 gives TopItem 3 and sits on the last row. With two
            // columns of 5, item 12 gives 12 - 2 - 5 = 5, which puts its column at the right.
            TopItem =
                NumCols == 1 ? item - Size.Y + 1 : item - item % Size.Y - Size.Y * (NumCols - 1);
        }
        TopItem = std::max(TopItem, 0);
    }
    // The bar tells us back through cmScrollBarChanged; Focused already
    // holds its value then, so that echo changes nothing.
    if (VScrollBar) VScrollBar->SetValue(item);
    DrawView();
}

void TListViewer::FocusItemNum(int item) {
    // An empty list would give std::clamp an upper bound of -1, below its lower bound, which it
    // does not allow.
    if (Range <= 0) return;
    FocusItem(std::clamp(item, 0, Range - 1));
}

void TListViewer::SetRange(int range) {
    Range = std::max(range, 0);
    // Shrinking from 10 items to 4 with item 9 focused leaves Focused at 3, and TopItem may not
    // stay beyond it.
    if (Focused >= Range) Focused = std::max(Range - 1, 0);
    if (TopItem > Focused) TopItem = Focused;
    // An empty list passes a Max of -1, which the bar raises to its Min of 0.
    if (VScrollBar)
        VScrollBar->SetParams(Focused, 0, Range - 1, VScrollBar->PgStep, VScrollBar->ArStep);
    DrawView();
}

int TListViewer::ItemAt(TPoint local) const {
    // With 5 rows, two columns in 20 cells (ColWidth 11) and TopItem 10, the cell (12, 3) gives 3
    // + 5 * 1 + 10 = 18.
    return local.Y + Size.Y * (local.X / ColWidth()) + TopItem;
}

void TListViewer::Draw() {
    const bool active = GetState(sfSelected | sfActive);
    const uint8_t normal = MapColor(active ? 1 : 2);
    const uint8_t focusedColor = MapColor(3);
    const uint8_t selectedColor = MapColor(4);
    const uint8_t divider = MapColor(5);
    const int indent = HScrollBar ? HScrollBar->Value : 0;
    const int colWidth = ColWidth();
    for (int y = 0; y < Size.Y; ++y) {
        TDrawBuffer b;
        for (int col = 0; col < NumCols; ++col) {
            const int item = col * Size.Y + y + TopItem;
            const int x = col * colWidth;
            uint8_t color = normal;
            // Focused is 0 in an empty list too, so Range is tested to keep that row in the normal
            // colour. In an inactive list the focused item drops to the next test, where the base
            // IsSelected picks it out.
            if (active && item == Focused && Range > 0) {
                color = focusedColor;
                SetCursor(x + 1, y);
            } else if (item < Range && IsSelected(item)) {
                color = selectedColor;
            }
            b.MoveChar(x, ' ', color, colWidth);
            if (item < Range) {
                const std::string text = GetText(item, 255);
                // Scrolled sideways by characters.
                size_t from = 0;
                for (int k = 0; k < indent && from < text.size(); ++k)
                    from = Utf8NextPos(text, from);
                // A blank on the left and the divider on the right leave colWidth - 2 cells for
                // the text.
                if (from < text.size())
                    MoveUtf8(b, x + 1, std::string_view(text).substr(from), color,
                             std::max(colWidth - 2, 0));
            } else if (y == 0 && col == 0 && Range == 0) {
                b.MoveStr(x + 1, EmptyText, normal);
            }
            // A single column in a 20-cell view has a ColWidth of 21, so its divider lands on cell
            // 20, just past what WriteLine shows.
            b.MoveChar(x + colWidth - 1, Divider, divider, 1);
        }
        WriteLine(0, y, Size.X, 1, b);
    }
}

// Follows the mouse until MouseEvent returns false. An item found in one pass is focused at the
// start of the next, and the call after the loop focuses the last one found.
void TListViewer::HandleMouse(TEvent& event) {
    int newItem = MouseInView(event.Mouse.Where) ? ItemAt(MakeLocal(event.Mouse.Where)) : Focused;
    int autos = 0;
    do {
        if (newItem != Focused) FocusItemNum(newItem);
        TPoint m = MakeLocal(event.Mouse.Where);
        if (MouseInView(event.Mouse.Where)) {
            newItem = ItemAt(m);
        } else if (event.What == evMouseAuto && ++autos >= MouseAutosToSkip) {
            // Held outside: scroll one step towards the mouse, slowly.
            autos = 0;
            if (NumCols == 1) {
                if (m.Y < 0)
                    newItem = Focused - 1;
                else if (m.Y >= Size.Y)
                    newItem = Focused + 1;
            } else {
                // Sideways moves by a whole column; above or below goes to the end of the current
                // column, so with 5 rows and item 7 focused to 5 or 9.
                if (m.X < 0)
                    newItem = Focused - Size.Y;
                else if (m.X >= Size.X)
                    newItem = Focused + Size.Y;
                else if (m.Y < 0)
                    newItem = Focused - Focused % Size.Y;
                else if (m.Y >= Size.Y)
                    newItem = Focused - Focused % Size.Y + Size.Y - 1;
            }
        }
        if (event.Mouse.Double) break;
    } while (MouseEvent(event, evMouseMove | evMouseAuto));
    FocusItemNum(newItem);
    if (event.Mouse.Double && Focused < Range) SelectItem(Focused);
}

void TListViewer::HandleKey(TEvent& event) {
    const uint16_t k = event.KeyDown.KeyCode;
    int newItem;
    // In an empty list Space and Enter match no case below and stay uncleared, so other views can
    // still use them.
    if ((event.KeyDown.CharCode() == ' ' || k == kbEnter) && Focused < Range) {
        SelectItem(Focused);
        ClearEvent(event);
        return;
    }
    switch (k) {
        case kbUp:
            newItem = Focused - 1;
            break;
        case kbDown:
            newItem = Focused + 1;
            break;
        case kbRight:
            // Left and Right mean nothing in a single column and are passed on uncleared.
            if (NumCols == 1) return;
            newItem = Focused + Size.Y;
            break;
        case kbLeft:
            if (NumCols == 1) return;
            newItem = Focused - Size.Y;
            break;
        case kbPgDn:
            newItem = Focused + PageItems();
            break;
        case kbPgUp:
            newItem = Focused - PageItems();
            break;
        case kbHome:
            // Home and End stay within the page on screen; Ctrl+PgUp and Ctrl+PgDn go to the ends
            // of the list.
            newItem = TopItem;
            break;
        case kbEnd:
            newItem = TopItem + PageItems() - 1;
            break;
        case kbCtrlPgDn:
            newItem = Range - 1;
            break;
        case kbCtrlPgUp:
            newItem = 0;
            break;
        default:
            return;
    }
    // The target may lie outside the list: PgUp from item 2 with 10 items shown gives -8, which
    // becomes item 0.
    FocusItemNum(newItem);
    ClearEvent(event);
}

void TListViewer::HandleEvent(TEvent& event) {
    TView::HandleEvent(event);
    switch (event.What) {
        case evMouseDown:
            HandleMouse(event);
            ClearEvent(event);
            break;
        case evKeyDown:
            HandleKey(event);
            break;
        case evMouseWheel: {
            int step = NumCols == 1 ? WheelLines : Size.Y;
            // The wheel moves the focus, not just the view: in one column a Wheel of -1 takes item
            // 10 to item 7.
            FocusItemNum(Focused + step * event.Mouse.Wheel);
            ClearEvent(event);
            break;
        }
        case evBroadcast:
            // A missing bar is a null pointer, so a null InfoPtr would match it below and
            // VScrollBar->Value would be read through null.
            if (!(Options & ofSelectable) || !event.Message.InfoPtr) break;
            if (event.Message.Command == cmScrollBarClicked &&
                (event.Message.InfoPtr == HScrollBar || event.Message.InfoPtr == VScrollBar)) {
                Focus();
            } else if (event.Message.Command == cmScrollBarChanged) {
                if (event.Message.InfoPtr == VScrollBar) {
                    if (VScrollBar->Value != Focused) FocusItemNum(VScrollBar->Value);
                } else if (event.Message.InfoPtr == HScrollBar) {
                    // The focus stays put; Draw reads the bar's Value as the number of characters
                    // to skip.
                    DrawView();
                }
            }
            break;
    }
}

void TListViewer::ShowSBar(TScrollBar* bar) {
    if (!bar) return;
    if (GetState(sfActive) && GetState(sfVisible))
        bar->Show();
    else
        bar->Hide();
}

void TListViewer::SetState(uint16_t aState, bool enable) {
    // ShowSBar reads the state back through GetState, so the base class must store it first.
    TView::SetState(aState, enable);
    if (aState & (sfSelected | sfActive | sfVisible)) {
        ShowSBar(HScrollBar);
        ShowSBar(VScrollBar);
        DrawView();
    }
}
