// The cost of C colours: a 200x60 view's lines coloured next to the same
// lines walked without colours, keys typed in the middle of a 100 MB text,
// the worst key (typing "/*" at the top of it) and what it leaves for a
// jump to the end, the whole-text walk next to memchr over the same bytes,
// and an unmatched bracket's bounded search.
//
//   bench_syntax [--benchmark_filter=...]
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "editor/avr_registers.h"
#include "editor/bracket_match.h"
#include "editor/syntax_cache.h"

namespace {

constexpr size_t TextSize = 100'000'000;
constexpr int ViewW = 200;
constexpr int ViewH = 60;

using Clock = std::chrono::steady_clock;

double Since(Clock::time_point A) {
    return std::chrono::duration<double>(Clock::now() - A).count();
}

// The least of the figures recorded under one name: on a shared machine the
// least disturbed run is the one that shows what the step costs.
void Least(benchmark::State& State, const char* Name, double Seconds) {
    auto& C = State.counters[Name];
    C = C.value == 0 ? Seconds * 1e6 : std::min<double>(C.value, Seconds * 1e6);
}

std::string MakeText(size_t Size) {
    static const char* const Lines[] = {
        "/* %d: set the port up */\n",
        "#define LED%d PB5\n",
        "static uint8_t f%d(void)\n{\n",
        "\tPORTB |= (1 << %d);\n",
        "\tprintf(\"%%d */\\n\", %d);\n",
        "\tif (x & 0x%02Xu) return 0;\n",
        "\t}\n}\n",
        "\tUCSR0A = %d; // status\n",
    };
    std::string S;
    S.reserve(Size + 64);
    char Line[96];
    for (int I = 0; S.size() < Size; ++I) {
        const int N = snprintf(Line, sizeof Line, Lines[I % 8], I % 251);
        S.append(Line, static_cast<size_t>(N));
    }
    return S;
}

const std::string& BigText() {
    static const std::string T = MakeText(TextSize);
    return T;
}

// The text in a gap buffer, as the editor keeps it: typing at the gap
// costs nothing, moving the gap moves the bytes between.
class TGapText : public TTextSource {
public:
    explicit TGapText(const std::string& S, uint32_t Gap = 1 << 20)
        : Buf(S.size() + Gap), Cur(0), GapLen(Gap) {
        std::memcpy(Buf.data() + Gap, S.data(), S.size());
    }
    uint32_t Length() const override { return static_cast<uint32_t>(Buf.size()) - GapLen; }
    std::span<const uint8_t> Run(uint32_t P) const override {
        if (P >= Length()) return {};
        if (P < Cur) return {Buf.data() + P, Cur - P};
        return {Buf.data() + P + GapLen, Length() - P};
    }
    std::span<const uint8_t> RunBefore(uint32_t P) const override {
        if (P <= Cur) return {Buf.data(), P};
        return {Buf.data() + Cur + GapLen, P - Cur};
    }
    void MoveGap(uint32_t P) {
        if (P < Cur)
            std::memmove(Buf.data() + P + GapLen, Buf.data() + P, Cur - P);
        else
            std::memmove(Buf.data() + Cur, Buf.data() + Cur + GapLen, P - Cur);
        Cur = P;
    }
    // Inserts at P (the gap moves there first); false when the gap is full.
    bool Insert(uint32_t P, std::string_view S) {
        if (S.size() > GapLen) return false;
        MoveGap(P);
        std::memcpy(Buf.data() + Cur, S.data(), S.size());
        Cur += static_cast<uint32_t>(S.size());
        GapLen -= static_cast<uint32_t>(S.size());
        return true;
    }
    void Erase(uint32_t P, uint32_t N) {
        MoveGap(P);
        GapLen += N;
    }
    // Replaces every occurrence of From (two bytes) by To, for texts that
    // must lack it.
    void ReplaceAll(std::string_view From, std::string_view To) {
        MoveGap(0);
        uint8_t* D = Buf.data() + GapLen;
        const size_t N = Length();
        for (size_t I = 0; I + 1 < N; ++I)
            if (D[I] == uint8_t(From[0]) && D[I + 1] == uint8_t(From[1])) {
                D[I] = uint8_t(To[0]);
                D[I + 1] = uint8_t(To[1]);
            }
    }

private:
    std::vector<uint8_t> Buf;
    uint32_t Cur;
    uint32_t GapLen;
};

// The drawing loop of a view row without colours: bytes to cells.
void PlainRow(const TTextSource& T, uint32_t P, uint16_t* Row) {
    const uint32_t E = T.LineEnd(P);
    const auto R = T.Run(P);
    int X = 0;
    for (uint32_t I = 0; I < E - P && X < ViewW; ++I)
        Row[X++] = static_cast<uint16_t>(0x1E00 | R[I]);
    while (X < ViewW) Row[X++] = 0x1E20;
}

// The same row with colours: classes to attributes.
void ColourRow(TSyntaxCache& C, const TTextSource& T, uint32_t P, uint16_t* Row,
               std::vector<TSyntaxClass>& Cls) {
    static constexpr uint8_t Attr[SyntaxClassCount] = {0x1E, 0x17, 0x1A, 0x1A, 0x1B,
                                                       0x1F, 0x1F, 0x1E, 0x1D};
    const auto L = C.ColourLine(P, Cls);
    const auto R = T.Run(P);
    int X = 0;
    for (uint32_t I = 0; I < L.Coloured && X < ViewW; ++I)
        Row[X++] = static_cast<uint16_t>(Attr[static_cast<int>(Cls[I])] << 8 | R[I]);
    while (X < ViewW) Row[X++] = 0x1E20;
}

uint32_t MiddleLine(const TTextSource& T) {
    return T.LineStart(T.Length() / 2);
}

void BM_ViewLinesPlain(benchmark::State& State) {
    TGapText T(BigText().substr(0, 4'000'000));
    std::vector<uint16_t> Row(ViewW);
    const uint32_t Top = MiddleLine(T);
    for (auto _ : State) {
        uint32_t P = Top;
        for (int Y = 0; Y < ViewH; ++Y, P = T.NextLine(P)) PlainRow(T, P, Row.data());
        benchmark::DoNotOptimize(Row.data());
    }
}
BENCHMARK(BM_ViewLinesPlain)->Unit(benchmark::kMicrosecond);

// Every redraw asks for the top line's state afresh: the hints and
// checkpoints answer it; the first redraw walks from the text's start.
void BM_ViewLinesColoured(benchmark::State& State) {
    TGapText T(BigText().substr(0, 4'000'000));
    TSyntaxCache C(T, AvrRegistersFor("atmega328p"));
    std::vector<uint16_t> Row(ViewW);
    std::vector<TSyntaxClass> Cls(ViewW);
    const uint32_t Top = MiddleLine(T);
    for (auto _ : State) {
        uint32_t P = Top;
        for (int Y = 0; Y < ViewH; ++Y, P = T.NextLine(P)) ColourRow(C, T, P, Row.data(), Cls);
        benchmark::DoNotOptimize(Row.data());
    }
}
BENCHMARK(BM_ViewLinesColoured)->Unit(benchmark::kMicrosecond);

// One key typed in the middle of the 100 MB text (a line break every 40):
// the cache hears of the change and the cursor's line is coloured again.
// The string insert that stands in for the editor's gap is left out of the
// figure. Mean and slowest key.
void BM_TypingMiddleCacheOnly(benchmark::State& State) {
    TGapText T(BigText());
    TSyntaxCache C(T, AvrRegistersFor("atmega328p"));
    std::vector<TSyntaxClass> Cls(ViewW);
    uint32_t P = MiddleLine(T);
    C.StateAt(T.Length());  // a warm cache, as after scrolling through
    double Max = 0, Sum = 0;
    long Keys = 0, Slow = 0;
    for (auto _ : State) {
        double Iter = 0;
        for (int K = 0; K < 20'000; ++K) {
            const char Ch = K % 40 == 39 ? '\n' : static_cast<char>('a' + K % 26);
            if (!T.Insert(P, std::string_view(&Ch, 1))) break;
            ++P;
            const auto B = Clock::now();
            C.Edited(P - 1, 0, 1);
            C.ColourLine(T.LineStart(P), Cls);
            const double D = std::chrono::duration<double>(Clock::now() - B).count();
            Max = std::max(Max, D);
            Slow += D > 1e-3;
            Iter += D;
        }
        Sum += Iter;
        Keys += 20'000;
        State.SetIterationTime(Iter);
    }
    State.counters["mean_key_us"] = Sum / static_cast<double>(Keys) * 1e6;
    State.counters["max_key_us"] = Max * 1e6;
    State.counters["keys_over_1ms"] = static_cast<double>(Slow);
}
BENCHMARK(BM_TypingMiddleCacheOnly)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

// "/*" typed at the top of the warm 100 MB text: each key, then the first
// screen coloured, then a jump to the end (the walk to the first "*/" and
// the checkpoints made valid again), then "*/" closing it and a second jump.
void BM_WorstKeyCommentAtTop(benchmark::State& State) {
    for (auto _ : State) {
        State.PauseTiming();
        TGapText T(BigText());
        TSyntaxCache C(T, AvrRegistersFor("atmega328p"));
        std::vector<TSyntaxClass> Cls(ViewW);
        C.StateAt(T.Length());
        State.ResumeTiming();
        auto Key = [&](uint32_t At, char Ch) {
            T.Insert(At, std::string_view(&Ch, 1));
            const auto A = Clock::now();
            C.Edited(At, 0, 1);
            uint32_t P = 0;
            for (int Y = 0; Y < ViewH; ++Y, P = T.NextLine(P)) C.ColourLine(P, Cls);
            return Since(A);
        };
        const double K1 = Key(0, '/'), K2 = Key(1, '*');
        auto A = Clock::now();
        C.StateAt(T.Length());
        const double Jump = Since(A);
        const double K3 = Key(2, '*'), K4 = Key(3, '/');
        A = Clock::now();
        C.StateAt(T.Length());
        const double Jump2 = Since(A);
        Least(State, "key_slash_us", K1);
        Least(State, "key_star_us", K2);
        Least(State, "jump_end_us", Jump);
        Least(State, "close_keys_us", K3 + K4);
        Least(State, "jump_again_us", Jump2);
    }
}
BENCHMARK(BM_WorstKeyCommentAtTop)->Iterations(3)->Unit(benchmark::kMillisecond);

// "/*" at the top of a text with no comment anywhere after it: the jump to the
// end must walk the whole 100 MB (the true worst case of a walk).
void BM_WalkWholeTextInComment(benchmark::State& State) {
    TGapText T(BigText());
    T.ReplaceAll("/*", "/+");
    T.ReplaceAll("*/", "+/");
    for (auto _ : State) {
        State.PauseTiming();
        TSyntaxCache C(T);
        C.StateAt(T.Length());
        T.Insert(0, "/*");
        C.Edited(0, 0, 2);
        State.ResumeTiming();
        benchmark::DoNotOptimize(C.StateAt(T.Length()));
        State.PauseTiming();
        T.Erase(0, 2);
        State.ResumeTiming();
    }
}
BENCHMARK(BM_WalkWholeTextInComment)->Iterations(3)->Unit(benchmark::kMillisecond);

// A cold cache walked to the end of the text, next to memchr finding every
// line break of the same bytes.
void BM_WalkWholeTextCold(benchmark::State& State) {
    TGapText T(BigText());
    for (auto _ : State) {
        TSyntaxCache C(T);
        benchmark::DoNotOptimize(C.StateAt(T.Length()));
    }
    State.SetBytesProcessed(static_cast<int64_t>(State.iterations()) *
                            static_cast<int64_t>(TextSize));
}
BENCHMARK(BM_WalkWholeTextCold)->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_LinesMemchrBaseline(benchmark::State& State) {
    const std::string& S = BigText();
    for (auto _ : State) {
        size_t N = 0;
        for (const char* P = S.data();
             (P = static_cast<const char*>(std::memchr(P, '\n', S.data() + S.size() - P))); ++P)
            ++N;
        benchmark::DoNotOptimize(N);
    }
    State.SetBytesProcessed(static_cast<int64_t>(State.iterations()) *
                            static_cast<int64_t>(TextSize));
}
BENCHMARK(BM_LinesMemchrBaseline)->Iterations(3)->Unit(benchmark::kMillisecond);

// An opening bracket at the top of the 100 MB text that nothing closes:
// the search stops at its distance.
void BM_UnmatchedBracket(benchmark::State& State) {
    std::string S = "f(\n" + BigText();
    std::replace(S.begin(), S.end(), ')', ' ');
    TGapText T(S);
    TSyntaxCache C(T);
    for (auto _ : State) benchmark::DoNotOptimize(MatchBracket(C, 1));
}
BENCHMARK(BM_UnmatchedBracket)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
