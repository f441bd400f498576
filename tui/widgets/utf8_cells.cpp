#include "tui/widgets/utf8_cells.h"

#include <algorithm>

#include "tui/terminal/cp437.h"
#include "tui/terminal/utf8.h"

namespace {

TUtf8Char At(std::string_view s, size_t pos) {
    return Utf8Decode(reinterpret_cast<const uint8_t*>(s.data()) + pos, s.size() - pos);
}

int Width(const TUtf8Char& c) {
    return c.Valid ? Utf8CharWidth(c.CodePoint) : 1;
}

}  // namespace

int MoveUtf8(TDrawBuffer& b, int indent, std::string_view s, uint8_t attr, int maxCells) {
    const int end = std::min(indent + maxCells, TDrawBuffer::MaxWidth);
    int x = indent;
    for (size_t pos = 0; pos < s.size() && x < end;) {
        const TUtf8Char c = At(s, pos);
        pos += c.Length;
        const int w = Width(c);
        if (w == 0) continue;  // a combining mark has no cell of its own here
        const uint8_t at = attr != 0 ? attr : (x >= 0 ? CellAttr(b[x]) : 0x07);
        if (!c.Valid || c.CodePoint < 0x80) {
            if (x >= 0) b[x] = MakeCell(static_cast<uint8_t>(c.CodePoint), at);
            ++x;
            continue;
        }
        if (w == 2 && x + 1 >= end) {
            if (x >= 0) b[x] = MakeCell(' ', at);
            ++x;
            break;
        }
        if (x >= 0) b[x] = MakeCodeCell(c.CodePoint, UnicodeToCp437(c.CodePoint), at);
        if (w == 2 && x + 1 >= 0) b[x + 1] = MakeTrailerCell(at);
        x += w;
    }
    return x - indent;
}

int Utf8Cells(std::string_view s) {
    int cells = 0;
    for (size_t pos = 0; pos < s.size();) {
        const TUtf8Char c = At(s, pos);
        pos += c.Length;
        cells += Width(c);
    }
    return cells;
}

size_t Utf8NextPos(std::string_view s, size_t pos) {
    if (pos >= s.size()) return s.size();
    return pos + At(s, pos).Length;
}

size_t Utf8PrevPos(std::string_view s, size_t pos) {
    pos = std::min(pos, s.size());
    if (pos == 0) return 0;
    // The nearest byte that is no continuation byte, at most four back, is
    // the only lead byte whose sequence could end at pos.
    size_t start = pos - 1;
    while (start > 0 && pos - start < 4 && (static_cast<uint8_t>(s[start]) & 0xC0) == 0x80) --start;
    return start + At(s, start).Length == pos ? start : pos - 1;
}

std::string_view Utf8Cut(std::string_view s, size_t maxBytes) {
    if (s.size() <= maxBytes) return s;
    size_t pos = 0;
    while (pos < s.size()) {
        const size_t next = Utf8NextPos(s, pos);
        if (next > maxBytes) break;
        pos = next;
    }
    return s.substr(0, pos);
}

std::string_view Utf8CutCells(std::string_view s, int maxCells) {
    size_t pos = 0;
    int cells = 0;
    while (pos < s.size()) {
        const TUtf8Char c = At(s, pos);
        if (cells + Width(c) > maxCells) break;
        cells += Width(c);
        pos += c.Length;
    }
    return s.substr(0, pos);
}
