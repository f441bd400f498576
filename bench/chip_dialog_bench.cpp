// Opening "Controller & Programmers" with every controller of the table in
// its list: built, loaded with the last chip of the table (so the list
// scrolls to it), drawn on an 80x25 screen and closed. Next to it, as the
// baseline, the same dialog with the four-button controller cluster it had
// before the table, and one key typed into the search (the whole table
// filtered and the list redrawn). A table at the end puts the figures side
// by side; the goal is a dialog that opens in under 20 ms.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "project/chips/chips.h"
#include "settings/chip_list.h"
#include "settings/settings_dialogs.h"
#include "tui/widgets/button.h"
#include "tui/widgets/check_boxes.h"
#include "tui/widgets/label.h"
#include "tui/widgets/radio_buttons.h"
#include "view_test_util.h"

namespace {

using Clock = std::chrono::steady_clock;

std::map<std::string, std::vector<double>>& Figures() {
    static std::map<std::string, std::vector<double>> figures;
    return figures;
}

double Mean(const std::string& name) {
    const std::vector<double>& v = Figures()[name];
    if (v.empty()) return 0;
    double sum = 0;
    for (double x : v) sum += x;
    return sum / static_cast<double>(v.size());
}

// The dialog as it was: four radio buttons for the controllers.
std::unique_ptr<TDialog> FourButtonDialog() {
    using Items = std::vector<std::string>;
    auto d = std::make_unique<TDialog>(TRect(18, 2, 64, 14), "Controller & Programmers");
    TView* mcu = d->Insert(std::make_unique<TRadioButtons>(
        TRect(3, 3, 19, 7), Items{"ATtiny2313", "ATmega8", "ATmega168", "ATmega328"}));
    d->Insert(std::make_unique<TLabel>(TRect(2, 2, 18, 3), "Microcontroller", mcu));
    TView* prog = d->Insert(std::make_unique<TRadioButtons>(
        TRect(22, 3, 44, 9), Items{"USBtinyisp", "USBasp", "serial cable", "Bootloader 115200",
                                   "Bootloader 57600", "Simulator"}));
    d->Insert(std::make_unique<TLabel>(TRect(21, 2, 32, 3), "Programmer", prog));
    d->Insert(std::make_unique<TCheckBoxes>(TRect(3, 9, 29, 11),
                                            Items{"Verify after flashing", "Show command lines"}));
    d->Insert(std::make_unique<TButton>(TRect(31, 9, 41, 11), "O~K~", cmOK, bfDefault));
    d->SelectNext(false);
    return d;
}

template <typename Make>
double OpenAndClose(vt::TTestRoot& root, Make make, int32_t chip) {
    const auto t0 = Clock::now();
    TView* d = root.Insert(make());
    TMcuDialogData data{{chip, 0}, 1};
    d->SetData(&data);
    vt::Redraw();
    d->GetData(&data);
    root.Remove(d);
    benchmark::DoNotOptimize(data);
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

void BM_OpenFourButtonDialogBaseline(benchmark::State& state) {
    vt::TTestRoot root(80, 25);
    for (auto _ : state) {
        const double t = OpenAndClose(root, FourButtonDialog, 3);
        state.SetIterationTime(t);
        Figures()["four"].push_back(t);
    }
}
BENCHMARK(BM_OpenFourButtonDialogBaseline)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_OpenDialogWithEveryChip(benchmark::State& state) {
    vt::TTestRoot root(80, 25);
    const auto last = static_cast<int32_t>(Chips().size() - 1);
    for (auto _ : state) {
        const double t = OpenAndClose(
            root, [] { return std::make_unique<TMcuDialog>(); }, last);
        state.SetIterationTime(t);
        Figures()["table"].push_back(t);
    }
    state.counters["chips"] = static_cast<double>(Chips().size());
}
BENCHMARK(BM_OpenDialogWithEveryChip)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_OneKeyIntoTheSearch(benchmark::State& state) {
    vt::TTestRoot root(80, 25);
    auto* d = root.Insert(std::make_unique<TMcuDialog>());
    TChipList* list = nullptr;
    for (auto& v : d->Subviews())
        if (auto* l = dynamic_cast<TChipList*>(v.get())) list = l;
    if (!list) {
        state.SkipWithError("no controller list in the dialog");
        return;
    }
    vt::Redraw();
    int n = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        // "m", then empty again: each step filters the whole table.
        root.Queue = {vt::Key(++n % 2 ? uint16_t{'m'} : uint16_t{kbBack})};
        root.Run();
        vt::Redraw();
        const double t = std::chrono::duration<double>(Clock::now() - t0).count();
        state.SetIterationTime(t);
        Figures()["key"].push_back(t);
    }
}
BENCHMARK(BM_OneKeyIntoTheSearch)->UseManualTime()->Unit(benchmark::kMicrosecond);

void PrintTable() {
    const double four = Mean("four"), table = Mean("table"), key = Mean("key");
    if (four <= 0 || table <= 0) return;
    std::printf("\nController dialog       ms    x four buttons   goal\n");
    std::printf("four buttons (baseline) %7.3f  %6.1f\n", four * 1e3, 1.0);
    std::printf("every chip (%3zu)        %7.3f  %6.1f           under 20 ms\n", Chips().size(),
                table * 1e3, table / four);
    if (key > 0) std::printf("one key into the search %7.3f\n", key * 1e3);
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    PrintTable();
    return 0;
}
