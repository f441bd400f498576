/*
 * Draws a recorded pin trace as rows of text cells and turns keys, mouse and scroll bar into
 * changes of the model. The model holds the scale, the offset and the two cursors; the view adds
 * the focused row, the top row and the scroll bar's scaling. Handled keys and mouse events change
 * this state first, then Sync refits width, focus and bar, and a redraw follows. The window owns
 * the trace and the model built on it, and can put a new recording in their place while the view
 * stays.
 */
#include "sim/view/logic_view.h"

#include <algorithm>
#include <climits>

#include "tui/core/draw_buffer.h"
#include "tui/widgets/scroll_bar.h"
#include "tui/widgets/utf8_cells.h"

namespace {

// On the blue window: the trace light green, UART bytes yellow, the row
// with the focus in reverse, cursor A on cyan and cursor B on magenta.
constexpr uint8_t TraceAttr = 0x1A;
constexpr uint8_t ByteAttr = 0x1E;
constexpr uint8_t FocusAttr = 0x71;
// On the ruler a cursor's whole attribute is used; on the trace rows Draw takes just the high
// half, the background.
constexpr uint8_t CursorAttr[2] = {0x30, 0x50};
constexpr uint8_t KeysAttr = 0x17;

// What a terminal without the glyphs sees: code page 437's nearest.
uint8_t StandIn(char32_t c) {
    switch (c) {
        case TLogicModel::Low:
            return '_';
        case TLogicModel::High:
            return 0xDF;  // the upper half block
        case TLogicModel::Rise:
            return '/';
        case TLogicModel::Fall:
            return '\\';
        case TLogicModel::Busy:
            return 0xB1;
        default:
            return c < 0x80 ? static_cast<uint8_t>(c) : '?';
    }
}

}  // namespace

TLogicView::TLogicView(const TRect& bounds, TLogicModel& model, TScrollBar* bar)
    : TView(bounds), Model(model), Bar(bar) {
    Options |= ofSelectable | ofFirstClick;
    GrowMode = gfGrowHiX | gfGrowHiY;
    // Broadcasts bring the scroll bar's changes to HandleEvent, wheel events the zoom.
    EventMask |= evBroadcast | evMouseWheel;
    Sync();
}

void TLogicView::ChangeBounds(const TRect& bounds) {
    TView::ChangeBounds(bounds);
    Sync();
}

// Call this after anything that changes the model's scale, offset or rows, or the view's size, and
// before drawing: Draw relies on the width and TopRow set here.
void TLogicView::Sync() {
    Model.SetWidth(Size.X - NameWidth);
    const int rows = static_cast<int>(Model.Rows().size());
    // The inner max keeps the upper bound at 0 when there are no rows, as clamp needs bounds in
    // order.
    FocusRow = std::clamp(FocusRow, 0, std::max(rows - 1, 0));
    KeepFocusInView();
    if (!Bar) return;
    const uint64_t scale = Model.Scale();
    // Cells the whole trace takes: cycles 0 to 1000 at scale 10 make 101 cells, so a width of 60
    // leaves a range of 41 to scroll. The test below keeps the unsigned difference from wrapping
    // when all of it fits.
    const uint64_t cells = (Model.LastCycle() - Model.FirstCycle()) / scale + 1;
    const uint64_t width = static_cast<uint64_t>(Model.Width());
    const uint64_t range = cells > width ? cells - width : 0;
    // Keeps the bar's maximum within half an int. A range of 3,000,000,000 cells gives 2 + 1 = 3
    // cells a unit and a maximum of 1,000,000,000; a short range gives 1.
    BarUnit = std::max<uint64_t>(1, range / (INT_MAX / 2) + 1);
    const int max = static_cast<int>(range / BarUnit);
    const int value = static_cast<int>((Model.Offset() - Model.FirstCycle()) / scale / BarUnit);
    const int page = static_cast<int>(std::max<uint64_t>(1, width / BarUnit));
    // While this is set HandleEvent ignores the bar's broadcast. The value is rounded down to
    // whole units, so writing it back would shift the view: offset 125 at scale 10 gives value 12,
    // which reads back as 120.
    Syncing = true;
    Bar->SetParams(value, 0, max, page, 1);
    Syncing = false;
}

