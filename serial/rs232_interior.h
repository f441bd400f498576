// TRS232_Interior: the monitor's text area. Live, it shows the screen
// buffer so that the cursor line is always in sight: from line 0 while the
// lines fit, else with the cursor line on the bottom row. Scrolled back
// (PgUp, the wheel, the scroll bar) it stays where it is while data comes
// in, and its bottom row counts the lines that arrived.
#pragma once

#include <string>

#include "serial/rs232_buffer.h"
#include "serial/rs232_scroll.h"
#include "tui/core/view.h"

class TScrollBar;

class TRS232_Interior : public TView {
public:
    // Grows with the window's right and bottom edges; buffer must outlive
    // it, and so must the bar, when there is one.
    TRS232_Interior(const TRect& bounds, const TRS232Buffer& buffer, TScrollBar* bar = nullptr);

    void Draw() override;
    void HandleEvent(TEvent& event) override;

    TRS232Scroll Scroll;

    void PageUp();
    void PageDown();
    void ToLive();
    // The bottom row's notice while scrolled back and lines arrived.
    static std::string NewLinesNote(uint64_t n);

private:
    // Sets the bar to what the view shows now.
    void SyncBar();

    const TRS232Buffer& Buffer;
    TScrollBar* Bar;
    bool Syncing = false;
};
