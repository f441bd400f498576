// The one door between the framework and a real (or pretend) terminal.
#pragma once

#include <cstdint>

#include "tui/core/event.h"

// A screen cell: code page 437 character in the low byte, colour attribute
// (low nibble foreground, high nibble background) in the high byte.
using TCell = uint16_t;
inline TCell MakeCell(uint8_t ch, uint8_t attr) { return static_cast<TCell>(attr << 8 | ch); }
inline uint8_t CellChar(TCell c) { return static_cast<uint8_t>(c & 0xFF); }
inline uint8_t CellAttr(TCell c) { return static_cast<uint8_t>(c >> 8); }

// Raw event that a terminal reports when its size has changed
// (What = evCommand, Message.Command = cmScreenResized).
enum : uint16_t { cmScreenResized = 61 };

class Terminal {
public:
    virtual ~Terminal() = default;

    // Current size in cells.
    virtual TPoint Size() const = 0;

    // Waits at most timeoutMs for input and returns true with one raw event:
    // evKeyDown, evMouseDown / evMouseUp / evMouseMove (Buttons = buttons held),
    // evMouseWheel, or the resize command above. Double clicks and auto-repeat
    // are made above this layer. Returns false when nothing arrived in time.
    virtual bool GetEvent(TEvent& ev, int timeoutMs) = 0;

    // Takes a whole frame of Size().X * Size().Y cells, row by row, and puts
    // it on the terminal, sending only what changed since the last frame.
    virtual void WriteFrame(const TCell* cells, int width, int height) = 0;

    // Places the text cursor (screen coordinates); hidden when !visible.
    virtual void SetCursor(TPoint where, bool visible, bool block) = 0;

    // Hands the terminal back to the plain shell and takes it again.
    virtual void Suspend() = 0;
    virtual void Resume() = 0;

    virtual void Bell() = 0;
};
