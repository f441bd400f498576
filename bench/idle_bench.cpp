// TOLVE at rest and answering a key, as a person at a terminal meets it.
//   - Idle with an open monitor: the real program on a pseudo-terminal of
//     its own, the monitor open on a device (another pseudo-terminal that
//     the benchmark plays), nothing typed and nothing arriving for 10 s. The
//     wake-ups a second (voluntary context switches of the process) and its
//     share of a core (utime + stime), with the monitor in front and behind
//     an editor. Goal: only the clock's one a second, under 0.05 % of a core
//     (CPU time from /proc/PID/schedstat).
//   - Key echo: a key written into TOLVE's terminal, typed into the monitor
//     on the simulated board, echoed by the board's program, until the
//     character is in the terminal's output. Beside it the floor: the same
//     byte written straight into the simulator's UART and read back. Goal:
//     5 ms (the common serial terminals take 4-5 ms on the same kind of pty).
// Every run ends by itself: each wait has a bound, and a program that does
// not end when told is killed.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/view/tolve_app.h"
#include "project/project_file.h"
#include "pty_device.h"
#include "pty_user.h"
#include "serial/rs232_window.h"
#include "settings/core/settings.h"
#include "settings/core/settings_ext.h"
#include "sim/sim_client.h"
#include "toolchain/output_lines.h"
#include "tui/app/desktop.h"
#include "tui/terminal/ncurses_terminal.h"

