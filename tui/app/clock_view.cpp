/*
 * Shows the time of day as text and works out when it next changes. Update formats what Clock
 * returns and compares it with Shown, the text Draw paints, so calls within the same second draw
 * nothing. NextTick gives the moment for the next Update.
 */
#include "tui/app/clock_view.h"

#include <cstdio>

#include "tui/core/draw_buffer.h"
#include "tui/core/palettes.h"

namespace {
std::tm LocalNow() {
    std::time_t now = std::time(nullptr);
    std::tm t{};
    localtime_r(&now, &t);
    return t;
}
}  // namespace

TClockView::TClockView(const TRect& bounds) : TView(bounds), Clock(LocalNow) {
    GrowMode = gfGrowAll;
    Shown = Format(Clock());
}

TPalette TClockView::GetPalette() const {
    return cpStatusLine;
}

std::string TClockView::Format(const std::tm& t) {
    char s[16];
    // The remainders keep each field short enough for the buffer, whatever the tm holds.
    std::snprintf(s, sizeof s, "%02d:%02d:%02d", t.tm_hour % 100, t.tm_min % 100, t.tm_sec % 100);
    return s;
}

std::chrono::steady_clock::time_point NextWallMoment(int ms,
                                                     std::chrono::steady_clock::time_point now) {
    using namespace std::chrono;
    const auto into =
        duration_cast<microseconds>(system_clock::now().time_since_epoch()).count() % 1'000'000;
    auto ahead = (static_cast<long long>(ms % 1000) * 1000 - into) % 1'000'000;
    // The remainder can be negative: 250000 microseconds into a second with ms 0 gives -250000,
    // hence 750000 ahead. Zero becomes a full second, never the present moment.
    if (ahead <= 0) ahead += 1'000'000;
    return now + microseconds(ahead) + milliseconds(1);
}

std::chrono::steady_clock::time_point TClockView::NextTick(
    std::chrono::steady_clock::time_point now) {
    return NextWallMoment(0, now);
}

void TClockView::Update() {
    std::string now = Format(Clock());
    if (now == Shown) return;
    // Stored before DrawView, since Draw reads Shown.
    Shown = std::move(now);
    DrawView();
}

void TClockView::Draw() {
    TDrawBuffer b;
    uint8_t color = MapColor(1);
    b.MoveChar(0, ' ', color, Size.X);
    int len = static_cast<int>(Shown.size());
    b.MoveStr(Size.X - len, Shown, color);
    WriteLine(0, 0, Size.X, 1, b);
}