// Scrolls as little as needed. With 10 rows, 4 of them visible, and TopRow 0, a focus on row 7
// gives TopRow 4. The last step pulls TopRow back when the view has grown, so no blank lines stand
// below the rows while some are hidden above.
void TLogicView::KeepFocusInView() {
    const int rows = TraceRows();
    if (FocusRow < TopRow) TopRow = FocusRow;
    if (rows > 0 && FocusRow >= TopRow + rows) TopRow = FocusRow - rows + 1;
    TopRow = std::max(0, std::min(TopRow, static_cast<int>(Model.Rows().size()) - rows));
}

void TLogicView::Draw() {
    const uint8_t normal = MapColor(1);
    const int traceX = NameWidth;
    const int width = Model.Width();
    TDrawBuffer b;
    // The ruler, the cursors' columns in their colours.
    b.MoveChar(0, ' ', normal, Size.X);
    MoveUtf8(b, traceX, Model.Ruler(), normal, width);
    // The moving cursor last: it shows where both stand on one cell.
    for (int k : {Model.Moving ^ 1, Model.Moving}) {
        // The column may lie left or right of the visible part, so it stays 64 bits wide until the
        // range test has passed.
        const int64_t col = Model.ColumnOf(Model.Cursor[k]);
        if (col >= 0 && col < width) {
            b.PutAttribute(traceX + static_cast<int>(col), CursorAttr[k]);
        }
    }
    WriteLine(0, 0, Size.X, 1, b);

    const std::vector<TLogicRow>& rows = Model.Rows();
    // Indexed by the same r as the rows, so there must be one line of cells a row, in the same
    // order.
    const std::vector<std::u32string> cells = Model.AllRowCells();
    int64_t cursorCol[2];
    for (int k = 0; k < 2; ++k) cursorCol[k] = Model.ColumnOf(Model.Cursor[k]);
    const bool focused = GetState(sfFocused);
    for (int y = 0; y < TraceRows(); ++y) {
        const int r = TopRow + y;
        // The buffer is shared by all lines; without blanking it, a short row would show the rest
        // of the one before.
        b.MoveChar(0, ' ', normal, Size.X);
        if (r < static_cast<int>(rows.size())) {
            const TLogicRow& row = rows[static_cast<std::size_t>(r)];
            const uint8_t nameAttr = r == FocusRow && focused ? FocusAttr : normal;
            // One column less than NameWidth, so a plain cell separates the focus colour from the
            // trace.
            b.MoveChar(0, ' ', nameAttr, NameWidth - 1);
            b.MoveStr(0, row.Name.substr(0, NameWidth - 1), nameAttr);
            const uint8_t attr = row.Kind == TLogicRow::Pin ? TraceAttr : ByteAttr;
            const std::u32string& line = cells[static_cast<std::size_t>(r)];
            for (int x = 0; x < width && x < static_cast<int>(line.size()); ++x) {
                const char32_t c = line[static_cast<std::size_t>(x)];
                uint8_t a = attr;
                // A cursor changes the background and keeps the row's own foreground: 0x30 over
                // 0x1A gives 0x3A. The moving one comes last and wins a shared column.
                for (int k : {Model.Moving ^ 1, Model.Moving})
                    if (cursorCol[k] == x)
                        a = static_cast<uint8_t>((CursorAttr[k] & 0xF0) | (attr & 0x0F));
                b[traceX + x] = c < 0x80 ? MakeCell(static_cast<uint8_t>(c), a)
                                         : MakeCodeCell(c, StandIn(c), a);
            }
        } else if (r == 0) {
            // Reached with r at 0 only when the model has no rows at all.
            b.MoveStr(1, "Nothing changed while recording.", normal);
        }
        WriteLine(0, 1 + y, Size.X, 1, b);
    }
    // The read-outs and the keys.
    const std::string foot[FootRows] = {
        Model.LevelText(static_cast<std::size_t>(FocusRow)),
        Model.CursorText() + (Model.Moving ? "  (B moves)" : "  (A moves)"),
        "+/- zoom  W whole  Tab A/B  N/P edge  F pins",
    };
    for (int k = 0; k < FootRows; ++k) {
        b.MoveChar(0, ' ', normal, Size.X);
        MoveUtf8(b, 1, foot[k], k == 2 ? KeysAttr : normal, std::max(Size.X - 1, 0));
        WriteLine(0, Size.Y - FootRows + k, Size.X, 1, b);
    }
}

