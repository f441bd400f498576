/*
 * Composes one row of cells in memory, clipping at both ends instead of failing: a negative indent
 * cuts off the start of the text and MaxWidth cuts off its end. The Move functions merge each cell
 * with its old content through Put.
 */
#include "tui/core/draw_buffer.h"

namespace {
// An attr of 0 means keep the old colours, so attribute 0 itself can only be set with
// PutAttribute.
TCell Put(TCell old, uint8_t c, bool setChar, uint8_t attr) {
    const uint8_t at = attr != 0 ? attr : CellAttr(old);
    return setChar ? MakeCell(c, at) : CellWithAttr(old, at);
}
}  // namespace

int TDrawBuffer::MoveChar(int indent, char c, uint8_t attr, int count) {
    int n = 0;
    for (int i = indent; i < indent + count && i < MaxWidth; ++i, ++n)
        if (i >= 0) (*this)[i] = Put((*this)[i], static_cast<uint8_t>(c), c != 0, attr);
    return n;
}

int TDrawBuffer::MoveStr(int indent, std::string_view s, uint8_t attr) {
    int n = 0;
    for (char c : s) {
        int i = indent + n;
        if (i >= MaxWidth) break;
        if (i >= 0) (*this)[i] = Put((*this)[i], static_cast<uint8_t>(c), true, attr);
        ++n;
    }
    return n;
}

int TDrawBuffer::MoveCStr(int indent, std::string_view s, uint16_t attrs) {
    int n = 0;
    bool high = false;
    for (char c : s) {
        if (c == '~') {
            // A tilde takes no column. With attrs 0x0301, "~F3~ Open" gets 0x03 for F3 and 0x01
            // for the rest; an unpaired tilde highlights to the end.
            high = !high;
            continue;
        }
        int i = indent + n;
        if (i >= MaxWidth) break;
        uint8_t attr = static_cast<uint8_t>(high ? attrs >> 8 : attrs & 0xFF);
        if (i >= 0) (*this)[i] = Put((*this)[i], static_cast<uint8_t>(c), true, attr);
        ++n;
    }
    return n;
}

int TDrawBuffer::MoveBuf(int indent, const void* source, uint8_t attr, int count) {
    const auto* p = static_cast<const uint8_t*>(source);
    int n = 0;
    for (int k = 0; k < count && indent + k < MaxWidth; ++k, ++n)
        if (indent + k >= 0) (*this)[indent + k] = Put((*this)[indent + k], p[k], true, attr);
    return n;
}

void TDrawBuffer::PutAttribute(int indent, uint8_t attr) {
    if (indent >= 0 && indent < MaxWidth) (*this)[indent] = CellWithAttr((*this)[indent], attr);
}

void TDrawBuffer::PutChar(int indent, char c) {
    if (indent >= 0 && indent < MaxWidth)
        (*this)[indent] = MakeCell(static_cast<uint8_t>(c), CellAttr((*this)[indent]));
}

// Must count as MoveCStr does, since callers lay out columns with it.
int CStrLen(std::string_view s) {
    int n = 0;
    for (char c : s)
        if (c != '~') ++n;
    return n;
}
