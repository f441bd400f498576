// Arbitrary bytes as a pin trace file, as the IDE reads one that
// tolve-sim wrote (or anyone put in its place). Nothing may crash; a file
// taken must hold what it said, write back to the same bytes, and answer
// every question the logic analyser asks of it; what it writes back reads
// back the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "sim/pin_trace.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    TPinTrace trace(64);
    std::string error;
    if (!ParseTrace(bytes, trace, error)) {
        if (error.empty()) std::abort();  // refused without a reason
        return 0;
    }
    const std::string written = FormatTrace(trace);
    TPinTrace again(64);
    if (!ParseTrace(written, again, error) || FormatTrace(again) != written) std::abort();
    for (std::size_t i = 0; i < trace.Size(); ++i) {
        if (i > 0 && trace[i].Cycle < trace[i - 1].Cycle) std::abort();
        for (uint8_t p = 0; p < trace.Ports.size(); ++p) trace.LevelsAfter(i, p);
    }
    if (trace.LowerBound(trace.StartCycle) > trace.Size()) std::abort();
    return 0;
}
