/*
 * Shows a byte count that is polled: nothing here sets a timer, so the figure moves only when
 * Update is called. Update takes the time from Now, reads Source once the interval has passed and
 * redraws if Value changed. Draw and Text use the cached Value and never read the source
 * themselves.
 */
#include "tui/app/heap_view.h"

#include <charconv>
#include <fstream>
#include <sstream>

#include "tui/core/draw_buffer.h"
#include "tui/core/palettes.h"

THeapView::THeapView(const TRect& bounds)
    : TView(bounds), Source(ReadMemAvailable), Now([] { return TClock::now(); }) {
    GrowMode = gfGrowAll;
    // A figure from the start; the first Update reads again through Source.
    Value = ReadMemAvailable();
}

TPalette THeapView::GetPalette() const {
    return cpStatusLine;
}

std::optional<uint64_t> THeapView::ParseMemAvailable(std::string_view meminfo) {
    constexpr std::string_view key = "MemAvailable:";
    size_t at = 0;
    while (at < meminfo.size()) {
        size_t end = meminfo.find('\n', at);
        if (end == std::string_view::npos) end = meminfo.size();
        std::string_view line = meminfo.substr(at, end - at);
        // On a last line without a newline this gives size + 1, which ends the loop.
        at = end + 1;
        if (line.substr(0, key.size()) != key) continue;
        line.remove_prefix(key.size());
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t'))
            line.remove_prefix(1);
        uint64_t kb = 0;
        auto [p, ec] = std::from_chars(line.data(), line.data() + line.size(), kb);
        if (ec != std::errc() || p == line.data()) return std::nullopt;
        // A larger figure would wrap around in the multiplication.
        if (kb > UINT64_MAX / 1024) return std::nullopt;
        return kb * 1024;
    }
    return std::nullopt;
}

std::optional<uint64_t> THeapView::ReadMemAvailable() {
    std::ifstream in("/proc/meminfo");
    if (!in) return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    return ParseMemAvailable(text.str());
}

void THeapView::Update() {
    TClock::time_point now = Now();
    // LastRead is empty before the first call, so that call is not throttled.
    if (LastRead && now - *LastRead < ReadInterval) return;
    // Set before the read, so failed reads are throttled as well.
    LastRead = now;
    std::optional<uint64_t> v = Source();
    // Two empty results compare equal: a lasting failure causes no redraw.
    if (v == Value) return;
    Value = v;
    DrawView();
}

// Plain digits while they fit (leaving a blank at the left), else the
// figure in K, M or G.
std::string THeapView::Text() const {
    if (!Value) return "?";
    uint64_t v = *Value;
    std::string s = std::to_string(v);
    // With Size.X 9, room is 8: 8589934592 has 10 digits, so it becomes "8388608K", which fits.
    int room = Size.X - 1;
    for (const char* unit : {"K", "M", "G", "T"}) {
        if (static_cast<int>(s.size()) <= room) break;
        v /= 1024;
        s = std::to_string(v) + unit;
    }
    return s;
}

void THeapView::Draw() {
    TDrawBuffer b;
    uint8_t color = MapColor(1);
    b.MoveChar(0, ' ', color, Size.X);
    std::string s = Text();
    b.MoveStr(Size.X - static_cast<int>(s.size()), s, color);
    WriteLine(0, 0, Size.X, 1, b);
}
