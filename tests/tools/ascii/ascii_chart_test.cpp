// The ASCII chart on the test screen: the grid of all codes, the cursor by
// keys and by mouse drag, and the report that follows it.
#include "tools/ascii_chart.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "tui/widgets/view_test_util.h"

namespace {

// Gray window palette entry 6 in the application palette.
constexpr uint8_t TextAttr = 0x70;

class AsciiChartTest : public ::testing::Test {
protected:
    AsciiChartTest() {
        Chart = Root.Insert(std::make_unique<TASCIIChart>());
        Chart->Select();
        Table = dynamic_cast<TTable*>(Chart->Current);
        for (const auto& v : Chart->Subviews())
            if (auto* r = dynamic_cast<TReport*>(v.get())) Report = r;
        vt::Redraw();
    }
    // The grid's cell (x, y) on the screen, and the report's row.
    static TPoint Cell(int x, int y) { return {1 + x, 1 + y}; }
    static std::string ReportRow() { return vt::Text(1, 10, 32); }
    TEvent Send(TEvent e) {
        Root.HandleEvent(e);
        vt::Redraw();
        return e;
    }
    int CursorCode() const { return 32 * Table->Cursor.Y + Table->Cursor.X; }

    vt::TTestRoot Root{40, 14};
    TASCIIChart* Chart = nullptr;
    TTable* Table = nullptr;
    TReport* Report = nullptr;
};

TEST_F(AsciiChartTest, OpensAsAFixedGrayWindowOnCodeZero) {
    ASSERT_NE(Table, nullptr);
    ASSERT_NE(Report, nullptr);
    EXPECT_EQ(Chart->GetBounds(), TRect(0, 0, 34, 12));
    EXPECT_EQ(Chart->Title, "ASCII Chart");
    EXPECT_EQ(Chart->Number, wnNoNumber);
    EXPECT_EQ(Chart->Flags, wfMove | wfClose);
    EXPECT_EQ(Chart->Palette, wpGrayWindow);
    EXPECT_EQ(Table->GetBounds(), TRect(1, 1, 33, 9));
    EXPECT_EQ(Report->GetBounds(), TRect(1, 10, 33, 11));
    EXPECT_TRUE(Table->Options & ofFramed);
    EXPECT_TRUE(Report->Options & ofFramed);
    EXPECT_TRUE(Table->GetState(sfCursorVis | sfCursorIns));
    EXPECT_TRUE(Report->EventMask & evBroadcast);
    // The report went in first, so it lies behind the grid.
    EXPECT_LT(Chart->IndexOf(Table), Chart->IndexOf(Report));
    EXPECT_EQ(Table->Cursor, (TPoint{0, 0}));
    EXPECT_EQ(Report->ReportedCode, 0);
    using namespace std::string_literals;
    EXPECT_EQ(ReportRow(), "  Char: \0 Decimal:   0 Hex: 00  "s);
}

TEST_F(AsciiChartTest, GridShowsEveryCodeInItsCell) {
    for (int code = 0; code < 256; ++code) {
        TPoint p = Cell(code % 32, code / 32);
        EXPECT_EQ(vt::CharAt(p.X, p.Y), code);
        EXPECT_EQ(vt::AttrAt(p.X, p.Y), TextAttr) << code;
    }
    for (int x = 0; x < 32; ++x) EXPECT_EQ(vt::AttrAt(1 + x, 10), TextAttr) << x;
}

TEST_F(AsciiChartTest, KeysMoveTheCursorWithoutWrapAndEveryKeyIsConsumed) {
    struct Case {
        uint16_t key;
        int x, y;
    } cases[] = {
        {'A', 1, 2},     {kbEnd, 31, 7},        {kbRight, 31, 7}, {kbDown, 31, 7},
        {kbLeft, 30, 7}, {kbUp, 30, 6},         {kbHome, 0, 0},   {kbUp, 0, 0},
        {kbLeft, 0, 0},  {kbDown, 0, 1},        {kbRight, 1, 1},  {'~', 30, 3},
        {kbF1, 0, 0},    {0x8000 | 0xE9, 9, 7}, {kbEnter, 13, 0}, {kbAltX, 0, 0},
    };
    for (const Case& c : cases) {
        // A stale code in the report shows that every key announces anew,
        // even when the cursor did not move.
        Report->ReportedCode = -1;
        TEvent left = Send(vt::Key(c.key));
        EXPECT_EQ(left.What, evNothing) << std::hex << c.key;
        EXPECT_EQ(Table->Cursor, (TPoint{c.x, c.y})) << std::hex << c.key;
        EXPECT_EQ(Report->ReportedCode, 32 * c.y + c.x) << std::hex << c.key;
        EXPECT_EQ(ReportRow(), AsciiReport(32 * c.y + c.x)) << std::hex << c.key;
    }
}

TEST_F(AsciiChartTest, TypingALetterReportsIt) {
    Send(vt::Key('A'));
    EXPECT_EQ(ReportRow(), "  Char: A Decimal:  65 Hex: 41  ");
    Send(vt::Key(kbEnd));
    EXPECT_EQ(ReportRow(), "  Char: \xFF Decimal: 255 Hex: FF  ");
}

TEST_F(AsciiChartTest, DraggingTheMouseFollowsTheGridAndKeepsTheLastCellOutsideIt) {
    Root.Queue = {
        vt::MouseDown(Cell(5, 2)),  // 69
        vt::MouseMove(Cell(6, 3)),  // 102
        vt::MouseMove(Cell(7, 3)),  // 103
        vt::MouseMove({12, 10}),    // the report row: outside the grid
        vt::MouseMove({38, 13}),    // outside the window
        vt::MouseUp({38, 13}),
    };
    Root.Run();
    EXPECT_EQ(CursorCode(), 103);
    EXPECT_EQ(Report->ReportedCode, 103);
    vt::Redraw();
    EXPECT_EQ(ReportRow(), "  Char: g Decimal: 103 Hex: 67  ");

    // A press alone selects its cell; moving back in resumes following.
    Root.Queue = {vt::MouseDown(Cell(31, 0)), vt::MouseMove({38, 1}), vt::MouseMove(Cell(0, 7)),
                  vt::MouseUp(Cell(0, 7))};
    Root.Run();
    EXPECT_EQ(CursorCode(), 224);
    EXPECT_EQ(Report->ReportedCode, 224);
}

TEST_F(AsciiChartTest, ReportFollowsEachStepOfADrag) {
    // A listener beside the report hears every announcement of the drag.
    struct TListener : TView {
        TListener() : TView(TRect(0, 0, 0, 0)) { EventMask |= evBroadcast; }
        void HandleEvent(TEvent& e) override {
            if (e.What == evBroadcast && e.Message.Command == AsciiTableCommandBase)
                Heard.push_back(static_cast<int>(e.Message.InfoLong));
        }
        std::vector<int> Heard;
    };
    auto* ear = Chart->Insert(std::make_unique<TListener>());
    Root.Queue = {vt::MouseDown(Cell(1, 0)), vt::MouseMove(Cell(2, 0)), vt::MouseMove({38, 1}),
                  vt::MouseMove(Cell(3, 1)), vt::MouseUp(Cell(3, 1))};
    Root.Run();
    EXPECT_EQ(ear->Heard, (std::vector<int>{1, 2, 35}));
    EXPECT_TRUE(Root.Queue.empty());
}

}  // namespace
