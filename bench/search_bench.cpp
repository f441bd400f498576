// Search throughput of the editor's scans on 100 MB of C-like text whose
// only match lies near the end, next to glibc memmem on the same bytes, for
// patterns of 4, 8, 16 and 32 characters. A fifth case is the worst one for
// the scans' filter: 100 MB of "a" and an 80-character pattern of "a" with
// one "e" in the middle, so that every window passes the filter and the
// whole-pattern comparison runs at each position. After the runs a table
// gives each scan's speed as a multiple of memmem's and the case-folding
// scan's time as a multiple of the exact one's.
//
// Replace-all of "e" by "EE" on 5 MB of the same text, from the cursor at
// the start as the editor does it (one undo step), next to sed doing the
// same on a file of that text (when sed is there).
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "editor/editor.h"
#include "editor/search.h"

namespace {

constexpr size_t TextSize = size_t{100} << 20;

const std::string Patterns[] = {"TCNT", "OCR1A_hi", "timer_overflow_n",
                                "interrupt_service_routine_timer2",
                                std::string(40, 'a') + "e" + std::string(39, 'a')};
constexpr size_t Adversarial = 4;
constexpr size_t PatternCount = sizeof Patterns / sizeof *Patterns;

// Lines of plausible AVR C, none of which holds a pattern; the pattern
// stands once, 1000 bytes before the end.
const std::string& Text(size_t PatternIndex) {
    static std::map<size_t, std::string> Texts;
    auto It = Texts.find(PatternIndex);
    if (It != Texts.end()) return It->second;
    static const char* const Lines[] = {
        "#include <avr/io.h>\n",
        "static volatile uint8_t count = 0;\n",
        "    for (uint8_t i = 0; i < sizeof(buffer); i++) {\n",
        "        buffer[i] = (value >> 1) & 0x7F;\n",
        "    }\n",
        "void delay_loop(uint16_t ms)\n{\n",
        "    while (ms--) _delay_ms(1);\n}\n",
        "    PORTB |= (1 << PB5);   /* LED on */\n",
        "    if (PIND & (1 << PD2)) return count;\n",
        "    else DDRB = 0xFF;\n",
        "\n",
        "int main(void)\n{\n    init_uart(9600);\n",
        "    sei();\n    for (;;) {\n        handle_input();\n    }\n}\n",
        "// The main loop waits for the next byte from the serial line.\n",
    };
    std::mt19937 Rng(42);
    std::string T;
    T.reserve(TextSize);
    if (PatternIndex == Adversarial) T.assign(TextSize, 'a');
    while (T.size() < TextSize) T += Lines[Rng() % (sizeof Lines / sizeof *Lines)];
    T.resize(TextSize);
    const std::string& P = Patterns[PatternIndex];
    T.replace(TextSize - 1000, P.size(), P);
    return Texts.emplace(PatternIndex, std::move(T)).first->second;
}

enum Kind { kMemmem, kScan, kIScan };

// CPU time of this thread: other work on the machine does not count.
double ThreadSeconds() {
    timespec T{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &T);
    return static_cast<double>(T.tv_sec) + static_cast<double>(T.tv_nsec) * 1e-9;
}

// CPU seconds per search, by pattern and kind, for the table at the end.
std::map<std::pair<size_t, int>, double> Seconds;

void BM_Search(benchmark::State& State) {
    const size_t P = static_cast<size_t>(State.range(0));
    const Kind K = static_cast<Kind>(State.range(1));
    const std::string& T = Text(P);
    const std::string_view Pattern = Patterns[P];
    const auto* Block = reinterpret_cast<const uint8_t*>(T.data());
    const auto Size = static_cast<uint32_t>(T.size());
    double Total = 0;
    int64_t Runs = 0;
    for (auto _ : State) {
        const double Start = ThreadSeconds();
        size_t Found = 0;
        if (K == kMemmem) {
            const void* At = memmem(T.data(), T.size(), Pattern.data(), Pattern.size());
            Found = static_cast<size_t>(static_cast<const char*>(At) - T.data());
        } else {
            Found = K == kScan ? Scan(Block, Size, Pattern) : IScan(Block, Size, Pattern);
        }
        benchmark::DoNotOptimize(Found);
        Total += ThreadSeconds() - Start;
        ++Runs;
        if (Found != TextSize - 1000) State.SkipWithError("wrong match");
    }
    Seconds[{P, K}] = Total / static_cast<double>(Runs);
    State.SetBytesProcessed(Runs * static_cast<int64_t>(Size));
    State.SetLabel(std::to_string(Pattern.size()) + " chars" +
                   (P == Adversarial ? ", every window a candidate" : ""));
}
BENCHMARK(BM_Search)
    ->ArgsProduct({{0, 1, 2, 3, 4}, {kMemmem, kScan, kIScan}})
    ->ArgNames({"pattern", "kind"})
    ->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------------------
// Replace-all

constexpr size_t ReplaceSize = size_t{5} << 20;

const std::string& ReplaceText() {
    static const std::string T = Text(0).substr(0, ReplaceSize);
    return T;
}

double WallSeconds() {
    timespec T{};
    clock_gettime(CLOCK_MONOTONIC, &T);
    return static_cast<double>(T.tv_sec) + static_cast<double>(T.tv_nsec) * 1e-9;
}

double ReplaceSeconds = 0, SedSeconds = 0;

void BM_ReplaceAll(benchmark::State& State) {
    const std::string& T = ReplaceText();
    double Total = 0;
    int64_t Runs = 0;
    for (auto _ : State) {
        State.PauseTiming();
        TEditor E(TRect(0, 0, 80, 25), nullptr, nullptr, nullptr, MinBufLength);
        E.SetBufSize(static_cast<uint32_t>(T.size()));
        std::memcpy(E.Buffer.Data() + E.BufSize - T.size(), T.data(), T.size());
        E.SetBufLen(static_cast<uint32_t>(T.size()));
        FindStr = "e";
        ReplaceStr = "EE";
        E.Flags = efReplaceAll | efDoReplace | efCaseSensitive;
        State.ResumeTiming();
        const double Start = WallSeconds();
        E.DoSearchReplace();
        Total += WallSeconds() - Start;
        ++Runs;
        const auto Es = static_cast<uint32_t>(std::count(T.begin(), T.end(), 'e'));
        if (E.BufLen != T.size() + Es || !E.CanUndoStep()) State.SkipWithError("wrong result");
    }
    ReplaceSeconds = Total / static_cast<double>(Runs);
}
BENCHMARK(BM_ReplaceAll)->Iterations(5)->Unit(benchmark::kMillisecond);

// sed 's/e/EE/g' on a file of the same text, its output to /dev/null.
void BM_ReplaceAllSedBaseline(benchmark::State& State) {
    char Path[] = "/tmp/tolve-replace-XXXXXX";
    const int Fd = mkstemp(Path);
    const std::string& T = ReplaceText();
    if (Fd < 0 || write(Fd, T.data(), T.size()) != static_cast<ssize_t>(T.size())) {
        State.SkipWithError("no temporary file");
        if (Fd >= 0) close(Fd);
        return;
    }
    close(Fd);
    double Total = 0;
    int64_t Runs = 0;
    for (auto _ : State) {
        const double Start = WallSeconds();
        const pid_t Pid = fork();
        if (Pid == 0) {
            if (!freopen("/dev/null", "w", stdout)) _exit(126);
            execlp("sed", "sed", "s/e/EE/g", Path, static_cast<char*>(nullptr));
            _exit(127);
        }
        int Status = 0;
        waitpid(Pid, &Status, 0);
        Total += WallSeconds() - Start;
        ++Runs;
        if (!WIFEXITED(Status) || WEXITSTATUS(Status) != 0) {
            State.SkipWithError("sed did not run");
            break;
        }
    }
    unlink(Path);
    if (Runs) SedSeconds = Total / static_cast<double>(Runs);
}
BENCHMARK(BM_ReplaceAllSedBaseline)->Iterations(5)->Unit(benchmark::kMillisecond);

void PrintTable() {
    if (ReplaceSeconds > 0) {
        std::printf("\nreplace-all e -> EE on 5 MB: %.1f ms", ReplaceSeconds * 1e3);
        if (SedSeconds > 0)
            std::printf(
                ", sed %.1f ms: %.2fx (goal <= 3x sed; before the one-pass replace, "
                "55-245x)\n",
                SedSeconds * 1e3, ReplaceSeconds / SedSeconds);
        else
            std::printf(" (no sed to compare with; goal <= 3x sed)\n");
    }
    std::printf(
        "\npattern        memmem GB/s  Scan GB/s  IScan GB/s  Scan/memmem  IScan/memmem  "
        "IScan/Scan time\n");
    for (size_t P = 0; P < PatternCount; ++P) {
        const double M = Seconds[{P, kMemmem}], S = Seconds[{P, kScan}], I = Seconds[{P, kIScan}];
        if (M <= 0 || S <= 0 || I <= 0) continue;
        const double GB = static_cast<double>(TextSize) / 1e9;
        std::printf("%3zu%-12s  %11.2f  %9.2f  %10.2f  %10.2fx  %11.2fx  %14.2fx\n",
                    Patterns[P].size(), P == Adversarial ? " worst case" : "", GB / M, GB / S,
                    GB / I, M / S, M / I, I / S);
    }
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    PrintTable();
    return 0;
}
