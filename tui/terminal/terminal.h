// The one door between the framework and a real (or pretend) terminal.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "tui/core/event.h"

class TCellClusters;

// A screen cell: code page 437 character in the low byte, colour attribute
// (low nibble foreground, high nibble background) in the next byte. A cell
// may also carry a character that code page 437 lacks (text in UTF-8): its
// code point above that, with the nearest code page 437 byte (or '?') in the
// low byte for readers that know only the code page. A character two cells
// wide is a cell with its code point followed by a trailer cell, which shows
// nothing of its own. A cell that shows a whole cluster (a base with its
// marks, an emoji sequence, a flag) keeps the base's code point and, in the
// top bits, the number of its text in a TCellClusters table.
using TCell = uint64_t;
inline constexpr int CellCodeShift = 16;
inline constexpr TCell CellCodeMask = TCell{0x1FFFFF} << CellCodeShift;
inline constexpr TCell CellTrailerBit = TCell{1} << 40;
inline constexpr int CellClusterShift = 41;

inline TCell MakeCell(uint8_t ch, uint8_t attr) {
    return static_cast<TCell>(attr) << 8 | ch;
}
inline uint8_t CellChar(TCell c) {
    return static_cast<uint8_t>(c & 0xFF);
}
inline uint8_t CellAttr(TCell c) {
    return static_cast<uint8_t>(c >> 8);
}
// The code point of a character outside code page 437; 0 for a plain cell.
inline char32_t CellCodePoint(TCell c) {
    return static_cast<char32_t>((c & CellCodeMask) >> CellCodeShift);
}
inline bool CellIsTrailer(TCell c) {
    return (c & CellTrailerBit) != 0;
}
// The same cell in another attribute.
inline TCell CellWithAttr(TCell c, uint8_t attr) {
    return (c & ~TCell{0xFF00}) | static_cast<TCell>(attr) << 8;
}
// A cell showing the character cp; standIn is what a code-page-only reader
// sees (see UnicodeToCp437).
inline TCell MakeCodeCell(char32_t cp, uint8_t standIn, uint8_t attr) {
    return MakeCell(standIn, attr) | (static_cast<TCell>(cp & 0x1FFFFF) << CellCodeShift);
}
// The number of the cell's whole text in the cluster table; 0 when the cell
// shows its code point alone.
inline uint32_t CellCluster(TCell c) {
    return static_cast<uint32_t>(c >> CellClusterShift);
}
inline TCell CellWithCluster(TCell c, uint32_t id) {
    return (c & ((TCell{1} << CellClusterShift) - 1)) | static_cast<TCell>(id) << CellClusterShift;
}
// The right half of a two-cell character.
inline TCell MakeTrailerCell(uint8_t attr) {
    return MakeCell(' ', attr) | CellTrailerBit;
}

// Raw event that a terminal reports when its size has changed
// (What = evCommand, Message.Command = cmScreenResized).
enum : uint16_t { cmScreenResized = 61 };

class Terminal {
public:
    virtual ~Terminal() = default;

    // Current size in cells.
    virtual TPoint Size() const = 0;

    // Waits at most timeoutMs for input and returns true with one raw event:
    // evKeyDown, evPaste (the whole of a bracketed paste), evMouseDown /
    // evMouseUp / evMouseMove (Buttons = buttons held), evMouseWheel, or the
    // resize command above. Double clicks and auto-repeat
    // are made above this layer. Returns false when nothing arrived in time.
    virtual bool GetEvent(TEvent& ev, int timeoutMs) = 0;
    // True when GetEvent would return an event at once (typed ahead, or a
    // resize); never waits. The event loop runs its idle work only after
    // all of those.
    virtual bool InputReady() { return false; }

    // Takes a whole frame of Size().X * Size().Y cells, row by row, and puts
    // it on the terminal, sending only what changed since the last frame.
    virtual void WriteFrame(const TCell* cells, int width, int height) = 0;

    // Places the text cursor (screen coordinates); hidden when !visible.
    virtual void SetCursor(TPoint where, bool visible, bool block) = 0;

    // A frame and the cursor on it together, as the program sends them
    // after each event; a terminal may send both at once, and may leave
    // out a frame that more waiting input would soon replace.
    virtual void Present(const TCell* cells, int width, int height, TPoint cursor, bool visible,
                         bool block) {
        WriteFrame(cells, width, height);
        SetCursor(cursor, visible, block);
    }

    // Hands the terminal back to the plain shell and takes it again.
    virtual void Suspend() = 0;
    virtual void Resume() = 0;

    virtual void Bell() = 0;

    // Descriptors besides the input that bring work of their own (an open
    // serial port): a wait in GetEvent also ends as soon as one of them is
    // readable (or hung up), answering false as when the time is up, so
    // that the caller's idle work serves it at once.
    void WakeOn(std::span<const int> fds) { WakeFds.assign(fds.begin(), fds.end()); }

    // Where the texts of cluster cells are found (see CellCluster); without
    // one such cells show their base character.
    void UseClusters(const TCellClusters* clusters) { Clusters = clusters; }

protected:
    std::vector<int> WakeFds;
    const TCellClusters* Clusters = nullptr;
};
