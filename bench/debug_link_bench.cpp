// The simulator's speed with the debugger's checks in the run: none, a
// breakpoint that is never hit (one look into a bitmap per instruction),
// and a watchpoint that is never hit (every instruction decoded for its
// data accesses). The simulated megahertz per host second are the counter.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "sim/controllers.h"
#include "sim/engine/engine.h"

namespace {

// A loop that loads and stores: lds r24, 0x0100; inc r24; sts 0x0102, r24;
// rjmp back.
TSimImage Loop() {
    TSimImage image;
    image.Flash = {0x80, 0x91, 0x00, 0x01, 0x83, 0x95, 0x80, 0x93, 0x02, 0x01, 0xFA, 0xCF};
    return image;
}

void Run(benchmark::State& state, int mode) {
    TSimEngine engine;
    std::string error;
    if (!engine.LoadImage(Loop(), *FindSimController("atmega328p"), 16'000'000, error))
        std::abort();
    if (mode == 1) engine.SetBreakpoint(0x0200, true);
    if (mode == 2) engine.SetWatch({0x0200, 2, true, true}, true);
    constexpr uint64_t Slice = 1'000'000;
    uint64_t cycles = 0;
    for (auto _ : state) {
        engine.RunUntil(engine.Cycle() + Slice);
        if (engine.Hit().Kind != TSimEngine::THit::TKind::None || !engine.Stopped().empty())
            std::abort();
        cycles += Slice;
    }
    state.counters["sim_MHz"] =
        benchmark::Counter(static_cast<double>(cycles) / 1e6, benchmark::Counter::kIsRate);
}

void NoDebugger(benchmark::State& s) {
    Run(s, 0);
}
void BreakpointNeverHit(benchmark::State& s) {
    Run(s, 1);
}
void WatchpointNeverHit(benchmark::State& s) {
    Run(s, 2);
}

}  // namespace

BENCHMARK(NoDebugger)->Unit(benchmark::kMillisecond);
BENCHMARK(BreakpointNeverHit)->Unit(benchmark::kMillisecond);
BENCHMARK(WatchpointNeverHit)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
