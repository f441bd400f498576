// Opening a port list with 64 USB serial device nodes present, each with a
// by-id name: the discovery alone, and discovery plus building the RS-232
// settings dialog from its result, as the menu command does. The baseline
// reads the same two directories with nothing else done.
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "serial/port_choice.h"
#include "serial/port_discovery.h"
#include "serial/term_set_dialog.h"

namespace {

namespace fs = std::filesystem;

// 32 ttyUSB and 32 ttyACM nodes, a by-id link to each, and the rest of a
// small /dev beside them, under a private $TOLVE_ROOT.
struct TTree {
    std::string Root;
    TTree() {
        char tmpl[] = "/tmp/tolve-bench-ports-XXXXXX";
        Root = mkdtemp(tmpl);
        fs::create_directories(Root + "/dev/serial/by-id");
        for (int i = 0; i < 32; ++i) {
            for (const char* kind : {"ttyUSB", "ttyACM"}) {
                const std::string name = kind + std::to_string(i);
                std::ofstream(Root + "/dev/" + name) << "";
                fs::create_symlink("../../" + name, Root + "/dev/serial/by-id/usb-Maker_Chip_" +
                                                        name + "_A5028" + std::to_string(i) +
                                                        "-if00-port0");
            }
        }
        for (int i = 0; i < 64; ++i) std::ofstream(Root + "/dev/tty" + std::to_string(i)) << "";
        setenv("TOLVE_ROOT", Root.c_str(), 1);
    }
    ~TTree() {
        fs::remove_all(Root);
        unsetenv("TOLVE_ROOT");
    }
};

TTree& Tree() {
    static TTree t;
    return t;
}

void BM_Discover64(benchmark::State& state) {
    Tree();
    for (auto _ : state) {
        auto devices = DiscoverSerialDevices("/dev/ttyUSB40");
        benchmark::DoNotOptimize(devices.data());
        if (devices.size() != 65) state.SkipWithError("wrong device count");
    }
}
BENCHMARK(BM_Discover64)->Unit(benchmark::kMicrosecond);

void BM_OpenDialog64(benchmark::State& state) {
    Tree();
    for (auto _ : state) {
        const std::string chosen = "/dev/ttyUSB7";
        auto devices = DiscoverSerialDevices(chosen);
        const size_t hidden = CapDevices(devices, chosen, TTermSetDialog::MaxDevices);
        TTermSetDialog d(DeviceLabels(devices), hidden);
        benchmark::DoNotOptimize(&d);
    }
}
BENCHMARK(BM_OpenDialog64)->Unit(benchmark::kMicrosecond);

void BM_ReadDirsBaseline(benchmark::State& state) {
    Tree();
    const std::string dirs[] = {Tree().Root + "/dev", Tree().Root + "/dev/serial/by-id"};
    for (auto _ : state) {
        size_t n = 0;
        for (const std::string& dir : dirs) {
            DIR* d = opendir(dir.c_str());
            while (readdir(d)) ++n;
            closedir(d);
        }
        benchmark::DoNotOptimize(n);
    }
}
BENCHMARK(BM_ReadDirsBaseline)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
