// The editor on a 100 MB C-like text: loading, running to the end, typing
// in the middle, memory and a full redraw, each next to a baseline measured
// in the same run. The text is made here and lives in a temporary file for
// the run only. After the benchmarks a table puts figure, baseline, ratio and
// goal side by side.
//
//   bench_editor                       everything (about a minute)
//   bench_editor --benchmark_filter=Typing
//   bench_editor --write-text FILE     only writes the text to FILE
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/view/lsp_session.h"
#include "editor/editor_commands.h"
#include "editor/file_editor.h"
#include "tui/core/group.h"
#include "tui/core/palettes.h"
#include "tui/core/screen.h"
#include "tui/terminal/memory_terminal.h"
#include "tui/widgets/window.h"

namespace {

// A large file shows its first screen at once and is read on in slices by
// the idle loop; a benchmark of the whole text reads it all first.
void LoadWhole(TFileEditor& E) {
    while (E.LoadMore()) {
    }
}

constexpr size_t TextSize = 100'000'000;
constexpr int ViewW = 200;
constexpr int ViewH = 60;

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point A, Clock::time_point B) {
    return std::chrono::duration<double>(B - A).count();
}

// Figures for the closing table, by name: seconds (or bytes), the mean of
// every iteration recorded under the name.
struct TFigure {
    double Sum = 0;
    int Count = 0;
    double Mean() const { return Count ? Sum / Count : 0; }
};
std::map<std::string, TFigure>& Figures() {
    static std::map<std::string, TFigure> F;
    return F;
}
void Record(const std::string& Name, double Value) {
    Figures()[Name].Sum += Value;
    ++Figures()[Name].Count;
}

double CpuSeconds() {
    timespec T{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &T);
    return double(T.tv_sec) + double(T.tv_nsec) * 1e-9;
}

// ---------------------------------------------------------------------------
// The text: functions with comments, declarations, loops and calls, tab
// indented, LF line ends, some long lines; about 38 bytes a line.

const std::string& CText() {
    static const std::string Text = [] {
        std::string S;
        S.reserve(TextSize + 4096);
        uint32_t R = 12345;
        auto Next = [&] { return R = R * 1103515245u + 12345u, (R >> 16) & 0x7FFF; };
        static const char* const Names[] = {"count",  "index", "buffer", "port", "value",
                                            "result", "timer", "flags",  "len",  "ptr"};
        static const char* const Types[] = {"int", "uint8_t", "uint16_t", "char *", "long"};
        char Line[256];
        int Fn = 0;
        while (S.size() < TextSize) {
            const char* A = Names[Next() % 10];
            const char* B = Names[Next() % 10];
            int N;
            switch (Next() % 12) {
                case 0:
                    N = snprintf(Line, sizeof Line, "\n/* %s: reads the %s and updates %s */\n", A,
                                 B, A);
                    break;
                case 1:
                    N = snprintf(Line, sizeof Line, "static %s %s_%d(%s %s)\n{\n",
                                 Types[Next() % 5], A, Fn++, Types[Next() % 5], B);
                    break;
                case 2:
                    N = snprintf(Line, sizeof Line, "\tfor (%s = 0; %s < %u; %s++) {\n", A, A,
                                 Next() % 1000, A);
                    break;
                case 3:
                    N = snprintf(Line, sizeof Line, "\t}\n}\n");
                    break;
                case 4:
                    N = snprintf(Line, sizeof Line, "\t\tif (%s & 0x%02X)\n\t\t\treturn %s;\n", A,
                                 Next() % 256, B);
                    break;
                case 5:
                    // Now and then a long line, as generated tables have.
                    N = snprintf(Line, sizeof Line,
                                 "\tstatic const uint8_t %s_table[] = { 0x%02X, 0x%02X, 0x%02X, "
                                 "0x%02X, 0x%02X, 0x%02X, 0x%02X, 0x%02X, 0x%02X, 0x%02X };\n",
                                 A, Next() % 256, Next() % 256, Next() % 256, Next() % 256,
                                 Next() % 256, Next() % 256, Next() % 256, Next() % 256,
                                 Next() % 256, Next() % 256);
                    break;
                default:
                    N = snprintf(Line, sizeof Line, "\t%s = %s(%s, %u);\t// %s\n", A, B, A,
                                 Next() % 100, B);
                    break;
            }
            S.append(Line, static_cast<size_t>(N));
        }
        S.resize(TextSize);
        return S;
    }();
    return Text;
}

