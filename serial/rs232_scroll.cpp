#include "serial/rs232_scroll.h"

#include <algorithm>

size_t TRS232Scroll::LiveTop(int rows) const {
    // While the lines fit the view starts at line 0, else the cursor line
    // is on the bottom row.
    const size_t n = Buffer.Lines();
    const auto h = static_cast<size_t>(std::max(rows, 1));
    return n <= h ? 0 : n - h;
}

size_t TRS232Scroll::Top(int rows) const {
    const size_t live = LiveTop(rows);
    if (!Back) return live;
    // A top line the buffer let go of is replaced by the oldest one kept.
    const uint64_t first = Buffer.FirstNumber();
    const uint64_t top = std::max(TopNumber, first);
    return std::min(static_cast<size_t>(top - first), live);
}

uint64_t TRS232Scroll::NewLines() const {
    const uint64_t cursor = Buffer.CursorNumber();
    return Back && cursor > SeenCursor ? cursor - SeenCursor : 0;
}

void TRS232Scroll::ScrollTo(size_t top, int rows) {
    if (top >= LiveTop(rows)) {
        Back = false;
        return;
    }
    if (!Back) SeenCursor = Buffer.CursorNumber();
    Back = true;
    TopNumber = Buffer.FirstNumber() + top;
}

void TRS232Scroll::PageUp(int rows) {
    const size_t step = static_cast<size_t>(std::max(rows - 1, 1));
    const size_t top = Top(rows);
    ScrollTo(top > step ? top - step : 0, rows);
}

void TRS232Scroll::PageDown(int rows) {
    ScrollTo(Top(rows) + static_cast<size_t>(std::max(rows - 1, 1)), rows);
}
