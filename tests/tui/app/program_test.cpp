// The event loop's waits and idle calls: idle work follows each batch of
// typed-ahead keys, and a wait lasts until the idle work's next deadline.
#include "tui/app/program.h"

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "tui/terminal/memory_terminal.h"

namespace {

using namespace std::chrono_literals;

// Records what the loop did at each idle call, and answers a deadline that
// the test chooses (an offset from the loop's now).
class TLoopApp : public TProgram {
public:
    explicit TLoopApp(TMemoryTerminal& term) : TProgram(term), Mem(term) {}
    void Idle() override {
        TProgram::Idle();
        IdleAfterKeys.push_back(KeysSeen);
    }
    TIdleClock::time_point NextIdleDeadline(TIdleClock::time_point now) override {
        return now + Ahead;
    }
    bool IdleWorkReady() const override { return WorkReady; }

    // One turn of the loop as a modal view runs it.
    TEvent Turn() {
        TEvent e;
        GetEvent(e);
        if (e.What == evKeyDown) ++KeysSeen;
        return e;
    }

    TMemoryTerminal& Mem;
    std::chrono::milliseconds Ahead{250};
    bool WorkReady = false;
    int KeysSeen = 0;
    std::vector<int> IdleAfterKeys;
};

TEST(ProgramLoop, IdleWorkFollowsAWholeBatchOfKeysNotEachKey) {
    TMemoryTerminal term;
    TLoopApp app(term);
    for (uint16_t k : {uint16_t('a'), uint16_t('b'), uint16_t('c')}) term.PushKey(k);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(app.Turn().What, evKeyDown);
    EXPECT_TRUE(app.IdleAfterKeys.empty()) << "idle work ran between typed-ahead keys";

    // The queue is empty: the idle work catches up before the wait, and runs
    // again when the wait ends without input (its deadline has come).
    EXPECT_EQ(app.Turn().What, evNothing);
    EXPECT_EQ(app.IdleAfterKeys, (std::vector<int>{3, 3}));
    // A turn that only waits runs it once.
    app.Turn();
    EXPECT_EQ(app.IdleAfterKeys.size(), 3u);
    // A key ends the wait; the next batch is followed by idle work again.
    term.PushKey('d');
    EXPECT_EQ(app.Turn().What, evKeyDown);
    app.Turn();
    EXPECT_EQ(app.IdleAfterKeys, (std::vector<int>{3, 3, 3, 4, 4}));
}

TEST(ProgramLoop, TheWaitLastsUntilTheIdleWorksDeadline) {
    struct Case {
        const char* Name;
        std::chrono::milliseconds Ahead;
        bool WorkReady;
        int Min, Max;  // the wait asked of the terminal, in ms
    };
    const Case cases[] = {
        {"a deadline ahead", 250ms, false, 249, 251},
        {"no deadline sooner than the longest wait", 60s, false, 999, 1000},
        {"a deadline that has passed", -5ms, false, 0, 0},
        {"work ready to go on at once", 250ms, true, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TMemoryTerminal term;
        TLoopApp app(term);
        app.Ahead = c.Ahead;
        app.WorkReady = c.WorkReady;
        app.Turn();
        EXPECT_GE(term.LastTimeoutMs, c.Min);
        EXPECT_LE(term.LastTimeoutMs, c.Max);
    }
}

TEST(ProgramLoop, AHeldMouseButtonShortensTheWaitToItsRepeat) {
    TMemoryTerminal term;
    TLoopApp app(term);
    app.Ahead = 60s;
    term.PushMouse(evMouseDown, {5, 5});
    EXPECT_EQ(app.Turn().What, evMouseDown);
    app.Turn();
    // The first repeat comes 300 ms after the press.
    EXPECT_GE(term.LastTimeoutMs, 0);
    EXPECT_LE(term.LastTimeoutMs, 300);
    term.PushMouse(evMouseUp, {5, 5}, 0);
    EXPECT_EQ(app.Turn().What, evMouseUp);
    app.Turn();
    EXPECT_EQ(term.LastTimeoutMs, 1000);
}

}  // namespace
