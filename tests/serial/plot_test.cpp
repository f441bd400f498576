// The plotter: numbers read from received lines, the series they make, the
// braille drawing, and the Plot window's keys.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "serial/plot_data.h"
#include "serial/plot_render.h"
#include "serial/plot_window.h"
#include "tui/widgets/view_test_util.h"

namespace {

using Values = std::vector<TPlotValue>;

TEST(PlotLine, NumbersWithAndWithoutNames) {
    const struct {
        const char* Line;
        Values Want;
    } Cases[] = {
        {"t=21.5 h=40", {{"t", 21.5}, {"h", 40}}},
        {"t:21.5, h:40", {{"t", 21.5}, {"h", 40}}},
        {"t = 21.5; h = -3", {{"t", 21.5}, {"h", -3}}},
        {"Temp: 21.5 C", {{"Temp", 21.5}}},
        {"21.5,40", {{"", 21.5}, {"", 40}}},
        {"21.5\t40\r\n", {{"", 21.5}, {"", 40}}},
        {"1e3 -.5 +2", {{"", 1000}, {"", -0.5}, {"", 2}}},
        {"adc 512", {{"", 512}}},
        {"W\xC3\xA4rme=3", {{"W\xC3\xA4rme", 3}}},
        {"Hello, world!", {}},
        {"v=abc 12:34:56 1.2.3 nan inf 0x10", {}},
        {"", {}},
    };
    for (const auto& c : Cases) {
        SCOPED_TRACE(c.Line);
        EXPECT_EQ(ParsePlotLine(c.Line), c.Want);
    }
}

TEST(PlotData, SeriesByNameOrPlaceWithGaps) {
    TPlotData d;
    EXPECT_FALSE(d.AddLine("starting..."));
    EXPECT_TRUE(d.AddLine("t=1 h=10"));
    EXPECT_TRUE(d.AddLine("h=11"));
    EXPECT_TRUE(d.AddLine("5,6 t=2"));
    ASSERT_EQ(d.Series().size(), 4u);
    EXPECT_EQ(d.Series()[0].Name, "t");
    EXPECT_EQ(d.Series()[2].Name, "1");
    EXPECT_EQ(d.Series()[3].Name, "2");
    EXPECT_EQ(d.Count(), 3u);
    EXPECT_EQ(d.At(0, 0), 1.0);
    EXPECT_FALSE(d.At(0, 1).has_value()) << "the second line had no t";
    EXPECT_FALSE(d.At(2, 0).has_value()) << "a series that came later has nothing before";
    EXPECT_EQ(d.At(3, 2), 6.0);
    const TPlotData::TStats h = d.Stats(1);
    EXPECT_TRUE(h.Any);
    EXPECT_EQ(h.Min, 10);
    EXPECT_EQ(h.Max, 11);
    EXPECT_EQ(h.Last, 11);
    EXPECT_EQ(d.Csv(), "t,h,1,2\n1,10,,\n,11,,\n2,,5,6\n");
    // Six series at most: a seventh name is not plotted, the rest of its line is.
    EXPECT_TRUE(d.AddLine("a=1 b=2 c=3"));
    ASSERT_EQ(d.Series().size(), 6u);
    EXPECT_EQ(d.Series()[5].Name, "b");
    EXPECT_FALSE(d.AddLine("c=4")) << "nothing of it can be plotted";
}

TEST(PlotData, KeepsTheLastTenThousandSamples) {
    TPlotData d;
    for (int i = 0; i < 10005; ++i) d.AddLine(std::to_string(i));
    EXPECT_EQ(d.Count(), TPlotData::MaxSamples);
    EXPECT_EQ(d.Total(), 10005u);
    EXPECT_EQ(d.At(0, 0), 5.0);
    EXPECT_EQ(d.At(0, 9999), 10004.0);
    // A series that starts now has nothing in the samples before.
    d.AddLine("x=1");
    EXPECT_FALSE(d.At(1, 9998).has_value());
    EXPECT_EQ(d.At(1, 9999), 1.0);
    EXPECT_EQ(d.Stats(0).Min, 6);
    d.Clear();
    EXPECT_EQ(d.Count(), 0u);
    EXPECT_TRUE(d.Series().empty());
}

TEST(PlotRender, BrailleDotsJoinedSampleToSample) {
    TPlotData d;
    for (const char* v : {"0", "3", "3", "0"}) d.AddLine(v);
    // Two cells across (four samples), one cell up (four rows of dots):
    // 0 is the bottom row, 3 the top one.
    const std::vector<TPlotCell> cells = RenderPlot(d, 0, 4, 2, 1, {0, 3});
    ASSERT_EQ(cells.size(), 2u);
    // Cell 0: sample 0 at the bottom (left column), sample 1 joined from
    // the bottom to the top (right column, all four dots).
    EXPECT_EQ(cells[0].Dots, 0x40u | 0x08 | 0x10 | 0x20 | 0x80);
    // Cell 1: sample 2 at the top, sample 3 from the top down again.
    EXPECT_EQ(cells[1].Dots, 0x01u | 0x08 | 0x10 | 0x20 | 0x80);
    EXPECT_EQ(cells[1].Series, 0);
    // Outside the range: drawn at its edge.
    const std::vector<TPlotCell> clipped = RenderPlot(d, 1, 1, 1, 1, {-10, 1});
    EXPECT_EQ(clipped[0].Dots, 0x01u);
    EXPECT_EQ(AutoRange(d, 0, 4), (TPlotRange{-0.15, 3.15}));
    TPlotData flat;
    flat.AddLine("5");
    EXPECT_EQ(AutoRange(flat, 0, 1), (TPlotRange{4.5, 5.5}));
    EXPECT_EQ(AutoRange(TPlotData{}, 0, 0), (TPlotRange{0, 1}));
}

class PlotWindow : public ::testing::Test {
protected:
    vt::TTestRoot Root{60, 12};
    TPlotWindow* Win = Root.Insert(std::make_unique<TPlotWindow>(TRect(0, 0, 60, 12)));
    TPlotView& View = *Win->View;
    void Keys(std::initializer_list<TEvent> keys) {
        Root.Queue.assign(keys.begin(), keys.end());
        Root.Run();
    }
};

TEST_F(PlotWindow, LegendPlotAndStatus) {
    for (int i = 0; i < 40; ++i)
        View.AddLine("t=" + std::to_string(20 + i % 5) + " h=" + std::to_string(40 - i % 3));
    vt::Redraw();
    EXPECT_EQ(vt::TextUtf8(1, 1, 48), " \u25A0 t 24 [20..24]  \u25A0 h 40 [38..40]               ");
    // Some braille on the plot rows, beside the value axis.
    int dots = 0;
    for (int y = 2; y < 10; ++y)
        for (int x = 10; x < 59; ++x) dots += CellCodePoint(vt::CellAt(x, y)) >= 0x2800;
    EXPECT_GT(dots, 20);
    EXPECT_NE(vt::RowUtf8(10).find("auto, 40 samples"), std::string::npos) << vt::RowUtf8(10);
}

TEST_F(PlotWindow, BytesMakeLinesWhereverTheyAreCut) {
    View.AddBytes("t=1\r\nt=2\nt=");
    EXPECT_EQ(View.Data.Count(), 2u);
    View.AddBytes("3\r");
    View.AddBytes("\n\n5 " + std::string(5000, '7') + "\n");
    ASSERT_EQ(View.Data.Count(), 3u) << "a line past 4096 bytes is dropped";
    EXPECT_EQ(View.Data.At(0, 2), 3.0);
}

TEST_F(PlotWindow, PauseScrollFixAndSave) {
    for (int i = 0; i < 300; ++i) View.AddLine(std::to_string(i));
    EXPECT_EQ(View.FirstShown(), 300 - View.CountShown());
    Keys({vt::Key(' ')});
    EXPECT_TRUE(View.Paused);
    View.AddLine("1000");
    EXPECT_EQ(View.FirstShown(), 300 - View.CountShown()) << "paused, the view stays";
    Keys({vt::Key(kbLeft)});
    EXPECT_EQ(View.FirstShown(), 300 - View.CountShown() - static_cast<size_t>(View.PlotWidth()));
    Keys({vt::Key(' ')});
    EXPECT_EQ(View.FirstShown(), 301 - View.CountShown()) << "resumed: the newest again";
    // A fixes the range; + zooms into it.
    vt::Redraw();
    const TPlotRange before = View.Range;
    Keys({vt::Key('a'), vt::Key('+')});
    EXPECT_FALSE(View.AutoScale);
    EXPECT_NEAR(View.Range.High - View.Range.Low, (before.High - before.Low) * 0.8, 1e-9);
    std::string saved;
    View.Save = [&](const std::string& csv) { saved = csv; };
    Keys({vt::Key('s')});
    EXPECT_TRUE(saved.starts_with("1\n0\n1\n2\n")) << saved.substr(0, 20);
    EXPECT_TRUE(saved.ends_with("\n299\n1000\n"));
}

}  // namespace
