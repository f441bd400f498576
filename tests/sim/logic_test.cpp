// The logic analyser: rows and cells of hand-made traces, zoom, cursors and
// their read-outs, and the window's keys and mouse.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "sim/logic_model.h"
#include "sim/view/logic_view.h"
#include "tui/widgets/view_test_util.h"

namespace {

std::string Utf8(const std::u32string& s) {
    return LogicCellsUtf8(s);
}

TPinEvent Levels(uint64_t cycle, uint8_t port, uint8_t value, uint8_t ddr = 0xFF) {
    return {cycle, TPinEvent::Levels, port, value, ddr};
}

// Ports B and D at 1 kHz (a cycle a millisecond): PB5 toggles every 10
// cycles from 10 to 90, PB0 has a glitch of one cycle at 45, PD2 is high
// and never changes, UART 0 sends 'A' at 30 and a carriage return at 60.
TPinTrace SmallTrace() {
    TPinTrace t(1024);
    t.Ports = "BD";
    t.ClockHz = 1000;
    t.StartLevels = {0x00, 0x04};
    t.StartDdr = {0xFF, 0x00};
    uint8_t b = 0;
    for (uint64_t c = 10; c <= 90; c += 10) {
        if (c == 50) {
            t.Add(Levels(45, 0, b | 1));
            t.Add(Levels(46, 0, b));
        }
        if (c == 30) t.Add({30, TPinEvent::UartOut, 0, 'A', 0});
        if (c == 60) t.Add({60, TPinEvent::UartOut, 0, 0x0D, 0});
        b ^= 0x20;
        t.Add(Levels(c, 0, b));
    }
    t.Add(Levels(99, 0, b));  // the end of recording: nothing changes
    return t;
}

TEST(LogicModel, RowsAndCellsOfAHandMadeTrace) {
    const TPinTrace trace = SmallTrace();
    TLogicModel m(trace, {0xFF, 0x7F});
    m.SetWidth(20);
    ASSERT_EQ(m.Scale(), 5u) << "the whole trace fits: 100 cycles in 20 cells";
    const std::vector<std::string> names = [&] {
        std::vector<std::string> n;
        for (const TLogicRow& r : m.Rows()) n.push_back(r.Name);
        return n;
    }();
    EXPECT_EQ(names, (std::vector<std::string>{"PB0", "PB5", "UART0 TX"}))
        << "only the pins that changed, then the UART";
    const std::vector<std::u32string> cells = m.AllRowCells();
    // The glitch is narrower than a cell: its cell is hatched, not lost.
    EXPECT_EQ(Utf8(cells[0]), "▁▁▁▁▁▁▁▁▁▒▁▁▁▁▁▁▁▁▁▁");
    EXPECT_EQ(Utf8(cells[1]), "▁▁╱▔╲▁╱▔╲▁╱▔╲▁╱▔╲▁╱▔");
    EXPECT_EQ(Utf8(cells[2]), "      A     0D      ");
    EXPECT_EQ(Utf8(m.RowCells(1)), Utf8(cells[1]));

    // Every pin of the ports: PD2 never changes and stays high; PD7 is no
    // pin of this chip.
    m.ShowAllPins(true);
    ASSERT_EQ(m.Rows().size(), 8u + 7u + 1u);
    EXPECT_EQ(m.Rows()[10].Name, "PD2");
    EXPECT_EQ(m.Rows()[14].Name, "PD6");
    EXPECT_EQ(m.Rows()[15].Name, "UART0 TX");
    EXPECT_EQ(Utf8(m.AllRowCells()[10]), "▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔▔");

    // One cycle a cell from cycle 40: the glitch is a rise and a fall, the
    // bytes stand at their own cells.
    m.SetScale(1, 0);
    m.SetOffset(40);
    EXPECT_EQ(m.Offset(), 40u);
    EXPECT_EQ(Utf8(m.AllRowCells()[0]), "▁▁▁▁▁╱╲▁▁▁▁▁▁▁▁▁▁▁▁▁");
    m.SetOffset(25);
    EXPECT_EQ(Utf8(m.AllRowCells()[15]), "     A              ");
}

TEST(LogicModel, BytesTooCloseForTheirLabelsAreHatched) {
    TPinTrace t(64);
    t.Ports = "B";
    t.ClockHz = 1000;
    t.StartLevels = {0};
    for (uint64_t c : {0u, 1u, 2u})
        t.Add({c, TPinEvent::UartIn, 1, static_cast<uint8_t>('x' + c), 0});
    t.Add({4, TPinEvent::UartIn, 1, 0x0A, 0});  // hex wants a blank after it: none before 5
    t.Add({5, TPinEvent::UartIn, 1, 0x0B, 0});
    t.Add({8, TPinEvent::UartIn, 1, 0xFF, 0});
    t.Add({9, TPinEvent::UartIn, 1, 0x41, 0});
    t.Add({11, TPinEvent::UartIn, 1, 0x42, 0});
    TLogicModel m(t);
    m.SetWidth(12);
    ASSERT_EQ(m.Scale(), 1u);
    ASSERT_EQ(m.Rows().size(), 1u);
    EXPECT_EQ(m.Rows()[0].Name, "UART1 RX");
    EXPECT_EQ(Utf8(m.AllRowCells()[0]), "xyz ▒0B ▒A B");
    m.SetWidth(6);
    m.ZoomFit();
    EXPECT_EQ(m.Scale(), 2u);
    EXPECT_EQ(Utf8(m.AllRowCells()[0]), "▒z▒ ▒B") << "two bytes in a cell are hatched";
}

// The one walk over the events, with its jumps through the checkpoints,
// against the plain meaning of a cell: its level after it and the edges in it.
TEST(LogicModel, CellsAgreeWithTheLevelsAtEveryScale) {
    TPinTrace t(60000);
    t.Ports = "BCD";
    t.ClockHz = 16000000;
    t.StartLevels = {0, 0, 0};
    std::mt19937 rng(7);
    uint64_t cycle = 100;
    std::vector<uint8_t> level = {0, 0, 0};
    for (int i = 0; i < 50000; ++i) {
        // Bursts of fast changes on PB0 and PB1 between long quiet
        // stretches, PC3 now and then, PD5 every 9000 events; UART bytes
        // only in the second half, so that some blocks have none.
        cycle += rng() % 5 == 0 ? 3000 + rng() % 9000 : 1 + rng() % 4;
        if (i > 25000 && rng() % 40 == 0) {
            t.Add({cycle, TPinEvent::UartOut, 0, static_cast<uint8_t>(rng()), 0});
            continue;
        }
        const uint8_t port = i % 9000 == 4500 ? 2 : rng() % 7 == 0 ? 1 : 0;
        level[port] ^= port == 2   ? 0x20
                       : port == 1 ? 0x08
                                   : static_cast<uint8_t>(0x02 | (rng() % 2));
        t.Add(Levels(cycle, port, level[port]));
    }
    // The trace's own reading of a level, as the oracle.
    auto levelBefore = [&](uint8_t port, uint8_t bit, uint64_t cycle) -> bool {
        const std::size_t i = t.LowerBound(cycle);
        return t.LevelsAfter(i == 0 ? TPinTrace::npos : i - 1, port) >> bit & 1;
    };
    TLogicModel m(t);
    // Wide, at many scales; then a few cells of the whole trace, each over
    // whole blocks of events (PD5 changing in two of them).
    std::vector<std::pair<int, uint64_t>> views;
    m.SetWidth(97);
    for (uint64_t scale : {m.FitScale(), m.FitScale() / 7, uint64_t{4001}, uint64_t{13}})
        views.push_back({97, scale});
    for (int few : {5, 3, 2}) views.push_back({few, UINT64_MAX});
    for (const auto& [width, scale] : views) {
        m.SetWidth(width);
        m.SetScale(scale, 0);
        if (width > 5) m.SetOffset(m.FirstCycle() + (m.LastCycle() - m.FirstCycle()) / 3);
        SCOPED_TRACE("width " + std::to_string(width) + " scale " + std::to_string(m.Scale()));
        ASSERT_EQ(m.Rows().size(), 5u) << "PB0, PB1, PC3, PD5, UART0 TX";
        const std::vector<std::u32string> cells = m.AllRowCells();
        for (std::size_t r = 0; r + 1 < m.Rows().size(); ++r) {
            const TLogicRow& row = m.Rows()[r];
            for (int col = 0; col < m.Width(); ++col) {
                const uint64_t t0 = m.CycleAtColumn(col), t1 = m.CycleAtColumn(col + 1);
                if (t0 > m.LastCycle()) break;
                int edges = 0;
                bool before = levelBefore(row.Port, row.Bit, t0);
                for (std::size_t i = t.LowerBound(t0); i < t.Size() && t[i].Cycle < t1; ++i) {
                    if (t[i].Kind != TPinEvent::Levels || t[i].Port != row.Port) continue;
                    const bool now = t[i].Value >> row.Bit & 1;
                    edges += now != before;
                    before = now;
                }
                const bool after = levelBefore(row.Port, row.Bit, t1);
                const char32_t want = edges >= 2   ? TLogicModel::Busy
                                      : edges == 1 ? (after ? TLogicModel::Rise : TLogicModel::Fall)
                                      : after      ? TLogicModel::High
                                                   : TLogicModel::Low;
                ASSERT_EQ(cells[r][static_cast<std::size_t>(col)], want)
                    << row.Name << " column " << col;
            }
        }
    }
    // The edge search over the same blocks: every edge of the quiet PD5,
    // forwards from the start and backwards from the end.
    std::vector<uint64_t> edges;
    for (std::size_t i = 0; i < t.Size(); ++i)
        if (t[i].Kind == TPinEvent::Levels && t[i].Port == 2) edges.push_back(t[i].Cycle);
    ASSERT_EQ(m.Rows()[3].Name, "PD5");
    m.SetCursor(m.FirstCycle());
    for (uint64_t e : edges) {
        ASSERT_TRUE(m.JumpToEdge(3, 1));
        ASSERT_EQ(m.Cursor[0], e);
    }
    EXPECT_FALSE(m.JumpToEdge(3, 1));
    for (std::size_t k = edges.size() - 1; k-- > 0;) {
        ASSERT_TRUE(m.JumpToEdge(3, -1));
        ASSERT_EQ(m.Cursor[0], edges[k]);
    }
    EXPECT_FALSE(m.JumpToEdge(3, -1));
}

// PB5 at 16 MHz: an edge every 16,000 cycles (1 ms) for four edges.
TPinTrace ToggleTrace(uint64_t every = 16000) {
    TPinTrace t(64);
    t.Ports = "B";
    t.ClockHz = 16000000;
    t.StartCycle = 1000;
    t.StartLevels = {0};
    uint8_t v = 0;
    for (int k = 1; k <= 4; ++k)
        t.Add(Levels(1000 + every * static_cast<uint64_t>(k), 0, v ^= 0x20));
    return t;
}

TEST(LogicModel, CursorsReadTheTimeBetweenEdgesAndTheLevelRun) {
    const TPinTrace trace = ToggleTrace();
    TLogicModel m(trace);
    m.SetWidth(64);
    ASSERT_EQ(m.Rows().size(), 1u);
    EXPECT_EQ(m.CursorText(), "A 0.000 s  B 0.000 s  Δt 0.000 s");
    EXPECT_EQ(m.LevelText(0), "PB5 low for at least 1.000 ms") << "no edge before the first";

    ASSERT_TRUE(m.JumpToEdge(0, 1));
    EXPECT_EQ(m.Cursor[0], 17000u);
    EXPECT_EQ(m.LevelText(0), "PB5 high for 1.000 ms");
    m.SwitchCursor();
    m.Cursor[1] = m.Cursor[0];
    ASSERT_TRUE(m.JumpToEdge(0, 1));
    EXPECT_EQ(m.CursorText(), "A 1.000 ms  B 2.000 ms  Δt 1.000 ms (1.000 kHz)");
    EXPECT_EQ(m.LevelText(0), "PB5 low for 1.000 ms");
    // Back from an edge is the edge before it; none before the first.
    ASSERT_TRUE(m.JumpToEdge(0, -1));
    EXPECT_EQ(m.Cursor[1], 17000u);
    EXPECT_FALSE(m.JumpToEdge(0, -1));
    EXPECT_EQ(m.Cursor[1], 17000u) << "a failed jump leaves the cursor";
    m.SetCursor(1000 + 4 * 16000);
    EXPECT_FALSE(m.JumpToEdge(0, 1));
    EXPECT_EQ(m.LevelText(0), "PB5 low for at least 0.000 s");

    // Half a second high: a 1 Hz blink.
    const TPinTrace blink = ToggleTrace(8000000);
    TLogicModel b(blink);
    b.SetWidth(80);
    b.SetCursor(1000 + 8000000 + 4000000);
    EXPECT_EQ(b.LevelText(0), "PB5 high for 500.000 ms");
    b.SetCursor(1000 + 2 * 8000000);  // on the falling edge itself
    EXPECT_EQ(b.LevelText(0), "PB5 low for 500.000 ms");
}

TEST(LogicModel, ZoomKeepsTheCursorAndStaysWithinOneCycleAndTheWholeTrace) {
    const TPinTrace trace = ToggleTrace();
    TLogicModel m(trace);
    m.SetWidth(50);
    const uint64_t fit = m.FitScale();
    EXPECT_EQ(fit, (4 * 16000 + 1 + 49) / 50u);
    m.SetCursor(1000 + 2 * 16000);
    const int64_t col = m.ColumnOf(m.Cursor[0]);
    for (int i = 0; i < 30; ++i) {
        m.ZoomIn();
        ASSERT_EQ(m.ColumnOf(m.Cursor[0]), col) << "zoom step " << i;
    }
    EXPECT_EQ(m.Scale(), 1u);
    EXPECT_EQ(m.CycleAtColumn(static_cast<int>(col)), m.Cursor[0]);
    for (int i = 0; i < 30; ++i) m.ZoomOut();
    EXPECT_EQ(m.Scale(), fit);
    EXPECT_EQ(m.Offset(), m.FirstCycle());

    // Scrolling stops at both ends; the cursor pulls the window with it.
    m.SetScale(100, 0);
    m.ScrollCells(-1000000);
    EXPECT_EQ(m.Offset(), m.FirstCycle());
    m.ScrollCells(1000000);
    EXPECT_EQ(m.CycleAtColumn(m.Width()), m.LastCycle() + 1);
    m.SetCursor(m.FirstCycle());
    EXPECT_EQ(m.ColumnOf(m.Cursor[0]), 0);
    m.MoveCursorCells(75);
    EXPECT_EQ(m.ColumnOf(m.Cursor[0]), m.Width() - 1);
}

TEST(LogicModel, RulerAndTimeTexts) {
    const TPinTrace trace = SmallTrace();
    TLogicModel m(trace);
    m.SetWidth(50);
    EXPECT_EQ(m.Ruler(), "0 ms      20 ms     40 ms     60 ms     80 ms     ");
    m.SetScale(1, 0);
    m.SetOffset(13);
    const std::string r = m.Ruler();
    EXPECT_EQ(r.substr(0, 12), "       20 ms") << "labels at round times after the left edge";

    TPinTrace fast(16);
    fast.Ports = "B";
    fast.ClockHz = 16000000;
    fast.Add(Levels(160, 0, 1));
    TLogicModel f(fast);
    f.SetWidth(40);
    EXPECT_EQ(LogicCellsUtf8(std::u32string()), "");
    EXPECT_EQ(f.Ruler(), "0 µs            5 µs            10 µs   ") << "µ takes one cell";

    struct TCase {
        double Seconds;
        const char* Text;
    };
    for (const TCase& c : std::vector<TCase>{{0, "0.000 s"},
                                             {0.5, "500.000 ms"},
                                             {1e-3, "1.000 ms"},
                                             {62.5e-9, "62.500 ns"},
                                             {1.25e-6, "1.250 µs"},
                                             {75.5, "75.500 s"}})
        EXPECT_EQ(LogicTimeText(c.Seconds), c.Text);
    EXPECT_EQ(LogicFrequencyText(1000), "1.000 kHz");
    EXPECT_EQ(LogicFrequencyText(2.5e6), "2.500 MHz");
    EXPECT_EQ(LogicFrequencyText(0.5), "0.500 Hz");
}

class LogicWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        Win = Root.Insert(std::make_unique<TLogicWindow>(TRect(0, 0, 60, 12), ToggleTrace(),
                                                         std::vector<uint8_t>{0x3F}));
        Win->Select();
        vt::Redraw();
    }
    std::string Row(int y) { return vt::Text(1, 1 + y, 58); }
    void Press(uint16_t key) {
        TEvent e = vt::Key(key);
        Root.HandleEvent(e);
        vt::Redraw();
    }
    vt::TTestRoot Root{70, 14};
    TLogicWindow* Win = nullptr;
};

