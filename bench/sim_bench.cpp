// tolve-sim against the wall clock: a busy 16 MHz ATmega328P program paced
// (the real-time factor, and the CPU it costs), the same program unpaced
// (how many simulated MHz the host gives), and the time a byte takes from
// the monitor's side of the pseudo terminal through an echo program and
// back.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "sim/sim_client.h"

namespace {

namespace fs = std::filesystem;

// Counts and stirs memory for ever, with the UART echoing what comes in:
// every cycle is work, no sleep.
constexpr const char* BusyProgram = R"(
#include <avr/io.h>
volatile unsigned char buf[256];
int main(void) {
    UBRR0L = 16; UCSR0A = 1 << U2X0;
    UCSR0B = (1 << TXEN0) | (1 << RXEN0);
    unsigned char i = 0;
    for (;;) {
        buf[i] = buf[(unsigned char)(i + 7)] + i;
        ++i;
        if (UCSR0A & (1 << RXC0)) { char c = UDR0; while (!(UCSR0A & (1 << UDRE0))); UDR0 = c; }
    }
}
)";

const std::string& BusyElf() {
    static const std::string elf = [] {
        const fs::path dir = fs::temp_directory_path() / "tolve-sim-bench";
        fs::create_directories(dir);
        std::ofstream(dir / "busy.c") << BusyProgram;
        const std::string cmd = "avr-gcc -mmcu=atmega328p -Os -o " + (dir / "busy.elf").string() +
                                " " + (dir / "busy.c").string();
        if (std::system(cmd.c_str()) != 0) std::abort();
        return (dir / "busy.elf").string();
    }();
    return elf;
}

double ChildCpuSeconds() {
    rusage r{};
    getrusage(RUSAGE_CHILDREN, &r);
    return static_cast<double>(r.ru_utime.tv_sec + r.ru_stime.tv_sec) +
           static_cast<double>(r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1e6;
}

// Runs tolve-sim for a few seconds and reads its own time lines.
void RunFor(benchmark::State& state, const std::vector<std::string>& extra) {
    for (auto _ : state) {
        const double cpu0 = ChildCpuSeconds();
        std::string cmd = FindSimProgram() + " --mcu atmega328p --clock 16000000";
        for (const std::string& e : extra) cmd += " " + e;
        cmd += " " + BusyElf() + " 2>/dev/null";
        // Reads "time" lines for 3 s of wall time, then ends it.
        FILE* p = popen(("timeout -s TERM 3.2 sh -c 'sleep 3.1 | " + cmd + "'").c_str(), "r");
        char line[256];
        uint64_t firstUs = 0, lastUs = 0;
        auto firstAt = std::chrono::steady_clock::now(), lastAt = firstAt;
        int lines = 0;
        while (p && fgets(line, sizeof line, p)) {
            unsigned long long us = 0;
            double factor = 0;
            if (std::sscanf(line, "time %llu %lf", &us, &factor) != 2) continue;
            const auto now = std::chrono::steady_clock::now();
            if (lines++ == 1) {  // the first window includes the start
                firstUs = us;
                firstAt = now;
            }
            lastUs = us;
            lastAt = now;
        }
        if (p) pclose(p);
        const double wall = std::chrono::duration<double>(lastAt - firstAt).count();
        const double sim = static_cast<double>(lastUs - firstUs) / 1e6;
        state.counters["realtime_factor"] = wall > 0 ? sim / wall : 0;
        state.counters["simulated_MHz"] = wall > 0 ? 16.0 * sim / wall : 0;
        state.counters["cpu_of_a_core"] = (ChildCpuSeconds() - cpu0) / 3.1;
    }
}

void BM_SimPaced(benchmark::State& state) {
    RunFor(state, {});
}
BENCHMARK(BM_SimPaced)->Iterations(1)->Unit(benchmark::kSecond);

void BM_SimUnpaced(benchmark::State& state) {
    RunFor(state, {"--unpaced"});
}
BENCHMARK(BM_SimUnpaced)->Iterations(1)->Unit(benchmark::kSecond);

// One byte from the monitor's end to the program and back: the slower of
// the two ways is what a person sees.
void BM_SimUartRoundTrip(benchmark::State& state) {
    TSimClient client;
    std::string error;
    if (!client.Start(FindSimProgram(), BusyElf(), "atmega328p", 16'000'000, error) ||
        !client.WaitUntilUp(5000)) {
        state.SkipWithError("tolve-sim did not start");
        return;
    }
    // Bytes sent before the program has switched its receiver on are lost,
    // as on a real board: wait for the speed it set.
    for (int i = 0; i < 500 && client.State().ProgramBaud == 0; ++i) {
        usleep(2'000);
        client.Poll();
    }
    const int fd = open(client.State().UartPath.c_str(), O_RDWR | O_NOCTTY);
    termios t{};
    tcgetattr(fd, &t);
    cfmakeraw(&t);
    tcsetattr(fd, TCSANOW, &t);
    double worst = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        if (write(fd, "x", 1) != 1) state.SkipWithError("write failed");
        char c = 0;
        pollfd p{fd, POLLIN, 0};
        while (poll(&p, 1, 1000) > 0 && read(fd, &c, 1) != 1) {
        }
        if (c != 'x') {
            client.Poll();
            state.SkipWithError(
                ("no echo; simulator " + client.State().Reason + client.State().LastError).c_str());
            break;
        }
        const double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count();
        worst = std::max(worst, ms);
        state.SetIterationTime(ms / 1000);
        client.Poll();
    }
    state.counters["worst_ms"] = worst;
    close(fd);
}
BENCHMARK(BM_SimUartRoundTrip)->Iterations(200)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
