// Reading 300 lines of compiler and linker output (the Output window's
// capacity) for their kind and location, next to copying the same lines
// into strings, which the output buffer does with them anyway.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "toolchain/tool_message.h"

namespace {

// Real avr-gcc 5.4 and binutils lines, messages and the lines around them.
const std::vector<std::string>& Lines() {
    // Built on the first call and kept until the program ends, so both benchmarks read the same
    // strings and later calls only hand out a reference.
    static const std::vector<std::string> Lines = [] {
        const char* const Sample[] = {
            "/home/u/projects/blink/blink.c: In function ‘main’:",
            "/home/u/projects/blink/blink.c:4:5: error: expected ‘,’ or ‘;’ before ‘return’",
            "     return a;",
            "     ^",
            "/home/u/projects/blink/blink.c:3:12: error: ‘counter’ undeclared (first use in this "
            "function)",
            "/home/u/projects/blink/blink.c:3:12: note: each undeclared identifier is reported "
            "only "
            "once for each function it appears in",
            "/home/u/projects/blink/blink.c:3:15: warning: initialization makes pointer from "
            "integer without a cast [-Wint-conversion]",
            "In file included from /home/u/projects/blink/blink.c:2:0:",
            "/home/u/projects/blink/blink.o: In function `main':",
            "blink.c:(.text.startup+0x0): undefined reference to `blink'",
            "/usr/lib/gcc/avr/5.4.0/../../../avr/bin/ld: region `text' overflowed by 162 bytes",
            "collect2: error: ld returned 1 exit status",
            "Generate .elf file from: blink.o",
            "Program:    4116 bytes (50.2% Full)",
        };
        std::vector<std::string> lines;
        // The size of the vector ends the loop, while i only picks the sample, wrapping round at
        // the end of the array. Adjacent literals join, so there are 14 samples: 300 lines are 21
        // full rounds plus the first six again.
        for (size_t i = 0; lines.size() < 300; ++i)
            lines.emplace_back(Sample[i % (sizeof Sample / sizeof *Sample)]);
        return lines;
    }();
    return Lines;
}

void BM_CopyLinesBaseline(benchmark::State& state) {
    for (auto _ : state) {
        // The vector lives for one pass, so the time covers allocating, copying and freeing all
        // 300 strings.
        std::vector<std::string> copies(Lines().begin(), Lines().end());
        benchmark::DoNotOptimize(copies.data());
    }
}
BENCHMARK(BM_CopyLinesBaseline)->Unit(benchmark::kMicrosecond);

// One iteration is a pass over all 300 lines, as in the baseline, so the two times compare
// directly; divide by 300 for the cost of a line.
void BM_Parse300Lines(benchmark::State& state) {
    for (auto _ : state) {
        int errors = 0;
        // The comparison adds 1 or 0, so every parsed line feeds the sum that is kept from being
        // optimized away below.
        for (const std::string& line : Lines())
            errors += ParseToolLine(line).Kind == TMessageKind::Error;
        benchmark::DoNotOptimize(errors);
    }
}
BENCHMARK(BM_Parse300Lines)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
