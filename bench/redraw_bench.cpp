// Drawing and key handling costs of the whole desktop on a 200x60 screen,
// next to a plain copy of the same number of cells as a floor.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "app/view/tolve_app.h"
#include "toolchain/output_lines.h"
#include "tui/app/desktop.h"
#include "tui/core/screen.h"
#include "tui/terminal/memory_terminal.h"
#include "tui/widgets/button.h"
#include "tui/widgets/dialog.h"
#include "tui/widgets/input_line.h"
#include "tui/widgets/window.h"

namespace {

constexpr int W = 200;
constexpr int H = 60;

// The application as it stands after start-up, with a few windows open.
struct TDesk {
    TMemoryTerminal Term{W, H};
    std::unique_ptr<TTOLVE> App;
    TDesk() {
        ResetStartupLines();
        Term.PushKey(kbEnter);  // the about box
        App = std::make_unique<TTOLVE>(Term);
        for (int i = 0; i < 4; ++i)
            TProgram::DeskTop->Insert(
                std::make_unique<TWindow>(TRect(5 + i * 10, 2 + i * 3, 120 + i * 10, 40 + i * 3), "Window", i + 1));
    }
};

void BM_CopyCellsBaseline(benchmark::State& state) {
    std::vector<TCell> a(W * H, MakeCell('x', 0x17)), b(W * H);
    for (auto _ : state) {
        std::memcpy(b.data(), a.data(), a.size() * sizeof(TCell));
        benchmark::DoNotOptimize(b.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_CopyCellsBaseline);

void BM_FullDesktopRedraw(benchmark::State& state) {
    TDesk d;
    for (auto _ : state) {
        TScreen::LayoutChanged();
        d.App->Flush();
    }
    state.counters["cells"] = W * H;
}
BENCHMARK(BM_FullDesktopRedraw)->Unit(benchmark::kMicrosecond);

void BM_KeyInDialog(benchmark::State& state) {
    TDesk d;
    auto dlg = std::make_unique<TDialog>(TRect(40, 10, 100, 20), "Bench");
    auto* line = dlg->Insert(std::make_unique<TInputLine>(TRect(3, 2, 50, 3), 200));
    dlg->Insert(std::make_unique<TButton>(TRect(3, 5, 13, 7), "O~K~", cmOK, bfDefault));
    line->Select();
    TDialog* p = TProgram::DeskTop->Insert(std::move(dlg));
    p->Select();
    d.App->Flush();
    int n = 0;
    for (auto _ : state) {
        TEvent e;
        e.What = evKeyDown;
        // Type, and now and then rub out, so the line never fills up.
        e.KeyDown.KeyCode = (++n % 40 == 0) ? uint16_t(kbHome) : static_cast<uint16_t>('a' + n % 26);
        if (n % 40 == 0) {
            TEvent clear;
            clear.What = evKeyDown;
            clear.KeyDown.KeyCode = kbCtrlY;
            d.App->HandleEvent(clear);
        }
        d.App->HandleEvent(e);
        d.App->Flush();
    }
}
BENCHMARK(BM_KeyInDialog)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
