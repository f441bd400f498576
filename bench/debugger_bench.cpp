// The debugger with the real avr-gdb and tolve-sim.
// - A step over a line: the command to its stop handled, with the stack,
//   locals, two watches, the registers and three pieces of memory fresh
//   (goal: under 50 ms), next to a run round
//   the loop from its breakpoint back to it, the least any stop costs.
// - A busy program's simulated speed with a breakpoint that is never hit,
//   next to the same program without the debugger (goal: at least half).
#include <benchmark/benchmark.h>
#include <poll.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "debug/debugger.h"
#include "sim/sim_client.h"

namespace {

namespace fs = std::filesystem;

// Line numbers matter: the breakpoints name them.
constexpr const char* Program = R"(#include <avr/io.h>
volatile unsigned char counter, buf[64];
void never(void) {
    PORTD = 1;
}
int main(void) {
    unsigned char i = 0;
    for (;;) {
        counter++;
        buf[i & 63] = buf[(i + 7) & 63] + i;
        ++i;
    }
}
)";
constexpr int LineLoop = 9;
constexpr int LineNever = 4;

const fs::path& Folder() {
    static const fs::path dir = [] {
        const fs::path d = fs::temp_directory_path() / "tolve-debugger-bench";
        fs::create_directories(d);
        std::ofstream(d / "busy.c") << Program;
        const std::string cmd = "avr-gcc -mmcu=atmega328p -g -Og -o " + (d / "busy.elf").string() +
                                " " + (d / "busy.c").string();
        if (std::system(cmd.c_str()) != 0) std::abort();
        return d;
    }();
    return dir;
}
std::string Elf() {
    return (Folder() / "busy.elf").string();
}
std::string Source() {
    return (Folder() / "busy.c").string();
}

struct TObserver : TDebugObserver {
    int Stops = 0;
    std::string Ended;
    bool Over = false;
    std::vector<std::string> SimLines;
    void DebugStopped(const TDebugLocation&, const std::string&) override { ++Stops; }
    void DebugRunning() override {}
    void DebugBreakpointPlaced(const TBreakpointSpec&, int, const std::string&) override {}
    void DebugOutput(const std::string&) override {}
    void DebugEnded(const std::string& why) override {
        Over = true;
        Ended = why;
    }
    void DebugSimulatorLine(const std::string& line) override { SimLines.push_back(line); }
};

bool Pump(TDebugger& d, const std::function<bool()>& done, int boundMs) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(boundMs);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::vector<pollfd> fds;
        for (int fd : d.Descriptors()) fds.push_back(pollfd{fd, POLLIN, 0});
        poll(fds.data(), fds.size(), 5);
        d.Service();
    }
    return true;
}

TDebugStart StartFor(std::vector<std::string> simExtra) {
    TDebugStart s;
    s.Elf = Elf();
    s.SimPath = FindSimProgram();
    s.SimArgs = {"--mcu", "atmega328p", "--clock", "16000000"};
    s.SimArgs.insert(s.SimArgs.end(), simExtra.begin(), simExtra.end());
    s.SimArgs.push_back(Elf());
    return s;
}

double Ms(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

void BM_StepOverNextToLoopRoundTrip(benchmark::State& state) {
    TObserver o;
    TDebugger d(o);
    TDebugStart s = StartFor({});
    s.Breakpoints = {{Source(), LineLoop, "", 0, true}};
    s.Watches = {"counter", "buf[3]"};
    // What the chip's views ask for at every stop besides the registers:
    // the I/O space, a memory view and the stack.
    s.Memory = {{"0x800020", 0x1E0}, {"&buf", 256}, {"$sp + 1", 32}};
    std::string error;
    if (!d.Start(s, error) ||
        !Pump(
            d, [&] { return o.Stops > 0 || o.Over; }, 10000) ||
        o.Over) {
        state.SkipWithError(("no session: " + error + o.Ended).c_str());
        return;
    }
    double step = 0, loop = 0, worst = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        int before = o.Stops;
        d.StepOver();
        Pump(
            d, [&] { return o.Stops > before || o.Over; }, 5000);
        auto t1 = std::chrono::steady_clock::now();
        before = o.Stops;
        d.Continue();  // round the loop back to its breakpoint
        Pump(
            d, [&] { return o.Stops > before || o.Over; }, 5000);
        const auto t2 = std::chrono::steady_clock::now();
        if (o.Over) {
            state.SkipWithError(("session ended: " + o.Ended).c_str());
            return;
        }
        step += Ms(t1 - t0);
        worst = std::max(worst, Ms(t1 - t0));
        loop += Ms(t2 - t1);
    }
    const auto n = static_cast<double>(state.iterations());
    state.counters["step_ms"] = step / n;
    state.counters["worst_step_ms"] = worst;
    state.counters["loop_ms"] = loop / n;
    state.SetLabel("goal: step_ms under 50");
    d.End();
}
BENCHMARK(BM_StepOverNextToLoopRoundTrip)->Unit(benchmark::kMillisecond)->Iterations(40);