namespace {

namespace fs = std::filesystem;
using Clock = TUserSide::Clock;

// /proc/PID/status's voluntary_ctxt_switches: each time the process slept
// and was woken.
long WakeUps(pid_t pid) {
    std::ifstream f("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(f, line))
        if (line.rfind("voluntary_ctxt_switches:", 0) == 0) return std::stol(line.substr(24));
    return -1;
}

// The CPU time the process has had, in seconds: the first figure of
// /proc/PID/schedstat (nanoseconds; utime and stime count in 10 ms ticks,
// too coarse for a program at rest).
double CpuSeconds(pid_t pid) {
    std::ifstream f("/proc/" + std::to_string(pid) + "/schedstat");
    unsigned long long ns = 0;
    f >> ns;
    return static_cast<double>(ns) / 1e9;
}

// Ends the program: Esc and Alt+X as a person would, then a signal, then
// a kill, each after a bound.
void EndProgram(pid_t pid, const TUserSide& user) {
    int status = 0;
    user.Type("\x1b");
    usleep(100'000);
    user.Type("\x1bx");
    for (int i = 0; i < 30; ++i) {
        if (waitpid(pid, &status, WNOHANG) == pid) return;
        usleep(100'000);
    }
    kill(pid, SIGTERM);
    for (int i = 0; i < 30; ++i) {
        if (waitpid(pid, &status, WNOHANG) == pid) return;
        usleep(100'000);
    }
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
}

// The real program, its monitor open on the benchmark's device, 10 s of
// rest. behind: an editor comes in front of the monitor first.
void IdleRun(benchmark::State& state, bool behind) {
    TDevice dev;  // $TOLVE_ROOT with /dev/ttyS0, the monitor's default port
    fs::create_directories(dev.Root + "/home");
    struct winsize ws {};
    ws.ws_row = 25;
    ws.ws_col = 80;
    int master = -1;
    const pid_t pid = forkpty(&master, nullptr, nullptr, &ws);
    if (pid < 0) {
        state.SkipWithError("no pseudo-terminal for the program");
        return;
    }
    if (pid == 0) {
        setenv("HOME", (dev.Root + "/home").c_str(), 1);
        setenv("TERM", "xterm-256color", 1);
        unsetenv("XDG_CONFIG_HOME");
        unsetenv("XDG_STATE_HOME");
        execl(TOLVE_BIN_PATH, TOLVE_BIN_PATH, static_cast<char*>(nullptr));
        _exit(127);
    }
    TUserSide user(master);
    bool ok = user.WaitFor("ENTER");  // the first start's notice
    user.Type("\r");
    ok = ok && user.WaitFor("AVR-Programming");  // the about box
    user.Mark();
    user.Type("\r");
    usleep(300'000);
    user.Mark();
    // RS232-Monitor > Open Monitor.
    user.Type("\x1b[21~");  // F10
    usleep(200'000);
    user.Type("r");
    usleep(200'000);
    user.Type("o");
    ok = ok && user.WaitFor("RS-232");
    if (ok && behind) {
        user.Mark();
        user.Type("\x1bOS");  // F4: a new editor
        ok = user.WaitFor("Untitled");
    }
    if (!ok) {
        EndProgram(pid, user);
        state.SkipWithError("the monitor did not open");
        return;
    }
    usleep(500'000);  // settled
    const long wake0 = WakeUps(pid);
    const double cpu0 = CpuSeconds(pid);
    const auto start = Clock::now();
    for (auto _ : state) std::this_thread::sleep_for(std::chrono::seconds(10));
    const double wall = std::chrono::duration<double>(Clock::now() - start).count();
    const double wakes = static_cast<double>(WakeUps(pid) - wake0) / wall;
    const double cpu = 100.0 * (CpuSeconds(pid) - cpu0) / wall;
    EndProgram(pid, user);
    close(master);
    state.counters["wakeups_per_s"] = wakes;
    state.counters["goal_wakeups_per_s"] = 1;
    state.counters["cpu_percent"] = cpu;
    state.counters["goal_cpu_percent"] = 0.05;
    state.counters["before_wakeups_per_s"] = 50;
}

void BM_IdleMonitorInFront(benchmark::State& state) {
    IdleRun(state, false);
}
BENCHMARK(BM_IdleMonitorInFront)->Iterations(1)->Unit(benchmark::kSecond);

void BM_IdleMonitorBehindAnEditor(benchmark::State& state) {
    IdleRun(state, true);
}
BENCHMARK(BM_IdleMonitorBehindAnEditor)->Iterations(1)->Unit(benchmark::kSecond);

// Echoes every byte its UART receives with its case swapped (so that a
// local echo cannot be taken for it), at 115200 baud on 16 MHz.
constexpr const char* EchoProgram = R"(
#include <avr/io.h>
int main(void) {
    UBRR0L = 16; UCSR0A = 1 << U2X0;
    UCSR0B = (1 << TXEN0) | (1 << RXEN0);
    for (;;) {
        while (!(UCSR0A & (1 << RXC0)));
        char c = UDR0;
        while (!(UCSR0A & (1 << UDRE0)));
        UDR0 = c ^ 0x20;
    }
}
)";

std::string EchoElf() {
    const fs::path dir = fs::temp_directory_path() / "tolve-idle-bench";
    fs::create_directories(dir);
    std::ofstream(dir / "echo.c") << EchoProgram;
    const std::string elf = (dir / "echo.elf").string();
    const std::string cmd =
        "avr-gcc -mmcu=atmega328p -Os -o '" + elf + "' '" + (dir / "echo.c").string() + "'";
    return std::system(cmd.c_str()) == 0 ? elf : std::string();
}

// Typed in lower case, they come back as capitals that nothing else on
// this screen draws.
constexpr char EchoChars[] = "qzxjk";

void BM_KeyEchoThroughTheSimulatedBoard(benchmark::State& state) {
    const std::string elf = EchoElf();
    if (elf.empty()) {
        state.SkipWithError("avr-gcc could not build the echo program");
        return;
    }
    setenv("TOLVE_SIM", TOLVE_SIM_PATH, 1);
    TDevice dev;
    ResetStartupLines();
    SetDefaultSettings();
    SettingsExt = {};
    struct winsize ws {};
    ws.ws_row = 30;
    ws.ws_col = 100;
    int master = -1, slave = -1;
    if (openpty(&master, &slave, nullptr, nullptr, &ws) != 0) {
        state.SkipWithError("no pseudo-terminal");
        return;
    }
    std::vector<double> ms;
    bool timedOut = false;
    std::atomic<bool> Ended{false};
    {
        TUserSide user(master);
        TNcursesTerminal term(slave, slave, "xterm-256color");
        std::thread about([&] {
            if (user.WaitFor("AVR-Programming")) user.Type("\r");
        });
        TTOLVE app(term);
        about.join();
        TProject project;
        project.Controller = "atmega328p";
        project.Clock = 16'000'000;
        app.FlashSimulator(elf, false, &project);
        if (!OutWinP || TProgram::DeskTop->Current != OutWinP) {
            state.SkipWithError("the monitor is not in front on the simulated board");
        } else {
            std::thread typist([&] {
                // The program switches its receiver on first.
                std::this_thread::sleep_for(std::chrono::milliseconds(500));
                int n = 0;
                for (auto _ : state) {
                    const char c = EchoChars[n++ % (sizeof EchoChars - 1)];
                    // A pause, so that each key meets a program at rest.
                    std::this_thread::sleep_for(std::chrono::milliseconds(40 + n % 23));
                    user.Mark();
                    const auto typed = Clock::now();
                    user.Type(std::string(1, c));
                    const auto drawn =
                        user.WhenDrawn(static_cast<char>(c ^ 0x20), std::chrono::seconds(2));
                    if (!drawn) {
                        timedOut = true;
                        state.SkipWithError("the echo did not come back");
                        break;
                    }
                    const double t =
                        std::chrono::duration<double, std::milli>(*drawn - typed).count();
                    ms.push_back(t);
                    state.SetIterationTime(t / 1000);
                }
                user.Type("\x1b");
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
                user.Type("\x1bx");
                // A program that does not end is ended here.
                for (int i = 0; i < 200 && !Ended; ++i)
                    std::this_thread::sleep_for(std::chrono::milliseconds(100));
                if (Ended) return;
                std::fprintf(stderr, "the program does not end\n");
                std::_Exit(2);
            });
            app.Run();
            Ended = true;
            typist.join();
        }
    }
    close(master);
    close(slave);
    if (ms.empty() || timedOut) return;
    std::sort(ms.begin(), ms.end());
    state.counters["median_ms"] = ms[ms.size() / 2];
    state.counters["p90_ms"] = ms[ms.size() * 9 / 10];
    state.counters["goal_ms"] = 5;
    state.counters["before_ms"] = 24;
}
BENCHMARK(BM_KeyEchoThroughTheSimulatedBoard)
    ->Iterations(60)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The floor: a byte written straight into the simulator's UART and read back.
void BM_KeyEchoFloorStraightThroughTheSimulator(benchmark::State& state) {
    const std::string elf = EchoElf();
    TSimClient client;
    std::string error;
    if (elf.empty() || !client.Start(TOLVE_SIM_PATH, elf, "atmega328p", 16'000'000, error) ||
        !client.WaitUntilUp(5000)) {
        state.SkipWithError("tolve-sim did not start");
        return;
    }
    const int fd = open(client.State().UartPath.c_str(), O_RDWR | O_NOCTTY);
    termios t{};
    tcgetattr(fd, &t);
    cfmakeraw(&t);
    tcsetattr(fd, TCSANOW, &t);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    std::vector<double> ms;
    for (auto _ : state) {
        std::this_thread::sleep_for(std::chrono::milliseconds(40 + ms.size() % 23));
        client.Poll();
        const auto start = Clock::now();
        if (write(fd, "x", 1) != 1) state.SkipWithError("write failed");
        char c = 0;
        pollfd p{fd, POLLIN, 0};
        while (poll(&p, 1, 1000) > 0 && read(fd, &c, 1) != 1) {
        }
        if (c != 'X') {
            state.SkipWithError("no echo");
            break;
        }
        const double t = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        ms.push_back(t);
        state.SetIterationTime(t / 1000);
    }
    close(fd);
    if (ms.empty()) return;
    std::sort(ms.begin(), ms.end());
    state.counters["median_ms"] = ms[ms.size() / 2];
    state.counters["p90_ms"] = ms[ms.size() * 9 / 10];
}
BENCHMARK(BM_KeyEchoFloorStraightThroughTheSimulator)
    ->Iterations(60)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
