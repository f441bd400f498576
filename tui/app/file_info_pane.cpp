/*
 * Turns a directory with wildcard and a focused entry into two rows of text that fit the view.
 * SetPath and SetEntry store copies and ask for a redraw, and Draw formats the rows afresh from
 * them. The cmFileFocused broadcast feeds SetEntry, where a null InfoPtr blanks the second row.
 */
#include "tui/app/file_info_pane.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

#include "tui/widgets/utf8_cells.h"

namespace {
constexpr const char* Months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                  "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

std::string FormatTime(std::time_t t) {
    std::tm tm{};
    if (!localtime_r(&t, &tm)) return {};
    char buf[32];
    std::snprintf(buf, sizeof buf, "%s %2d, %04d  %02d:%02d", Months[tm.tm_mon % 12], tm.tm_mday,
                  tm.tm_year + 1900, tm.tm_hour, tm.tm_min);
    return buf;
}
}  // namespace

std::string FormatPathLine(const std::string& dir, const std::string& wildCard, int width) {
    std::string s = JoinPath(dir, wildCard);
    if (width <= 0) return {};
    if (Utf8Cells(s) > width) {
        // Keep the tail and show that something was cut.
        size_t from = 0;
        while (from < s.size() && Utf8Cells(std::string_view(s).substr(from)) > width - 3)
            from = Utf8NextPos(s, from);
        s = "..." + s.substr(from);
        // Below three columns the dots alone are too wide, so width 2 gives "..".
        s.resize(Utf8CutCells(s, width).size());
    }
    return s;
}

std::string FormatEntryLine(const TDirEntry& e, int width) {
    if (width <= 0) return {};
    std::string right =
        (e.IsDir ? std::string("Directory") : std::to_string(e.Size)) + "  " + FormatTime(e.Time);
    std::string name = e.Name;
    // The name keeps at least a few columns; the date gives way first.
    int room = width - static_cast<int>(right.size()) - 2;
    // A 1234-byte file has a 25-column right part; at width 38 room is 11, so a 20-column name
    // drops both size and date.
    if (room < std::min(Utf8Cells(name), 12)) {
        right.clear();
        room = width;
    }
    name.resize(Utf8CutCells(name, std::max(room, 0)).size());
    std::string line = name;
    if (!right.empty()) {
        // The name was cut to room, so at least two blanks remain and the unsigned subtraction
        // cannot wrap. The right part is ASCII, so its bytes equal its columns.
        line.append(static_cast<size_t>(width - Utf8Cells(name)) - right.size(), ' ');
        line += right;
    }
    return line;
}

TFileInfoPane::TFileInfoPane(const TRect& bounds) : TView(bounds) {
    // HandleEvent depends on broadcasts, so they are added to the event mask here.
    EventMask |= evBroadcast;
}

TPalette TFileInfoPane::GetPalette() const {
    return TPalette("\x1E", 1);
}

void TFileInfoPane::SetPath(const std::string& dir, const std::string& wildCard) {
    Directory = dir;
    WildCard = wildCard;
    DrawView();
}

void TFileInfoPane::SetEntry(const TDirEntry* entry) {
    if (entry)
        Entry = *entry;
    else
        Entry.reset();
    DrawView();
}

void TFileInfoPane::Draw() {
    const uint8_t color = MapColor(1);
    const int w = Size.X - 2;  // one blank column at each side
    for (int y = 0; y < Size.Y; ++y) {
        TDrawBuffer b;
        b.MoveChar(0, ' ', color, Size.X);
        if (y == 0 && !Directory.empty())
            MoveUtf8(b, 1, FormatPathLine(Directory, WildCard, w), color, w);
        else if (y == 1 && Entry)
            MoveUtf8(b, 1, FormatEntryLine(*Entry, w), color, w);
        WriteLine(0, y, Size.X, 1, b);
    }
}

void TFileInfoPane::HandleEvent(TEvent& event) {
    TView::HandleEvent(event);
    if (event.What == evBroadcast && event.Message.Command == cmFileFocused)
        SetEntry(static_cast<const TDirEntry*>(event.Message.InfoPtr));
}
