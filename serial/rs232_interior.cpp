/*
 * Draws either the text buffer or the rows of received bytes into the window and turns paging,
 * jumps and scroll bar changes into a new top line. The scroll positions live in Scroll and
 * HexScroll, and HexView() picks which one a call uses. Position changes end in DrawView, and Draw
 * finishes by setting the bar from the same position, so view and bar agree.
 */
#include "serial/rs232_interior.h"

#include <algorithm>

#include "tui/widgets/scroll_bar.h"

namespace {
// What a monitor without a hex store scrolls over in its hex view: nothing.
const TRS232HexStore NoBytes;
}  // namespace

// HexScroll holds a reference and needs a store even when hex is null; NoBytes fills that place,
// while HexView() stays false.
TRS232_Interior::TRS232_Interior(const TRect& bounds, const TRS232Buffer& buffer, TScrollBar* bar,
                                 const TRS232HexStore* hex)
    : TView(bounds),
      Scroll(buffer),
      HexScroll(hex ? *hex : NoBytes),
      Buffer(buffer),
      Bar(bar),
      Hex(hex) {
    GrowMode = gfGrowHiX | gfGrowHiY;
    Options |= ofFramed;
    // Scroll bar changes arrive as broadcasts, which HandleEvent waits for.
    EventMask |= evBroadcast;
}

std::string TRS232_Interior::NewLinesNote(uint64_t n) {
    return "-- " + std::to_string(n) + (n == 1 ? " new line --" : " new lines --");
}

void TRS232_Interior::Draw() {
    TView::Draw();
    if (HexView())
        DrawHex();
    else
        DrawText();
    const uint64_t n = HexView() ? HexScroll.NewLines() : Scroll.NewLines();
    std::string bottom = Progress;
    if (n > 0) bottom += (bottom.empty() ? "" : "   ") + NewLinesNote(n);
    if (!bottom.empty() && Size.Y > 0) {
        // Reversed, so it is not taken for what the device sent.
        const uint8_t color = MapColor(1);
        // Swaps the two halves of the colour byte: 0x1E becomes 0xE1, the cast dropping the bits
        // shifted past eight.
        const auto note = static_cast<uint8_t>((color << 4) | (color >> 4));
        TDrawBuffer b;
        b.MoveChar(0, ' ', note, Size.X);
        b.MoveStr(0, bottom, note);
        WriteBuf(0, Size.Y - 1, Size.X, 1, b);
    }
    SyncBar();
}

void TRS232_Interior::DrawText() {
    const int H = Size.Y;
    const size_t top = Scroll.Top(H);
    // Live, the line under the cursor line shows too when there is room
    // (the device's next line starts there); a window taller than what the
    // buffer keeps shows its last rows blank.
    const size_t stored = Buffer.Past.size() + MaxAnz + 1;
    const size_t end = std::min(stored, Buffer.Lines() + 1);
    const int rows = static_cast<int>(std::min(static_cast<size_t>(H), end - top));
    const uint8_t color = MapColor(1);
    for (int i = 0; i < rows; ++i) {
        TDrawBuffer b;
        const Str132& line = Buffer.Line(top + static_cast<size_t>(i));
        const int w = std::min(ChAnz, TDrawBuffer::MaxWidth);
        for (int x = 0; x < w; ++x) {
            const auto at = static_cast<size_t>(x);
            const auto glyph = static_cast<uint8_t>(line.Ch[at]);
            const char32_t cp = line.Cp[at];
            b[x] = cp == WideTail ? MakeTrailerCell(color)
                   : cp != 0      ? MakeCodeCell(cp, glyph, color)
                                  : MakeCell(glyph, color);
        }
        // A wide character whose second cell the window cuts off gives way.
        if (Size.X > 0 && Size.X < w && line.Cp[static_cast<size_t>(Size.X)] == WideTail)
            b[Size.X - 1] = MakeCell(' ', color);
        WriteBuf(0, i, std::min(w, Size.X), 1, b);
    }
}

void TRS232_Interior::DrawHex() {
    const size_t top = HexScroll.Top(Size.Y);
    const uint8_t color = MapColor(1);
    for (int i = 0; i < Size.Y; ++i) {
        // Hex is not null here, as Draw comes this way only when HexView() holds.
        const std::string row = Hex->Row(top + static_cast<size_t>(i));
        if (row.empty()) break;
        TDrawBuffer b;
        b.MoveChar(0, ' ', color, Size.X);
        b.MoveStr(0, row, color);
        WriteBuf(0, i, Size.X, 1, b);
    }
}

void TRS232_Interior::SyncBar() {
    if (!Bar) return;
    const int H = Size.Y;
    const size_t live = HexView() ? HexScroll.LiveTop(H) : Scroll.LiveTop(H);
    // While this is set HandleEvent ignores the bar's change message, which would otherwise scroll
    // and redraw from inside Draw.
    Syncing = true;
    // The page step matches PageUp and PageDown: 20 rows move by 19, keeping one row in sight.
    Bar->SetParams(static_cast<int>(Top()), 0, static_cast<int>(live), std::max(H - 1, 1), 1);
    Syncing = false;
}

void TRS232_Interior::ScrollTo(size_t top) {
    if (HexView())
        HexScroll.ScrollTo(top, Size.Y);
    else
        Scroll.ScrollTo(top, Size.Y);
    DrawView();
}

void TRS232_Interior::SetHexView(bool on) {
    ShowHex = on;
    Scroll.ToLive();
    HexScroll.ToLive();
    DrawView();
}

void TRS232_Interior::PageUp() {
    if (HexView())
        HexScroll.PageUp(Size.Y);
    else
        Scroll.PageUp(Size.Y);
    DrawView();
}

void TRS232_Interior::PageDown() {
    if (HexView())
        HexScroll.PageDown(Size.Y);
    else
        Scroll.PageDown(Size.Y);
    DrawView();
}

void TRS232_Interior::ToTop() {
    ScrollTo(0);
}

void TRS232_Interior::ToLive() {
    // Checking the shown view is enough: scrolling moves only that one, and SetHexView sets both
    // live.
    if (Live()) return;
    Scroll.ToLive();
    HexScroll.ToLive();
    DrawView();
}

void TRS232_Interior::HandleEvent(TEvent& event) {
    TView::HandleEvent(event);
    // A negative value would turn into a huge index in the cast, so it counts as 0.
    if (event.What == evBroadcast && event.Message.Command == cmScrollBarChanged && Bar &&
        event.Message.InfoPtr == Bar && !Syncing)
        ScrollTo(static_cast<size_t>(std::max(Bar->Value, 0)));
}
