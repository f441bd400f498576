// A 1 MB paste of indented C, as a terminal sends it (bracketed, CR line
// ends, in reads of 4 KB), through the key decoder into an editor on the
// screen; next to it a plain copy of the same bytes as the baseline, and
// the same text typed key by key (a 64 KB part of it, scaled to 1 MB) as
// pastes went in before the terminal marked them. A table at the end puts
// the figures side by side; the goal is a paste that takes no longer than
// a few screen redraws. Undoing and redoing the paste are measured too, with
// the memory the history holds for it.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>

#include "editor/editor.h"
#include "editor/editor_commands.h"
#include "tui/terminal/key_decoder.h"
#include "view_test_util.h"

namespace {

constexpr size_t PasteSize = size_t{1} << 20;
constexpr size_t ReadSize = 4096;
constexpr size_t TypedPart = 64 * 1024;

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point A, Clock::time_point B) {
    return std::chrono::duration<double>(B - A).count();
}

// The mean of every iteration recorded under a name, for the table.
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

// Indented lines with CR ends, as tmux pastes them.
const std::string& PastedText() {
    static const std::string Text = [] {
        static const char* const Lines[] = {
            "int main(void) {\r",
            "    DDRB = 0xFF;\r",
            "    while (1) {\r",
            "        PORTB ^= 1;\r",
            "        _delay_ms(500);\r",
            "    }\r",
            "}\r",
        };
        std::string S;
        for (size_t I = 0; S.size() < PasteSize; ++I) S += Lines[I % 7];
        S.resize(PasteSize);
        return S;
    }();
    return Text;
}

// An editor on a screen of 100 x 40, as in an edit window.
struct TScreenEditor {
    vt::TTestRoot Root{100, 40};
    TEditor* Editor = Root.Insert(
        std::make_unique<TEditor>(TRect(1, 1, 99, 39), nullptr, nullptr, nullptr, MinBufLength));
};

void BM_CopyBaseline(benchmark::State& State) {
    const std::string& Text = PastedText();
    for (auto _ : State) {
        auto T0 = Clock::now();
        std::string Copy(Text.size(), '\0');
        std::memcpy(Copy.data(), Text.data(), Text.size());
        benchmark::DoNotOptimize(Copy.data());
        const double T = Seconds(T0, Clock::now());
        State.SetIterationTime(T);
        Record("copy", T);
    }
}
BENCHMARK(BM_CopyBaseline)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_Paste(benchmark::State& State) {
    const std::string Bytes = "\x1b[200~" + PastedText() + "\x1b[201~";
    for (auto _ : State) {
        TScreenEditor S;
        auto T0 = Clock::now();
        TKeyDecoder Decoder;
        for (size_t At = 0; At < Bytes.size(); At += ReadSize)
            Decoder.Feed(Bytes.data() + At, std::min(ReadSize, Bytes.size() - At));
        TEvent Ev;
        while (Decoder.Next(Ev)) S.Editor->HandleEvent(Ev);
        TScreen::Flush();
        const double T = Seconds(T0, Clock::now());
        State.SetIterationTime(T);
        if (S.Editor->BufLen != PasteSize) State.SkipWithError("the paste was not inserted whole");
        Record("paste", T);
    }
}
BENCHMARK(BM_Paste)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_TypedAsKeys(benchmark::State& State) {
    const std::string& Text = PastedText();
    for (auto _ : State) {
        TScreenEditor S;
        auto T0 = Clock::now();
        for (size_t I = 0; I < TypedPart; ++I) {
            TEvent Ev =
                vt::Key(Text[I] == '\r' ? uint16_t{kbEnter} : static_cast<uint8_t>(Text[I]));
            S.Editor->HandleEvent(Ev);
            TScreen::Flush();  // the loop draws after every event
        }
        const double T = Seconds(T0, Clock::now()) * (double(PasteSize) / double(TypedPart));
        State.SetIterationTime(T);
        Record("keys", T);
    }
}
BENCHMARK(BM_TypedAsKeys)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// Undo and redo of the 1 MB paste through the editor's commands, drawn.
void BM_UndoRedoPaste(benchmark::State& State) {
    const std::string& Text = PastedText();
    for (auto _ : State) {
        TScreenEditor S;
        TEvent Paste = vt::Paste(Text);
        S.Editor->HandleEvent(Paste);
        TScreen::Flush();
        auto T0 = Clock::now();
        TEvent Undo = vt::Command(cmUndo);
        S.Editor->HandleEvent(Undo);
        TScreen::Flush();
        auto T1 = Clock::now();
        const size_t HeldUndone = S.Editor->History.HeldBytes();
        TEvent Redo = vt::Command(cmRedo);
        S.Editor->HandleEvent(Redo);
        TScreen::Flush();
        auto T2 = Clock::now();
        if (S.Editor->BufLen != PasteSize) State.SkipWithError("the paste did not come back whole");
        State.SetIterationTime(Seconds(T0, T2));
        Record("undo", Seconds(T0, T1));
        Record("redo", Seconds(T1, T2));
        Record("held.undone", double(HeldUndone));
        Record("held.redone", double(S.Editor->History.HeldBytes()));
    }
}
BENCHMARK(BM_UndoRedoPaste)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

void PrintTable() {
    const double Copy = Figures()["copy"].Mean(), Paste = Figures()["paste"].Mean(),
                 Keys = Figures()["keys"].Mean();
    if (Copy <= 0 || Paste <= 0) return;
    std::printf("\n1 MB pasted          ms    x copy   goal\n");
    std::printf("copy (baseline) %8.2f    %6.1f\n", Copy * 1e3, 1.0);
    std::printf("paste           %8.2f    %6.1f   under 100 ms\n", Paste * 1e3, Paste / Copy);
    if (Keys > 0)
        std::printf("as keys (est.)  %8.0f    %6.0f   (the path pastes took before)\n", Keys * 1e3,
                    Keys / Copy);
    const double Undo = Figures()["undo"].Mean(), Redo = Figures()["redo"].Mean();
    if (Undo > 0 && Redo > 0) {
        std::printf("undo the paste  %8.2f    %6.1f   at most 10x copy\n", Undo * 1e3, Undo / Copy);
        std::printf("redo the paste  %8.2f    %6.1f   at most 10x copy\n", Redo * 1e3, Redo / Copy);
        std::printf("history held: %.0f bytes while undone (goal: the paste once, %zu), "
                    "%.0f after redo (goal: under 1 KB)\n",
                    Figures()["held.undone"].Mean(), PasteSize, Figures()["held.redone"].Mean());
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