// Events that are acted on run through to the end, where they are cleared; an early return leaves
// the event for others. Broadcasts are never cleared here.
void TLogicView::HandleEvent(TEvent& event) {
    TView::HandleEvent(event);
    const int rows = static_cast<int>(Model.Rows().size());
    if (event.What == evBroadcast) {
        if (event.Message.Command == cmScrollBarChanged && event.Message.InfoPtr == Bar && Bar &&
            !Syncing) {
            // The reverse of the value computed in Sync: value 12 at unit 1 and scale 10 is 120
            // cycles after the first. Sync is not called, as the bar already stands where the user
            // put it.
            Model.SetOffset(Model.FirstCycle() +
                            static_cast<uint64_t>(Bar->Value) * BarUnit * Model.Scale());
            DrawView();
        }
        return;
    }
    if (event.What == evMouseWheel) {
        if (!MouseInView(event.Mouse.Where)) return;
        // Over the row names the column would be negative, so the first trace column is used.
        const int col = std::max(0, MakeLocal(event.Mouse.Where).X - NameWidth);
        const uint64_t scale = Model.Scale();
        // Scale is cycles a cell: halving it zooms in, down to one cycle a cell.
        Model.SetScale(event.Mouse.Wheel < 0 ? std::max<uint64_t>(1, scale / 2) : scale * 2, col);
    } else if (event.What == evMouseDown) {
        const TPoint p = MakeLocal(event.Mouse.Where);
        if (p.Y >= 1 && p.Y <= TraceRows() && TopRow + p.Y - 1 < rows) FocusRow = TopRow + p.Y - 1;
        if (p.X >= NameWidth && p.Y < Size.Y - FootRows) {
            const bool other = event.Mouse.Buttons & mbRightButton;
            // Switching before and after places the other cursor, yet leaves the same one moving.
            if (other) Model.SwitchCursor();
            Model.SetCursor(Model.CycleAtColumn(p.X - NameWidth));
            if (other) Model.SwitchCursor();
        }
    } else if (event.What == evKeyDown) {
        const char c = static_cast<char>(event.KeyDown.CharCode());
        switch (event.KeyDown.KeyCode) {
            case kbUp:
                FocusRow = std::max(0, FocusRow - 1);
                break;
            case kbDown:
                // Without rows, rows - 1 is -1; the outer max keeps the focus at 0.
                FocusRow = std::max(0, std::min(rows - 1, FocusRow + 1));
                break;
            case kbPgUp:
                // A page is at least one row, even in a window too low to show any.
                FocusRow = std::max(0, FocusRow - std::max(1, TraceRows()));
                break;
            case kbPgDn:
                FocusRow = std::max(0, std::min(rows - 1, FocusRow + std::max(1, TraceRows())));
                break;
            case kbLeft:
                Model.MoveCursorCells(-1);
                break;
            case kbRight:
                Model.MoveCursorCells(1);
                break;
            case kbHome:
                Model.SetCursor(Model.FirstCycle());
                break;
            case kbEnd:
                Model.SetCursor(Model.LastCycle());
                break;
            case kbCtrlRight:
                Model.JumpToEdge(static_cast<std::size_t>(FocusRow), 1);
                break;
            case kbCtrlLeft:
                Model.JumpToEdge(static_cast<std::size_t>(FocusRow), -1);
                break;
            case kbTab:
            case kbShiftTab:
                Model.SwitchCursor();
                break;
            case kbGrayPlus:
                Model.ZoomIn();
                break;
            case kbGrayMinus:
                Model.ZoomOut();
                break;
            default:
                if (c == '+' || c == '=') {
                    Model.ZoomIn();
                } else if (c == '-' || c == '_') {
                    Model.ZoomOut();
                } else if (c == 'w' || c == 'W') {
                    Model.ZoomFit();
                } else if (c == 'n' || c == 'N') {
                    Model.JumpToEdge(static_cast<std::size_t>(FocusRow), 1);
                } else if (c == 'p' || c == 'P') {
                    Model.JumpToEdge(static_cast<std::size_t>(FocusRow), -1);
                } else if (c == 'f' || c == 'F') {
                    // The focus stays on the same pin where it is still shown.
                    const TLogicRow keep = FocusRow < rows
                                               ? Model.Rows()[static_cast<std::size_t>(FocusRow)]
                                               : TLogicRow{};
                    // The row was copied above because this call changes the list; it is then
                    // looked up by value, and the focus goes to the first row if it is gone.
                    Model.ShowAllPins(!Model.AllPins());
                    const auto& now = Model.Rows();
                    const auto it = std::find(now.begin(), now.end(), keep);
                    FocusRow = it == now.end() ? 0 : static_cast<int>(it - now.begin());
                } else {
                    return;
                }
        }
    } else {
        return;
    }
    Sync();
    DrawView();
    ClearEvent(event);
}