// The text as a file for the loading benchmarks, removed at exit.
std::string& TextPath() {
    static std::string Path;
    return Path;
}

const std::string& TextFile() {
    if (TextPath().empty()) {
        const char* Dir = getenv("TMPDIR");
        std::string Templ = std::string(Dir && *Dir ? Dir : "/tmp") + "/tolve-bench-XXXXXX.c";
        int Fd = mkstemps(Templ.data(), 2);
        if (Fd < 0) {
            perror("bench_editor: temporary file");
            std::exit(1);
        }
        const std::string& T = CText();
        if (write(Fd, T.data(), T.size()) != static_cast<ssize_t>(T.size())) {
            perror("bench_editor: writing the temporary file");
            close(Fd);
            unlink(Templ.c_str());
            std::exit(1);
        }
        close(Fd);
        TextPath() = Templ;
        std::atexit([] { unlink(TextPath().c_str()); });
    }
    return TextPath();
}

// The first 4000 bytes of the text as a file of their own.
const std::string& SmallTextFile() {
    static std::string Path;
    if (Path.empty()) {
        Path = TextFile() + ".small.c";
        std::ofstream(Path) << CText().substr(0, 4000);
        std::atexit([] { unlink(Path.c_str()); });
    }
    return Path;
}

// Line breaks counted at memchr speed: the floor for any line count.
size_t MemchrLines(const uint8_t* P, size_t N) {
    size_t Lines = 0;
    const uint8_t* End = P + N;
    while ((P = static_cast<const uint8_t*>(std::memchr(P, '\n', static_cast<size_t>(End - P))))) {
        ++Lines;
        ++P;
    }
    return Lines;
}

// ---------------------------------------------------------------------------
// A screen with one edit window whose editor shows 200 x 60 cells, frames
// going to an in-memory terminal.

class TBenchRoot : public TGroup {
public:
    TBenchRoot(int W, int H) : TGroup(TRect(0, 0, W, H)) {
        TScreen::Resize(W, H);
        TScreen::SetRoot(this);
        State |= sfSelected | sfFocused;
        SetState(sfExposed, true);
    }
    ~TBenchRoot() override { TScreen::SetRoot(nullptr); }
    TPalette GetPalette() const override { return cpAppColor; }
};

struct TScreenEditor {
    TMemoryTerminal Term{ViewW + 2, ViewH + 2};
    TBenchRoot Root{ViewW + 2, ViewH + 2};
    TWindow* Window = nullptr;
    TFileEditor* Editor = nullptr;

    explicit TScreenEditor(const std::string& Path) {
        TScreen::FlushHook = [this](const std::vector<TCell>& Cells, int W, int H, TPoint Cursor,
                                    bool Visible, bool Block) {
            Term.WriteFrame(Cells.data(), W, H);
            Term.SetCursor(Cursor, Visible, Block);
        };
        Window =
            Root.Insert(std::make_unique<TWindow>(TRect(0, 0, ViewW + 2, ViewH + 2), "Edit", 1));
        Editor = Window->Insert(std::make_unique<TFileEditor>(TRect(1, 1, ViewW + 1, ViewH + 1),
                                                              nullptr, nullptr, nullptr, Path));
        LoadWhole(*Editor);
        Window->SetState(sfActive, true);
        TScreen::LayoutChanged();
        TScreen::Flush();
    }
    ~TScreenEditor() { TScreen::FlushHook = nullptr; }

    void Command(uint16_t C) {
        TEvent E;
        E.What = evCommand;
        E.Message.Command = C;
        E.Message.InfoPtr = nullptr;
        Editor->HandleEvent(E);
    }
    void Key(uint16_t Code) {
        TEvent E;
        E.What = evKeyDown;
        E.KeyDown.KeyCode = Code;
        E.KeyDown.ShiftState = 0;
        Editor->HandleEvent(E);
    }
};

// ---------------------------------------------------------------------------
// Loading

