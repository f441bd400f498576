/*
 * Turns UTF-8 text into screen cells and finds the byte positions between whole characters.
 * Utf8Cells, Utf8NextPos and both cutting functions step through Next, so measuring and cutting
 * agree on where a character ends. MoveUtf8 has its own loop and builds cells for anything beyond
 * plain ASCII through Utf8ClusterCell, which puts the text of longer clusters into the table
 * shared through TScreen.
 */
#include "tui/widgets/utf8_cells.h"

#include <algorithm>

#include "tui/core/screen.h"
#include "tui/terminal/cp437.h"
#include "tui/terminal/grapheme.h"
#include "tui/terminal/utf8.h"

namespace {

TUtf8Char At(std::string_view s, size_t pos) {
    return Utf8Decode(reinterpret_cast<const uint8_t*>(s.data()) + pos, s.size() - pos);
}

// The end of the whole character at pos and its cells; plain ASCII with
// no mark after it (nor a CR, which may have its LF), the common case,
// without the cluster rules.
size_t Next(std::string_view s, size_t pos, int& cells) {
    // Reads s[pos], so pos must lie before the end. An e with a combining accent (bytes 65 CC 81)
    // fails the test on the following byte and goes to GraphemeNext.
    if (static_cast<uint8_t>(s[pos]) < 0x80 && s[pos] != '\r' &&
        (pos + 1 == s.size() || static_cast<uint8_t>(s[pos + 1]) < 0x80)) {
        cells = 1;
        return pos + 1;
    }
    return GraphemeNext(s, pos, &cells);
}

}  // namespace

TCell Utf8ClusterCell(std::string_view cluster, uint8_t attr) {
    const TUtf8Char base = At(cluster, 0);
    if (!base.Valid || (base.CodePoint < 0x80 && base.Length == cluster.size()))
        return MakeCell(static_cast<uint8_t>(base.CodePoint), attr);
    // A mark with nothing to ride on shows on a blank.
    if (Utf8CharWidth(base.CodePoint) == 0) {
        std::string onBlank = " ";
        onBlank += cluster;
        return CellWithCluster(MakeCodeCell(' ', ' ', attr), TScreen::Clusters().Intern(onBlank));
    }
    if (base.Length == cluster.size())
        return MakeCodeCell(base.CodePoint, UnicodeToCp437(base.CodePoint), attr);
    return CellWithCluster(MakeCodeCell(base.CodePoint, UnicodeToCp437(base.CodePoint), attr),
                           TScreen::Clusters().Intern(cluster));
}

int MoveUtf8(TDrawBuffer& b, int indent, std::string_view s, uint8_t attr, int maxCells) {
    const int end = std::min(indent + maxCells, TDrawBuffer::MaxWidth);
    int x = indent;
    for (size_t pos = 0; pos < s.size() && x < end;) {
        const uint8_t c = static_cast<uint8_t>(s[pos]);
        // A negative indent clips the text on the left: x still advances there, but b is neither
        // read nor written before column 0.
        const uint8_t at = attr != 0 ? attr : (x >= 0 ? CellAttr(b[x]) : 0x07);
        if (c < 0x80 && (pos + 1 == s.size() || static_cast<uint8_t>(s[pos + 1]) < 0x80)) {
            // Plain ASCII, with no mark after it.
            if (x >= 0) b[x] = MakeCell(c, at);
            ++x;
            ++pos;
            continue;
        }
        int w = 1;
        const size_t next = GraphemeNext(s, pos, &w);
        // With indent 0 and maxCells 5, a wide character at x = 4 would need cell 5, so a blank
        // fills cell 4 and drawing stops.
        if (w == 2 && x + 1 >= end) {
            if (x >= 0) b[x] = MakeCell(' ', at);
            ++x;
            break;
        }
        if (x >= 0) b[x] = Utf8ClusterCell(s.substr(pos, next - pos), at);
        // A wide character at x = -1 still shows its second half in column 0.
        if (w == 2 && x + 1 >= 0) b[x + 1] = MakeTrailerCell(at);
        x += w;
        pos = next;
    }
    return x - indent;
}

int Utf8Cells(std::string_view s) {
    int cells = 0;
    for (size_t pos = 0; pos < s.size();) {
        int w = 1;
        pos = Next(s, pos, w);
        cells += w;
    }
    return cells;
}

size_t Utf8NextPos(std::string_view s, size_t pos) {
    // Next reads the byte at pos, so the end has to be caught here.
    if (pos >= s.size()) return s.size();
    int w;
    return Next(s, pos, w);
}

size_t Utf8PrevPos(std::string_view s, size_t pos) {
    pos = std::min(pos, s.size());
    // Nothing joins an ASCII character to the one before it but LF to CR.
    if (pos > 0 && static_cast<uint8_t>(s[pos - 1]) < 0x80 &&
        !(s[pos - 1] == '\n' && pos > 1 && s[pos - 2] == '\r'))
        return pos - 1;
    return GraphemePrev(s, pos);
}

std::string_view Utf8Cut(std::string_view s, size_t maxBytes) {
    if (s.size() <= maxBytes) return s;
    size_t pos = 0;
    while (pos < s.size()) {
        const size_t next = Utf8NextPos(s, pos);
        // An a followed by a two-byte character, cut to 2 bytes, gives just the a, since the next
        // end would be 3.
        if (next > maxBytes) break;
        pos = next;
    }
    return s.substr(0, pos);
}

std::string_view Utf8CutCells(std::string_view s, int maxCells) {
    size_t pos = 0;
    int cells = 0;
    while (pos < s.size()) {
        int w = 1;
        const size_t next = Next(s, pos, w);
        // The result can fall short of maxCells: three wide characters cut to 5 cells give two of
        // them, 4 cells. It is empty when the first one does not fit, so a caller that loops must
        // step on by itself, as LayoutStaticText does.
        if (cells + w > maxCells) break;
        cells += w;
        pos = next;
    }
    return s.substr(0, pos);
}
