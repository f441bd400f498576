// Arbitrary bytes from a debugger: cut into pieces where the input says,
// read as packets, and each packet handled by the stub over a small
// program. Nothing may crash, the reader must give back every payload that
// it frames, and no reply may be larger than a packet.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "sim/controllers.h"
#include "sim/engine/engine.h"
#include "sim/engine/gdb_packet.h"
#include "sim/engine/gdb_stub.h"

extern "C" const char* __lsan_default_suppressions() {
    return "leak:libsimavr.so\n";
}

namespace {

TSimEngine& Engine() {
    static std::unique_ptr<TSimEngine> engine;
    if (!engine) {
        engine = std::make_unique<TSimEngine>();
        TSimImage image;
        // ldi r24, 1; sts 0x0100, r24; rjmp .-8
        image.Flash = {0x81, 0xE0, 0x80, 0x93, 0x00, 0x01, 0xFC, 0xCF};
        std::string error;
        const auto mcu = FindSimController("atmega328p");
        if (!mcu || !engine->LoadImage(image, *mcu, 1'000'000, error)) std::abort();
    }
    return *engine;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    TSimEngine& engine = Engine();
    engine.Reset();
    engine.ClearDebug();
    TGdbStub stub(engine);
    stub.Attached();
    TGdbReader reader;
    std::vector<TGdbEvent> events;
    // The first byte chooses how the rest is cut.
    const std::size_t piece = size ? 1 + data[0] % 17 : 1;
    for (std::size_t at = size ? 1 : 0; at < size; at += piece)
        reader.Feed(input.substr(at, piece), events);
    for (const TGdbEvent& e : events) {
        if (e.Kind != TGdbEvent::TKind::Packet) continue;
        if (e.Data.size() > TGdbReader::MaxPacket) std::abort();
        const TGdbStub::TResult r = stub.Handle(e.Data);
        for (const std::string& reply : r.Replies) {
            const std::string framed = GdbFrame(reply);
            if (framed.size() > 2 * TGdbReader::MaxPacket + 4) std::abort();
            TGdbReader back;
            std::vector<TGdbEvent> again;
            back.Feed(framed, again);
            if (again.size() != 1 || again[0].Kind != TGdbEvent::TKind::Packet ||
                again[0].Data != reply)
                std::abort();
        }
        if (r.Action == TGdbStub::TAction::Continue) engine.RunUntil(engine.Cycle() + 2000);
    }
    return 0;
}
