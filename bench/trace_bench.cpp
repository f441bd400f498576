// What recording the pins costs the simulator: a program that toggles PB5
// as fast as it can (an event every five cycles, so the ring of a million
// turns three times a simulated second) and one that toggles it at 1 kHz.
// Each is run in turns with recording off (the baseline) and on; the
// figure is the time with recording over the time without, goal 1.10.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "sim/controllers.h"
#include "sim/engine/engine.h"

namespace {

// ldi r24, 0x20; out DDRB, r24; loop: in r25, PORTB; eor r25, r24;
// out PORTB, r25; then, for 1 kHz, ldi r26/r27 with 2000 and sbiw/brne
// (four cycles a round: 8000 cycles, half a millisecond); rjmp loop.
TSimImage Toggle(bool slow) {
    TSimImage image;
    if (slow)
        image.Flash = {0x80, 0xE2, 0x84, 0xB9, 0x95, 0xB1, 0x98, 0x27, 0x95, 0xB9,
                       0xA0, 0xED, 0xB7, 0xE0, 0x11, 0x97, 0xF1, 0xF7, 0xF8, 0xCF};
    else
        image.Flash = {0x80, 0xE2, 0x84, 0xB9, 0x95, 0xB1, 0x98, 0x27, 0x95, 0xB9, 0xFC, 0xCF};
    return image;
}

void Run(benchmark::State& state, bool slow) {
    TSimEngine engine;
    std::string error;
    if (!engine.LoadImage(Toggle(slow), *FindSimController("atmega328p"), 16'000'000, error))
        std::abort();
    // The ring is made once, as tolve-sim makes it on the first "trace on".
    engine.SetRecording(true);
    engine.SetRecording(false);
    constexpr uint64_t Slice = 4'000'000;
    using Clock = std::chrono::steady_clock;
    double off = 0, on = 0;
    for (auto _ : state) {
        for (bool record : {false, true}) {
            engine.SetRecording(record);
            const auto start = Clock::now();
            engine.RunUntil(engine.Cycle() + Slice);
            (record ? on : off) += std::chrono::duration<double>(Clock::now() - start).count();
            if (!engine.Stopped().empty()) std::abort();
        }
    }
    const double cycles = static_cast<double>(state.iterations()) * Slice;
    state.counters["MHz_recording"] = cycles / on / 1e6;
    state.counters["MHz_baseline"] = cycles / off / 1e6;
    state.counters["slowdown"] = on / off;
    state.counters["goal"] = 1.10;
    state.counters["events"] =
        static_cast<double>(engine.Trace()->Size() + engine.Trace()->Dropped());
}

void TightToggle(benchmark::State& s) {
    Run(s, false);
}
void KilohertzToggle(benchmark::State& s) {
    Run(s, true);
}

}  // namespace

BENCHMARK(TightToggle)->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(KilohertzToggle)->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
