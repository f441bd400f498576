// TRS232HexStore: the bytes the device sent, as they came, for the
// monitor's hex view. It keeps as many rows of 16 as the text view keeps
// lines; each row reads offset, the bytes in hex and the printable ones as
// text, so a binary protocol can be read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

#include "serial/rs232_buffer.h"

class TRS232HexStore {
public:
    static constexpr size_t RowBytes = 16;
    static constexpr size_t MaxBytes = MaxScrollback * RowBytes;

    void Add(std::string_view bytes);
    void Clear();

    // The rows kept, the last one (partly filled or empty) being where the
    // next byte goes; the same counting as the text view's lines.
    size_t Lines() const { return static_cast<size_t>(CursorNumber() - FirstNumber()) + 1; }
    uint64_t FirstNumber() const { return First / RowBytes; }
    uint64_t CursorNumber() const { return Total / RowBytes; }
    // Row i of Lines(): "0000ABC0  48 65 ... 0A  Hello.." (empty past the end).
    std::string Row(size_t i) const;
    // The same for up to 16 bytes that start at offset.
    static std::string FormatRow(uint64_t offset, std::string_view bytes);

private:
    std::deque<char> Bytes;  // from offset First on
    uint64_t First = 0;      // offset of Bytes.front(); a multiple of RowBytes
    uint64_t Total = 0;      // bytes ever added since the last Clear
};
