// Several compiles at once: their lines stay together, the report keeps
// source order, the first failure lets nothing new start and no link run,
// and a cancel leaves no process of any of them. The jobs are small shell
// scripts (argument vectors, as the runner gets them) that meet through
// marker files, so nothing here depends on how fast the machine is.
#include "toolchain/job_runner.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "toolchain/build_all_run.h"
#include "toolchain/fake_tools.h"
#include "toolchain/left_processes.h"
#include "toolchain/run_watch.h"
#include "toolchain/tool_report.h"

namespace {

using Strings = std::vector<std::string>;
namespace fs = std::filesystem;

// The script is one argument to sh, so its spaces and quotes need no further care, and the watch
// sees every such job under the name "sh".
TToolCommand Sh(const std::string& script) {
    return {{"sh", "-c", script}};
}

// Waits (up to 5 s) for a marker file another job makes; says whether it came.
std::string WaitFor(const fs::path& marker) {
    // 250 rounds of 0.02 s make the 5 s. When the time is up the loop simply ends and the script
    // goes on, so a job that depends on the marker tests for it again. The text ends in a
    // semicolon and a space so that more commands can be appended.
    return "i=0; while [ ! -e '" + marker.string() +
           "' ] && [ $i -lt 250 ]; do sleep 0.02; i=$((i+1)); done; ";
}

// Keeps a record of what the runner reports and lets a test decide, from inside the run, when to
// cancel.
class TStopWatch : public TRunWatch {
public:
    void Started(const std::string& program) override { Starts.push_back(program); }
    bool Pump() override {
        ++Pumps;
        // True asks the runner to cancel. An unset StopWhen never does, and it is tested first
        // because calling an empty std::function throws.
        return StopWhen && StopWhen();
    }
    void Ended(const std::string& program, int status) override {
        // The name and the status are joined, so a job that failed with status 1 is recorded as
        // "sh 1".
        Ends.push_back(program + " " + std::to_string(status));
    }
    std::function<bool()> StopWhen;
    Strings Starts, Ends;
    int Pumps = 0;
};

// Builds the plan in the order RunBuildAll expects: the compiles first, the link last. The header
// is the same for any number of compiles.
TBuildAllPlan PlanOf(const std::vector<TToolCommand>& compiles, const TToolCommand& link) {
    TBuildAllPlan plan;
    plan.Header = {"Build all: a.c"};
    for (size_t i = 0; i < compiles.size(); ++i)
        plan.Steps.push_back({"Compile: " + std::string(1, static_cast<char>('a' + i)) + ".c",
                              compiles[i], TToolStream::StdErr, ""});
    // This count divides the steps: those before it are compiles and may overlap, the one after it
    // is the link and has to wait for all of them.
    plan.Compiles = compiles.size();
    // The last member is a closing line that the report gets when the step succeeds. For the
    // compiles it is empty and adds no line.
    plan.Steps.push_back({"Generate .elf file", link, TToolStream::StdErr, "linked"});
    return plan;
}

TEST(JobRunner, JobCountFollowsTheSettingWithinLimits) {
    // hardware_concurrency may return 0 when the number is not known, so at least one core is
    // assumed.
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    EXPECT_EQ(JobCount(0), std::min(cores, MaxParallelJobs));
    EXPECT_EQ(JobCount(1), 1u);
    // A setting above 0 is taken as it is, even on a machine with fewer cores; only the upper
    // limit cuts it down, as 200 shows.
    EXPECT_EQ(JobCount(5), 5u);
    EXPECT_EQ(JobCount(200), MaxParallelJobs);
}

TEST(JobRunner, EachCompilesLinesStayTogetherInSourceOrder) {
    TFakeTools fake;
    const fs::path b = fake.Dir / "b-started";
    // a prints, waits until b runs at the same time, prints again and ends
    // after b: its lines and b's interleave in time but not in the report.
    const std::vector<TToolCommand> compiles{
        Sh("echo a1 >&2; " + WaitFor(b) + "[ -e '" + b.string() +
           "' ] && echo 'a2 saw b' >&2; sleep 0.05; echo a3 >&2"),
        Sh("touch '" + b.string() + "'; echo b1 >&2; sleep 0.02; echo b2 >&2"),
        Sh("echo c1; echo c2 >&2"),
    };
    TStopWatch watch;
    // The report's own line limit is set out of the way, so a missing line can only be the
    // runner's doing.
    TToolReport report(std::numeric_limits<size_t>::max());
    // Three jobs at once are needed: a waits for b's marker, and if they ran one after the other
    // it would time out and leave out "a2 saw b".
    const TRunEnd end = RunBuildAll(PlanOf(compiles, Sh("echo linking >&2")), report, &watch, 3);
    EXPECT_EQ(end, TRunEnd::Done);
    // c1 is absent because it went to the standard output, while the compile steps collect only
    // the standard error.
    EXPECT_EQ(report.Texts(), Strings({"Build all: a.c", "Compile: a.c", "a1", "a2 saw b", "a3",
                                       "Compile: b.c", "b1", "b2", "Compile: c.c", "c2",
                                       "Generate .elf file", "linking", "linked"}));
    // Four starts: three compiles and the link, which goes through the same watch.
    EXPECT_EQ(watch.Starts, Strings({"sh", "sh", "sh", "sh"}));
    EXPECT_GT(watch.Pumps, 0);
}

TEST(JobRunner, TheFirstUnfinishedCompileShowsItsLinesWhileItRuns) {
    TFakeTools fake;
    const fs::path seen = fake.Dir / "seen";
    // a goes on only once its first line is in the report; b has ended by
    // then and its lines wait for a's end.
    const std::vector<TToolCommand> compiles{
        Sh("echo a1 >&2; " + WaitFor(seen) + "[ -e '" + seen.string() +
           "' ] && echo 'a2 after it was seen' >&2"),
        Sh("echo b1 >&2"),
    };
    TToolReport report(std::numeric_limits<size_t>::max());
    TStopWatch watch;
    Strings whenSeen;
    // StopWhen serves as a hook into the running build here: it looks at the report on each pump
    // and never asks for a cancel.
    watch.StopWhen = [&] {
        const Strings now = report.Texts();
        // An empty whenSeen means that a1 has not been seen yet, so the picture is taken once and
        // later pumps do not overwrite it.
        if (whenSeen.empty() && std::find(now.begin(), now.end(), "a1") != now.end()) {
            whenSeen = now;
            // Creating the file releases a. If a's lines were held back until its end, the marker
            // would not be made and the second line of a would be missing.
            std::ofstream(seen) << "";
        }
        return false;
    };
    EXPECT_EQ(RunBuildAll(PlanOf(compiles, Sh("true")), report, &watch, 2), TRunEnd::Done);
    // The picture holds nothing of b, not even its title, because a comes first in source order
    // and is still running.
    EXPECT_EQ(whenSeen, Strings({"Build all: a.c", "Compile: a.c", "a1"}));
    EXPECT_EQ(report.Texts(),
              Strings({"Build all: a.c", "Compile: a.c", "a1", "a2 after it was seen",
                       "Compile: b.c", "b1", "Generate .elf file", "linked"}));
}

TEST(JobRunner, WhatWaitsBehindARunningCompileIsBounded) {
    TFakeTools fake;
    const fs::path done = fake.Dir / "flooded";
    // a cannot end before b has written its whole flood, so all of b's lines have to be held back
    // by the runner. b prints five more than the limit.
    const std::vector<TToolCommand> compiles{
        Sh(WaitFor(done) + "echo a >&2"),
        Sh("yes line | head -n " + std::to_string(MaxJobLines + 5) + " >&2; touch '" +
           done.string() + "'"),
    };
    TToolReport report(std::numeric_limits<size_t>::max());
    EXPECT_EQ(RunBuildAll(PlanOf(compiles, Sh("true")), report, nullptr, 2), TRunEnd::Done);
    const Strings lines = report.Texts();
    // The sum is the header, a's title and a's line (3), b's title (1), the lines kept, the note
    // about the rest (1), and the link's title and closing line (2).
    ASSERT_EQ(lines.size(), 3 + 1 + MaxJobLines + 1 + 2);
    EXPECT_EQ(Strings(lines.begin(), lines.begin() + 4),
              Strings({"Build all: a.c", "Compile: a.c", "a", "Compile: b.c"}));
    EXPECT_EQ(lines[4 + MaxJobLines - 1], "line");
    // The note follows the last kept line and gives the exact number dropped, so the output is not
    // cut short silently.
    EXPECT_EQ(lines[4 + MaxJobLines], "... 5 more lines left out");
}

TEST(JobRunner, TheFirstFailureStartsNothingMoreAndLetsTheRunningFinish) {
    TFakeTools fake;
    const fs::path failed = fake.Dir / "failed", later = fake.Dir / "later",
                   linked = fake.Dir / "linked";
    // With two jobs at once, a and b start together. b waits for a's marker and a little longer,
    // so it ends after the failure. The last two would need a free place and leave a file if they
    // ever ran.
    const std::vector<TToolCommand> compiles{
        Sh("echo 'a.c:1:1: error: oops' >&2; touch '" + failed.string() + "'; exit 1"),
        // Runs beside the failing one and is let finish.
        Sh(WaitFor(failed) + "sleep 0.05; echo 'b finished' >&2"),
        Sh("touch '" + later.string() + "'"),
        Sh("touch '" + later.string() + "'"),
    };
    TStopWatch watch;
    TToolReport report(std::numeric_limits<size_t>::max());
    const TRunEnd end =
        RunBuildAll(PlanOf(compiles, Sh("touch '" + linked.string() + "'")), report, &watch, 2);
    EXPECT_EQ(end, TRunEnd::Failed);
    // b's output is still reported after a's error, but the compiles that did not start and the
    // link have no title either.
    EXPECT_EQ(report.Texts(), Strings({"Build all: a.c", "Compile: a.c", "a.c:1:1: error: oops",
                                       "Compile: b.c", "b finished"}));
    EXPECT_FALSE(fs::exists(later)) << "a compile started after the failure";
    EXPECT_FALSE(fs::exists(linked)) << "linked after a failed compile";
    // The watch's last word is the failure, whatever ended after it.
    ASSERT_FALSE(watch.Ends.empty());
    // b ends later with status 0. Were that passed on last, the watch would be left with a success
    // although the build failed.
    EXPECT_EQ(watch.Ends.back(), "sh 1");
}

TEST(JobRunner, AToolThatCannotStartIsAFailureWithItsReason) {
    // Results are kept by job number, so a job that was not started shows as a missing entry.
    std::map<size_t, TJobResult> results;
    const std::vector<TToolCommand> commands{{{"/nonexistent/avr-gcc"}}, Sh("exit 0")};
    // One job at a time makes the order certain: the second could start only after the first is
    // known to have failed.
    const TRunEnd end = RunJobs(commands, TToolStream::StdErr, 1, nullptr,
                                [&](size_t i, TJobResult&& r) { results[i] = std::move(r); });
    EXPECT_EQ(end, TRunEnd::Failed);
    ASSERT_EQ(results.size(), 1u) << "the second job started after the failure";
    // 127 is the status a shell gives for a command it cannot find; the reason comes as an output
    // line, like any tool's message.
    EXPECT_EQ(results[0].Status, 127);
    EXPECT_EQ(results[0].Lines,
              Strings{"Cannot start /nonexistent/avr-gcc: No such file or directory"});
}

TEST(JobRunner, ACancelEndsEveryRunningGroupAndStartsNoMore) {
    TFakeTools fake;
    const char* fixtures = getenv("TOLVE_FIXTURES");
    // Stops the test when the variable is not set, since making a std::string from a null pointer
    // is undefined.
    ASSERT_NE(fixtures, nullptr);
    const std::string hang = std::string(fixtures) + "/bin/hang-with-child";
    std::vector<fs::path> pidFiles;
    std::vector<TToolCommand> commands;
    for (int i = 0; i < 3; ++i) {
        pidFiles.push_back(fake.Dir / ("pids" + std::to_string(i)));
        // env sets the variable for this one command only, so each of the three tools writes its
        // process numbers to a file of its own.
        commands.push_back({{"env", "HANG_PIDS=" + pidFiles.back().string(), hang}});
    }
    const fs::path never = fake.Dir / "never";
    // The fourth job finds all three places taken by tools that do not end by themselves, so only
    // a wrong start after the cancel could create its file.
    commands.push_back(Sh("touch '" + never.string() + "'"));

    TStopWatch watch;
    // Esc once every hanging tool has started its child.
    watch.StopWhen = [&] {
        // Each file must hold two numbers, the tool's and its child's. Cancelling earlier could
        // hit a tool that has no child yet, and the check for leftover children would prove
        // nothing.
        for (const fs::path& f : pidFiles)
            if (ReadPids(f).size() != 2) return false;
        return true;
    };
    std::map<size_t, TJobResult> results;
    const TRunEnd end = RunJobs(commands, TToolStream::StdErr, 3, &watch,
                                [&](size_t i, TJobResult&& r) { results[i] = std::move(r); });
    EXPECT_EQ(end, TRunEnd::Cancelled);
    // Each job that was started gives a result even when cancelled; the fourth was never started
    // and has none.
    ASSERT_EQ(results.size(), 3u);
    for (auto& [i, r] : results) {
        EXPECT_TRUE(r.Cancelled) << i;
        EXPECT_NE(r.Status, 0) << i;
    }
    EXPECT_FALSE(fs::exists(never));
    // The numbers are read after RunJobs has returned, so the check is that nothing is left by
    // then. Three tools with one child each make six, and killing only the tools themselves would
    // leave three.
    std::vector<pid_t> pids;
    for (const fs::path& f : pidFiles)
        for (pid_t pid : ReadPids(f)) pids.push_back(pid);
    ASSERT_EQ(pids.size(), 6u);
    ExpectAllGone(pids);
}

TEST(JobRunner, ACancelledBuildAllSaysSoOnceAndDoesNotLink) {
    TFakeTools fake;
    const fs::path linked = fake.Dir / "linked", started = fake.Dir / "started";
    // exec puts sleep in the place of the shell, so the process the runner started is itself the
    // one that has to be ended.
    const std::vector<TToolCommand> compiles{
        Sh("touch '" + started.string() + "'; echo waiting >&2; exec sleep 100"),
        Sh("exec sleep 100"),
    };
    TStopWatch watch;
    // The cancel waits for a's marker, so at least the first compile is certain to be running when
    // it comes.
    watch.StopWhen = [&] { return fs::exists(started); };
    TToolReport report(std::numeric_limits<size_t>::max());
    const TRunEnd end =
        RunBuildAll(PlanOf(compiles, Sh("touch '" + linked.string() + "'")), report, &watch, 2);
    EXPECT_EQ(end, TRunEnd::Cancelled);
    // Two jobs are cancelled but the closing line appears once. b's title is there with nothing
    // under it because it printed nothing, and the link has no title as it was never reached.
    EXPECT_EQ(report.Texts(), Strings({"Build all: a.c", "Compile: a.c", "waiting", "Compile: b.c",
                                       "sh was cancelled"}));
    EXPECT_FALSE(fs::exists(linked));
}

}  // namespace
