// The serial monitor getting its port back. Figures: how long after a
// device returns the monitor has it open again, in the real event loop of
// the whole application (the terminal waits for input as the real one does,
// so the monitor looks only from the idle work); and what taking the port
// back costs when the device is there at once (the usual end of a flash),
// next to opening and setting up the same kind of port in plain calls.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "app/view/tolve_app.h"
#include "pty_device.h"
#include "serial/rs232_window.h"
#include "settings/core/settings.h"
#include "toolchain/output_lines.h"
#include "tui/terminal/memory_terminal.h"

namespace {

using TClock = std::chrono::steady_clock;

// An idle terminal: no input ever, each wait lasts its full timeout. It
// ends the program once the monitor has its port again.
class TIdleTerminal : public TMemoryTerminal {
public:
    TClock::time_point Reopened{};
    TClock::time_point Deadline = TClock::now() + std::chrono::seconds(10);

    bool GetEvent(TEvent& ev, int timeoutMs) override {
        if (TMemoryTerminal::GetEvent(ev, 0)) return true;
        const bool open = OutWinP && OutWinP->PortState() == TPortState::Open;
        if (open && Reopened == TClock::time_point{}) Reopened = TClock::now();
        if (open || TClock::now() > Deadline) {
            // Esc first: a message box or question that came up meanwhile
            // would take Alt+X for nothing and keep the run going.
            if (TClock::now() > Deadline + std::chrono::seconds(10)) {
                std::fprintf(stderr, "the program does not end\n");
                std::_Exit(2);
            }
            PushKey(kbEsc);
            PushKey(kbAltX);
            return TMemoryTerminal::GetEvent(ev, 0);
        }
        WaitForWake(WakeFds, timeoutMs);
        return false;
    }
};

// The board restarts after a flash and its device is away for a while.
void BM_ReopenAfterTheDeviceReturns(benchmark::State& state) {
    double worst = 0, sum = 0;
    int runs = 0;
    for (auto _ : state) {
        TDevice dev;
        ResetStartupLines();
        SetDefaultSettings();
        TIdleTerminal term;
        term.PushKey(kbEnter);  // the about box
        TTOLVE app(term);
        app.RS232Window();
        if (!OutWinP) {
            state.SkipWithError("the monitor did not open");
            return;
        }
        OutWinP->HandOver();
        dev.Unplug();
        OutWinP->TakeBack();
        std::atomic<TClock::time_point> back{};
        // Back at a moment unrelated to the event loop's rhythm.
        std::thread device([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(100 + 7 * runs));
            dev.Plug();
            back = TClock::now();
        });
        app.Run();
        device.join();
        if (term.Reopened == TClock::time_point{}) {
            state.SkipWithError("the monitor did not take its port back");
            return;
        }
        const double ms =
            std::chrono::duration<double, std::milli>(term.Reopened - back.load()).count();
        state.SetIterationTime(ms / 1000.0);
        worst = std::max(worst, ms);
        sum += ms;
        ++runs;
    }
    state.counters["mean_ms"] = sum / runs;
    state.counters["worst_ms"] = worst;
}
BENCHMARK(BM_ReopenAfterTheDeviceReturns)
    ->Iterations(20)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The device is there when avrdude ends: taking the port back is one open.
void BM_TakeBackWithTheDevicePresent(benchmark::State& state) {
    TDevice dev;
    SetDefaultSettings();
    TMemoryTerminal term;
    TRS232Window w(TRect(0, 0, 80, 23), "RS-232");
    for (auto _ : state) {
        w.HandOver();
        const auto t0 = TClock::now();
        w.TakeBack();
        state.SetIterationTime(std::chrono::duration<double>(TClock::now() - t0).count());
        if (w.PortState() != TPortState::Open) {
            state.SkipWithError("the port was not taken back");
            break;
        }
    }
    TRS232Window::ResetState();
}
BENCHMARK(BM_TakeBackWithTheDevicePresent)->UseManualTime()->Unit(benchmark::kMicrosecond);

// The floor: opening and setting up the same kind of port in plain calls.
void BM_PlainOpenBaseline(benchmark::State& state) {
    TDevice dev;
    for (auto _ : state) {
        const auto t0 = TClock::now();
        int fd = open(dev.Link.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        termios t{};
        tcgetattr(fd, &t);
        cfmakeraw(&t);
        cfsetspeed(&t, B9600);
        tcsetattr(fd, TCSANOW, &t);
        close(fd);
        state.SetIterationTime(std::chrono::duration<double>(TClock::now() - t0).count());
    }
}
BENCHMARK(BM_PlainOpenBaseline)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
