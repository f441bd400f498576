// Build all a second time with nothing changed, over a program of 20 C files
// that each include three headers of the folder (one through another). The
// plan alone is shown next to reading every source and header once, the
// least a plan that checks the headers must do; with the AVR tool chain
// installed, the whole second build is shown next to its link, object copy
// and size report run directly: the difference is what Build all adds.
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

namespace {

constexpr int Files = 20;
constexpr int McuTyp = 3;

class TProgram {
public:
    TProgram() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "tolve-bench-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        Dir = pattern;
        Write("config.h", "#define F_CPU 16000000UL\n");
        Write("common.h", "#include \"config.h\"\n#include <stdint.h>\n");
        for (int i = 0; i < Files; ++i) {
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

}  // namespace

BENCHMARK_MAIN();