TLogicWindow::TLogicWindow(const TRect& bounds, TPinTrace trace, std::vector<uint8_t> pins)
    : TWindow(bounds, "Logic analyser", wnNoNumber),
      Data(std::make_unique<TPinTrace>(std::move(trace))),
      ModelData(std::make_unique<TLogicModel>(*Data, std::move(pins))) {
    TScrollBar* bar = StandardScrollBar(sbHorizontal);
    TRect r = GetExtent();
    r.Grow(-1, -1);
    // The window's Insert takes over the view; View only points to it.
    View = static_cast<TLogicView*>(Insert(std::make_unique<TLogicView>(r, *ModelData, bar)));
}

TLogicWindow::~TLogicWindow() {
    // Called before the members are destroyed, so the trace and the model still exist here.
    if (Closed) Closed();
}

// Scale, offset, cursors and pin choice are read before the trace is overwritten, since the model
// is reloaded from it. The trace object itself stays the same one, so the model goes on reading
// it.
void TLogicWindow::Replace(TPinTrace trace, std::vector<uint8_t> pins) {
    TLogicModel& m = *ModelData;
    const uint64_t scale = m.Scale(), offset = m.Offset();
    const uint64_t cursors[2] = {m.Cursor[0], m.Cursor[1]};
    const bool all = m.AllPins();
    // Must be judged against the old trace's fit, before the new one replaces it.
    const bool wasWhole = scale >= m.FitScale();
    *Data = std::move(trace);
    m.SetPins(std::move(pins));
    m.Reload();
    m.ShowAllPins(all);
    m.SetWidth(View->Size.X - TLogicView::NameWidth);
    // A view of the whole trace goes on showing all of it; a closer look
    // stays where it was.
    if (!wasWhole) {
        // The offset follows the scale, so the saved position has the last word.
        m.SetScale(scale, 0);
        m.SetOffset(offset);
    }
    // A cursor beyond the new recording moves to its nearest end: 900 becomes 500 in a trace that
    // ends at 500.
    for (int k = 0; k < 2; ++k) m.Cursor[k] = std::clamp(cursors[k], m.FirstCycle(), m.LastCycle());
    View->Sync();
    View->DrawView();
}
