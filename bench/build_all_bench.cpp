// Build all a second time with nothing changed, over a program of 20 C files
// that each include three headers of the folder (one through another). The
// plan alone is shown next to reading every source and header once, the
// least a plan that checks the headers must do; with the AVR tool chain
// installed, the whole second build is shown next to its link, object copy
// and size report run directly: the difference is what Build all adds.
//
// Over a program of 60 files, with the tool chain: a full rebuild with one
// compile per core next to "make -jN" of a makefile with the same command
// lines and jobs (goal: within 1.2x), and the up-to-date check of a build
// with nothing changed next to "make -q" (goal: within 1.1x). Build all
// links, copies and sizes every time; that whole no-op build is shown too.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "toolchain/build_all_plan.h"
#include "toolchain/build_all_run.h"
#include "toolchain/command_runner.h"
#include "toolchain/job_runner.h"
#include "toolchain/tool_report.h"

namespace {

constexpr int Files = 20;
constexpr int ManyFiles = 60;
constexpr int McuTyp = 3;

// The makefile make builds the same program with: Build all's command lines
// for the atmega328p and linker option 0, objects depending on every header.
constexpr const char* Makefile = R"(MCU = atmega328p
SRCS = $(wildcard *.c)
OBJS = $(patsubst %.c,obj/%.o,$(SRCS))
all: main.hex
obj:
	@mkdir -p obj
obj/%.o: %.c $(wildcard *.h) | obj
	@avr-gcc $< -c -std=c99 -o $@ -Os -mmcu=$(MCU)
main.elf: $(OBJS)
	@avr-gcc $(OBJS) -o main.elf -mmcu=$(MCU)
main.hex: main.elf
	@avr-objcopy -j .text -j .data -O ihex main.elf main.hex
	@avr-size -C main.elf --mcu=$(MCU) >/dev/null
)";

class TProgram {
public:
    explicit TProgram(int files = Files, bool withMakefile = false) {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "tolve-bench-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        Dir = pattern;
        Write("config.h", "#define F_CPU 16000000UL\n");
        Write("common.h", "#include \"config.h\"\n#include <stdint.h>\n");
        if (withMakefile) Write("Makefile", Makefile);
        for (int i = 0; i < files; ++i) {
            const std::string n = std::to_string(i);
            Write("mod" + n + ".h", "#include \"common.h\"\nuint8_t mod" + n + "(uint8_t);\n");
            std::string body = "#include \"mod" + n + ".h\"\n#include \"common.h\"\n";
            // About 200 lines, so reading a file is not free.
            for (int line = 0; line < 200; ++line)
                body += "static uint8_t f" + std::to_string(line) + "(uint8_t x) { return x + " +
                        std::to_string(line) + "; }\n";
            body += "uint8_t mod" + n + "(uint8_t x) { return f" + std::to_string(i) + "(x); }\n";
            if (i == 0) body += "int main(void) { return mod0(1); }\n";
            Write(i == 0 ? "main.c" : "mod" + n + ".c", body);
        }
        // Written a while ago, so that every object made now is newer.
        const timespec old[2] = {{time(nullptr) - 100, 0}, {time(nullptr) - 100, 0}};
        for (const auto& path : SourcesAndHeaders()) utimensat(AT_FDCWD, path.c_str(), old, 0);
    }
    ~TProgram() {
        std::error_code ignored;
        std::filesystem::remove_all(Dir, ignored);
    }

    std::string Front() const { return (Dir / "main.c").string(); }
    std::string Folder() const { return Dir.string(); }
    // Everything a build made, so that the next one starts from nothing.
    void Clean() const {
        std::error_code ignored;
        for (const char* made : {".tolve-objects", "obj", "main.elf", "main.hex"})
            std::filesystem::remove_all(Dir / made, ignored);
    }

    // Objects and the record, made by the tools or, without them, as empty
    // files newer than every source.
    void MakeObjects(bool realTools) {
        if (realTools) {
            RunBuildAll(MakeBuildAllPlan(Front(), McuTyp, 0));
            return;
        }
        const TBuildAllPlan plan = MakeBuildAllPlan(Front(), McuTyp, 0);
        for (size_t i = 0; i < plan.Compiles; ++i) std::ofstream(plan.Steps[i].Command.Argv[5]);
        WriteObjectRecord(plan);
    }

    std::vector<std::filesystem::path> SourcesAndHeaders() const {
        std::vector<std::filesystem::path> files;
        for (const auto& entry : std::filesystem::directory_iterator(Dir)) {
            const std::string ext = entry.path().extension().string();
            if (ext == ".c" || ext == ".h") files.push_back(entry.path());
        }
        return files;
    }

private:
    void Write(const std::string& name, const std::string& text) const {
        std::ofstream(Dir / name, std::ios::binary) << text;
    }

    std::filesystem::path Dir;
};

bool HaveTools() {
    static const bool have =
        RunToolStep({{"avr-gcc", "--version"}}, TToolStream::StdOut).Status == 0;
    return have;
}

TProgram& Program(bool realTools) {
    static TProgram program;
    static bool made = false;
    if (!made) {
        program.MakeObjects(realTools);
        made = true;
    }
    return program;
}

void BM_ReadSourcesAndHeadersBaseline(benchmark::State& state) {
    const auto files = Program(HaveTools()).SourcesAndHeaders();
    std::string text;
    for (auto _ : state) {
        size_t bytes = 0;
        for (const auto& path : files) {
            const int fd = open(path.c_str(), O_RDONLY);
            struct stat st;
            fstat(fd, &st);
            text.resize(static_cast<size_t>(st.st_size));
            bytes += static_cast<size_t>(read(fd, text.data(), text.size()));
            close(fd);
        }
        benchmark::DoNotOptimize(bytes);
    }
}
BENCHMARK(BM_ReadSourcesAndHeadersBaseline)->Unit(benchmark::kMillisecond);