TEST_F(LogicWindowTest, KeysAndMouseMoveTheCursorsAndZoom) {
    EXPECT_EQ(Row(0).substr(0, 14), "         0 ms ");
    EXPECT_EQ(vt::AttrAt(1 + TLogicView::NameWidth, 1), 0x30) << "cursor A over the ruler's 0";
    EXPECT_EQ(Row(1).substr(0, 4), "PB5 ");
    EXPECT_EQ(vt::Text(1, 8, 31), " PB5 low for at least 1.000 ms ");
    // N: to PB5's first edge; Tab and N again: B on the next; the read-out.
    Press('n');
    Press(kbTab);
    Press('n');
    Press('n');
    EXPECT_EQ(vt::TextUtf8(1, 9, 58), " A 1.000 ms  B 2.000 ms  Δt 1.000 ms (1.000 kHz)  (B moves");
    EXPECT_EQ(Win->Model().Cursor[0], 17000u);
    EXPECT_EQ(Win->Model().Cursor[1], 33000u);

    // The wheel towards the user zooms out, away zooms in; at the whole
    // trace it stops.
    const uint64_t whole = Win->Model().Scale();
    TEvent in = vt::Wheel({30, 2}, -1);
    Root.HandleEvent(in);
    EXPECT_EQ(Win->Model().Scale(), whole / 2);
    for (int i = 0; i < 2; ++i) {
        TEvent out = vt::Wheel({30, 2}, 1);
        Root.HandleEvent(out);
    }
    EXPECT_EQ(Win->Model().Scale(), whole);

    // A click puts the moving cursor (B) at the column, a right click A.
    TEvent click = vt::MouseDown({1 + TLogicView::NameWidth + 10, 2});
    Root.HandleEvent(click);
    EXPECT_EQ(Win->Model().Cursor[1], Win->Model().CycleAtColumn(10));
    TEvent right = vt::MouseDown({1 + TLogicView::NameWidth + 20, 2});
    right.Mouse.Buttons = mbRightButton;
    Root.HandleEvent(right);
    EXPECT_EQ(Win->Model().Cursor[0], Win->Model().CycleAtColumn(20));
    EXPECT_EQ(Win->Model().Moving, 1) << "B still moves";

    // The scroll bar scrolls in time once zoomed in.
    Press('+');
    Press('+');
    Press(kbHome);
    EXPECT_EQ(Win->Model().Offset(), Win->Model().FirstCycle());
    Press(kbEnd);
    EXPECT_GT(Win->Model().Offset(), Win->Model().FirstCycle());
    EXPECT_EQ(Win->Model().ColumnOf(Win->Model().LastCycle()), Win->Model().Width() - 1);
}

TEST_F(LogicWindowTest, ReplacingTheTraceKeepsACloseLookAndTheRows) {
    Press('f');
    EXPECT_EQ(Win->Model().Rows().size(), 6u) << "PB0..PB5, the pins of the chip";
    EXPECT_EQ(Row(6).substr(0, 4), "PB5 ");
    EXPECT_EQ(Win->View->FocusRow, 5) << "the focus stays on PB5";
    Press('+');
    Press('+');
    const uint64_t scale = Win->Model().Scale();
    Win->Replace(ToggleTrace(8000), {0x3F});
    EXPECT_EQ(Win->Model().Scale(), scale);
    EXPECT_TRUE(Win->Model().AllPins());
    EXPECT_EQ(Win->Model().LastCycle(), 1000u + 4 * 8000);
    EXPECT_LE(Win->Model().Cursor[0], Win->Model().LastCycle());
}

}  // namespace