// Simulated microseconds per wall second, from the simulator's own "time"
// lines over about two seconds (the first window, with the start, left out).
double SpeedFrom(const std::vector<std::string>& lines,
                 const std::vector<std::chrono::steady_clock::time_point>& at) {
    std::vector<std::pair<unsigned long long, std::chrono::steady_clock::time_point>> t;
    for (size_t i = 0; i < lines.size(); ++i) {
        unsigned long long us = 0;
        double factor = 0;
        if (std::sscanf(lines[i].c_str(), "time %llu %lf", &us, &factor) == 2)
            t.emplace_back(us, at[i]);
    }
    if (t.size() < 3) return 0;
    const double wall = std::chrono::duration<double>(t.back().second - t[1].second).count();
    return wall > 0 ? static_cast<double>(t.back().first - t[1].first) / wall : 0;
}

double PlainSpeed() {
    // Its input open for the time measured; its end ends the simulation.
    const std::string cmd = "timeout -s TERM 2.4 sh -c 'sleep 2.3 | " + FindSimProgram() +
                            " --mcu atmega328p --clock 16000000 --unpaced " + Elf() +
                            " 2>/dev/null'";
    FILE* p = popen(cmd.c_str(), "r");
    std::vector<std::string> lines;
    std::vector<std::chrono::steady_clock::time_point> at;
    char line[256];
    while (p && fgets(line, sizeof line, p)) {
        lines.emplace_back(line);
        at.push_back(std::chrono::steady_clock::now());
    }
    if (p) pclose(p);
    return SpeedFrom(lines, at);
}

double DebuggedSpeed(std::string& why) {
    TObserver o;
    TDebugger d(o);
    TDebugStart s = StartFor({"--unpaced"});
    s.Breakpoints = {{Source(), LineNever, "", 0, true}};
    std::string error;
    if (!d.Start(s, error)) {
        why = error;
        return 0;
    }
    if (!Pump(
            d, [&] { return d.State() == TDebugState::Running || o.Over; }, 10000) ||
        o.Over) {
        why = o.Ended;
        return 0;
    }
    o.SimLines.clear();
    std::vector<std::chrono::steady_clock::time_point> at;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(2300);
    while (std::chrono::steady_clock::now() < end && !o.Over) {
        const size_t before = o.SimLines.size();
        Pump(
            d, [&] { return o.SimLines.size() > before || o.Over; }, 50);
        while (at.size() < o.SimLines.size()) at.push_back(std::chrono::steady_clock::now());
    }
    d.End();
    return SpeedFrom(o.SimLines, at);
}

void BM_BreakpointNeverHitNextToNoDebugger(benchmark::State& state) {
    double plain = 0, debugged = 0;
    std::string why;
    for (auto _ : state) {
        plain = PlainSpeed();
        debugged = DebuggedSpeed(why);
    }
    if (plain <= 0 || debugged <= 0) {
        state.SkipWithError(("no speed measured " + why).c_str());
        return;
    }
    state.counters["plain_MHz"] = 16.0 * plain / 1e6;
    state.counters["debugged_MHz"] = 16.0 * debugged / 1e6;
    state.counters["ratio"] = debugged / plain;
    state.SetLabel("goal: ratio at least 0.5");
}
BENCHMARK(BM_BreakpointNeverHitNextToNoDebugger)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
