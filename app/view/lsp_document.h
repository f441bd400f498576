// What the language server knows of one editor's text, and the edits on
// their way to it. The editor records each change as it happens, cheaply
// (where, how many bytes went, which bytes came); the idle work turns the
// queue into line/column edits against a copy of the text as the server
// has it, so the typing path never counts lines.
//
// Lines here are the server's: they end at LF alone. A CR before the LF is
// the last byte of its line, so the columns of a CR LF text match what the
// server counts.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "lsp/language_server.h"

class TLspDocument {
public:
    // A whole new text (a file opened or read again).
    void Reset(std::string Text);
    const std::string& Text() const { return Body; }
    uint32_t Lines() const { return static_cast<uint32_t>(LineStarts.size()); }

    // Offset -> position; offsets past the end give the end.
    TLspPosition PositionOf(uint32_t Offset) const;
    // Position -> offset, kept inside the text: a line past the end gives
    // the end, a column past its line's end gives that end (before the LF).
    uint32_t OffsetOf(TLspPosition At) const;

    // Replaces Removed bytes at Pos by Inserted and returns the same change
    // as the server is told it (its range in the text as it was). An edit
    // reaching past the end is cut at the end.
    TLspEdit Apply(uint32_t Pos, uint32_t Removed, std::string_view Inserted);

private:
    std::string Body;
    std::vector<uint32_t> LineStarts{0};  // offset of each line's first byte
};

class TLspEditQueue {
public:
    // One change in byte offsets, as the editor reports it. Characters typed
    // one after the other join the entry before them.
    void Record(uint32_t Pos, uint32_t Removed, std::string_view Inserted);
    bool Empty() const { return Entries.empty(); }
    void Clear();
    // Applies every recorded change to Doc, in order, and returns them as
    // the server's edits; the queue is empty after.
    std::vector<TLspEdit> Drain(TLspDocument& Doc);

private:
    struct TEntry {
        uint32_t Pos = 0;
        uint32_t Removed = 0;
        uint32_t From = 0;  // the inserted bytes: [From, From + Length) of Bytes
        uint32_t Length = 0;
    };
    std::vector<TEntry> Entries;
    std::string Bytes;
};
