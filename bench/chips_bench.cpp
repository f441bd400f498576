// Looking a controller up by its -mmcu name, as every build, flash and
// simulator start does: FindChip over every name of the table (and as many
// unknown ones) next to a linear scan with a case-blind comparison. After
// the runs a table gives both per lookup and FindChip's as a share of the
// scan's (goal: at most a quarter).
#include <benchmark/benchmark.h>
#include <strings.h>

#include <cctype>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "project/chips/chips.h"

namespace {

// The names asked for: each controller's in capitals (the settings may
// hold any case), then each with a letter too many.
const std::vector<std::string>& Names() {
    static const std::vector<std::string> Names = [] {
        std::vector<std::string> names;
        for (const TChip& c : Chips()) {
            std::string n = c.Mmcu;
            for (char& ch : n) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
            names.push_back(n);
        }
        for (const TChip& c : Chips()) names.push_back(std::string(c.Mmcu) + "x");
        return names;
    }();
    return Names;
}

const TChip* LinearFind(const std::string& name) {
    for (const TChip& c : Chips())
        if (strcasecmp(c.Mmcu, name.c_str()) == 0) return &c;
    return nullptr;
}

double CpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// CPU seconds per lookup, summed over the runs, and the runs' lookups.
struct TFigure {
    double Seconds = 0;
    double Lookups = 0;
    double PerLookup() const { return Lookups > 0 ? Seconds / Lookups : 0; }
};
TFigure FindFigure, ScanFigure;

template <const TChip* (*Find)(const std::string&)>
void Lookups(benchmark::State& state, TFigure& figure) {
    size_t found = 0;
    for (auto _ : state) {
        const double t0 = CpuSeconds();
        for (const std::string& n : Names()) found += Find(n) != nullptr;
        figure.Seconds += CpuSeconds() - t0;
        figure.Lookups += static_cast<double>(Names().size());
    }
    benchmark::DoNotOptimize(found);
    state.counters["names"] = static_cast<double>(Names().size());
}

const TChip* TableFind(const std::string& name) {
    return FindChip(name);
}

void BM_FindChipEveryName(benchmark::State& state) {
    Lookups<TableFind>(state, FindFigure);
}
BENCHMARK(BM_FindChipEveryName)->Unit(benchmark::kMicrosecond);

void BM_LinearScanBaseline(benchmark::State& state) {
    Lookups<LinearFind>(state, ScanFigure);
}
BENCHMARK(BM_LinearScanBaseline)->Unit(benchmark::kMicrosecond);

void PrintTable() {
    const double v = FindFigure.PerLookup(), b = ScanFigure.PerLookup();
    if (v <= 0 || b <= 0) return;
    std::printf("\n%-34s %12s %12s %9s  %s\n", "figure", "FindChip", "linear scan", "ratio",
                "goal");
    std::printf("%-34s %9.1f ns %9.1f ns %8.3fx  %s\n", "lookup by -mmcu name, mean", v * 1e9,
                b * 1e9, v / b, "<= 0.25x");
    std::printf("%34s %zu controllers, half the names unknown\n", "", Chips().size());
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
