// What recording the pins costs the simulator: a program that toggles PB5
// as fast as it can (an event every five cycles, so the ring of a million
// turns three times a simulated second) and one that toggles it at 1 kHz.
// Each is run in turns with recording off (the baseline) and on; the
// figure is the time with recording over the time without, goal 1.10.
// Then the levels of a port at a thousand points of a full ring, as the
// logic analyser asks for them, against a plain walk back.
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

// A view drawing a full ring asks for a port's levels at many points; a
// port that never changed is the worst case for a walk back. The baseline
// walks back to the port's last event without the snapshots.
const TPinTrace& FullRing() {
    static const TPinTrace trace = [] {
        TPinTrace t;
        t.Ports = "BCD";
        t.StartLevels = {0, 0, 0x55};
        t.StartDdr = {0, 0, 0};
        for (uint64_t c = 0; c < t.Capacity() + 12'345; ++c)
            t.Add({c * 5, TPinEvent::Levels, 0, static_cast<uint8_t>(c), 0xFF});
        return t;
    }();
    return trace;
}

uint8_t WalkBack(const TPinTrace& t, std::size_t i, uint8_t port) {
    for (std::size_t k = i + 1; k-- > 0;)
        if (t[k].Kind == TPinEvent::Levels && t[k].Port == port) return t[k].Value;
    return t.StartLevels[port];
}

void LevelsAt(benchmark::State& state, bool walk) {
    const TPinTrace& t = FullRing();
    constexpr std::size_t Points = 1000;
    for (auto _ : state)
        for (std::size_t n = 0; n < Points; ++n) {
            const std::size_t i = n * (t.Size() / Points);
            benchmark::DoNotOptimize(walk ? WalkBack(t, i, 2) : t.LevelsAfter(i, 2));
        }
    state.counters["points"] = Points;
}

void LevelsAfterSnapshots(benchmark::State& s) {
    LevelsAt(s, false);
}
void LevelsAfterWalkBackBaseline(benchmark::State& s) {
    LevelsAt(s, true);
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
BENCHMARK(LevelsAfterSnapshots)->Unit(benchmark::kMillisecond);
BENCHMARK(LevelsAfterWalkBackBaseline)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
