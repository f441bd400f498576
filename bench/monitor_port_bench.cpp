// The monitor that reads whatever is in front, in the real event loop of the
// whole application over a pseudo-terminal. The terminal here waits as the
// real one does: up to the loop's timeout, and no longer than until one of
// the descriptors the program watches (the monitor's port) is readable.
// Figures:
//   - a 10 MB burst with an editor in front and the log (with stamps) on:
//     received rate and that no byte was lost; beside it the same burst with
//     the monitor in front and a loop that only sleeps its 20 ms waits, as
//     the monitor was read before (it did not read at all behind an editor);
//   - an open monitor with nothing arriving: wake-ups a second and the share
//     of a core (goal: only the clock's one a second).
// Every run ends by itself: the terminal quits the program when the work is
// done or after a bound of time, and then says so.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "app/view/tolve_app.h"
#include "editor/edit_window.h"
#include "pty_device.h"
#include "serial/rs232_window.h"
#include "settings/core/settings.h"
#include "toolchain/output_lines.h"
#include "tui/app/desktop.h"
#include "tui/terminal/memory_terminal.h"

namespace {

using Clock = std::chrono::steady_clock;

// Printable bytes with a CR LF now and then, as a device's lines.
std::string Traffic(size_t n) {
    std::mt19937 rng(11);
    std::string s(n, ' ');
    for (size_t i = 0; i < n; ++i) {
        unsigned v = rng() % 240;
        s[i] = static_cast<char>(v == 0 && i + 1 < n ? '\r' : 32 + v % 95);
        if (s[i] == '\r') s[++i] = '\n';
    }
    return s;
}

// No input ever. Each wait lasts its timeout, or (Wake) until a watched
// descriptor is ready. The program is told to end (Alt+X) once Done says so
// or the time is up.
class TWaitTerminal : public TMemoryTerminal {
public:
    bool Wake = true;
    std::function<bool()> Done;
    Clock::time_point Deadline = Clock::now() + std::chrono::seconds(60);
    bool TimedOut = false;
    long Waits = 0;  // waits that ended without input: wake-ups of the loop

    bool GetEvent(TEvent& ev, int timeoutMs) override {
        if (TMemoryTerminal::GetEvent(ev, 0)) return true;
        bool done = Done && Done();
        if (!done && Clock::now() > Deadline) TimedOut = done = true;
        if (done) {
            // Esc first: a message box that came up meanwhile would take
            // Alt+X for nothing. A program that still runs long after is
            // ended here, so that no run can hang.
            if (Clock::now() > Deadline + std::chrono::seconds(10)) {
                std::fprintf(stderr, "the program does not end\n");
                std::_Exit(2);
            }
            PushKey(kbEsc);
            PushKey(kbAltX);
            return TMemoryTerminal::GetEvent(ev, 0);
        }
        if (timeoutMs <= 0) return false;
        ++Waits;
        std::vector<pollfd> fds;
        if (Wake)
            for (const int fd : WakeFds) fds.push_back({fd, POLLIN, 0});
        // The loop before it waited on deadlines polled every 20 ms.
        poll(fds.data(), fds.size(), Wake ? timeoutMs : std::min(timeoutMs, 20));
        return false;
    }
};

double ProcessCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// The 10 MB burst. editorInFront: an editor is the active window and the
// terminal wakes on the port; else the monitor is in front and the loop only
// sleeps its waits.
void RunBurst(benchmark::State& state, bool editorInFront) {
    const std::string data = Traffic(10u << 20);
    TDevice dev;
    ResetStartupLines();
    SetDefaultSettings();
    TermParams.Baud = 11;  // 115200 (a pseudo-terminal goes as fast as it can)
    TWaitTerminal term;
    term.Wake = editorInFront;
    term.PushKey(kbEnter);  // the about box
    TTOLVE app(term);
    app.RS232Window();
    if (!OutWinP) {
        state.SkipWithError("the monitor did not open");
        return;
    }
    const std::string logPath = dev.Root + "/monitor.log";
    TRS232Window::SetTimestamps(true);
    if (!OutWinP->StartLog(logPath)) {
        state.SkipWithError("the log did not open");
        return;
    }
    if (editorInFront) {
        std::ofstream(dev.Root + "/main.c") << "int main(void) { return 0; }\n";
        app.InsertWindow(std::make_unique<TEditWindow>(app.EditWindowBounds(), dev.Root + "/main.c",
                                                       wnNoNumber));
        if (!OutWinP || OutWinP->GetState(sfActive)) {
            state.SkipWithError("the editor is not in front");
            return;
        }
    }
    TRS232Window* monitor = OutWinP;
    term.Done = [&] { return monitor->Port.Ser && monitor->Port.Ser->Received() >= data.size(); };
    const auto start = Clock::now();
    std::thread device([&] { dev.Write(data.data(), data.size()); });
    app.Run();
    const double wall = std::chrono::duration<double>(Clock::now() - start).count();
    device.join();
    state.SetIterationTime(wall);
    TRS232Window::SetTimestamps(false);

    // No byte lost: the log is the stream, each line behind its stamp.
    std::ifstream in(logPath, std::ios::binary);
    const std::string log{std::istreambuf_iterator<char>(in), {}};
    std::string unstamped;
    unstamped.reserve(data.size());
    for (size_t i = 0; i < log.size();) {
        i += 13;  // "HH:MM:SS.mmm "
        const size_t end = log.find('\n', i);
        const size_t stop = end == std::string::npos ? log.size() : end + 1;
        if (i < stop) unstamped.append(log, i, stop - i);
        i = stop;
    }
    if (term.TimedOut)
        state.SkipWithError("the monitor did not take every byte in time");
    else if (unstamped != data)
        state.SkipWithError("the log is not the stream with its stamps");
    state.counters["MB/s"] = static_cast<double>(data.size()) / wall / 1e6;
}

void BM_MonitorBurst10MBEditorInFrontLogged(benchmark::State& state) {
    for (auto _ : state) RunBurst(state, true);
}
BENCHMARK(BM_MonitorBurst10MBEditorInFrontLogged)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void BM_MonitorBurst10MBSleepingLoopBaseline(benchmark::State& state) {
    for (auto _ : state) RunBurst(state, false);
}
BENCHMARK(BM_MonitorBurst10MBSleepingLoopBaseline)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// An open monitor, an editor in front, nothing arriving, for three seconds.
void BM_MonitorIdleWakeUps(benchmark::State& state) {
    for (auto _ : state) {
        TDevice dev;
        ResetStartupLines();
        SetDefaultSettings();
        TWaitTerminal term;
        term.PushKey(kbEnter);
        TTOLVE app(term);
        app.RS232Window();
        if (!OutWinP) {
            state.SkipWithError("the monitor did not open");
            return;
        }
        const auto start = Clock::now();
        const auto until = start + std::chrono::seconds(3);
        term.Done = [&] { return Clock::now() >= until; };
        const double cpu0 = ProcessCpuSeconds();
        app.Run();
        const double cpu = ProcessCpuSeconds() - cpu0;
        const double wall = std::chrono::duration<double>(Clock::now() - start).count();
        state.SetIterationTime(wall);
        state.counters["wakeups/s"] = static_cast<double>(term.Waits) / wall;
        state.counters["cpu_%"] = 100.0 * cpu / wall;
    }
}
BENCHMARK(BM_MonitorIdleWakeUps)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
