// Tool runs as the IDE does them, next to baselines measured in the same
// run: a tool printing 100,000 lines through the runner and the bounded
// report, next to the same tool with its output going to /dev/null; the
// peak memory that costs; reading 300 output lines and drawing the output
// window; and F9 on a small program next to the four tools run directly.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/view/tolve_app.h"
#include "editor/edit_window.h"
#include "settings/core/settings.h"
#include "toolchain/build_plan.h"
#include "toolchain/command_runner.h"
#include "toolchain/output_lines.h"
#include "toolchain/run_watch.h"
#include "toolchain/tool_output.h"
#include "toolchain/tool_report.h"
#include "tui/terminal/memory_terminal.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

// A watch like the IDE's, minus the screen: asked between polls, never stops.
class TQuietWatch : public TRunWatch {
public:
    void Started(const std::string&) override {}
    bool Pump() override {
        ++Pumps;
        return false;
    }
    long Pumps = 0;
};

const char* const PrintLines =
    "yes 'blink.c:22:38: warning: unused variable counter' | head -n 100000 >&2";

double NowMs() {
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

int RunToDevNull(const char* script) {
    const std::string command = std::string("(") + script + ") 2>/dev/null";
    char* argv[] = {const_cast<char*>("sh"), const_cast<char*>("-c"),
                    const_cast<char*>(command.c_str()), nullptr};
    pid_t pid;
    if (posix_spawnp(&pid, "sh", nullptr, nullptr, argv, environ) != 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return status;
}

// The machine is shared: the runner and the baseline take turns within
// each iteration, so that load from elsewhere falls on both alike.
void BM_Print100kLines_RunnerNextToDevNull(benchmark::State& state) {
    double runner = 0, devNull = 0;
    for (auto _ : state) {
        const double t0 = NowMs();
        TToolReport report(MaxLines);
        TQuietWatch watch;
        RunToolStep(
            {{"sh", "-c", PrintLines}}, TToolStream::StdErr,
            [&report](std::string_view line) { report.Add(line); }, &watch);
        PublishToolLines(report);
        const double t1 = NowMs();
        RunToDevNull(PrintLines);
        runner += t1 - t0;
        devNull += NowMs() - t1;
    }
    const auto n = static_cast<double>(state.iterations());
    state.counters["runner_ms"] = runner / n;
    state.counters["devnull_ms"] = devNull / n;
    state.counters["ratio"] = runner / devNull;
}

// How much higher one run of 100,000 lines takes the peak resident size
// than the idle program (this runs first, before anything else grew it).
void BM_Print100kLines_PeakGrowth(benchmark::State& state) {
    rusage before{}, after{};
    getrusage(RUSAGE_SELF, &before);
    for (auto _ : state) {
        TToolReport report(MaxLines);
        RunToolStep(
            {{"sh", "-c", PrintLines}}, TToolStream::StdErr,
            [&report](std::string_view line) { report.Add(line); }, nullptr);
        PublishToolLines(report);
    }
    getrusage(RUSAGE_SELF, &after);
    state.counters["idle_KiB"] = static_cast<double>(before.ru_maxrss);
    state.counters["growth_KiB"] = static_cast<double>(after.ru_maxrss - before.ru_maxrss);
}
BENCHMARK(BM_Print100kLines_PeakGrowth)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Print100kLines_RunnerNextToDevNull)->Unit(benchmark::kMillisecond)->MinTime(3.0);

// The application on an in-memory terminal, past its about box.
struct TBenchApp {
    TMemoryTerminal Term;
    std::unique_ptr<TTOLVE> App;
    TBenchApp() {
        ResetStartupLines();
        SetDefaultSettings();
        Term.PushKey(kbEnter);
        App = std::make_unique<TTOLVE>(Term);
    }
};

std::vector<std::string> MessageLines() {
    const char* const Sample[] = {
        "/home/u/blink/blink.c: In function 'main':",
        "/home/u/blink/blink.c:4:5: error: expected ';' before 'return'",
        "     return a;",
        "     ^",
        "/home/u/blink/blink.c:3:12: warning: unused variable 'counter' [-Wunused-variable]",
        "blink.c:(.text.startup+0x0): undefined reference to `blink'",
        "collect2: error: ld returned 1 exit status",
    };
    std::vector<std::string> lines;
    for (size_t i = 0; lines.size() < 300; ++i) lines.emplace_back(Sample[i % 7]);
    return lines;
}

void BM_Parse300LinesAndDrawOutput(benchmark::State& state) {
    TBenchApp b;
    const std::vector<std::string> lines = MessageLines();
    for (auto _ : state) {
        PublishToolLines(lines);
        b.App->SendOutputUpdate();
    }
}
BENCHMARK(BM_Parse300LinesAndDrawOutput)->Unit(benchmark::kMicrosecond);

// --- F9 on a small program with the installed tools.
fs::path SmallProgram() {
    static const fs::path dir = [] {
        std::string pattern = (fs::temp_directory_path() / "tolve-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data())) return fs::path();
        std::ofstream(fs::path(pattern) / "blink.c")
            << "#include <avr/io.h>\nint main(void)\n{\n  DDRB = 1;\n  for (;;) PORTB ^= 1;\n}\n";
        return fs::path(pattern);
    }();
    return dir;
}

bool RunDirect(const TToolCommand& c, bool quietOut) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (quietOut) posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    std::vector<char*> argv;
    for (const std::string& a : c.Argv) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid;
    const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 1;
    if (rc == 0) waitpid(pid, &status, 0);
    return rc == 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void BM_F9SmallProgram_IdeNextToDirect(benchmark::State& state) {
    TBenchApp b;
    b.App->InsertWindow(std::make_unique<TEditWindow>(
        b.App->EditWindowBounds(), (SmallProgram() / "blink.c").string(), wnNoNumber));
    const TBuildPlan plan = MakeBuildPlan((SmallProgram() / "blink.c").string(), 2, 0);
    double ide = 0, direct = 0;
    for (auto _ : state) {
        const double t0 = NowMs();
        b.App->CompileMake();
        const double t1 = NowMs();
        if (LineCount < 5 || Lines[3] != "----------------")
            state.SkipWithError("the build did not go through");
        if (!RunDirect(plan.Compile, false) || !RunDirect(plan.Link, false) ||
            !RunDirect(plan.Copy, false) || !RunDirect(plan.Size, true))
            state.SkipWithError("the AVR tools did not build the program");
        ide += t1 - t0;
        direct += NowMs() - t1;
    }
    const auto n = static_cast<double>(state.iterations());
    state.counters["ide_ms"] = ide / n;
    state.counters["direct_ms"] = direct / n;
    state.counters["extra_ms"] = (ide - direct) / n;
}
BENCHMARK(BM_F9SmallProgram_IdeNextToDirect)->Unit(benchmark::kMillisecond)->MinTime(5.0);

}  // namespace

BENCHMARK_MAIN();
