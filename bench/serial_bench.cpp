// The serial monitor receiving through a pseudo-terminal, in the real event
// loop of the whole application: the terminal waits for input as the real
// one does (until the loop's deadline or the port is readable).
// Figures: throughput of a 1 MB burst (also with the log file and timestamps
// on), a redraw while paging through 10,000 kept lines, and the share of a
// core the program uses while a device sends at 115200 baud and at 100 kB/s.
// The baseline
// reads the same burst from the same kind of port in a plain read loop.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <thread>

#include "app/view/tolve_app.h"
#include "pty_device.h"
#include "serial/rs232_interior.h"
#include "serial/rs232_window.h"
#include "settings/core/settings.h"
#include "toolchain/output_lines.h"
#include "tui/app/desktop.h"
#include "tui/terminal/memory_terminal.h"

namespace {

constexpr size_t Burst = 1 << 20;

// What a device says: printable bytes with a line end now and then.
std::string Traffic(size_t n) {
    std::mt19937 rng(7);
    std::string s(n, ' ');
    for (char& c : s) {
        unsigned v = rng() % 230;
        c = static_cast<char>(v < 2 ? (v == 0 ? '\r' : '\n') : 32 + v);
    }
    return s;
}

class TScrollApp : public TProgram {
public:
    explicit TScrollApp(TMemoryTerminal& term) : TProgram(term) { InitScreenObjects(); }
};

// An idle terminal: no input ever, each wait lasts until its timeout or the
// port is readable. It
// ends the program once the monitor has taken `until` bytes.
class TIdleTerminal : public TMemoryTerminal {
public:
    uint64_t Until = 0;
    bool TimedOut = false;
    std::chrono::steady_clock::time_point Deadline =
        std::chrono::steady_clock::now() + std::chrono::seconds(120);

