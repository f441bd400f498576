/*
 * Lets the user pick one of the 256 byte codes in a grid and describes it in a line below. The
 * grid keeps no code of its own: the code is 32 * Cursor.Y + Cursor.X, and keys and mouse alike
 * set the cursor first and then call CharFocused. That sends a broadcast through the owner, from
 * which TReport takes its ReportedCode and redraws. TASCIIChart fixes the sizes on which this
 * arithmetic rests.
 */
#include "tools/ascii_chart.h"

#include <algorithm>
#include <array>
#include <memory>

#include "tui/core/draw_buffer.h"
#include "tui/core/palettes.h"

// ---------------------------------------------------------------- TTable

TTable::TTable(const TRect& bounds) : TView(bounds) {
    Options |= ofSelectable;
    BlockCursor();
    ShowCursor();
}

// Row y starts at code 32 * y, so 'A' (65) stands in row 2, column 1. CharFocused and the default
// key case use the same layout, and the three must change together.
void TTable::Draw() {
    const uint8_t color = MapColor(6);
    TDrawBuffer b;
    std::array<uint8_t, TDrawBuffer::MaxWidth> codes{};
    for (int y = 0; y < Size.Y; ++y) {
        int w = std::min(Size.X, TDrawBuffer::MaxWidth);
        for (int x = 0; x < w; ++x)
            codes[static_cast<size_t>(x)] = static_cast<uint8_t>(32 * y + x);
        // Raw bytes, so that code 0 lands in its cell as well.
        b.MoveBuf(0, codes.data(), color, w);
        WriteLine(0, y, w, 1, b);
    }
    ShowCursor();
}

// Reads the cursor, so SetCursor has to come before it. Without an owner there is nobody to tell
// and nothing is sent.
void TTable::CharFocused() {
    if (!Owner) return;
    TEvent e;
    e.What = evBroadcast;
    e.Message.Command = AsciiTableCommandBase;
    e.Message.InfoLong = 32 * Cursor.Y + Cursor.X;
    Owner->HandleEvent(e);
}

void TTable::HandleEvent(TEvent& event) {
    TView::HandleEvent(event);
    if (event.What == evMouseDown) {
        // The first pass handles the press itself, later ones the moves of the drag. While the
        // pointer is outside the view, the cursor keeps its last cell.
        do {
            if (MouseInView(event.Mouse.Where)) {
                TPoint p = MakeLocal(event.Mouse.Where);
                SetCursor(p.X, p.Y);
                CharFocused();
            }
        } while (MouseEvent(event, evMouseMove));
        ClearEvent(event);
    } else if (event.What == evKeyDown) {
        const int lastX = Size.X - 1, lastY = Size.Y - 1;
        int x = Cursor.X, y = Cursor.Y;
        switch (event.KeyDown.KeyCode) {
            case kbHome:
                x = y = 0;
                break;
            case kbEnd:
                x = lastX;
                y = lastY;
                break;
            case kbUp:
                if (y > 0) --y;
                break;
            case kbDown:
                if (y < lastY) ++y;
                break;
            case kbLeft:
                if (x > 0) --x;
                break;
            case kbRight:
                if (x < lastX) ++x;
                break;
            // A key's character code is split back into its cell: 'a' is 97, so column 97 % 32 = 1
            // and row 97 / 32 = 3.
            default: {
                int c = event.KeyDown.CharCode();
                x = c % 32;
                y = c / 32;
            }
        }
        SetCursor(x, y);
        CharFocused();
        // Reached for each key, those without a case of their own included, so no key press
        // handled here travels on to other views.
        ClearEvent(event);
    }
}

// ---------------------------------------------------------------- TReport

TReport::TReport(const TRect& bounds) : TView(bounds) {}

void TReport::Draw() {
    TDrawBuffer b;
    const uint8_t color = MapColor(6);
    b.MoveChar(0, ' ', color, Size.X);
    b.MoveStr(0, AsciiReport(ReportedCode), color);
    WriteLine(0, 0, Size.X, 1, b);
}

void TReport::HandleEvent(TEvent& event) {
    TView::HandleEvent(event);
    // The event is not cleared, so other views of the window can react to the same broadcast.
    if (event.What == evBroadcast && event.Message.Command == AsciiTableCommandBase) {
        ReportedCode = static_cast<int32_t>(event.Message.InfoLong);
        DrawView();
    }
}

// ---------------------------------------------------------------- TASCIIChart

TASCIIChart::TASCIIChart() : TWindow(TRect(0, 0, 34, 12), "ASCII Chart", wnNoNumber) {
    Flags &= static_cast<uint8_t>(~(wfGrow | wfZoom));
    // The grid and the report have fixed sizes; a window stretched with the
    // desktop would only show them out of place.
    GrowMode = 0;
    Palette = wpGrayWindow;

    auto report = std::make_unique<TReport>(TRect(1, 10, 33, 11));
    report->Options |= ofFramed;
    // The report lives on the grid's broadcasts; with evBroadcast masked out it would stay at its
    // first code.
    report->EventMask |= evBroadcast;
    Insert(std::move(report));

    // The right and bottom edges are exclusive: 33 - 1 = 32 columns by 9 - 1 = 8 rows make 256
    // cells. Row 9 stays free for the frame line between grid and report.
    auto table = std::make_unique<TTable>(TRect(1, 1, 33, 9));
    table->Options |= ofFramed;
    Insert(std::move(table))->Select();
}
