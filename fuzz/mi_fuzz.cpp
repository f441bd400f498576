// Arbitrary gdb output, one line at a time, through the machine-interface
// reader: no line may crash it, a record that is refused says why, and any
// text quoted for a command reads back as itself.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "debug/mi_record.h"

namespace {

// Walks every value, as the debugger's lookups do.
size_t Walk(const TMiValue& v) {
    size_t n = 1;
    for (const auto& [name, item] : v.Items) {
        n += Walk(item);
        if (v.Get(name) == nullptr) std::abort();
        (void)v.Str(name);
    }
    return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    size_t start = 0;
    for (size_t i = 0; i <= input.size(); ++i) {
        if (i < input.size() && input[i] != '\n') continue;
        const std::string_view line = input.substr(start, i - start);
        start = i + 1;
        std::string error;
        const std::optional<TMiRecord> r = ParseMiLine(line, &error);
        if (!r) {
            if (error.empty()) std::abort();
            continue;
        }
        (void)Walk(r->Results);
        const bool stream = r->Kind == TMiRecordKind::ConsoleStream ||
                            r->Kind == TMiRecordKind::TargetStream ||
                            r->Kind == TMiRecordKind::LogStream;
        if (stream && (r->Token || !r->Results.Items.empty())) std::abort();
    }
    const std::optional<TMiRecord> back = ParseMiLine("~" + MiQuote(input));
    if (!back || back->Stream != input) std::abort();
    return 0;
}
