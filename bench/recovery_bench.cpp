// What recovery files cost the typing: keys typed into the application (key
// handling, drawing and the idle call that follows each key, as the event
// loop does), once with recovery files written on their usual schedule and
// once with a clock that never makes one due, in a small text and in one of
// 8 MB. The keys come 50 ms apart on the recovery clock, so the thirty-second
// rule writes the whole text again and again while they are typed. A table
// at the end puts the two side by side with the goal.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>

#include "app/view/tolve_app.h"
#include "editor/edit_window.h"
#include "editor/file_editor.h"
#include "toolchain/output_lines.h"
#include "tui/app/desktop.h"
#include "tui/terminal/memory_terminal.h"

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;
constexpr int TypedKeys = 20'000;
constexpr auto KeyGap = std::chrono::milliseconds(50);

std::map<std::string, double>& Figures() {
    static std::map<std::string, double> F;
    return F;
}

// A private state folder and a source file of the given size.
struct TBenchRoot {
    fs::path Root;
    TBenchRoot() {
        std::string pattern = (fs::temp_directory_path() / "tolve-rbench-XXXXXX").string();
        if (!mkdtemp(pattern.data())) std::abort();
        Root = pattern;
        fs::create_directories(Root / "home");
        setenv("TOLVE_ROOT", Root.c_str(), 1);
        unsetenv("XDG_STATE_HOME");
        setenv("HOME", "/home", 1);
    }
    ~TBenchRoot() {
        std::error_code ignored;
        fs::remove_all(Root, ignored);
        unsetenv("TOLVE_ROOT");
    }
    std::string Source(size_t size) const {
        std::string text;
        text.reserve(size + 64);
        for (int i = 0; text.size() < size; ++i)
            text += "    PORTB ^= (1 << PB5); /* line " + std::to_string(i) + " */\n";
        const fs::path p = Root / "text.c";
        std::ofstream(p, std::ios::binary) << text;
        return p.string();
    }
};

void TypeIntoApp(benchmark::State& state, size_t textSize, bool recovery, const std::string& name) {
    TBenchRoot root;
    const std::string source = root.Source(textSize);
    for (auto _ : state) {
        TMemoryTerminal term(120, 40);
        ResetStartupLines();
        auto app = std::make_unique<TTOLVE>(term, std::vector<TStartFile>{{source, 0}});
        auto* w = dynamic_cast<TEditWindow*>(TProgram::DeskTop->Current);
        if (!w) {
            state.SkipWithError("no edit window");
            return;
        }
        TFileEditor& e = *w->Editor;
        e.SetCurPtr(e.LineStart(e.BufLen / 2), 0);
        e.TrackCursor(true);
        // Off: a clock that stands still never lets typing pause.
        Clock::time_point now = Clock::now();
        app->RecoveryClock = [&] { return now; };
        app->Flush();

        // The key's own path (handling and drawing) and the idle call after
        // it are timed apart: typing must not pay for the recovery files,
        // and no idle call may hold up the next key for long.
        double keys = 0, idles = 0, worstKey = 0, worstIdle = 0;
        for (int i = 0; i < TypedKeys; ++i) {
            const auto t0 = Clock::now();
            TEvent ev;
            ev.What = evKeyDown;
            ev.KeyDown.KeyCode = i % 60 == 59 ? uint16_t(kbEnter) : uint16_t('a' + i % 26);
            app->HandleEvent(ev);
            app->Flush();
            const auto t1 = Clock::now();
            if (recovery) now += KeyGap;
            app->Idle();
            const auto t2 = Clock::now();
            const double key = std::chrono::duration<double>(t1 - t0).count();
            const double idle = std::chrono::duration<double>(t2 - t1).count();
            keys += key;
            idles += idle;
            worstKey = std::max(worstKey, key);
            worstIdle = std::max(worstIdle, idle);
        }
        state.SetIterationTime(keys + idles);
        size_t written = 0;
        for (const auto& f : fs::recursive_directory_iterator(root.Root / "home"))
            if (f.path().extension() == ".rec") ++written;
        if (recovery != (written == 1)) state.SkipWithError("recovery file not as expected");
        e.Modified = false;  // no question at the end
        app.reset();
        state.counters["key_us"] = keys / TypedKeys * 1e6;
        state.counters["idle_us"] = idles / TypedKeys * 1e6;
        state.counters["worst_idle_ms"] = worstIdle * 1e3;
        Figures()[name + ".key"] = keys / TypedKeys;
        Figures()[name + ".key.worst"] = worstKey;
        Figures()[name + ".idle"] = idles / TypedKeys;
        Figures()[name + ".idle.worst"] = worstIdle;
    }
}

void BM_TypingSmallOff(benchmark::State& s) {
    TypeIntoApp(s, 64 << 10, false, "small.off");
}
void BM_TypingSmallOn(benchmark::State& s) {
    TypeIntoApp(s, 64 << 10, true, "small.on");
}
void BM_TypingLargeOff(benchmark::State& s) {
    TypeIntoApp(s, 8 << 20, false, "large.off");
}
void BM_TypingLargeOn(benchmark::State& s) {
    TypeIntoApp(s, 8 << 20, true, "large.on");
}
BENCHMARK(BM_TypingSmallOff)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TypingSmallOn)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TypingLargeOff)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TypingLargeOn)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void PrintTable() {
    auto& f = Figures();
    std::printf("\n%-40s %12s %12s %8s  %s\n", "figure", "recovery on", "off", "ratio", "goal");
    auto row = [&](const char* what, const std::string& on, const std::string& off,
                   const char* unit, double scale, const char* goal) {
        if (!f.count(on) || !f.count(off) || f[off] <= 0) return;
        std::printf("%-40s %9.3f %-2s %9.3f %-2s %7.3fx  %s\n", what, f[on] * scale, unit,
                    f[off] * scale, unit, f[on] / f[off], goal);
    };
    for (const char* size : {"small", "large"}) {
        const std::string on = std::string(size) + ".on", off = std::string(size) + ".off";
        const bool small = size[0] == 's';
        std::printf("%s text:\n", small ? "64 KB" : "8 MB");
        row("  key handled and drawn, mean", on + ".key", off + ".key", "us", 1e6, "<= 1.05x");
        row("  key handled and drawn, worst", on + ".key.worst", off + ".key.worst", "ms", 1e3, "");
        row("  idle call after a key, mean", on + ".idle", off + ".idle", "us", 1e6, "");
        row("  idle call after a key, worst", on + ".idle.worst", off + ".idle.worst", "ms", 1e3,
            "<= 16 ms");
    }
    std::printf("(%d keys %lld ms apart: the whole text is written every 30 s of typing)\n",
                TypedKeys, static_cast<long long>(KeyGap.count()));
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    PrintTable();
    return 0;
}
