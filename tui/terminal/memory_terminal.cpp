/*
 * Keeps a screen and an input queue in memory in place of a real terminal. Frames land in a grid
 * of cells stored row after row, which the text methods read back; pushed events wait in a queue
 * that GetEvent empties oldest first. Resize touches both: it replaces the grid and queues a
 * notice.
 */
#include "tui/terminal/memory_terminal.h"

#include <algorithm>
#include <cstddef>
#include <memory>

#include "tui/core/cell_clusters.h"
#include "tui/terminal/cp437.h"

// Cells is sized from the clamped members, so Width and Height must be declared before it in the
// class.
TMemoryTerminal::TMemoryTerminal(int width, int height)
    : Width(std::max(width, 0)),
      Height(std::max(height, 0)),
      Cells(static_cast<size_t>(Width) * static_cast<size_t>(Height), MakeCell(' ', 0x07)) {}

// Never waits: the timeout is only recorded, and an empty queue returns false at once, leaving ev
// untouched.
bool TMemoryTerminal::GetEvent(TEvent& ev, int timeoutMs) {
    LastTimeoutMs = timeoutMs;
    if (Queue.empty()) return false;
    ev = Queue.front();
    Queue.pop_front();
    return true;
}

void TMemoryTerminal::WriteFrame(const TCell* cells, int width, int height) {
    // A frame drawn for another size (a resize still on its way) is clipped
    // to the screen, as a real terminal would do.
    int w = std::min(width, Width);
    int h = std::min(height, Height);
    // The source steps by the frame's width, the target by Width: a 100-wide frame on an 80-wide
    // screen has row 2 read from 200 and stored at 160.
    for (int y = 0; y < h; ++y)
        std::copy_n(cells + static_cast<size_t>(y) * static_cast<size_t>(width), w,
                    Cells.begin() + static_cast<std::ptrdiff_t>(y) * Width);
    ++Frames;
}

void TMemoryTerminal::SetCursor(TPoint where, bool visible, bool block) {
    CursorPos = where;
    CursorVisible = visible;
    CursorBlock = block;
}

void TMemoryTerminal::PushKey(uint16_t keyCode, uint16_t shiftState) {
    TEvent ev;
    ev.What = evKeyDown;
    ev.KeyDown.KeyCode = keyCode;
    ev.KeyDown.ShiftState = shiftState;
    Queue.push_back(ev);
}

// Queues one event whatever the length, even for empty text, unlike the decoder's FlushPaste.
void TMemoryTerminal::PushPaste(std::string text) {
    TEvent ev;
    ev.What = evPaste;
    ev.Paste.Data = std::make_shared<const std::string>(std::move(text));
    Queue.push_back(ev);
}

void TMemoryTerminal::PushMouse(uint16_t what, TPoint where, uint8_t buttons, int8_t wheel) {
    TEvent ev;
    ev.What = what;
    ev.Mouse.Where = where;
    ev.Mouse.Buttons = buttons;
    ev.Mouse.Wheel = wheel;
    Queue.push_back(ev);
}

void TMemoryTerminal::Resize(int width, int height) {
    Width = std::max(width, 0);
    Height = std::max(height, 0);
    // The old picture is dropped, and the new size holds before the event is taken.
    Cells.assign(static_cast<size_t>(Width) * static_cast<size_t>(Height), MakeCell(' ', 0x07));
    TEvent ev;
    ev.What = evCommand;
    ev.Message.Command = cmScreenResized;
    Queue.push_back(ev);
}

std::string TMemoryTerminal::Row(int y) const {
    std::string row;
    if (y < 0 || y >= Height) return row;
    for (int x = 0; x < Width; ++x) row += static_cast<char>(CharAt(x, y));
    return row;
}

char32_t TMemoryTerminal::CodePointAt(int x, int y) const {
    const TCell c = At(x, y);
    if (CellIsTrailer(c)) return 0;
    const char32_t cp = CellCodePoint(c);
    return cp ? cp : Cp437ToUnicode(CellChar(c));
}

// Trailers add nothing, so string positions need not match columns. Cluster text wins over the
// code point, and that over the code page 437 byte.
std::string TMemoryTerminal::RowUtf8(int y) const {
    std::string row;
    if (y < 0 || y >= Height) return row;
    for (int x = 0; x < Width; ++x) {
        const TCell c = At(x, y);
        if (CellIsTrailer(c)) continue;
        const char32_t cp = CellCodePoint(c);
        if (const std::string_view whole =
                Clusters ? Clusters->Text(CellCluster(c)) : std::string_view();
            !whole.empty())
            row += whole;
        else
            row += cp ? CodePointToUtf8(cp) : Cp437ToUtf8(CellChar(c));
    }
    return row;
}

std::string TMemoryTerminal::Text() const {
    std::string text;
    for (int y = 0; y < Height; ++y) {
        // Newlines only separate rows: three rows give two.
        if (y > 0) text += '\n';
        text += RowUtf8(y);
    }
    return text;
}
