// The language server's wire: messages framed by a Content-Length header
// and a blank line, each a JSON text. The reader is pure: bytes go in as
// they come from the pipe, whole messages come out. A message that is not
// JSON, or one whose header lies about its size, is dropped; bytes before
// a header (a server's stray print) are skipped.
#pragma once

#include <cstddef>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lsp/language_server.h"

// The header and body of one message, ready to be written.
std::string FrameMessage(const nlohmann::json& message);

class TJsonRpcReader {
public:
    // A body larger than this is skipped whole, never held.
    static constexpr size_t MaxBody = 64u << 20;

    // Adds bytes and returns the messages they complete, in order.
    std::vector<nlohmann::json> Feed(std::string_view bytes);
    // Messages dropped so far (bad header, not JSON, too large).
    size_t Dropped() const { return DroppedCount; }
    // Bytes held for a message not yet complete.
    size_t Pending() const { return Buffer.size(); }

private:
    std::string Buffer;
    size_t Skip = 0;  // bytes of an oversized body still to be thrown away
    size_t DroppedCount = 0;
};

// The decoding of the answers and notices the client reads. Each takes
// whatever the server sent and keeps what fits: a field of the wrong type
// is left out, never thrown over. Columns stay as the server gave them
// (the client turns UTF-16 ones into bytes when the server spoke UTF-16).

// "file:///a%20b/c.c" -> "/a b/c.c"; empty when it is no file URI.
std::string PathOfUri(std::string_view uri);
// "/a b/c.c" -> "file:///a%20b/c.c".
std::string UriOfPath(std::string_view path);

// Columns between UTF-16 units and UTF-8 bytes within one line.
int Utf16ToByte(std::string_view line, int units);
int ByteToUtf16(std::string_view line, int bytes);

std::optional<TLspRange> DecodeRange(const nlohmann::json& range);
std::vector<TLspDiagnostic> DecodeDiagnostics(const nlohmann::json& params, std::string& file);
std::vector<TLspCompletion> DecodeCompletions(const nlohmann::json& result);
std::vector<TLspLocation> DecodeLocations(const nlohmann::json& result);
std::string DecodeHover(const nlohmann::json& result);
std::string DecodeSignature(const nlohmann::json& result);
