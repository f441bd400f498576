// The I/O registers window of an ATmega2560 (every register of its table,
// each with its bits by name) made anew from a fresh read of the I/O space
// and drawn on an 80x25 screen, as after every stop; with a filter typed;
// and, as the baseline, a Watches window of as many plain rows drawn the
// same way. A table at the end puts the figures side by side; the goal is
// the whole view drawn in under 5 ms.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "debug/view/chip_windows.h"
#include "debug/view/debug_list_window.h"
#include "project/chips/chips.h"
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

const TChip& Mega2560() {
    return *FindChip("atmega2560");
}

// A read of the whole I/O space whose every byte differs from the last.
TDebugMemory Read(int n) {
    const TChip& c = Mega2560();
    TDebugMemory m{0x800020, std::string(c.RamStart - 0x20u, '\0'), ""};
    for (size_t i = 0; i < m.Bytes.size(); ++i) m.Bytes[i] = static_cast<char>(i * 7 + n);
    return m;
}

void BM_WatchesWindowBaseline(benchmark::State& state) {
    vt::TTestRoot root(80, 25);
    auto* w = root.Insert(std::make_unique<TDebugListWindow>(TRect(0, 0, 64, 20), "Watches"));
    const size_t rows = TIoModel(Mega2560()).Rows(61).size();
    int n = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        std::vector<TDebugRow> list;
        for (size_t i = 0; i < rows; ++i)
            list.push_back(
                {"buffer[" + std::to_string(i) + "] = " + std::to_string(i + n), true, false});
        ++n;
        w->List->SetRows(std::move(list));
        vt::Redraw();
        const double t = std::chrono::duration<double>(Clock::now() - t0).count();
        state.SetIterationTime(t);
        Figures()["watches"].push_back(t);
    }
    state.counters["rows"] = static_cast<double>(rows);
}
BENCHMARK(BM_WatchesWindowBaseline)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_IoRegistersOfAnAtmega2560(benchmark::State& state) {
    vt::TTestRoot root(80, 25);
    auto* w = root.Insert(std::make_unique<TIoWindow>(TRect(0, 0, 64, 20), Mega2560()));
    int n = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        w->Show(Read(++n), true);
        vt::Redraw();
        const double t = std::chrono::duration<double>(Clock::now() - t0).count();
        state.SetIterationTime(t);
        Figures()["io"].push_back(t);
    }
    state.counters["rows"] = static_cast<double>(w->Grid->Rows().size());
    state.counters["registers"] = Mega2560().RegisterCount;
}
BENCHMARK(BM_IoRegistersOfAnAtmega2560)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_IoRegistersFilterKey(benchmark::State& state) {
    vt::TTestRoot root(80, 25);
    auto* w = root.Insert(std::make_unique<TIoWindow>(TRect(0, 0, 64, 20), Mega2560()));
    w->Show(Read(1), true);
    vt::Redraw();
    int n = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        // "t", then empty again: each key builds the whole table's rows.
        root.Queue = {vt::Key(++n % 2 ? uint16_t{'t'} : uint16_t{kbBack})};
        root.Run();
        vt::Redraw();
        const double t = std::chrono::duration<double>(Clock::now() - t0).count();
        state.SetIterationTime(t);
        Figures()["key"].push_back(t);
    }
}
BENCHMARK(BM_IoRegistersFilterKey)->UseManualTime()->Unit(benchmark::kMicrosecond);

void PrintTable() {
    const double watches = Mean("watches"), io = Mean("io"), key = Mean("key");
    if (watches <= 0 || io <= 0) return;
    std::printf("\nI/O registers window      ms     x plain rows   goal\n");
    std::printf("plain rows (baseline)  %7.3f   %6.1f\n", watches * 1e3, 1.0);
    std::printf("ATmega2560, all (%3u)  %7.3f   %6.1f         under 5 ms\n",
                static_cast<unsigned>(Mega2560().RegisterCount), io * 1e3, io / watches);
    if (key > 0) std::printf("one filter key         %7.3f\n", key * 1e3);
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    PrintTable();
    return 0;
}
