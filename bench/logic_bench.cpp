// The Logic analyser window drawn from a full ring of a million pin
// changes: 24 pins of three ports and a UART, busy bursts and quiet
// stretches, on a 100x30 window drawn on the test screen. Three scales: the
// whole trace (every cell full of edges), a closer look, and one cycle a
// cell. Beside it, as the baseline, one plain walk over all the events.
// The goal: a screen in under 5 ms.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "sim/view/logic_view.h"
#include "view_test_util.h"

namespace {

using Clock = std::chrono::steady_clock;

std::map<std::string, std::vector<double>>& Figures() {
    static std::map<std::string, std::vector<double>> figures;
    return figures;
}

double Mean(const std::string& name) {
    const std::vector<double>& v = Figures()[name];
    double sum = 0;
    for (double x : v) sum += x;
    return v.empty() ? 0 : sum / static_cast<double>(v.size());
}

// quiet: PB7 changes once, in the middle, so that no cell of the whole
// trace is hatched in every row and the walk cannot skip.
TPinTrace MakeTrace(bool quiet) {
    TPinTrace t;
    t.Ports = "BCD";
    t.ClockHz = 16000000;
    t.StartLevels = {0, 0, 0};
    t.StartDdr = {0xFF, 0xFF, 0xFF};
    std::mt19937 rng(1);
    uint64_t cycle = 0;
    uint8_t levels[3] = {0, 0, 0};
    while (t.Size() < t.Capacity()) {
        cycle += rng() % 64 == 0 ? 20000 : 1 + rng() % 40;
        if (rng() % 50 == 0) {
            t.Add({cycle, TPinEvent::UartOut, 0, static_cast<uint8_t>(rng()), 0});
            continue;
        }
        const uint8_t port = static_cast<uint8_t>(rng() % 3);
        levels[port] ^= static_cast<uint8_t>(1u << (rng() % (quiet ? 7 : 8)));
        if (quiet && t.Size() == t.Capacity() / 2) levels[0] ^= 0x80;
        t.Add({cycle, TPinEvent::Levels, port, levels[port], 0xFF});
    }
    return t;
}

const TPinTrace& BigTrace() {
    static const TPinTrace trace = MakeTrace(false);
    return trace;
}

const TPinTrace& QuietTrace() {
    static const TPinTrace trace = MakeTrace(true);
    return trace;
}

// Scale 0: the whole trace.
void DrawAt(benchmark::State& state, const char* name, uint64_t scale,
            const TPinTrace& trace = BigTrace()) {
    vt::TTestRoot root(100, 30);
    auto* w = root.Insert(
        std::make_unique<TLogicWindow>(TRect(0, 0, 100, 30), trace, std::vector<uint8_t>{}));
    w->Select();
    TLogicModel& m = w->Model();
    w->View->FocusRow = 7;
    if (scale) {
        m.SetScale(scale, 0);
        m.SetOffset(m.FirstCycle() + (m.LastCycle() - m.FirstCycle()) / 2);
    }
    for (auto _ : state) {
        const auto t0 = Clock::now();
        vt::Redraw();
        const double t = std::chrono::duration<double>(Clock::now() - t0).count();
        state.SetIterationTime(t);
        Figures()[name].push_back(t);
    }
}

void BM_WalkAllEventsBaseline(benchmark::State& state) {
    const TPinTrace& t = BigTrace();
    for (auto _ : state) {
        const auto t0 = Clock::now();
        uint64_t x = 0;
        for (std::size_t i = 0; i < t.Size(); ++i) x ^= t[i].Value;
        benchmark::DoNotOptimize(x);
        const double s = std::chrono::duration<double>(Clock::now() - t0).count();
        state.SetIterationTime(s);
        Figures()["walk"].push_back(s);
    }
}
BENCHMARK(BM_WalkAllEventsBaseline)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_DrawWholeTrace(benchmark::State& state) {
    DrawAt(state, "whole", 0);
}
BENCHMARK(BM_DrawWholeTrace)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_DrawWholeTraceWithAQuietPin(benchmark::State& state) {
    // The focus on PB7, whose read-out walks to its one edge.
    DrawAt(state, "quiet", 0, QuietTrace());
}
BENCHMARK(BM_DrawWholeTraceWithAQuietPin)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_DrawCloser(benchmark::State& state) {
    DrawAt(state, "closer", 2000);
}
BENCHMARK(BM_DrawCloser)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_DrawOneCycleACell(benchmark::State& state) {
    DrawAt(state, "cycle", 1);
}
BENCHMARK(BM_DrawOneCycleACell)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    const double walk = Mean("walk");
    std::printf("\n%-48s %10s %10s %8s %s\n", "Figure", "TOLVE", "Baseline", "Ratio", "Goal");
    for (const auto& [key, text] : std::vector<std::pair<std::string, std::string>>{
             {"whole", "100x30 window, 1M changes, whole trace"},
             {"quiet", "the same, one pin changing once"},
             {"closer", "the same, 2000 cycles a cell"},
             {"cycle", "the same, one cycle a cell"}}) {
        const double t = Mean(key);
        std::printf("%-48s %8.3f ms %8.3f ms %7.2fx %s\n", text.c_str(), t * 1e3, walk * 1e3,
                    walk > 0 ? t / walk : 0.0, "under 5 ms");
    }
    return 0;
}
