// Drawing the plotter's series in text cells: braille characters give each
// cell two columns of four dots, so a window of W x H cells holds 2W
// samples across and 4H steps of value up; the dots of one sample join
// those of the one before, so a series reads as a line.
#pragma once

#include <cstddef>
#include <vector>

#include "serial/plot_data.h"

struct TPlotRange {
    double Low = 0, High = 1;

    friend bool operator==(const TPlotRange&, const TPlotRange&) = default;
};

// The range that holds every value of the kept samples [first, first +
// count) of every series, with a twentieth of room above and below; a flat
// series gets one unit of room (or a tenth of its value) each way, and
// no value at all gives 0..1.
TPlotRange AutoRange(const TPlotData& data, size_t first, size_t count);

struct TPlotCell {
    unsigned Dots = 0;  // braille dots: bit 0..7 as in U+2800 + Dots; 0 when empty
    int Series = -1;    // the series that drew last in the cell
};

// width x height cells, row by row; samples [first, first + count) from
// the left edge, two a cell. Values outside the range are drawn at its
// edge.
std::vector<TPlotCell> RenderPlot(const TPlotData& data, size_t first, size_t count, int width,
                                  int height, TPlotRange range);
