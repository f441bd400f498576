// The lines the monitor keeps past its screen, and the view that scrolls
// back through them while the device goes on sending.
#include "serial/rs232_scroll.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "serial/rs232_interior.h"
#include "tui/widgets/scroll_bar.h"
#include "tui/widgets/view_test_util.h"

namespace {

// Sends lines "L<from>" .. "L<to - 1>", each ended by CR LF.
void SendLines(TRS232Buffer& b, int from, int to) {
    for (int i = from; i < to; ++i) {
        for (char c : "L" + std::to_string(i)) b.AddChar(static_cast<uint8_t>(c));
        b.AddChar(13);
        b.AddChar(10);
    }
}

std::string Trimmed(std::string_view s) {
    const size_t end = s.find_last_not_of(' ');
    return std::string(s.substr(0, end == std::string_view::npos ? 0 : end + 1));
}

// The text of kept line i, the cursor mark taken off.
std::string LineText(const TRS232Buffer& b, size_t i) {
    std::string s = Trimmed(b.Line(i).Text());
    if (!s.empty() && s.back() == '_') s.pop_back();
    return s;
}

}  // namespace

TEST(RS232Scrollback, KeepsTheLastTenThousandLinesInOrder) {
    TRS232Buffer b;
    b.SetSpalMax(78);
    SendLines(b, 0, 25000);
    // 25,000 full lines and the empty cursor line: the oldest ones are gone.
    ASSERT_EQ(b.Lines(), MaxScrollback);
    EXPECT_EQ(b.Past.size(), MaxScrollback - (MaxAnz + 1));
    const int first = 25000 - static_cast<int>(MaxScrollback) + 1;
    for (size_t i = 0; i + 1 < b.Lines(); ++i)
        ASSERT_EQ(LineText(b, i), "L" + std::to_string(first + static_cast<int>(i))) << i;
    EXPECT_EQ(LineText(b, b.Lines() - 1), "");
    EXPECT_EQ(b.FirstNumber(), static_cast<uint64_t>(first));
    EXPECT_EQ(b.CursorNumber(), 25000u);

    // Clearing the monitor forgets the past lines too.
    b.ClearBuffer();
    b.ZeilCnt = 0;
    b.SpalCnt = 1;
    EXPECT_EQ(b.Lines(), 1u);
}

TEST(RS232Scrollback, AViewScrolledBackStaysOnItsLinesAndCountsWhatArrives) {
    constexpr int Rows = 20;
    TRS232Buffer b;
    SendLines(b, 0, 500);
    TRS232Scroll view(b);
    ASSERT_TRUE(view.Live());
    const size_t live = view.LiveTop(Rows);
    EXPECT_EQ(live, b.Lines() - Rows);

    view.PageUp(Rows);
    ASSERT_FALSE(view.Live());
    const size_t top = view.Top(Rows);
    EXPECT_EQ(top, live - (Rows - 1));
    const std::string topText = LineText(b, top);

    SendLines(b, 500, 537);
    EXPECT_EQ(LineText(b, view.Top(Rows)), topText);
    EXPECT_EQ(view.NewLines(), 37u);

    // Paging down to the end is live again, and nothing is counted then.
    for (int i = 0; i < 10 && !view.Live(); ++i) view.PageDown(Rows);
    EXPECT_TRUE(view.Live());
    EXPECT_EQ(view.NewLines(), 0u);
    EXPECT_EQ(view.Top(Rows), view.LiveTop(Rows));

    // Up as far as it goes stops at line 0.
    for (int i = 0; i < 100; ++i) view.PageUp(Rows);
    EXPECT_EQ(view.Top(Rows), 0u);
}

TEST(RS232Scrollback, ATopLineTheBufferLetGoOfBecomesTheOldestKept) {
    constexpr int Rows = 10;
    TRS232Buffer b;
    SendLines(b, 0, 12000);
    TRS232Scroll view(b);
    view.ScrollTo(5, Rows);
    const uint64_t firstBefore = b.FirstNumber();
    SendLines(b, 12000, 12003);
    ASSERT_EQ(b.FirstNumber(), firstBefore + 3);
    // Lines 0..2 of before are gone; the view shows the oldest line now.
    EXPECT_EQ(view.Top(Rows), 2u);
    SendLines(b, 12003, 12010);
    EXPECT_EQ(view.Top(Rows), 0u);
    EXPECT_FALSE(view.Live());
    EXPECT_EQ(view.NewLines(), 10u);
}

TEST(RS232Scrollback, TheTextAreaShowsTheScrolledLinesAndTheNewLineCount) {
    constexpr int Width = 30, Rows = 8;
    vt::TTestRoot root(Width, Rows);
    TRS232Buffer b;
    SendLines(b, 0, 300);
    auto* area = root.Insert(std::make_unique<TRS232_Interior>(TRect(0, 0, Width, Rows), b));
    vt::Redraw();
    EXPECT_EQ(Trimmed(vt::Text(0, Rows - 2, Width)), "L299");

    area->PageUp();
    vt::Redraw();
    const std::string top = Trimmed(vt::Text(0, 0, Width));
    EXPECT_EQ(top, "L286");
    EXPECT_EQ(Trimmed(vt::Text(0, Rows - 1, Width)), "L293");

    SendLines(b, 300, 337);
    vt::Redraw();
    EXPECT_EQ(Trimmed(vt::Text(0, 0, Width)), top);
    EXPECT_EQ(Trimmed(vt::Text(0, Rows - 1, Width)), "-- 37 new lines --");

    area->ToLive();
    vt::Redraw();
    EXPECT_EQ(Trimmed(vt::Text(0, Rows - 2, Width)), "L336");
    EXPECT_EQ(Trimmed(vt::Text(0, Rows - 1, Width)), "_");
}

TEST(RS232Scrollback, TheScrollBarFollowsTheViewAndMovesIt) {
    constexpr int Width = 30, Rows = 8;
    vt::TTestRoot root(Width + 1, Rows);
    TRS232Buffer b;
    SendLines(b, 0, 100);
    auto* bar = root.Insert(std::make_unique<TScrollBar>(TRect(Width, 0, Width + 1, Rows)));
    auto* area = root.Insert(std::make_unique<TRS232_Interior>(TRect(0, 0, Width, Rows), b, bar));
    vt::Redraw();
    const int live = static_cast<int>(area->Scroll.LiveTop(Rows));
    EXPECT_EQ(bar->Max, live);
    EXPECT_EQ(bar->Value, live);

    // Moving the bar (its arrows, the wheel, a drag) moves the view.
    bar->SetValue(10);
    EXPECT_FALSE(area->Scroll.Live());
    EXPECT_EQ(area->Scroll.Top(Rows), 10u);
    vt::Redraw();
    EXPECT_EQ(Trimmed(vt::Text(0, 0, Width)), "L10");

    // The bar follows the keys, and at its end the view is live again.
    area->PageDown();
    EXPECT_EQ(bar->Value, 10 + Rows - 1);
    bar->SetValue(bar->Max);
    EXPECT_TRUE(area->Scroll.Live());
}