void BM_PlanWithNothingChanged(benchmark::State& state) {
    const std::string front = Program(HaveTools()).Front();
    for (auto _ : state) {
        const TBuildAllPlan plan = MakeBuildAllPlan(front, McuTyp, 0);
        if (plan.Compiles != 0) state.SkipWithError("the plan compiles something");
        benchmark::DoNotOptimize(plan.Steps.data());
    }
}
BENCHMARK(BM_PlanWithNothingChanged)->Unit(benchmark::kMillisecond);

void BM_LinkCopySizeDirectBaseline(benchmark::State& state) {
    if (!HaveTools()) {
        state.SkipWithError("avr-gcc is not on PATH");
        return;
    }
    const TBuildAllPlan plan = MakeBuildAllPlan(Program(true).Front(), McuTyp, 0);
    if (plan.Compiles != 0) state.SkipWithError("the plan compiles something");
    for (auto _ : state) {
        for (const TBuildStep& step : plan.Steps)
            benchmark::DoNotOptimize(RunToolStep(step.Command, step.Stream).Status);
    }
}
BENCHMARK(BM_LinkCopySizeDirectBaseline)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_BuildAllWithNothingChanged(benchmark::State& state) {
    if (!HaveTools()) {
        state.SkipWithError("avr-gcc is not on PATH");
        return;
    }
    const std::string front = Program(true).Front();
    for (auto _ : state) {
        const TBuildAllPlan plan = MakeBuildAllPlan(front, McuTyp, 0);
        if (plan.Compiles != 0) state.SkipWithError("the plan compiles something");
        benchmark::DoNotOptimize(RunBuildAll(plan).size());
    }
}
BENCHMARK(BM_BuildAllWithNothingChanged)->Unit(benchmark::kMillisecond)->Iterations(10);

TProgram& ManyFilesProgram() {
    static TProgram program(ManyFiles);
    return program;
}

TProgram& ManyFilesForMake() {
    static TProgram program(ManyFiles, true);
    return program;
}

TRunEnd BuildAllParallel(const std::string& front) {
    TToolReport report(MaxJobLines);
    return RunBuildAll(MakeBuildAllPlan(front, McuTyp, 0), report, nullptr, JobCount(0));
}

int Make(const TProgram& program, const std::string& flag) {
    return RunToolStep({{"make", "-s", flag, "-C", program.Folder()}}, TToolStream::StdErr).Status;
}

void BM_FullRebuild60Parallel(benchmark::State& state) {
    if (!HaveTools()) {
        state.SkipWithError("avr-gcc is not on PATH");
        return;
    }
    const TProgram& program = ManyFilesProgram();
    for (auto _ : state) {
        state.PauseTiming();
        program.Clean();
        state.ResumeTiming();
        if (BuildAllParallel(program.Front()) != TRunEnd::Done)
            state.SkipWithError("the build failed");
    }
    state.SetLabel("jobs " + std::to_string(JobCount(0)) +
                   "; goal: within 1.2x of BM_FullRebuild60MakeBaseline");
}
BENCHMARK(BM_FullRebuild60Parallel)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_FullRebuild60MakeBaseline(benchmark::State& state) {
    if (!HaveTools()) {
        state.SkipWithError("avr-gcc is not on PATH");
        return;
    }
    const TProgram& program = ManyFilesForMake();
    const std::string jobs = "-j" + std::to_string(JobCount(0));
    for (auto _ : state) {
        state.PauseTiming();
        program.Clean();
        state.ResumeTiming();
        if (Make(program, jobs) != 0) state.SkipWithError("make failed");
    }
    state.SetLabel("make " + jobs);
}
BENCHMARK(BM_FullRebuild60MakeBaseline)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_NoOpCheck60(benchmark::State& state) {
    if (!HaveTools()) {
        state.SkipWithError("avr-gcc is not on PATH");
        return;
    }
    const TProgram& program = ManyFilesProgram();
    if (BuildAllParallel(program.Front()) != TRunEnd::Done) state.SkipWithError("the build failed");
    for (auto _ : state) {
        const TBuildAllPlan plan = MakeBuildAllPlan(program.Front(), McuTyp, 0);
        if (plan.Compiles != 0) state.SkipWithError("the plan compiles something");
        benchmark::DoNotOptimize(plan.Steps.data());
    }
    state.SetLabel("goal: within 1.1x of BM_NoOp60MakeQBaseline");
}
BENCHMARK(BM_NoOpCheck60)->Unit(benchmark::kMillisecond);

void BM_NoOp60MakeQBaseline(benchmark::State& state) {
    if (!HaveTools()) {
        state.SkipWithError("avr-gcc is not on PATH");
        return;
    }
    const TProgram& program = ManyFilesForMake();
    if (Make(program, "-j" + std::to_string(JobCount(0))) != 0) state.SkipWithError("make failed");
    for (auto _ : state)
        if (Make(program, "-q") != 0) state.SkipWithError("make -q finds work");
}
BENCHMARK(BM_NoOp60MakeQBaseline)->Unit(benchmark::kMillisecond);

void BM_NoOpBuildAll60(benchmark::State& state) {
    if (!HaveTools()) {
        state.SkipWithError("avr-gcc is not on PATH");
        return;
    }
    const TProgram& program = ManyFilesProgram();
    if (BuildAllParallel(program.Front()) != TRunEnd::Done) state.SkipWithError("the build failed");
    for (auto _ : state) benchmark::DoNotOptimize(BuildAllParallel(program.Front()));
    state.SetLabel("the check, then link, object copy and size, as every Build all");
}
BENCHMARK(BM_NoOpBuildAll60)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

BENCHMARK_MAIN();
