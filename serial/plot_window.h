// The Plot window: the numbers the monitor receives, drawn live as up to
// six series (see plot_data.h), with a legend of each one's last, least and
// greatest value. Space pauses and resumes the drawing (the samples keep
// coming in); while paused, Left/Right and the mouse wheel go back and
// forth through the kept samples. A fixes the range shown or lets it follow
// the values again; with a fixed range +/- zoom and Up/Down move it. C
// clears, S saves the kept samples as CSV (through Save). A click in the
// plot pauses or resumes.
#pragma once

#include <functional>
#include <string>

#include "serial/plot_data.h"
#include "serial/plot_render.h"
#include "tui/widgets/window.h"

class TPlotView : public TView {
public:
    explicit TPlotView(const TRect& bounds);

    void Draw() override;
    void HandleEvent(TEvent& event) override;

    // A line the monitor received; redraws when it gave a sample.
    void AddLine(std::string_view line);
    // Bytes as they came: a CR or LF ends a line.
    void AddBytes(std::string_view raw);

    TPlotData Data;
    bool Paused = false;
    bool AutoScale = true;
    TPlotRange Range;  // the range shown (kept as it is while not AutoScale)
    // Asked for by S with the samples as CSV.
    std::function<void(const std::string& csv)> Save;

    static constexpr int AxisWidth = 9;  // the value labels left of the plot
    int PlotWidth() const { return std::max(Size.X - AxisWidth, 1); }
    int PlotHeight() const { return std::max(Size.Y - 2, 1); }
    // The kept samples shown: the newest ones, or where a pause left them.
    size_t FirstShown() const;
    size_t CountShown() const;

private:
    // While paused: the number (counted over every sample ever read) of the
    // sample just past the right edge.
    uint64_t PausedEnd = 0;
    std::string Pending;    // the line received so far
    bool Overlong = false;  // it went past the longest line taken
    void SetPaused(bool on);
    void ScrollBy(long samples);
};

class TPlotWindow : public TWindow {
public:
    explicit TPlotWindow(const TRect& bounds);
    ~TPlotWindow() override;

    TPlotView* View = nullptr;
    // Told when the window goes.
    std::function<void()> Closed;
};
