// TRS232Scroll: where the monitor's text area looks in the lines the
// buffer keeps. Live, it follows the cursor line as the monitor always
// did; scrolled back, its top line stays the same line while more arrive
// (until the buffer lets go of that line) and it counts the lines that
// arrived since, so the view can say so without jumping.
#pragma once

#include <cstddef>
#include <cstdint>

#include "serial/rs232_buffer.h"

class TRS232Scroll {
public:
    explicit TRS232Scroll(const TRS232Buffer& buffer) : Buffer(buffer) {}

    bool Live() const { return !Back; }
    // Index in Buffer.Lines() of the line on the top row of rows rows.
    size_t Top(int rows) const;
    // The largest top there is: the live view's.
    size_t LiveTop(int rows) const;
    // Lines that arrived since the view left the live end.
    uint64_t NewLines() const;

    // Shows line index top on the top row; at or past the live top the view
    // is live again.
    void ScrollTo(size_t top, int rows);
    void PageUp(int rows);
    void PageDown(int rows);
    void ToLive() { Back = false; }

private:
    const TRS232Buffer& Buffer;
    bool Back = false;
    uint64_t TopNumber = 0;   // lasting number of the top line while back
    uint64_t SeenCursor = 0;  // the cursor line's number when the view left
};
