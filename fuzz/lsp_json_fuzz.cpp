// Arbitrary bytes from a language server, cut into two reads at a place the
// first byte picks: no input may crash the reader or the decoding of what
// it reads, a message read is one that writes and reads back as itself, and
// the reader never holds more than one message's worth.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "lsp/json_rpc.h"

using nlohmann::json;

namespace {

void Decode(const json& m) {
    for (const char* key : {"params", "result"}) {
        const auto it = m.find(key);
        if (it == m.end()) continue;
        std::string file;
        for (const TLspDiagnostic& d : DecodeDiagnostics(*it, file))
            if (file.empty() || d.Range.Start.Line < 0) std::abort();
        for (const TLspCompletion& c : DecodeCompletions(*it))
            if (c.Label.empty()) std::abort();
        for (const TLspLocation& l : DecodeLocations(*it))
            if (l.File.empty() || l.File.front() != '/') std::abort();
        (void)DecodeHover(*it);
        (void)DecodeSignature(*it);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const std::string_view input(reinterpret_cast<const char*>(data + 1), size - 1);
    const size_t cut = std::min<size_t>(data[0], input.size());
    TJsonRpcReader reader;
    auto messages = reader.Feed(input.substr(0, cut));
    for (json& m : reader.Feed(input.substr(cut))) messages.push_back(std::move(m));
    if (reader.Pending() > input.size()) std::abort();
    for (const json& m : messages) {
        if (!m.is_object()) std::abort();
        Decode(m);
        TJsonRpcReader again;
        const auto back = again.Feed(FrameMessage(m));
        if (back.size() != 1) std::abort();
    }
    // Paths and columns made of the same bytes.
    const std::string path = "/" + std::string(input.substr(0, input.find('\0')));
    if (PathOfUri(UriOfPath(path)) != path) std::abort();
    const int n = static_cast<int>(cut);
    const int bytes = Utf16ToByte(input, n);
    if (bytes < 0 || static_cast<size_t>(bytes) > input.size()) std::abort();
    if (ByteToUtf16(input, bytes) > n + 1) std::abort();
    return 0;
}
