/*
 * Turns a window of kept samples into braille cells, without keeping state between calls.
 * AutoRange picks the value range, and RenderPlot maps each sample to one dot column and its value
 * to a dot row within that range. The caller may also pass RenderPlot a range of its own.
 */
#include "serial/plot_render.h"

#include <algorithm>
#include <cmath>

namespace {

// The braille bit of the dot at column (0, 1) and row (0..3) of a cell.
constexpr unsigned DotBit[2][4] = {{0x01, 0x02, 0x04, 0x40}, {0x08, 0x10, 0x20, 0x80}};

}  // namespace

TPlotRange AutoRange(const TPlotData& data, size_t first, size_t count) {
    bool any = false;
    double low = 0, high = 0;
    const size_t end = std::min(first + count, data.Count());
    for (size_t s = 0; s < data.Series().size(); ++s)
        for (size_t i = first; i < end; ++i) {
            const auto v = data.At(s, i);
            if (!v) continue;
            low = any ? std::min(low, *v) : *v;
            high = any ? std::max(high, *v) : *v;
            any = true;
        }
    if (!any) return {};
    if (high == low) {
        // Room keeps High above Low, as RenderPlot draws nothing otherwise. A steady 5 gives
        // 4.5..5.5, a steady 0 gives -1..1.
        const double room = low == 0 ? 1 : std::fabs(low) / 10;
        return {low - room, high + room};
    }
    const double room = (high - low) / 20;
    return {low - room, high + room};
}

std::vector<TPlotCell> RenderPlot(const TPlotData& data, size_t first, size_t count, int width,
                                  int height, TPlotRange range) {
    std::vector<TPlotCell> cells(static_cast<size_t>(std::max(width, 0) * std::max(height, 0)));
    if (width <= 0 || height <= 0 || range.High <= range.Low) return cells;
    const int dotsUp = height * 4;
    // High lands on row 0 and Low on the last row: with height 2 and range 0..1, 0.5 gives t * 7 =
    // 3.5, rounded to row 4.
    auto dotRow = [&](double v) {
        const double t = (range.High - v) / (range.High - range.Low);
        return std::clamp(static_cast<int>(std::lround(t * (dotsUp - 1))), 0, dotsUp - 1);
    };
    // Series sharing a cell add their dots, but the later one sets its colour. With width 10, x 5
    // and y 6 set bit 0x20 of cell 12.
    auto put = [&](int x, int y, int series) {
        TPlotCell& c = cells[static_cast<size_t>((y / 4) * width + x / 2)];
        c.Dots |= DotBit[x % 2][y % 4];
        c.Series = series;
    };
    // The last limit keeps x below 2 * width, so put stays within its row.
    const size_t end =
        std::min({first + count, data.Count(), first + 2 * static_cast<size_t>(width)});
    for (size_t s = 0; s < data.Series().size(); ++s) {
        int prev = -1;
        for (size_t i = first; i < end; ++i) {
            const auto v = data.At(s, i);
            if (!v) {
                prev = -1;  // a gap in the series breaks its line
                continue;
            }
            const int x = static_cast<int>(i - first), y = dotRow(*v);
            // Joined to the sample before: the dots between the two rows.
            const int from = prev < 0 ? y : prev;
            for (int r = std::min(from, y); r <= std::max(from, y); ++r)
                put(x, r, static_cast<int>(s));
            prev = y;
        }
    }
    return cells;
}
