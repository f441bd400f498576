// TRS232_Interior: the monitor's text area. It shows the screen buffer so
// that the cursor line is always in sight: from line 0 while the lines fit,
// else with the cursor line on the bottom row.
#pragma once

#include "serial/rs232_buffer.h"
#include "tui/core/view.h"

class TRS232_Interior : public TView {
public:
    // Grows with the window's right and bottom edges; buffer must outlive it.
    TRS232_Interior(const TRect& bounds, const TRS232Buffer& buffer);

    void Draw() override;

private:
    const TRS232Buffer& Buffer;
};
