// A row of cells that a view fills before writing it out.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "tui/terminal/terminal.h"

class TDrawBuffer {
public:
    static constexpr int MaxWidth = 1024;

    TDrawBuffer() { Cells.fill(MakeCell(' ', 0x07)); }

    // Fills count cells from indent with c and attr; c == 0 keeps the
    // characters, attr == 0 keeps the attributes. Returns cells written.
    int MoveChar(int indent, char c, uint8_t attr, int count);
    // Copies s; attr == 0 keeps the attributes. Returns cells written.
    int MoveStr(int indent, std::string_view s, uint8_t attr);
    // Copies s where "~" toggles between the low (normal) and the high
    // (highlight) attribute of attrs; the tildes are not shown.
    int MoveCStr(int indent, std::string_view s, uint16_t attrs);
    // Copies count raw bytes; attr == 0 keeps the attributes.
    int MoveBuf(int indent, const void* source, uint8_t attr, int count);
    void PutAttribute(int indent, uint8_t attr);
    void PutChar(int indent, char c);

    const TCell* Data() const { return Cells.data(); }
    TCell* Data() { return Cells.data(); }
    TCell& operator[](int i) { return Cells[static_cast<size_t>(i)]; }
    TCell operator[](int i) const { return Cells[static_cast<size_t>(i)]; }

private:
    std::array<TCell, MaxWidth> Cells;
};

// Length of a control string without its tildes.
int CStrLen(std::string_view s);
