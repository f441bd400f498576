#include "serial/rs232_interior.h"

#include <algorithm>

#include "tui/widgets/scroll_bar.h"

TRS232_Interior::TRS232_Interior(const TRect& bounds, const TRS232Buffer& buffer, TScrollBar* bar)
    : TView(bounds), Scroll(buffer), Buffer(buffer), Bar(bar) {
    GrowMode = gfGrowHiX | gfGrowHiY;
    Options |= ofFramed;
    EventMask |= evBroadcast;
}

std::string TRS232_Interior::NewLinesNote(uint64_t n) {
    return "-- " + std::to_string(n) + (n == 1 ? " new line --" : " new lines --");
}

void TRS232_Interior::Draw() {
    TView::Draw();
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
        int w = b.MoveStr(0, Buffer.Line(top + static_cast<size_t>(i)).Text(), color);
        WriteBuf(0, i, std::min(w, Size.X), 1, b);
    }
    if (const uint64_t n = Scroll.NewLines(); n > 0 && H > 0) {
        // Reversed, so it is not taken for what the device sent.
        const auto note = static_cast<uint8_t>((color << 4) | (color >> 4));
        TDrawBuffer b;
        b.MoveChar(0, ' ', note, Size.X);
        b.MoveStr(0, NewLinesNote(n), note);
        WriteBuf(0, H - 1, Size.X, 1, b);
    }
    SyncBar();
}

void TRS232_Interior::SyncBar() {
    if (!Bar) return;
    const int H = Size.Y;
    Syncing = true;
    Bar->SetParams(static_cast<int>(Scroll.Top(H)), 0, static_cast<int>(Scroll.LiveTop(H)),
                   std::max(H - 1, 1), 1);
    Syncing = false;
}

void TRS232_Interior::PageUp() {
    Scroll.PageUp(Size.Y);
    DrawView();
}

void TRS232_Interior::PageDown() {
    Scroll.PageDown(Size.Y);
    DrawView();
}

void TRS232_Interior::ToLive() {
    if (Scroll.Live()) return;
    Scroll.ToLive();
    DrawView();
}

void TRS232_Interior::HandleEvent(TEvent& event) {
    TView::HandleEvent(event);
    if (event.What == evBroadcast && event.Message.Command == cmScrollBarChanged && Bar &&
        event.Message.InfoPtr == Bar && !Syncing) {
        Scroll.ScrollTo(static_cast<size_t>(std::max(Bar->Value, 0)), Size.Y);
        DrawView();
    }
}
