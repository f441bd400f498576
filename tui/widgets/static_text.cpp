#include "tui/widgets/static_text.h"

#include <algorithm>

#include "tui/widgets/utf8_cells.h"

namespace {
constexpr char CenterMark = 3;
constexpr char Cr = 13;
constexpr char Lf = 10;

bool IsBreak(char c) {
    return c == Cr || c == Lf;
}
}  // namespace

std::vector<TTextRow> LayoutStaticText(std::string_view s, int width, int maxRows) {
    std::vector<TTextRow> rows;
    size_t l = s.size(), p = 0;
    bool center = false;
    while (static_cast<int>(rows.size()) < maxRows && p < l) {
        if (s[p] == CenterMark) {
            center = true;
            ++p;
        }
        size_t i = p, j = p;
        const int room = std::max(width, 0);
        int cells = 0;  // what s[i, p) takes
        // Take whole words while they fit; j marks the start of the last one.
        do {
            j = p;
            while (p < l && s[p] == ' ') ++p, ++cells;
            while (p < l && s[p] != ' ' && !IsBreak(s[p])) {
                const size_t next = Utf8NextPos(s, p);
                cells += Utf8Cells(s.substr(p, next - p));
                p = next;
            }
        } while (p < l && cells < room && !IsBreak(s[p]));
        if (cells > room) {
            // The last word does not fit: it starts the next row, unless it
            // is the only one, which is cut at the edge.
            p = j > i ? j : i + Utf8CutCells(s.substr(i), room).size();
            if (p == i && room > 0 && i < l) p = Utf8NextPos(s, i);  // wider than the row
        }
        TTextRow row;
        row.Text = std::string(s.substr(i, p - i));
        if (center) row.Indent = std::max(0, (width - Utf8Cells(row.Text)) / 2);
        rows.push_back(std::move(row));
        while (p < l && s[p] == ' ') ++p;
        if (p < l && IsBreak(s[p])) {
            center = false;
            // CR LF (or a lone LF) is one break.
            if (s[p] == Cr && p + 1 < l && s[p + 1] == Lf) ++p;
            ++p;
        }
        if (width <= 0 && p == i) break;
    }
    return rows;
}

TStaticText::TStaticText(const TRect& bounds, std::string_view text) : TView(bounds), Text(text) {}

TPalette TStaticText::GetPalette() const {
    return TPalette("\x06", 1);
}

void TStaticText::Draw() {
    uint8_t color = MapColor(1);
    std::vector<TTextRow> rows = LayoutStaticText(GetText(), Size.X, Size.Y);
    for (int y = 0; y < Size.Y; ++y) {
        TDrawBuffer b;
        b.MoveChar(0, ' ', color, Size.X);
        if (y < static_cast<int>(rows.size())) {
            const TTextRow& r = rows[static_cast<size_t>(y)];
            if (Size.X > r.Indent) MoveUtf8(b, r.Indent, r.Text, color, Size.X - r.Indent);
        }
        WriteLine(0, y, Size.X, 1, b);
    }
}
