// Runs that stay under control: a cancel ends the tool and all it started,
// a child left holding the pipes does not hold the run, a flood keeps
// memory bounded with its last line kept, and slow lines reach the sink as
// they come. The fake tools of fixtures/bin play each case.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>
#include <vector>

#include "toolchain/build_plan.h"
#include "toolchain/command_runner.h"
#include "toolchain/fake_tools.h"
#include "toolchain/left_processes.h"
#include "toolchain/output_lines.h"
#include "toolchain/run_watch.h"
#include "toolchain/tool_output.h"
#include "toolchain/tool_report.h"

namespace {

using Strings = std::vector<std::string>;
using Clock = std::chrono::steady_clock;

long MsSince(Clock::time_point t) {
    return static_cast<long>(
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t).count());
}

// Asks to stop the tool once CancelAfterMs have passed (never when < 0).
class TTestWatch : public TRunWatch {
public:
    explicit TTestWatch(long cancelAfterMs = -1) : CancelAfterMs(cancelAfterMs) {}
    void Started(const std::string& program) override { Programs.push_back(program); }
    bool Pump() override {
        ++Pumps;
        return CancelAfterMs >= 0 && MsSince(Start) >= CancelAfterMs;
    }
    long CancelAfterMs;
    Clock::time_point Start = Clock::now();
    Strings Programs;
    int Pumps = 0;
};

#if defined(__SANITIZE_ADDRESS__)
constexpr bool SanitizedBuild = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool SanitizedBuild = true;
#else
constexpr bool SanitizedBuild = false;
#endif
#else
constexpr bool SanitizedBuild = false;
#endif

long PeakKiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

TEST(LiveRun, ACancelEndsTheToolAndEverythingItStarted) {
    const struct {
        bool IgnoresTerm;
        long MinMs, MaxMs;  // from the cancel to the end of the run
    } Cases[] = {
        {false, 0, 1000},
        // Only SIGKILL ends it, after the grace of 2 s.
        {true, StopGraceMs - 50, StopGraceMs + 1000},
    };
    for (const auto& c : Cases) {
        SCOPED_TRACE(c.IgnoresTerm ? "ignores SIGTERM" : "ends on SIGTERM");
        TFakeTools fake;
        const auto pidFile = fake.Dir / "pids";
        setenv("HANG_PIDS", pidFile.c_str(), 1);
        if (c.IgnoresTerm) setenv("HANG_IGNORE_TERM", "1", 1);
        TTestWatch watch(300);
        const TStepResult r =
            RunToolStep({{"hang-with-child", "-p", "m8"}}, TToolStream::StdErr, &watch);
        const long afterCancel = MsSince(watch.Start) - 300;
        unsetenv("HANG_PIDS");
        unsetenv("HANG_IGNORE_TERM");

        EXPECT_TRUE(r.Cancelled);
        EXPECT_NE(r.Status, 0);
        EXPECT_EQ(r.Lines, Strings({"hang-with-child: waiting for the device",
                                    "hang-with-child was cancelled"}));
        EXPECT_EQ(watch.Programs, Strings{"hang-with-child"});
        EXPECT_GE(afterCancel, c.MinMs);
        EXPECT_LE(afterCancel, c.MaxMs);
        const std::vector<pid_t> pids = ReadPids(pidFile);
        ASSERT_EQ(pids.size(), 2u) << "the tool and its child";
        ExpectAllGone(pids);
    }
}

TEST(LiveRun, AChildLeftHoldingThePipesDoesNotHoldTheRun) {
    TFakeTools fake;
    const auto pidFile = fake.Dir / "orphan";
    setenv("ORPHAN_PID", pidFile.c_str(), 1);
    TTestWatch watch;
    const TStepResult r = RunToolStep({{"orphan-holding-pipes"}}, TToolStream::StdErr, &watch);
    const long took = MsSince(watch.Start);
    unsetenv("ORPHAN_PID");
    for (pid_t pid : ReadPids(pidFile)) kill(pid, SIGKILL);

    EXPECT_EQ(r.Status, 0);
    EXPECT_FALSE(r.Cancelled);
    EXPECT_EQ(r.Lines, Strings{"orphan-holding-pipes: started the helper"});
    EXPECT_LT(took, 1000) << "the run waited for the child";
}

TEST(LiveRun, SlowLinesArriveWhileTheToolRuns) {
    TFakeTools fake;
    TTestWatch watch;
    std::vector<long> arrivals;
    const TStepStatus r = RunToolStep(
        {{"slow-progress"}}, TToolStream::StdErr,
        [&](std::string_view) { arrivals.push_back(MsSince(watch.Start)); }, &watch);
    const long took = MsSince(watch.Start);
    EXPECT_EQ(r.Status, 0);
    ASSERT_EQ(arrivals.size(), 5u);
    // Five lines 0.3 s apart: the first is there long before the end.
    EXPECT_LT(arrivals.front(), took - 900);
    EXPECT_GE(took, 1200);
    // The watch was asked all along, not only at the end.
    EXPECT_GE(watch.Pumps, 1200 / RunPollMs / 2);
}

TEST(LiveRun, TenMegabytesOfOutputKeepMemoryBoundedAndTheLastLine) {
    TFakeTools fake;
    TBuildPlan plan = MakeBuildPlan("/tmp/blink.c", 1, 0);
    plan.Compile.Argv = {"flood-10mb"};
    TToolReport report(MaxLines);
    TTestWatch watch;
    const long before = PeakKiB();
    EXPECT_EQ(RunBuild(plan, report, &watch), TRunEnd::Failed);
    const long grown = PeakKiB() - before;

    const Strings lines = report.Texts();
    ASSERT_EQ(lines.size(), static_cast<size_t>(MaxLines));
    EXPECT_EQ(lines.front(), plan.Header);
    EXPECT_EQ(lines[TToolReport::HeadLines], LeftOutLine(report.LeftOut()));
    EXPECT_EQ(lines.back(), "flood-10mb: the last line");
    // Header, the flood and the last line: all but the 299 kept are counted.
    EXPECT_EQ(report.LeftOut() + MaxLines - 1, 1u + 455903 + 1);
    // AddressSanitizer keeps freed memory in quarantine, so the peak there
    // says nothing about what the report holds; the normal build measures it.
    if (!SanitizedBuild) {
        EXPECT_LT(grown, 4 * 1024) << "KiB more at the peak";
    }
}

}  // namespace
