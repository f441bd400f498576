// Arbitrary tool output, one line at a time, through the message parser, the
// reader that follows make's folders, and the memory bar: none may crash, a
// line that is no message carries nothing, and what a message names comes
// from its own line (joined to a folder make named before).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "toolchain/memory_report.h"
#include "toolchain/tool_message.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> lines;
    TMessageReader reader;
    size_t start = 0;
    for (size_t i = 0; i <= input.size(); ++i) {
        if (i < input.size() && input[i] != '\n') continue;
        const std::string_view line = input.substr(start, i - start);
        lines.emplace_back(line);
        start = i + 1;
        const TToolMessage m = ParseToolLine(line);
        if (m.Kind == TMessageKind::None &&
            (!m.File.empty() || m.Line != 0 || m.Column != 0 || !m.Text.empty()))
            std::abort();
        if (m.Line < 0 || m.Column < 0) std::abort();
        if (line.find(m.File) == std::string_view::npos) std::abort();
        if (m.Kind != TMessageKind::Context && line.find(m.Text) == std::string_view::npos)
            std::abort();

        const TToolMessage r = reader.Read(line);
        if (r.Kind != m.Kind && r.Kind != TMessageKind::None) std::abort();
        if (r.Kind != TMessageKind::None &&
            (r.Line != m.Line || r.Column != m.Column || r.Text != m.Text ||
             !std::string_view(r.File).ends_with(m.File)))
            std::abort();
        if (r.Kind != TMessageKind::None && r.File != m.File &&
            (m.File.empty() || m.File.front() == '/' ||
             r.File.size() > reader.Folder().size() + 1 + m.File.size()))
            std::abort();
    }
    const int32_t mcu = size > 0 ? static_cast<int32_t>(data[0] % 6) - 1 : 0;
    const int32_t flasher = size > 1 ? static_cast<int32_t>(data[1] % 8) - 1 : -1;
    for (const TMemoryLine& bar : MemoryReportLines(lines, mcu, flasher))
        if (bar.Text.size() > 120) std::abort();
    // The same lines as a failed link's messages, and the input as its map.
    for (const TMemoryLine& line : OverflowLines(ReadLinkOverflow(lines, mcu), mcu, flasher))
        if (line.Text.size() > 120 || line.Kind != TMessageKind::Error) std::abort();
    if (const auto bytes = MapProgramBytes(input); bytes && *bytes < 0) std::abort();
    return 0;
}
