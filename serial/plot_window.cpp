/*
 * Collects received bytes into lines, stores their numbers as samples and draws a window of them
 * between a legend and a status row. Each drawing works out afresh which samples to show, takes
 * the range from them when scaling is automatic, and has RenderPlot make the cells. A pause holds
 * its place as a count over all samples read, so it stays on the same samples while new ones come
 * in. Keys and mouse change this state and redraw.
 */
#include "serial/plot_window.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>

#include "tui/core/draw_buffer.h"
#include "tui/widgets/utf8_cells.h"

namespace {

constexpr uint8_t PlotBack = 0x07;  // light grey on black
// One colour a series, on black.
constexpr uint8_t SeriesAttr[TPlotData::MaxSeries] = {0x0E, 0x0B, 0x0A, 0x0D, 0x0C, 0x0F};

std::string Value(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.4g", v);
    return buf;
}

}  // namespace

TPlotView::TPlotView(const TRect& bounds) : TView(bounds) {
    Options |= ofSelectable | ofFirstClick;
    GrowMode = gfGrowHiX | gfGrowHiY;
}

void TPlotView::AddLine(std::string_view line) {
    if (Data.AddLine(line) && !Paused) DrawView();
}

// A line may arrive over several calls: Pending and Overlong carry its state between them. For CR
// LF, the LF finds Pending empty and adds no second line.
void TPlotView::AddBytes(std::string_view raw) {
    // A line longer than any a board prints for a plotter is no line of
    // numbers: what came of it so far is dropped.
    constexpr size_t LongestLine = 4096;
    for (const char c : raw) {
        if (c == '\r' || c == '\n') {
            if (!Pending.empty() && !Overlong) AddLine(Pending);
            Pending.clear();
            Overlong = false;
        } else if (Pending.size() < LongestLine) {
            Pending.push_back(c);
        } else {
            Overlong = true;
        }
    }
}

size_t TPlotView::CountShown() const {
    // Each braille cell holds two samples side by side.
    return std::min(Data.Count(), 2 * static_cast<size_t>(PlotWidth()));
}

size_t TPlotView::FirstShown() const {
    const size_t n = CountShown();
    if (!Paused) return Data.Count() - n;
    // Samples older than the kept ones are gone: the view starts no earlier.
    const uint64_t oldest = Data.Total() - Data.Count();
    // PausedEnd can lie outside the kept samples, so it is clamped on each use. With 10500 read,
    // 10000 kept and 100 shown, oldest is 500; a PausedEnd of 550 becomes 600, and the view starts
    // at index 0.
    const uint64_t end = std::clamp<uint64_t>(PausedEnd, oldest + n, Data.Total());
    return static_cast<size_t>(end - oldest) - n;
}

void TPlotView::SetPaused(bool on) {
    Paused = on;
    // Each pause starts at the newest sample; while running, FirstShown ignores this value.
    PausedEnd = Data.Total();
    DrawView();
}

void TPlotView::ScrollBy(long samples) {
    if (!Paused) SetPaused(true);
    const uint64_t oldest = Data.Total() - Data.Count();
    // Starting from the clamped end means scrolling past either edge does not add up: the next
    // step back moves at once. The sum is signed so that going left near zero cannot wrap round.
    const auto end =
        static_cast<int64_t>(std::clamp<uint64_t>(PausedEnd, oldest + CountShown(), Data.Total()));
    PausedEnd = static_cast<uint64_t>(std::max<int64_t>(end + samples, 0));
    DrawView();
}

