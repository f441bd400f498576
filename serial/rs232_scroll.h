// TLineScroll: where the monitor's text area looks in the lines it keeps
// (the screen buffer's text lines, or the hex view's rows). Live, it
// follows the newest line as the monitor always did; scrolled back, its top
// line stays the same line while more arrive (until the store lets go of
// that line) and it counts the lines that arrived since, so the view can
// say so without jumping.
//
// Store gives Lines() (kept lines, the last one where new text goes),
// FirstNumber() and CursorNumber() (lasting numbers of the first and the
// last of them).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "serial/rs232_buffer.h"

template <class Store>
class TLineScroll {
public:
    explicit TLineScroll(const Store& store) : S(store) {}

    bool Live() const { return !Back; }

    // The largest top there is, the live view's: while the lines fit the
    // view starts at line 0, else the last line is on the bottom row.
    size_t LiveTop(int rows) const {
        const size_t n = S.Lines();
        const auto h = static_cast<size_t>(std::max(rows, 1));
        return n <= h ? 0 : n - h;
    }

    // Index in Lines() of the line on the top row of rows rows.
    size_t Top(int rows) const {
        const size_t live = LiveTop(rows);
        if (!Back) return live;
        // A top line the store let go of is replaced by the oldest one kept.
        const uint64_t first = S.FirstNumber();
        const uint64_t top = std::max(TopNumber, first);
        return std::min(static_cast<size_t>(top - first), live);
    }

    // Lines that arrived since the view left the live end.
    uint64_t NewLines() const {
        const uint64_t cursor = S.CursorNumber();
        return Back && cursor > SeenCursor ? cursor - SeenCursor : 0;
    }

    // Shows line index top on the top row; at or past the live top the
    // view is live again.
    void ScrollTo(size_t top, int rows) {
        if (top >= LiveTop(rows)) {
            Back = false;
            return;
        }
        if (!Back) SeenCursor = S.CursorNumber();
        Back = true;
        TopNumber = S.FirstNumber() + top;
    }
    void PageUp(int rows) {
        const size_t step = static_cast<size_t>(std::max(rows - 1, 1));
        const size_t top = Top(rows);
        ScrollTo(top > step ? top - step : 0, rows);
    }
    void PageDown(int rows) {
        ScrollTo(Top(rows) + static_cast<size_t>(std::max(rows - 1, 1)), rows);
    }
    void ToLive() { Back = false; }

private:
    const Store& S;
    bool Back = false;
    uint64_t TopNumber = 0;   // lasting number of the top line while back
    uint64_t SeenCursor = 0;  // the last line's number when the view left
};

using TRS232Scroll = TLineScroll<TRS232Buffer>;
