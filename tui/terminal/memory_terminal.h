// A terminal in memory for tests: a grid of cells to read back and a queue
// of input events to push. GetEvent never waits.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "tui/terminal/terminal.h"

class TMemoryTerminal : public Terminal {
public:
    TMemoryTerminal(int width = 80, int height = 25);

    TPoint Size() const override { return {Width, Height}; }
    bool GetEvent(TEvent& ev, int timeoutMs) override;
    bool InputReady() override { return !Queue.empty(); }
    void WriteFrame(const TCell* cells, int width, int height) override;
    void SetCursor(TPoint where, bool visible, bool block) override;
    void Suspend() override { ++Suspends; }
    void Resume() override { ++Resumes; }
    void Bell() override { ++Bells; }

    // Input side.
    void PushKey(uint16_t keyCode, uint16_t shiftState = 0);
    void PushMouse(uint16_t what, TPoint where, uint8_t buttons = mbLeftButton, int8_t wheel = 0);
    // Text as a terminal delivers a bracketed paste.
    void PushPaste(std::string text);
    void PushEvent(const TEvent& ev) { Queue.push_back(ev); }
    // Changes the size and queues the resize event.
    void Resize(int width, int height);
    bool Pending() const { return !Queue.empty(); }

    // Output side.
    TCell At(int x, int y) const { return Cells[static_cast<size_t>(y * Width + x)]; }
    uint8_t CharAt(int x, int y) const { return CellChar(At(x, y)); }
    uint8_t AttrAt(int x, int y) const { return CellAttr(At(x, y)); }
    // The character cell (x, y) shows: its own code point, else the
    // glyph of its code page 437 byte; 0 for the right half of a two-cell
    // character.
    char32_t CodePointAt(int x, int y) const;
    // Row y as raw code page 437 bytes (a character outside the code page
    // as its stand-in byte).
    std::string Row(int y) const;
    // Row y as UTF-8: code page 437 turned into its glyphs (box lines as box
    // lines), other characters as they are, a cluster cell as its whole text
    // (with UseClusters); the right half of a two-cell character adds
    // nothing.
    std::string RowUtf8(int y) const;
    // Whole screen, rows joined by '\n', as UTF-8.
    std::string Text() const;

    TPoint CursorPos;
    bool CursorVisible = false;
    bool CursorBlock = false;
    int Frames = 0;
    // The timeout of the last GetEvent call.
    int LastTimeoutMs = -2;
    int Suspends = 0;
    int Resumes = 0;
    int Bells = 0;

private:
    int Width;
    int Height;
    std::vector<TCell> Cells;
    std::deque<TEvent> Queue;
};