void TPlotView::Draw() {
    const size_t first = FirstShown(), count = CountShown();
    // Range stays in the member because the zoom and move keys start from the range last drawn.
    if (AutoScale) Range = AutoRange(Data, first, count);
    TDrawBuffer b;
    // The legend.
    b.MoveChar(0, ' ', PlotBack, Size.X);
    int x = 1;
    for (size_t s = 0; s < Data.Series().size() && x < Size.X; ++s) {
        const TPlotData::TStats st = Data.Stats(s);
        std::string item = "\xE2\x96\xA0 " + Data.Series()[s].Name;  // ■
        item += st.Any ? " " + Value(st.Last) + " [" + Value(st.Min) + ".." + Value(st.Max) + "]"
                       : " -";
        x += MoveUtf8(b, x, item, SeriesAttr[s], Size.X - x) + 2;
    }
    if (Data.Series().empty()) b.MoveStr(1, "no numbers received yet", PlotBack);
    WriteLine(0, 0, Size.X, 1, b);
    // The plot with its value axis.
    const int w = PlotWidth(), h = PlotHeight();
    const std::vector<TPlotCell> cells = RenderPlot(Data, first, count, w, h, Range);
    for (int y = 0; y < h; ++y) {
        b.MoveChar(0, ' ', PlotBack, Size.X);
        if (!Data.Series().empty() && (y == 0 || y == h - 1 || y == h / 2)) {
            // The middle of text row y lies at dot row y * 4 + 1.5, on the same scale RenderPlot
            // uses. With h 10, y 5 and range 0..39 the label is 39 - 21.5 = 17.5.
            const double v = Range.High - (Range.High - Range.Low) * (y * 4 + 1.5) / (h * 4.0 - 1);
            const std::string label = Value(y == 0 ? Range.High : y == h - 1 ? Range.Low : v);
            // Right-aligned with a blank before the axis line: "21.5" starts at column 3 and ends
            // at column 6, the line stands at 8.
            b.MoveStr(std::max(AxisWidth - 2 - static_cast<int>(label.size()), 0),
                      label.substr(0, AxisWidth - 2), PlotBack);
        }
        b.MoveStr(AxisWidth - 1, "\xB3", PlotBack);  // │ in code page 437
        // PlotWidth is at least 1 even in a view narrower than the axis, so the row's end is
        // checked too.
        for (int cx = 0; cx < w && AxisWidth + cx < Size.X; ++cx) {
            const TPlotCell& c = cells[static_cast<size_t>(y * w + cx)];
            // An empty cell has Series -1, which must not reach the colour table.
            if (c.Dots == 0) continue;
            b[AxisWidth + cx] = MakeCodeCell(0x2800 + c.Dots, '.', SeriesAttr[c.Series]);
        }
        WriteLine(0, y + 1, Size.X, 1, b);
    }
    // What the view does now, and its keys.
    b.MoveChar(0, ' ', PlotBack, Size.X);
    std::string status = std::string(AutoScale ? " auto" : " fixed") + (Paused ? ", paused" : "") +
                         ", " + std::to_string(Data.Count()) + " samples   Space pause  A " +
                         (AutoScale ? "fix" : "auto") + "  C clear  S save";
    b.MoveStr(0, status.substr(0, static_cast<size_t>(Size.X)), PlotBack);
    // Written last: in a view two rows high it covers the single plot row.
    WriteLine(0, Size.Y - 1, Size.X, 1, b);
}

void TPlotView::HandleEvent(TEvent& event) {
    TView::HandleEvent(event);
    if (event.What == evMouseDown) {
        SetPaused(!Paused);
        ClearEvent(event);
        return;
    }
    if (event.What == evMouseWheel) {
        // One wheel step moves half the plot's width in samples, a quarter of a full view: 35 of
        // 140 at width 70.
        ScrollBy(event.Mouse.Wheel * PlotWidth() / 2);
        ClearEvent(event);
        return;
    }
    if (event.What != evKeyDown) return;
    const double span = Range.High - Range.Low;
    switch (event.KeyDown.KeyCode) {
        case kbLeft:
            ScrollBy(-PlotWidth());
            break;
        case kbRight:
            ScrollBy(PlotWidth());
            break;
        case kbUp:
        case kbDown:
            // Automatic scaling would overwrite the move at the next drawing, so the key is left
            // unhandled, with the event not cleared.
            if (AutoScale) return;
            Range.Low += (event.KeyDown.KeyCode == kbUp ? 1 : -1) * span / 10;
            Range.High += (event.KeyDown.KeyCode == kbUp ? 1 : -1) * span / 10;
            DrawView();
            break;
        default:
            switch (std::tolower(event.KeyDown.CharCode())) {
                case ' ':
                    SetPaused(!Paused);
                    break;
                case 'a':
                    AutoScale = !AutoScale;
                    DrawView();
                    break;
                case '+':
                case '-': {
                    if (AutoScale) AutoScale = false;
                    const double mid = (Range.High + Range.Low) / 2;
                    // The factors are reciprocal, so + and then - restore the range: 0..10 becomes
                    // 1..9, then 0..10 again.
                    const double half = span / 2 * (event.KeyDown.CharCode() == '+' ? 0.8 : 1.25);
                    Range = {mid - half, mid + half};
                    DrawView();
                    break;
                }
                case 'c':
                    Data.Clear();
                    // Drawing goes live again, while AutoScale keeps its setting.
                    Paused = false;
                    DrawView();
                    break;
                case 's':
                    // Csv covers all kept samples, not just those shown.
                    if (Save) Save(Data.Csv());
                    break;
                default:
                    return;
            }
    }
    ClearEvent(event);
}

TPlotWindow::TPlotWindow(const TRect& bounds) : TWindow(bounds, "Plot", 0) {
    TRect r = GetExtent();
    // Leaves one cell on each side for the window's frame.
    r.Grow(-1, -1);
    View = Insert(std::make_unique<TPlotView>(r));
}

TPlotWindow::~TPlotWindow() {
    // Runs before the base class is destroyed, so the window part still exists during the call.
    if (Closed) Closed();
}
