// Drawing and key handling costs of the whole desktop on a 200x60 screen,
// next to a plain copy of the same number of cells as a floor; and on a real
// terminal (a pseudo-terminal, 80x25): frames, writes and bytes for 1,000
// keys typed ahead and for a full page.
#include <benchmark/benchmark.h>

#include <pty.h>
#include <sys/ioctl.h>
#include <time.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "app/view/tolve_app.h"
#include "pty_device.h"
#include "pty_user.h"
#include "settings/core/settings.h"
#include "settings/core/settings_ext.h"
#include "toolchain/output_lines.h"
#include "tui/app/desktop.h"
#include "tui/core/screen.h"
#include "tui/terminal/memory_terminal.h"
#include "tui/terminal/ncurses_terminal.h"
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

double ThreadCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// The application on a real terminal: an 80x25 pseudo-terminal whose other
// side the benchmark reads, with a file of 2,000 lines in front.
struct TLiveDesk {
    TDevice Dev;  // a private $TOLVE_ROOT
    int Master = -1, Slave = -1;
    std::unique_ptr<TUserSide> User;
    std::unique_ptr<TNcursesTerminal> Term;
    std::unique_ptr<TTOLVE> App;
    TLiveDesk() {
        ResetStartupLines();
        SetDefaultSettings();
        SettingsExt = {};
        const std::string file = Dev.Root + "/lines.c";
        std::ofstream out(file);
        for (int i = 0; i < 2000; ++i) out << "int line" << i << " = " << i * 7 << ";\n";
        out.close();
        struct winsize ws {};
        ws.ws_row = 25;
        ws.ws_col = 80;
        if (openpty(&Master, &Slave, nullptr, nullptr, &ws) != 0) return;
        User = std::make_unique<TUserSide>(Master);
        Term = std::make_unique<TNcursesTerminal>(Slave, Slave, "xterm-256color");
        App = std::make_unique<TTOLVE>(*Term, std::vector<TStartFile>{{file, 0}});
        App->Flush();
    }
    ~TLiveDesk() {
        App.reset();
        Term.reset();
        User.reset();
        if (Master >= 0) close(Master);
        if (Slave >= 0) close(Slave);
    }
};

// 1,000 Down keys typed ahead (as a held key or a paste of keys brings
// them), then Alt+X: the loop handles them all and draws. Goal: one frame
// with one write per batch of waiting keys (before: a frame per key, 116
// bytes and 35 us of CPU a key).
void BM_ThousandKeysTypedAheadOnARealTerminal(benchmark::State& state) {
    for (auto _ : state) {
        TLiveDesk d;
        if (!d.App) {
            state.SkipWithError("no pseudo-terminal");
            return;
        }
        const uint64_t frames0 = d.Term->FramesSent(), writes0 = d.Term->OutputWrites(),
                       bytes0 = d.Term->OutputBytes();
        std::string keys;
        for (int i = 0; i < 1000; ++i) keys += "\x1b[B";
        d.User->Mark();
        d.User->Type(keys);
        // Alt+X once the keys are done with (the screen has gone quiet).
        std::thread quit([&] {
            d.User->WaitQuiet(std::chrono::milliseconds(150));
            d.User->Type("\x1bx");
        });
        while (!d.Term->InputReady()) usleep(100);
        const double cpu0 = ThreadCpuSeconds();
        d.App->Run();
        const double cpu = ThreadCpuSeconds() - cpu0;
        quit.join();
        state.counters["frames"] = static_cast<double>(d.Term->FramesSent() - frames0);
        state.counters["writes"] = static_cast<double>(d.Term->OutputWrites() - writes0);
        state.counters["bytes_per_key"] =
            static_cast<double>(d.Term->OutputBytes() - bytes0) / 1000;
        state.counters["cpu_us_per_key"] = cpu * 1e6 / 1000;
        state.counters["before_frames"] = 1000;
        state.counters["goal_writes_per_frame"] = 1;
    }
}
BENCHMARK(BM_ThousandKeysTypedAheadOnARealTerminal)->Iterations(3)->Unit(benchmark::kMillisecond);

// The whole screen drawn anew on a real terminal. Goal: 1-2 writes (before:
// 67-69).
void BM_FullPageOnARealTerminal(benchmark::State& state) {
    TLiveDesk d;
    if (!d.App) {
        state.SkipWithError("no pseudo-terminal");
        return;
    }
    const std::vector<TCell> blank(80 * 25, MakeCell(' ', 0x07));
    uint64_t writes = 0, bytes = 0;
    for (auto _ : state) {
        // From a blank screen every cell of the desktop goes out again.
        d.Term->Present(blank.data(), 80, 25, {0, 0}, false, false);
        const uint64_t w0 = d.Term->OutputWrites(), b0 = d.Term->OutputBytes();
        TScreen::LayoutChanged();
        d.App->Flush();
        writes += d.Term->OutputWrites() - w0;
        bytes += d.Term->OutputBytes() - b0;
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["writes_per_page"] = static_cast<double>(writes) / n;
    state.counters["bytes_per_page"] = static_cast<double>(bytes) / n;
    state.counters["before_writes_per_page"] = 68;
    state.counters["goal_writes_per_page"] = 2;
}
BENCHMARK(BM_FullPageOnARealTerminal)->Iterations(50)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
