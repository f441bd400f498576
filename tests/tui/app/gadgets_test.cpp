/*
 * Checks the clock and the memory display by what they leave in the screen buffer. A test builds a
 * small root view that owns the screen, inserts a gadget, replaces its time or value source with a
 * lambda over local variables and calls Update by hand, so no real waiting is needed. A counting
 * wrapper tells a redraw from an update that changed nothing. Only the test of the next tick reads
 * the real clocks, and the memory parser is tested on plain text without a view.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>

#include "tui/app/clock_view.h"
#include "tui/app/heap_view.h"
#include "tui/core/group.h"
#include "tui/core/palettes.h"
#include "tui/core/screen.h"

namespace {

class TRoot : public TGroup {
public:
    TRoot() : TGroup(TRect(0, 0, 40, 3)) {
        TScreen::Resize(40, 3);
        TScreen::SetRoot(this);
        // The root has no owner that could expose it, so it sets the state itself.
        SetState(sfExposed | sfSelected, true);
    }
    // The screen holds a plain pointer to the root, which must be gone before the object is; the
    // next test then registers its own.
    ~TRoot() override { TScreen::SetRoot(nullptr); }
    TPalette GetPalette() const override { return cpAppColor; }
    void Draw() override {
        TView::Draw();  // a background, so closed menus leave no trace
        TGroup::Draw();
    }
};

// Flushes first so that pending drawing is in the buffer. The 40 must match the width set by
// TRoot: row 2 from column 31 starts at cell 111.
std::string Row(int y, int x, int w) {
    TScreen::Flush();
    std::string s;
    for (int i = x; i < x + w; ++i) s += static_cast<char>(CellChar(TScreen::Buffer()[y * 40 + i]));
    return s;
}

// Counts real draws, to see that an update without change draws nothing.
template <class T>
class TCounted : public T {
public:
    using T::T;
    void Draw() override {
        ++Draws;
        T::Draw();
    }
    int Draws = 0;
};

std::tm Time(int h, int m, int s) {
    std::tm t{};
    t.tm_hour = h;
    t.tm_min = m;
    t.tm_sec = s;
    return t;
}

TEST(ClockView, ShowsTheTimeAndRedrawsOnlyOnChange) {
    TRoot root;
    std::tm now = Time(9, 5, 7);
    auto* clock = root.Insert(std::make_unique<TCounted<TClockView>>(TRect(31, 2, 40, 3)));
    // Captured by reference, so assigning to now is all it takes to move the time.
    clock->Clock = [&] { return now; };
    clock->Update();
    EXPECT_EQ(Row(2, 31, 9), " 09:05:07");
    EXPECT_EQ(CellAttr(TScreen::Buffer()[2 * 40 + 35]), 0x70);

    // Taken as a base, because the number of draws up to the first display does not matter here.
    int draws = clock->Draws;
    clock->Update();
    EXPECT_EQ(clock->Draws, draws);

    now = Time(23, 59, 59);
    clock->Update();
    EXPECT_EQ(clock->Draws, draws + 1);
    EXPECT_EQ(Row(2, 31, 9), " 23:59:59");
}

TEST(ClockView, TheNextTickAndOtherMomentsOfTheWallClock) {
    using namespace std::chrono;
    for (const int ms : {0, 380, 700, 999}) {
        SCOPED_TRACE(ms);
        const auto now = steady_clock::now();
        const auto due = ms == 0 ? TClockView::NextTick(now) : NextWallMoment(ms, now);
        // The due time is on the steady clock, so its distance from now is added to the wall clock
        // to see which moment it meets.
        const auto wall = system_clock::now() + (due - steady_clock::now());
        // Within the next second, and a millisecond past the moment (give or
        // take the time between the clock readings).
        EXPECT_GT(due, now);
        EXPECT_LE(due - now, 1001ms);
        const auto into = duration_cast<milliseconds>(wall.time_since_epoch()).count() % 1000;
        // Distance past the expected millisecond, wrapped at the second. For ms = 999 the target
        // is 1000, so a reading of 0 gives 0, and one that is 2 ms early gives 998.
        const auto off = (into - (ms + 1) + 1000) % 1000;
        EXPECT_TRUE(off <= 3 || off >= 998) << "the wall clock stands at " << into;
    }
}

TEST(HeapView, FormatsTheFigureRightAligned) {
    struct Case {
        std::optional<uint64_t> Value;
        const char* Shown;
    } cases[] = {
        {123456789, "   123456789"},    {0, "           0"},
        {99999999999, " 99999999999"},   // eleven digits still fit
        {123456789012, "  120563270K"},  // twelve do not: kilobytes
        {std::nullopt, "           ?"},  // /proc/meminfo unreadable
    };
    TRoot root;
    auto* heap = root.Insert(std::make_unique<THeapView>(TRect(28, 2, 40, 3)));
    auto t = THeapView::TClock::now();
    heap->Now = [&] { return t; };
    for (const Case& c : cases) {
        heap->Source = [&] { return c.Value; };
        // Moves past the read interval; otherwise Update would keep the figure of the previous
        // case.
        t += std::chrono::seconds(2);
        heap->Update();
        EXPECT_EQ(Row(2, 28, 12), c.Shown);
    }
}

TEST(HeapView, ReadsAtMostOncePerIntervalAndRedrawsOnChange) {
    TRoot root;
    auto* heap = root.Insert(std::make_unique<TCounted<THeapView>>(TRect(28, 2, 40, 3)));
    TScreen::Flush();  // the first full draw, out of the way
    auto t = THeapView::TClock::now();
    int reads = 0;
    uint64_t value = 1000;
    heap->Now = [&] { return t; };
    heap->Source = [&] {
        ++reads;
        return std::optional<uint64_t>(value);
    };
    heap->Update();
    EXPECT_EQ(reads, 1);
    int draws = heap->Draws;

    value = 2000;
    // The 40 steps of 20 ms stay below one second, so the source is not asked again and the old
    // figure remains.
    for (int i = 0; i < 40; ++i) {  // 50 idle calls a second for 0.8 s
        t += std::chrono::milliseconds(20);
        heap->Update();
    }
    EXPECT_EQ(reads, 1);
    EXPECT_EQ(Row(2, 28, 12), "        1000");

    // Brings the total to exactly 1000 ms, which already counts as a full interval.
    t += std::chrono::milliseconds(200);
    heap->Update();
    EXPECT_EQ(reads, 2);
    EXPECT_EQ(heap->Draws, draws + 1);
    EXPECT_EQ(Row(2, 28, 12), "        2000");

    t += std::chrono::seconds(1);
    heap->Update();  // same figure: read, but not drawn
    EXPECT_EQ(reads, 3);
    EXPECT_EQ(heap->Draws, draws + 1);
}

TEST(HeapView, ParsesMemAvailable) {
    struct Case {
        const char* Text;
        std::optional<uint64_t> Bytes;
    } cases[] = {
        {"MemTotal:       16303448 kB\nMemFree:          501232 kB\n"
         "MemAvailable:    9042160 kB\nBuffers:          337324 kB\n",
         9042160ull * 1024},
        {"MemAvailable:\t12 kB", 12 * 1024},
        {"MemTotal:       16303448 kB\nMemFree:          501232 kB\n", std::nullopt},
        {"MemAvailable:    lots kB\n", std::nullopt},
        {"XMemAvailable:  5 kB\n", std::nullopt},
        {"", std::nullopt},
        {"MemAvailable: 99999999999999999999999 kB\n", std::nullopt},  // overflow
    };
    // The label must stand at the start of a line and the number must fit 64 bits; the figure is
    // in units of 1024 bytes, so 12 kB gives 12288. Other memory lines do not serve as a
    // substitute.
    for (const Case& c : cases) EXPECT_EQ(THeapView::ParseMemAvailable(c.Text), c.Bytes) << c.Text;
}

}  // namespace