// The first 100 MB a process asks for cost more than later ones (the kernel
// has huge pages to find); each loading benchmark loads once untimed first,
// so that neither pays for the other.
void LoadRaw(const std::string& Path, benchmark::State* State) {
    {
        auto T0 = Clock::now();
        int Fd = open(Path.c_str(), O_RDONLY);
        auto* P = static_cast<uint8_t*>(
            mmap(nullptr, TextSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
        madvise(P, TextSize, MADV_HUGEPAGE);
        size_t Got = 0;
        while (Got < TextSize) {
            ssize_t N = read(Fd, P + Got, TextSize - Got);
            if (N <= 0) break;
            Got += static_cast<size_t>(N);
        }
        close(Fd);
        benchmark::DoNotOptimize(MemchrLines(P, Got));
        const double T = Seconds(T0, Clock::now());
        if (State) {
            State->SetIterationTime(T);
            Record("load.raw", T);
        }
        munmap(P, TextSize);
    }
}

void BM_LoadRawBaseline(benchmark::State& State) {
    LoadRaw(TextFile(), nullptr);
    for (auto _ : State) LoadRaw(TextFile(), &State);
}
BENCHMARK(BM_LoadRawBaseline)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_LoadFile(benchmark::State& State) {
    const std::string& Path = TextFile();
    TFileEditor(TRect(0, 0, ViewW, ViewH), nullptr, nullptr, nullptr, Path);
    for (auto _ : State) {
        auto E =
            std::make_unique<TFileEditor>(TRect(0, 0, ViewW, ViewH), nullptr, nullptr, nullptr, "");
        E->FileName = Path;
        auto T0 = Clock::now();
        bool Ok = E->LoadFile();
        LoadWhole(*E);  // the whole text: a large one is read on in slices
        const double T = Seconds(T0, Clock::now());
        State.SetIterationTime(T);
        Record("load.editor", T);
        if (!Ok || E->BufLen != TextSize) State.SkipWithError("the text did not load");
        State.counters["lines"] = E->Limit.Y;
    }
}
BENCHMARK(BM_LoadFile)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

// The line counts alone, on the text in memory.
void BM_LinesMemchrBaseline(benchmark::State& State) {
    const auto* P = reinterpret_cast<const uint8_t*>(CText().data());
    for (auto _ : State) {
        auto T0 = Clock::now();
        benchmark::DoNotOptimize(MemchrLines(P, TextSize));
        Record("lines.memchr", Seconds(T0, Clock::now()));
    }
}
BENCHMARK(BM_LinesMemchrBaseline)->Unit(benchmark::kMillisecond);

void BM_GetLimits(benchmark::State& State) {
    const auto* P = reinterpret_cast<const uint8_t*>(CText().data());
    for (auto _ : State) {
        auto T0 = Clock::now();
        TPoint Lim;
        GetLimits(P, TextSize, Lim);
        benchmark::DoNotOptimize(Lim);
        Record("lines.limits", Seconds(T0, Clock::now()));
    }
}
BENCHMARK(BM_GetLimits)->Unit(benchmark::kMillisecond);

void BM_CountLines(benchmark::State& State) {
    const auto* P = reinterpret_cast<const uint8_t*>(CText().data());
    for (auto _ : State) {
        auto T0 = Clock::now();
        benchmark::DoNotOptimize(CountLines(P, TextSize));
        Record("lines.count", Seconds(T0, Clock::now()));
    }
}
BENCHMARK(BM_CountLines)->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------------------
// Ctrl+PgDn: the gap runs from the start to the end of the text, counting
// the lines it passes; the view follows and redraws.

void BM_MemmoveBaseline(benchmark::State& State) {
    TEditBuffer B;
    B.Resize(TextSize + 4096);
    std::memcpy(B.Data() + 4096, CText().data(), TextSize);
    for (auto _ : State) {
        auto T0 = Clock::now();
        std::memmove(B.Data(), B.Data() + 4096, TextSize);
        benchmark::ClobberMemory();
        const double T = Seconds(T0, Clock::now());
        State.SetIterationTime(T);
        Record("pgdn.memmove", T);
        std::memmove(B.Data() + 4096, B.Data(), TextSize);
    }
}
BENCHMARK(BM_MemmoveBaseline)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_CtrlPgDn(benchmark::State& State) {
    TScreenEditor S(TextFile());
    S.Editor->SetCSource(false);  // the gap alone; in colour below
    for (auto _ : State) {
        auto T0 = Clock::now();
        S.Command(cmTextEnd);
        TScreen::Flush();
        const double T = Seconds(T0, Clock::now());
        State.SetIterationTime(T);
        Record("pgdn.editor", T);
        if (S.Editor->CurPtr != TextSize) State.SkipWithError("not at the end");
        S.Command(cmTextStart);
    }
}
BENCHMARK(BM_CtrlPgDn)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

// Ctrl+Q C in C colours right after loading: the view at the end needs the
// colouring state there, which must not come from a walk through the text on
// the key. Then the idle work that makes the states known everywhere, which
// redraws the view once they are.
void BM_CtrlPgDnColoured(benchmark::State& State) {
    for (auto _ : State) {
        TScreenEditor S(TextFile());
        S.Editor->SetCSource(true);
        TScreen::Flush();
        auto T0 = Clock::now();
        S.Command(cmTextEnd);
        TScreen::Flush();
        const double T = Seconds(T0, Clock::now());
        State.SetIterationTime(T);
        Record("pgdn.colours", T);
        T0 = Clock::now();
        int Slices = 0;
        while (S.Editor->SyntaxIdle()) ++Slices;
        TScreen::Flush();
        Record("pgdn.colours.idle", Seconds(T0, Clock::now()));
        State.counters["idle_slices"] = Slices;
        if (S.Editor->CurPtr != TextSize) State.SkipWithError("not at the end");
    }
}
BENCHMARK(BM_CtrlPgDnColoured)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------------------
// Typing 100,000 keys in the middle of the text, one key event at a time:
// lines of 59 letters and Enter (a line takes at most MaxLineChars). Every
// key redraws its line or the view. The baseline types the same into a
// small text, where growing the buffer costs nothing worth naming.

constexpr int TypedKeys = 100'000;

void TypeKeys(benchmark::State& State, const std::string& Path, const std::string& Name,
              bool Colours = false, bool Followed = false) {
    for (auto _ : State) {
        TScreenEditor S(Path);
        S.Editor->SetCSource(Colours);
        // The language server's side of each key: the edit queued as the
        // IDE queues it (no server here, so nothing is sent).
        TLspSession Session(nullptr);
        if (Followed) {
            S.Editor->AppTag = 1;
            Session.Idle({{S.Editor, 1, "/bench/typed.c", "/bench"}}, TLspSession::TClock::now());
        }
        // The colouring states as the idle time after opening leaves them.
        while (S.Editor->SyntaxIdle()) {
        }
        const uint32_t Loaded = S.Editor->BufLen + 1;
        // On an empty line of its own, so that no old text shares the
        // typed lines.
        const uint32_t Middle = S.Editor->LineStart(Loaded / 2);
        S.Editor->SetCurPtr(Middle, 0);
        S.Key(kbEnter);
        S.Editor->SetCurPtr(Middle, 0);
        S.Editor->TrackCursor(true);
        TScreen::Flush();
        double Worst = 0;
        auto Start = Clock::now();
        for (int I = 0; I < TypedKeys; ++I) {
            auto T0 = Clock::now();
            S.Key(I % 60 == 59 ? uint16_t(kbEnter) : static_cast<uint16_t>('a' + I % 26));
            Worst = std::max(Worst, Seconds(T0, Clock::now()));
        }
        const double Total = Seconds(Start, Clock::now());
        State.SetIterationTime(Total);
        // Every key put at least one byte at the cursor (Enter a line
        // break and the indent of the line above).
        if (S.Editor->CurPtr < Middle + TypedKeys ||
            S.Editor->BufLen - Loaded != S.Editor->CurPtr - Middle)
            State.SkipWithError("keys were lost");
        State.counters["avg_us"] = Total / TypedKeys * 1e6;
        State.counters["worst_ms"] = Worst * 1e3;
        Record(Name + ".avg", Total / TypedKeys);
        Record(Name + ".worst", Worst);
    }
}

void BM_TypingSmallTextBaseline(benchmark::State& State) {
    TypeKeys(State, SmallTextFile(), "typing.small");
}
BENCHMARK(BM_TypingSmallTextBaseline)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The same with every edit queued for the language server.
void BM_TypingSmallTextFollowed(benchmark::State& State) {
    TypeKeys(State, SmallTextFile(), "typing.small.lsp", false, true);
}
BENCHMARK(BM_TypingSmallTextFollowed)
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void BM_Typing(benchmark::State& State) {
    TypeKeys(State, TextFile(), "typing");
}
BENCHMARK(BM_Typing)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

// The same with the text in C colours: every key tells the colour cache of
// its edit, colours its line again and looks for a bracket pair.
void BM_TypingColoured(benchmark::State& State) {
    TypeKeys(State, TextFile(), "typing.colours", true);
}
BENCHMARK(BM_TypingColoured)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);


// The worst place for a key in colour: "/*" typed at the top turns the whole
// text after it into a comment, then more keys on that line, each redrawing
// the view below it. The slowest key counts.
void BM_CommentAtTopColoured(benchmark::State& State) {
    for (auto _ : State) {
        TScreenEditor S(TextFile());
        S.Editor->SetCSource(true);
        double Worst = 0;
        auto Start = Clock::now();
        constexpr int Keys = 1000;
        for (int I = 0; I < Keys; ++I) {
            auto T0 = Clock::now();
            S.Key(I == 0 ? '/' : I == 1 ? '*' : static_cast<uint16_t>('a' + I % 26));
            if (I % 50 == 49) S.Key(kbEnter);
            TScreen::Flush();
            Worst = std::max(Worst, Seconds(T0, Clock::now()));
        }
        State.SetIterationTime(Seconds(Start, Clock::now()));
        State.counters["worst_ms"] = Worst * 1e3;
        Record("comment.worst", Worst);
    }
}
BENCHMARK(BM_CommentAtTopColoured)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

// The same text typed straight into the buffer, as each key's insertion
// does, without the view's work around it; into the 100 MB text and, as
// the baseline, into the small one.
void InsertBytes(benchmark::State& State, const std::string& Path, const std::string& Name) {
    for (auto _ : State) {
        TFileEditor E(TRect(0, 0, ViewW, ViewH), nullptr, nullptr, nullptr, Path);
        LoadWhole(E);
        const uint32_t Middle = E.LineStart(E.BufLen / 2);
        E.SetCurPtr(Middle, 0);
        double Worst = 0;
        auto Start = Clock::now();
        for (int I = 0; I < TypedKeys; ++I) {
            const uint8_t C = I % 60 == 59 ? '\n' : static_cast<uint8_t>('a' + I % 26);
            auto T0 = Clock::now();
            E.InsertText(&C, 1, false);
            Worst = std::max(Worst, Seconds(T0, Clock::now()));
        }
        const double Total = Seconds(Start, Clock::now());
        State.SetIterationTime(Total);
        if (E.CurPtr != Middle + TypedKeys) State.SkipWithError("keys were lost");
        State.counters["avg_us"] = Total / TypedKeys * 1e6;
        State.counters["worst_ms"] = Worst * 1e3;
        Record(Name + ".avg", Total / TypedKeys);
        Record(Name + ".worst", Worst);
    }
}

void BM_InsertTextSmallTextBaseline(benchmark::State& State) {
    InsertBytes(State, SmallTextFile(), "insert.small");
}
BENCHMARK(BM_InsertTextSmallTextBaseline)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void BM_InsertText(benchmark::State& State) {
    InsertBytes(State, TextFile(), "insert");
}
BENCHMARK(BM_InsertText)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

// Growth steps in the middle of 100 MB, each filled as typing fills it:
// pages moved against bytes copied. 512 steps (2 MB typed in one place)
// include the times the one-page pieces left behind are put together.
void BM_GrowStepCopyBaseline(benchmark::State& State) {
    TEditBuffer B;
    B.Resize(TextSize);
    std::memcpy(B.Data(), CText().data(), TextSize);
    size_t At = TextSize / 2 + 123;
    for (auto _ : State) {
        auto T0 = Clock::now();
        size_t Old = B.Size();
        B.Resize(Old + 4096);
        std::memmove(B.Data() + At + 4096, B.Data() + At, Old - At);
        std::memset(B.Data() + At, 'x', 4096);
        benchmark::ClobberMemory();
        Record("grow.copy", Seconds(T0, Clock::now()));
        At += 4096;
    }
}
BENCHMARK(BM_GrowStepCopyBaseline)->Iterations(25)->Unit(benchmark::kMicrosecond);

void BM_GrowStep(benchmark::State& State) {
    TEditBuffer B;
    B.Resize(TextSize);
    std::memcpy(B.Data(), CText().data(), TextSize);
    size_t At = TextSize / 2 + 123;
    double Worst = 0;
    for (auto _ : State) {
        auto T0 = Clock::now();
        if (!B.Open(At, 4096)) State.SkipWithError("no memory");
        std::memset(B.Data() + At, 'x', 4096);
        benchmark::ClobberMemory();
        const double T = Seconds(T0, Clock::now());
        Record("grow.pages", T);
        Worst = std::max(Worst, T);
        At += 4096;
    }
    State.counters["worst_ms"] = Worst * 1e3;
    Record("grow.pages.worst", Worst);
}
BENCHMARK(BM_GrowStep)->Iterations(512)->Unit(benchmark::kMicrosecond);

// ---------------------------------------------------------------------------
// Cursor keys at the end of one 10 MB line (the text above without its line
// breaks and tabs, as a minified table is), in colour and without, each key
// drawn. The baseline is a key at the end of a short line.

constexpr size_t LongLineSize = 10'000'000;

const std::string& LongLineFile() {
    static std::string Path;
    if (Path.empty()) {
        Path = TextFile() + ".line.c";
        std::string Line = CText().substr(0, LongLineSize);
        std::replace(Line.begin(), Line.end(), '\n', ' ');
        std::replace(Line.begin(), Line.end(), '\t', ' ');
        std::ofstream(Path) << Line << '\n';
        std::atexit([] { unlink(Path.c_str()); });
    }
    return Path;
}

void CursorKeys(benchmark::State& State, const std::string& Path, bool Colours,
                const std::string& Name) {
    TScreenEditor S(Path);
    S.Editor->SetCSource(Colours);
    S.Editor->SetCurPtr(S.Editor->LineEnd(0), 0);
    S.Editor->TrackCursor(false);
    TScreen::Flush();
    constexpr int Keys = 200;
    for (auto _ : State) {
        double Worst = 0;
        const auto Start = Clock::now();
        for (int I = 0; I < Keys; ++I) {
            const auto T0 = Clock::now();
            S.Key(I % 2 ? kbRight : kbLeft);
            TScreen::Flush();
            Worst = std::max(Worst, Seconds(T0, Clock::now()));
        }
        const double Total = Seconds(Start, Clock::now());
        State.SetIterationTime(Total);
        Record(Name + ".avg", Total / Keys);
        Record(Name + ".worst", Worst);
        if (S.Editor->CurPtr != S.Editor->LineEnd(0)) State.SkipWithError("the cursor went astray");
    }
}

void BM_CursorShortLineBaseline(benchmark::State& State) {
    CursorKeys(State, SmallTextFile(), false, "cursor.short");
}
BENCHMARK(BM_CursorShortLineBaseline)
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void BM_CursorLongLine(benchmark::State& State) {
    CursorKeys(State, LongLineFile(), false, "cursor.long");
}
BENCHMARK(BM_CursorLongLine)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_CursorLongLineColoured(benchmark::State& State) {
    CursorKeys(State, LongLineFile(), true, "cursor.long.colours");
}
BENCHMARK(BM_CursorLongLineColoured)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------------------
// Peak memory of a process that loads the text, measured in a fresh process
// (this program started again) so that nothing else here counts.

size_t PeakRss(const char* Mode) {
    int Pipe[2];
    if (pipe(Pipe) != 0) return 0;
    pid_t Pid = fork();
    if (Pid == 0) {
        dup2(Pipe[1], 1);
        execl("/proc/self/exe", "bench_editor", "--peak-rss", Mode, TextFile().c_str(),
              static_cast<char*>(nullptr));
        _exit(127);
    }
    close(Pipe[1]);
    char Buf[64] = {};
    ssize_t N = read(Pipe[0], Buf, sizeof Buf - 1);
    close(Pipe[0]);
    int Status = 0;
    waitpid(Pid, &Status, 0);
    if (N <= 0 || !WIFEXITED(Status) || WEXITSTATUS(Status) != 0) return 0;
    return std::strtoull(Buf, nullptr, 10);
}

// In the child: load (or not), then report VmHWM in bytes.
int PeakRssChild(const std::string& Mode, const char* Path) {
    std::unique_ptr<TFileEditor> E;
    if (Mode == "load") {
        E = std::make_unique<TFileEditor>(TRect(0, 0, ViewW, ViewH), nullptr, nullptr, nullptr,
                                          Path);
        LoadWhole(*E);
        if (E->BufLen == 0) return 1;
    }
    std::ifstream Status("/proc/self/status");
    std::string Line;
    while (std::getline(Status, Line))
        if (Line.rfind("VmHWM:", 0) == 0) {
            std::printf("%llu\n", std::strtoull(Line.c_str() + 6, nullptr, 10) * 1024ull);
            return 0;
        }
    return 1;
}

void BM_PeakRss(benchmark::State& State) {
    size_t Empty = 0, Loaded = 0;
    for (auto _ : State) {
        Empty = PeakRss("empty");
        Loaded = PeakRss("load");
    }
    if (!Empty || !Loaded) State.SkipWithError("the child process failed");
    State.counters["peak_MiB"] = double(Loaded) / (1 << 20);
    State.counters["no_text_MiB"] = double(Empty) / (1 << 20);
    State.counters["file_MiB"] = double(TextSize) / (1 << 20);
    Record("rss.loaded", double(Loaded));
    Record("rss.empty", double(Empty));
}
BENCHMARK(BM_PeakRss)->Iterations(1)->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------------------
// A full redraw of the 200 x 60 view in the middle of the text, a selection
// across a dozen lines, with the frame sent to the terminal.

void BM_CopyCellsBaseline(benchmark::State& State) {
    std::vector<TCell> A(ViewW * ViewH, MakeCell('x', 0x17)), B(ViewW * ViewH);
    for (auto _ : State) {
        const double T0 = CpuSeconds();
        std::memcpy(B.data(), A.data(), A.size() * sizeof(TCell));
        benchmark::DoNotOptimize(B.data());
        benchmark::ClobberMemory();
        Record("redraw.copy", CpuSeconds() - T0);
    }
}
BENCHMARK(BM_CopyCellsBaseline);

void FullRedraw(benchmark::State& State, bool Colours, const char* Name) {
    TScreenEditor S(TextFile());
    TFileEditor& E = *S.Editor;
    E.SetCSource(Colours);
    const uint32_t From = E.LineStart(E.BufLen / 2);
    E.SetCurPtr(From, 0);
    E.TrackCursor(true);
    E.SetCurPtr(E.LineMove(From, 12) + 5, smExtend);
    TScreen::Flush();
    for (auto _ : State) {
        const double T0 = CpuSeconds();
        E.DrawView();
        TScreen::Flush();
        Record(Name, CpuSeconds() - T0);
    }
    State.counters["cells"] = ViewW * ViewH;
}

void BM_FullRedraw(benchmark::State& State) {
    FullRedraw(State, false, "redraw.editor");
}
BENCHMARK(BM_FullRedraw)->Unit(benchmark::kMicrosecond);

// The same view in C colours (the colours worked out from the checkpoints
// on every redraw, no line colours kept between redraws).
void BM_FullRedrawColoured(benchmark::State& State) {
    FullRedraw(State, true, "redraw.colours");
}
BENCHMARK(BM_FullRedrawColoured)->Unit(benchmark::kMicrosecond);

// ---------------------------------------------------------------------------
// The closing table.

void PrintTable() {
    auto Mean = [](const std::string& K) {
        auto I = Figures().find(K);
        return I == Figures().end() ? 0.0 : I->second.Mean();
    };
    std::printf("\n%-38s %14s %14s %9s  %s\n", "figure", "TOLVE", "baseline", "ratio", "goal");
    auto Row = [&](const char* Name, const char* Figure, const char* Base, const char* Unit,
                   double Scale, const char* Goal) {
        const double V = Mean(Figure), B = Mean(Base);
        if (V <= 0 || B <= 0) return;
        std::printf("%-38s %11.3f %-2s %11.3f %-2s %8.2fx  %s\n", Name, V * Scale, Unit, B * Scale,
                    Unit, V / B, Goal);
    };
    Row("load 100 MB (LoadFile / raw read)", "load.editor", "load.raw", "ms", 1e3, "<= 1.2x");
    Row("line count (GetLimits / memchr)", "lines.limits", "lines.memchr", "ms", 1e3, "");
    Row("line count (CountLines / memchr)", "lines.count", "lines.memchr", "ms", 1e3, "");
    Row("Ctrl+PgDn (cmTextEnd / memmove)", "pgdn.editor", "pgdn.memmove", "ms", 1e3, "<= 5x");
    Row("Ctrl+Q C in colour (/ without)", "pgdn.colours", "pgdn.editor", "ms", 1e3,
        "<= 16 ms (94-100 ms before)");
    Row("colour states of 100 MB in idle time", "pgdn.colours.idle", "pgdn.editor", "ms", 1e3,
        "off the key path");
    Row("keys typed, mean (100 MB / 4 KB text)", "typing.avg", "typing.small.avg", "us", 1e6,
        "<= 1 us");
    Row("keys typed, worst (100 MB / 4 KB)", "typing.worst", "typing.small.worst", "ms", 1e3,
        "<= 16 ms");
    Row("InsertText, mean byte (100 MB / 4 KB)", "insert.avg", "insert.small.avg", "us", 1e6,
        "<= 1 us");
    Row("InsertText, worst byte (100 MB / 4 KB)", "insert.worst", "insert.small.worst", "ms", 1e3,
        "<= 16 ms");
    Row("growth step at 50 MB (pages / copy)", "grow.pages", "grow.copy", "ms", 1e3, "");
    Row("worst of 512 steps (pages / copy mean)", "grow.pages.worst", "grow.copy", "ms", 1e3, "");
    Figures()["text.size"] = {double(TextSize), 1};
    Row("peak RSS (loaded / file size)", "rss.loaded", "text.size", "MB", 1e-6, "<= 1.02x + 8 MiB");
    if (Mean("rss.loaded") > 0)
        std::printf("%38s limit %.3f MB; a process without the text %.3f MB\n", "",
                    (1.02 * TextSize + 8.0 * (1 << 20)) * 1e-6, Mean("rss.empty") * 1e-6);
    Row("full redraw 200x60, CPU", "redraw.editor", "redraw.copy", "us", 1e6, "< 1000 us");
    Row("full redraw 200x60 (colours / none)", "redraw.colours", "redraw.editor", "us", 1e6,
        "<= 2x");
    Row("keys typed in colour, mean (/ none)", "typing.colours.avg", "typing.avg", "us", 1e6,
        "<= 1.5 us");
    Row("keys typed in colour, worst (/ none)", "typing.colours.worst", "typing.worst", "ms", 1e3,
        "<= 16 ms");
    Row("cursor key, end of a 10 MB line (/ short)", "cursor.long.avg", "cursor.short.avg", "ms",
        1e3, "< 1 ms (37 ms before)");
    Row("the same in colour (/ short)", "cursor.long.colours.avg", "cursor.short.avg", "ms", 1e3,
        "< 1 ms");
    Row("the same in colour, worst (/ short)", "cursor.long.colours.worst", "cursor.short.avg",
        "ms", 1e3, "< 1 ms");
    Row("after /* at the top, worst (/ typing)", "comment.worst", "typing.colours.worst", "ms", 1e3,
        "<= 16 ms");
}

// The text as a file for other measurements (bench/open_large_file.sh),
// under a first line that says what it is.
int WriteText(const char* Path) {
    static const char Head[] = "/* TOLVE open-file benchmark text */\n";
    std::ofstream Out(Path, std::ios::binary);
    Out.write(Head, sizeof Head - 1);
    Out.write(CText().data(), static_cast<std::streamsize>(TextSize - (sizeof Head - 1)));
    return Out.good() ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::string(argv[1]) == "--peak-rss") return PeakRssChild(argv[2], argv[3]);
    if (argc == 3 && std::string(argv[1]) == "--write-text") return WriteText(argv[2]);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    PrintTable();
    return 0;
}
