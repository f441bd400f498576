// TRS232_Interior: the monitor's text area. Live, it shows the screen
// buffer so that the cursor line is always in sight: from line 0 while the
// lines fit, else with the cursor line on the bottom row. Scrolled back
// (PgUp, the wheel, the scroll bar) it stays where it is while data comes
// in, and its bottom row counts the lines that arrived. In the hex view it
// shows the received bytes as rows of 16 the same way.
#pragma once

#include <string>

#include "serial/rs232_buffer.h"
#include "serial/rs232_hex.h"
#include "serial/rs232_scroll.h"
#include "tui/core/view.h"

class TScrollBar;

class TRS232_Interior : public TView {
public:
    // Grows with the window's right and bottom edges; buffer, bar and hex
    // must outlive it (bar and hex may be null: no bar, no hex view).
    TRS232_Interior(const TRect& bounds, const TRS232Buffer& buffer, TScrollBar* bar = nullptr,
                    const TRS232HexStore* hex = nullptr);

    void Draw() override;
    void HandleEvent(TEvent& event) override;

    TRS232Scroll Scroll;
    TLineScroll<TRS232HexStore> HexScroll;
    // Shown on the bottom row while not empty (a file being sent).
    std::string Progress;

    bool HexView() const { return Hex && ShowHex; }
    // The hex view on or off; either way it shows the live end.
    void SetHexView(bool on);
    void PageUp();
    void PageDown();
    void ToTop();
    void ToLive();
    bool Live() const { return HexView() ? HexScroll.Live() : Scroll.Live(); }
    // The bottom row's notice while scrolled back and lines arrived.
    static std::string NewLinesNote(uint64_t n);

private:
    void DrawText();
    void DrawHex();
    // Sets the bar to what the view shows now.
    void SyncBar();
    size_t Top() const { return HexView() ? HexScroll.Top(Size.Y) : Scroll.Top(Size.Y); }
    void ScrollTo(size_t top);

    const TRS232Buffer& Buffer;
    TScrollBar* Bar;
    const TRS232HexStore* Hex;
    bool ShowHex = false;
    bool Syncing = false;
};
