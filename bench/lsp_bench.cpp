// The clangd client against the real clangd-14 and avr-libc, on a 2,000-line
// C file for the ATmega328P.
// - Diagnostics after the last change: an edit that adds a call of an
//   undeclared function, or takes it away again, until the server's new
//   diagnostics are handled (goal: under 500 ms).
// - The completion list after "UCSR0" in that file, from the request to the
//   list in hand (goal: under 100 ms).
// Baseline: a hover on a name of the same file, the least a round costs.
#include <benchmark/benchmark.h>
#include <poll.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "lsp/compile_db.h"
#include "lsp/lsp_client.h"
#include "toolchain/project_build.h"

namespace {

namespace fs = std::filesystem;

struct TCounter : TLanguageServerObserver {
    int Rounds = 0;
    size_t Last = 0;
    void LspDiagnostics(const std::string&, const std::vector<TLspDiagnostic>& all) override {
        ++Rounds;
        Last = all.size();
    }
    void LspStatus(const std::string&) override {}
};

// 2,000 lines: the header, then small functions of five lines each.
std::string BigFile() {
    std::string text = "#include <avr/io.h>\n#include <stdint.h>\n";
    int lines = 2;
    for (int i = 0; lines < 1995; ++i, lines += 5)
        text += "static uint8_t f" + std::to_string(i) + "(uint8_t x) {\n    uint8_t y = x + " +
                std::to_string(i % 250) + ";\n    PORTB = y;\n    return y;\n}\n";
    while (lines < 1999) {
        text += "\n";
        ++lines;
    }
    text += "int main(void) { return 0; }\n";  // line 1999: the last
    return text;
}

struct TSession {
    TCounter Counter;
    std::string Dir, Source;
    std::unique_ptr<TLspClient> Client;

    bool Start() {
        char pattern[] = "/tmp/tolve-lsp-bench-XXXXXX";
        if (!mkdtemp(pattern)) return false;
        Dir = pattern;
        Source = Dir + "/big.c";
        const std::string text = BigFile();
        std::ofstream(Source) << text;
        TCompileDb db;
        std::string problem;
        if (!db.AddFile(Source, McuTypOf("atmega328p"), problem) ||
            !WriteCompileDb(Dir, db.Entries(), problem))
            return false;
        TLspClientConfig config;
        config.CompileCommandsDir = Dir;
        Client = std::make_unique<TLspClient>(Counter, config);
        if (!Client->Start()) return false;
        Client->Open(Source, text);
        return WaitFor([&] { return Counter.Rounds > 0; });
    }
    ~TSession() {
        Client.reset();
        std::error_code ec;
        if (!Dir.empty()) fs::remove_all(Dir, ec);
    }

    bool WaitFor(const std::function<bool()>& done) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!done()) {
            if (std::chrono::steady_clock::now() >= until || !Client->Ready()) return false;
            std::vector<pollfd> fds;
            for (int fd : Client->Descriptors()) fds.push_back({fd, POLLIN, 0});
            if (const int w = Client->WriteDescriptor(); w >= 0) fds.push_back({w, POLLOUT, 0});
            poll(fds.data(), fds.size(), 5);
            Client->Service();
        }
        return true;
    }
};

TSession* Shared() {
    static TSession* session = [] {
        auto* s = new TSession;
        if (!s->Start()) {
            delete s;
            return static_cast<TSession*>(nullptr);
        }
        return s;
    }();
    return session;
}

void BM_DiagnosticsAfterChange(benchmark::State& state) {
    TSession* s = Shared();
    if (!s) {
        state.SkipWithError("clangd-14 could not be started");
        return;
    }
    bool typo = false;
    for (auto _ : state) {
        // Into main's body: "undefined_fn();" and out again.
        const TLspEdit edit = typo ? TLspEdit{{{1999, 17}, {1999, 32}}, ""}
                                   : TLspEdit{{{1999, 17}, {1999, 17}}, "undefined_fn();"};
        typo = !typo;
        const int before = s->Counter.Rounds;
        s->Client->Change(s->Source, {edit});
        const size_t want = typo ? 1 : 0;
        if (!s->WaitFor([&] {
                return s->Counter.Rounds > before && s->Counter.Last >= want &&
                       (want > 0 || s->Counter.Last == 0);
            })) {
            state.SkipWithError("no diagnostics");
            return;
        }
    }
}
BENCHMARK(BM_DiagnosticsAfterChange)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

void BM_CompletionList(benchmark::State& state) {
    TSession* s = Shared();
    if (!s) {
        state.SkipWithError("clangd-14 could not be started");
        return;
    }
    // "    PORTB = y;" of the first function becomes "    UCSR0 = y;".
    s->Client->Change(s->Source, {TLspEdit{{{4, 4}, {4, 9}}, "UCSR0"}});
    size_t items = 0;
    for (auto _ : state) {
        std::optional<size_t> got;
        s->Client->Complete(s->Source, {4, 9},
                            [&](std::vector<TLspCompletion> list) { got = list.size(); });
        if (!s->WaitFor([&] { return got.has_value(); })) {
            state.SkipWithError("no completion list");
            return;
        }
        items = *got;
    }
    state.counters["items"] = static_cast<double>(items);
}
BENCHMARK(BM_CompletionList)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(30);

void BM_HoverBaseline(benchmark::State& state) {
    TSession* s = Shared();
    if (!s) {
        state.SkipWithError("clangd-14 could not be started");
        return;
    }
    for (auto _ : state) {
        std::optional<std::string> got;
        s->Client->Hover(s->Source, {3, 9}, [&](std::string text) { got = std::move(text); });
        if (!s->WaitFor([&] { return got.has_value(); })) {
            state.SkipWithError("no hover");
            return;
        }
    }
}
BENCHMARK(BM_HoverBaseline)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(30);

}  // namespace

BENCHMARK_MAIN();
