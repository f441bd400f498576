// Arbitrary bytes as a program for tolve-sim: read as an ELF file, or taken
// as the flash of one of its controllers, then loaded and run for a while,
// reset, and run again. Nothing may crash, and nothing the simulator library
// does may reach outside its memory: the check before each step stops it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "sim/controllers.h"
#include "sim/engine/elf_image.h"
#include "sim/engine/engine.h"

// The simulator library keeps some of what it allocates for a controller
// after the controller ends; that is its design, not ours to free.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libsimavr.so\n";
}

namespace {

// The old four, and the ones whose memory differs most: no UART and 512
// bytes of SRAM (ATtiny85), USB in place of UART 0 (ATmega32U4), 256 KB of
// flash with a 22-bit program counter and paged flash (ATmega2560).
constexpr const char* Names[] = {"attiny2313", "atmega8",    "atmega168", "atmega328p",
                                 "attiny85",   "atmega32u4", "atmega2560"};
constexpr std::size_t Kinds = sizeof Names / sizeof Names[0];
constexpr uint64_t Clock = 1'000'000;
constexpr uint64_t Cycles = 5'000;

// One controller of each kind for the whole run: the library keeps a
// little of every controller it makes, more than a long run can afford.
TSimEngine* EngineFor(const TSimController& mcu) {
    static std::unique_ptr<TSimEngine> engines[Kinds];
    for (std::size_t i = 0; i < Kinds; ++i) {
        if (std::string(Names[i]) != mcu.Name) continue;
        if (!engines[i]) {
            auto e = std::make_unique<TSimEngine>();
            TSimImage empty;
            empty.Flash.assign(2, 0xFF);
            std::string error;
            if (!e->LoadImage(empty, mcu, Clock, error)) std::abort();
            engines[i] = std::move(e);
        }
        return engines[i].get();
    }
    return nullptr;
}

void Run(const TSimImage& image, const TSimController& mcu) {
    TSimEngine* engine = EngineFor(mcu);
    if (!engine) std::abort();
    if (!engine->Reload(image)) return;
    if (!engine->Stopped().empty()) std::abort();
    const uint64_t start = engine->Cycle();
    engine->RunUntil(start + Cycles);
    const bool stopped = !engine->Stopped().empty();
    if (!stopped && engine->Cycle() < start + Cycles) std::abort();  // ran short without a reason
    engine->Reset();
    if (!engine->Stopped().empty()) std::abort();
    engine->RunUntil(engine->Cycle() + Cycles / 4);
    for (const TSimPort& p : engine->Ports())
        if (SimPortPins(mcu, p.Name) == 0) std::abort();
    (void)engine->UartBaud();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const uint8_t mode = data[0];
    const auto mcu = FindSimController(Names[(mode >> 1) % Kinds]);
    if (!mcu) std::abort();
    TSimImage image;
    if (mode & 1) {
        // Raw flash, as much as the controller holds.
        image.Flash.assign(data + 1, data + size);
        if (image.Flash.empty()) return 0;
        Run(image, *mcu);
        return 0;
    }
    if (ReadSimElf(data + 1, size - 1, image) != TSimElfError::None || image.Flash.empty())
        return 0;
    const TSimElfDevice device = ElfDevice(image);
    // A file that names one of the kinds runs on it; any other on the one
    // the first byte picked.
    const auto named = FindSimController(device.Name);
    bool kind = false;
    for (const char* n : Names) kind = kind || (named && named->Name == n);
    Run(image, kind ? *named : *mcu);
    return 0;
}