    bool GetEvent(TEvent& ev, int timeoutMs) override {
        if (TMemoryTerminal::GetEvent(ev, 0)) return true;
        bool done = OutWinP && OutWinP->Port.Ser && OutWinP->Port.Ser->Received() >= Until;
        if (!done && std::chrono::steady_clock::now() > Deadline) TimedOut = done = true;
        if (done) {
            PushKey(kbAltX);
            return TMemoryTerminal::GetEvent(ev, 0);
        }
        WaitForWake(WakeFds, timeoutMs);
        return false;
    }
};

// The log without the "HH:MM:SS.mmm " in front of each line. Lines end as
// the monitor's default line ends have it: at an LF, at a CR LF (one end),
// or at a lone CR.
std::string Unstamped(const std::string& log) {
    constexpr size_t Stamp = 13;
    std::string out;
    out.reserve(log.size());
    bool lineStart = true;
    for (size_t i = 0; i < log.size(); ++i) {
        if (lineStart) {
            i += Stamp;
            lineStart = false;
            if (i >= log.size()) break;
        }
        out.push_back(log[i]);
        const bool crAlone = log[i] == '\r' && (i + 1 >= log.size() || log[i + 1] != '\n');
        if (log[i] == '\n' || crAlone) lineStart = true;
    }
    return out;
}

double ThreadCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Runs the application with the monitor open while the device sends data
// at bytesPerSecond (0: all at once). Sets the counters.
// With logAndStamp the monitor logs to a file with timestamps on; the log
// must then hold every byte, each line behind its stamp.
void RunMonitor(benchmark::State& state, const std::string& data, double bytesPerSecond,
                bool logAndStamp = false) {
    TDevice dev;
    ResetStartupLines();
    SetDefaultSettings();
    TermParams.Baud = 11;  // 115200
    TIdleTerminal term;
    term.Until = data.size();
    term.PushKey(kbEnter);  // the about box
    TTOLVE app(term);
    app.RS232Window();
    if (!OutWinP) {
        state.SkipWithError("the monitor did not open");
        return;
    }
    const std::string logPath = dev.Root + "/monitor.log";
    if (logAndStamp) {
        TRS232Window::SetTimestamps(true);
        if (!OutWinP->StartLog(logPath)) {
            state.SkipWithError("the log did not open");
            return;
        }
    }
    auto start = std::chrono::steady_clock::now();
    std::thread device([&] {
        if (bytesPerSecond <= 0) {
            dev.Write(data.data(), data.size());
            return;
        }
        // 10 ms slices at the given rate.
        const size_t slice = static_cast<size_t>(bytesPerSecond / 100);
        for (size_t at = 0; at < data.size(); at += slice) {
            dev.Write(data.data() + at, std::min(slice, data.size() - at));
            std::this_thread::sleep_until(start + std::chrono::milliseconds(10 * (at / slice + 1)));
        }
    });
    double cpu0 = ThreadCpuSeconds();
    app.Run();
    double cpu = ThreadCpuSeconds() - cpu0;
    double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    device.join();
    state.SetIterationTime(wall);

    // Every byte must have gone through the terminal rules: the screen is
    // what the whole stream gives.
    std::string shown = data;
    if (logAndStamp) {
        std::ifstream in(logPath, std::ios::binary);
        shown.assign(std::istreambuf_iterator<char>(in), {});
        TRS232Window::SetTimestamps(false);
        if (Unstamped(shown) != data) {
            state.SkipWithError("the log is not the stream with its stamps");
            return;
        }
    }
    TRS232Buffer want;
    for (char c : shown) want.AddChar(static_cast<uint8_t>(c));
    bool same = want.OWValue == TRS232Window::Screen.OWValue &&
                want.ZeilCnt == TRS232Window::Screen.ZeilCnt &&
                want.SpalCnt == TRS232Window::Screen.SpalCnt;
    if (term.TimedOut)
        state.SkipWithError("the monitor did not take every byte in time");
    else if (!same)
        state.SkipWithError("the screen is not what the stream gives");
    state.counters["kB/s"] = static_cast<double>(data.size()) / wall / 1000.0;
    state.counters["cpu_%"] = 100.0 * cpu / wall;
}

void BM_MonitorBurst1MB(benchmark::State& state) {
    const std::string data = Traffic(Burst);
    for (auto _ : state) RunMonitor(state, data, 0);
}
BENCHMARK(BM_MonitorBurst1MB)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_MonitorBurst1MBLoggedWithTimestamps(benchmark::State& state) {
    const std::string data = Traffic(Burst);
    for (auto _ : state) RunMonitor(state, data, 0, true);
}
BENCHMARK(BM_MonitorBurst1MBLoggedWithTimestamps)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// Paging through 10,000 kept lines: each step redraws the text area.
void BM_MonitorScrollback10000Lines(benchmark::State& state) {
    TDevice dev;
    SetDefaultSettings();
    TIdleTerminal term;
    TScrollApp app(term);
    auto w = std::make_unique<TRS232Window>(TRect(0, 0, 80, 23), "RS-232");
    if (!w->PortFailure().empty()) {
        state.SkipWithError("the monitor did not open");
        return;
    }
    TRS232Window* win = static_cast<TRS232Window*>(TProgram::DeskTop->Insert(std::move(w)));
    TRS232Buffer& screen = TRS232Window::Screen;
    screen.ClearBuffer();
    screen.ZeilCnt = 0;
    screen.SpalCnt = 1;
    for (const char c : Traffic(MaxScrollback * 80)) screen.AddChar(static_cast<uint8_t>(c));
    for (int i = 0; screen.Lines() < MaxScrollback && i < 100000; ++i) {
        screen.AddChar(13);
        screen.AddChar(10);
    }
    TRS232_Interior& area = *win->Interior;
    for (auto _ : state) {
        if (area.Scroll.Top(area.Size.Y) == 0) area.ToLive();
        area.PageUp();
    }
    state.counters["lines"] = static_cast<double>(screen.Lines());
    win->Close();
}
BENCHMARK(BM_MonitorScrollback10000Lines)->Unit(benchmark::kMicrosecond);

void BM_MonitorAt115200(benchmark::State& state) {
    const std::string data = Traffic(11520 * 5);  // five seconds
    for (auto _ : state) RunMonitor(state, data, 11520);
}
BENCHMARK(BM_MonitorAt115200)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_MonitorAt100kBps(benchmark::State& state) {
    const std::string data = Traffic(100000 * 5);
    for (auto _ : state) RunMonitor(state, data, 100000);
}
BENCHMARK(BM_MonitorAt100kBps)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// The floor: the same burst through the same kind of port, read in a
// plain loop as fast as it comes.
void BM_RawPtyReadBaseline(benchmark::State& state) {
    const std::string data = Traffic(Burst);
    for (auto _ : state) {
        TDevice dev;
        int fd = open(ptsname(dev.Master), O_RDWR | O_NOCTTY);
        termios t{};
        tcgetattr(fd, &t);
        cfmakeraw(&t);
        tcsetattr(fd, TCSANOW, &t);
        auto start = std::chrono::steady_clock::now();
        std::thread device([&] { dev.Write(data.data(), data.size()); });
        size_t got = 0;
        char buf[4096];
        while (got < data.size()) {
            ssize_t n = read(fd, buf, sizeof buf);
            if (n > 0) got += static_cast<size_t>(n);
        }
        double wall =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        device.join();
        close(fd);
        state.SetIterationTime(wall);
        state.counters["kB/s"] = static_cast<double>(data.size()) / wall / 1000.0;
    }
}
BENCHMARK(BM_RawPtyReadBaseline)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// Reads everything the monitor sends at the device's end until want bytes
// came; answers what came.
std::string DrainMaster(const TDevice& dev, size_t want) {
    std::string got;
    char buf[65536];
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (got.size() < want && std::chrono::steady_clock::now() < deadline) {
        pollfd f{dev.Master, POLLIN, 0};
        if (poll(&f, 1, 100) <= 0) continue;
        const ssize_t n = read(dev.Master, buf, sizeof buf);
        if (n > 0) got.append(buf, static_cast<size_t>(n));
    }
    return got;
}

// An idle terminal that ends the program when the monitor's file is sent.
class TSendTerminal : public TMemoryTerminal {
public:
    bool Started = false;
    bool GetEvent(TEvent& ev, int timeoutMs) override {
        if (TMemoryTerminal::GetEvent(ev, 0)) return true;
        if (Started && OutWinP && !OutWinP->Sending()) {
            PushKey(kbAltX);
            return TMemoryTerminal::GetEvent(ev, 0);
        }
        WaitForWake(WakeFds, timeoutMs);
        return false;
    }
};

// "Send file..." of 1 MB through the monitor's port in the real event loop,
// beside the same bytes written to the same kind of port in a plain loop
// (what cat does). Goal: within 2x of the plain loop.
void BM_MonitorSendFile1MB(benchmark::State& state) {
    const std::string data = Traffic(Burst);
    for (auto _ : state) {
        double plain = 0;
        {
            TDevice dev;
            const int fd = open(ptsname(dev.Master), O_RDWR | O_NOCTTY);
            termios t{};
            tcgetattr(fd, &t);
            cfmakeraw(&t);
            tcsetattr(fd, TCSANOW, &t);
            const auto start = std::chrono::steady_clock::now();
            std::thread reader([&] { DrainMaster(dev, data.size()); });
            for (size_t at = 0; at < data.size();) {
                const ssize_t n = write(fd, data.data() + at, data.size() - at);
                if (n > 0) at += static_cast<size_t>(n);
            }
            reader.join();
            plain = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            close(fd);
        }
        TDevice dev;
        const std::string file = dev.Root + "/send.bin";
        std::ofstream(file, std::ios::binary) << data;
        ResetStartupLines();
        SetDefaultSettings();
        TSendTerminal term;
        term.PushKey(kbEnter);  // the about box
        TTOLVE app(term);
        app.RS232Window();
        if (!OutWinP || !OutWinP->StartSend(file)) {
            state.SkipWithError("the monitor did not start sending");
            return;
        }
        term.Started = true;
        std::string got;
        const auto start = std::chrono::steady_clock::now();
        std::thread reader([&] { got = DrainMaster(dev, data.size()); });
        app.Run();
        reader.join();
        const double wall =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (got != data) {
            state.SkipWithError("the device did not get the file as it is");
            return;
        }
        state.SetIterationTime(wall);
        state.counters["monitor_ms"] = wall * 1000;
        state.counters["plain_ms"] = plain * 1000;
        state.counters["ratio"] = wall / plain;
        state.counters["goal_ratio"] = 2.0;
    }
}
BENCHMARK(BM_MonitorSendFile1MB)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
