/*
 * Turns the bytes of a language server's pipe into JSON messages, and the contents of those
 * messages into the editor's own types. Outgoing messages get their header here; incoming bytes
 * gather in the reader's buffer across calls until a whole body is there. The decoders then take a
 * message's params or result apart through a few small lookup helpers, so that a missing or
 * wrongly typed field becomes an empty value and not an exception. The conversions of paths and
 * columns stand on their own, and only the reader keeps state between calls.
 */
#include "lsp/json_rpc.h"

#include <algorithm>
#include <cctype>

using nlohmann::json;

std::string FrameMessage(const json& message) {
    // Invalid UTF-8 in a document's text is replaced, never thrown over.
    const std::string body = message.dump(-1, ' ', false, json::error_handler_t::replace);
    // The length counts bytes, not characters, and is taken after the replacement above, which can
    // change the size. {"a":1} becomes "Content-Length: 7", a blank line and the 7 bytes.
    return "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

namespace {

// Kept in lower case, as StartsWithNoCase lowers only the text and compares it with the prefix as
// it stands.
constexpr std::string_view HeaderName = "content-length:";
constexpr size_t MaxHeader = 4096;

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
    return true;
}

// Where a header may start: "Content-Length:" in any case.
size_t FindHeader(std::string_view buffer) {
    // The sum is on the left so that a buffer shorter than the name ends the loop at once; a
    // subtraction of the sizes would wrap round.
    for (size_t i = 0; i + HeaderName.size() <= buffer.size(); ++i)
        if (StartsWithNoCase(buffer.substr(i), HeaderName)) return i;
    return std::string_view::npos;
}

// The body's length from the header lines; nothing when they are not a
// header (a line without a colon, no length, a length that is no number).
std::optional<size_t> BodyLength(std::string_view header) {
    // A repeated Content-Length overwrites the earlier one, so the last counts; without one the
    // result stays empty and Feed drops the header.
    std::optional<size_t> length;
    while (!header.empty()) {
        const size_t end = header.find("\r\n");
        const std::string_view line = header.substr(0, end);
        // The last line has no line end after it, as Feed cuts the header before the blank line;
        // npos then empties the view and ends the loop.
        header = end == std::string_view::npos ? std::string_view() : header.substr(end + 2);
        if (line.find(':') == std::string_view::npos) return std::nullopt;
        if (!StartsWithNoCase(line, HeaderName)) continue;  // Content-Type and the like
        std::string_view value = line.substr(HeaderName.size());
        while (!value.empty() && (value.front() == ' ' || value.front() == '\t'))
            value.remove_prefix(1);
        while (!value.empty() && (value.back() == ' ' || value.back() == '\t'))
            value.remove_suffix(1);
        // Twelve digits at most keep the sum below from overflowing a 64-bit size_t, whatever the
        // server wrote. Whether the length is acceptable is for Feed to judge, against MaxBody.
        if (value.empty() || value.size() > 12) return std::nullopt;
        size_t n = 0;
        for (const char c : value) {
            if (c < '0' || c > '9') return std::nullopt;
            n = n * 10 + static_cast<size_t>(c - '0');
        }
        length = n;
    }
    return length;
}

}  // namespace

// Each pass of the loop takes one thing off the front of Buffer: junk, a bad header, an oversized
// body or a whole message. It returns only when more bytes are needed, so one call may give no
// message or several, and a message split over many calls is put together here.
std::vector<json> TJsonRpcReader::Feed(std::string_view bytes) {
    std::vector<json> out;
    // The rest of an oversized body goes before anything reaches Buffer; otherwise its text would
    // be searched for headers.
    if (Skip > 0) {
        const size_t n = std::min(Skip, bytes.size());
        Skip -= n;
        bytes.remove_prefix(n);
    }
    Buffer.append(bytes);
    for (;;) {
        const size_t start = FindHeader(Buffer);
        if (start == std::string::npos) {
            // Junk; only what could be the start of a header is kept.
            const size_t keep = std::min(Buffer.size(), HeaderName.size() - 1);
            // Up to 14 bytes stay, one less than the header's name, so that "Content-Le" at the
            // end of one read still joins "ngth:" at the start of the next.
            Buffer.erase(0, Buffer.size() - keep);
            return out;
        }
        Buffer.erase(0, start);
        const size_t end = Buffer.find("\r\n\r\n");
        // A blank line found too far off counts like none at all: the name was probably junk that
        // merely looked like a header.
        if (end == std::string::npos || end > MaxHeader) {
            if (Buffer.size() <= MaxHeader) return out;  // the rest comes later
            // A header that never ends: not one.
            Buffer.erase(0, 1);
            ++DroppedCount;
            continue;
        }
        // For the 7-byte message above, end is 17 and the body starts at 21, past the four bytes
        // of the blank line.
        const std::optional<size_t> length = BodyLength(std::string_view(Buffer).substr(0, end));
        if (!length) {
            Buffer.erase(0, end + 4);
            ++DroppedCount;
            continue;
        }
        const size_t bodyStart = end + 4;
        if (*length > MaxBody) {
            const size_t have = Buffer.size() - bodyStart;
            const size_t drop = std::min(have, *length);
            // With a length of 100000000 and 1000 body bytes held, the 1000 go now and Skip
            // becomes 99999000 for the calls to come. When the whole body is already held, Skip
            // stays 0 and the loop goes on behind it.
            Skip = *length - drop;
            Buffer.erase(0, bodyStart + drop);
            ++DroppedCount;
            if (Skip > 0) return out;
            continue;
        }
        // The header stays in Buffer with the partial body, so the next call finds and reads it
        // again.
        if (Buffer.size() - bodyStart < *length) return out;
        // The last argument turns exceptions off: broken JSON comes back as a discarded value,
        // which is tested below once its bytes are gone from Buffer.
        json message = json::parse(
            Buffer.begin() + static_cast<std::ptrdiff_t>(bodyStart),
            Buffer.begin() + static_cast<std::ptrdiff_t>(bodyStart + *length), nullptr, false);
        Buffer.erase(0, bodyStart + *length);
        if (message.is_discarded() || !message.is_object()) {
            ++DroppedCount;
            continue;
        }
        out.push_back(std::move(message));
    }
}

// --- URIs and columns

namespace {

// The value of one hex digit, or -1, by which PathOfUri knows that a '%' starts no escape.
int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::string PathOfUri(std::string_view uri) {
    constexpr std::string_view scheme = "file://";
    if (uri.substr(0, scheme.size()) != scheme) return {};
    uri.remove_prefix(scheme.size());
    if (uri.empty() || uri.front() != '/') return {};  // a host, or no path
    std::string path;
    for (size_t i = 0; i < uri.size(); ++i) {
        // "%20" gives 2 * 16 + 0 = 32, a blank. A '%' without two hex digits after it is kept as
        // an ordinary character.
        if (uri[i] == '%' && i + 2 < uri.size()) {
            const int hi = HexValue(uri[i + 1]), lo = HexValue(uri[i + 2]);
            if (hi >= 0 && lo >= 0) {
                const char c = static_cast<char>(hi * 16 + lo);
                if (c == '\0') return {};  // no path holds one
                path += c;
                i += 2;
                continue;
            }
        }
        path += uri[i];
    }
    return path;
}

std::string UriOfPath(std::string_view path) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string uri = "file://";
    for (const char ch : path) {
        // Unsigned, because isalnum must not get a negative value and the shift below must not
        // carry a sign into the index.
        const auto c = static_cast<unsigned char>(ch);
        if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
            uri += ch;
        } else {
            // Works byte by byte: a blank (0x20) becomes "%20", and a UTF-8 letter of two bytes
            // becomes two escapes, which PathOfUri joins again.
            uri += '%';
            uri += hex[c >> 4];
            uri += hex[c & 15];
        }
    }
    return uri;
}

namespace {

// The length in bytes of the UTF-8 sequence that starts with c (1 for a
// stray byte, which then counts as one unit).
size_t SequenceLength(unsigned char c) {
    if (c >= 0xF0 && c <= 0xF4) return 4;
    if (c >= 0xE0) return 3;
    if (c >= 0xC2 && c < 0xE0) return 2;
    return 1;
}

}  // namespace

// Walks whole characters until enough units are counted. In "aéb", 2 units end at byte 3, as é
// takes two bytes but one unit. A four-byte character counts two units, so a column between them
// lands behind it; one past the end gives the line's length.
int Utf16ToByte(std::string_view line, int units) {
    size_t at = 0;
    int counted = 0;
    while (at < line.size() && counted < units) {
        // The minimum keeps a sequence cut off by the line's end from carrying the offset past it.
        const size_t n =
            std::min(SequenceLength(static_cast<unsigned char>(line[at])), line.size() - at);
        counted += n == 4 ? 2 : 1;
        at += n;
    }
    return static_cast<int>(at);
}

// The reverse walk, up to a byte offset clamped to the line. An offset inside a character counts
// that character whole: in "aéb", bytes 2 and 3 both give 2 units.
int ByteToUtf16(std::string_view line, int bytes) {
    const size_t upto = std::min(line.size(), static_cast<size_t>(std::max(bytes, 0)));
    size_t at = 0;
    int units = 0;
    while (at < upto) {
        const size_t n =
            std::min(SequenceLength(static_cast<unsigned char>(line[at])), line.size() - at);
        units += n == 4 ? 2 : 1;
        at += n;
    }
    return units;
}

// --- decoding

namespace {

std::string StringAt(const json& object, const char* key) {
    if (!object.is_object()) return {};
    const auto it = object.find(key);
    return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Lines, columns and kinds all pass here: a fraction, a negative number or one too large for int
// counts as absent, so callers can cast the result to size_t without a check of their own.
std::optional<int> IntAt(const json& object, const char* key) {
    if (!object.is_object()) return std::nullopt;
    const auto it = object.find(key);
    if (it == object.end() || !it->is_number_integer()) return std::nullopt;
    const auto v = it->get<int64_t>();
    if (v < 0 || v > 0x7fffffff) return std::nullopt;
    return static_cast<int>(v);
}

std::optional<TLspPosition> DecodePosition(const json& position) {
    const auto line = IntAt(position, "line");
    const auto column = IntAt(position, "character");
    if (!line || !column) return std::nullopt;
    return TLspPosition{*line, *column};
}

// The pointer leads into the object given, so it holds only as long as that JSON value lives
// unchanged.
const json* Member(const json& object, const char* key) {
    if (!object.is_object()) return nullptr;
    const auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

}  // namespace

std::optional<TLspRange> DecodeRange(const json& range) {
    const json* start = Member(range, "start");
    const json* end = Member(range, "end");
    if (!start || !end) return std::nullopt;
    const auto s = DecodePosition(*start);
    const auto e = DecodePosition(*end);
    if (!s || !e) return std::nullopt;
    return TLspRange{*s, *e};
}

// An empty file tells the caller to ignore the notice. A file with an empty list is a real answer:
// the server has no complaints left there.
std::vector<TLspDiagnostic> DecodeDiagnostics(const json& params, std::string& file) {
    std::vector<TLspDiagnostic> all;
    file = PathOfUri(StringAt(params, "uri"));
    const json* list = Member(params, "diagnostics");
    if (file.empty() || !list || !list->is_array()) {
        file.clear();
        return all;
    }
    for (const json& d : *list) {
        const json* range = Member(d, "range");
        const auto r = range ? DecodeRange(*range) : std::nullopt;
        // A diagnostic without a usable range has no place to be shown, so it alone is left out
        // and the others stay.
        if (!r) continue;
        TLspDiagnostic diagnostic;
        diagnostic.Range = *r;
        // A missing severity, or one outside 1 to 4, is taken as an error, so the cast below only
        // ever makes a named value.
        const int severity = IntAt(d, "severity").value_or(1);
        diagnostic.Severity = severity >= 1 && severity <= 4
                                  ? static_cast<TLspDiagnostic::TSeverity>(severity)
                                  : TLspDiagnostic::TSeverity::Error;
        diagnostic.Message = StringAt(d, "message");
        all.push_back(std::move(diagnostic));
    }
    return all;
}

namespace {

// Folds the protocol's many completion kinds into the few the editor tells apart. Numbers not
// listed, and the 0 that stands for a missing kind, become Other.
TLspCompletion::TKind KindOf(int kind) {
    using K = TLspCompletion::TKind;
    switch (kind) {
        case 1:
            return K::Macro;  // clangd's kind for a macro is plain text
        case 2:
        case 3:
        case 4:
            return K::Function;
        case 5:
        case 10:
            return K::Field;
        case 6:
        case 12:
        case 20:
        case 21:
            return K::Variable;
        case 7:
        case 8:
        case 13:
        case 22:
        case 25:
            return K::Type;
        case 14:
            return K::Keyword;
        default:
            return K::Other;
    }
}

// clangd puts a blank or a dot before a label (whether choosing it adds an
// #include); the list shows the name alone.
std::string TrimLabel(std::string label) {
    static constexpr std::string_view bullet = "\xE2\x80\xA2";  // U+2022
    if (label.rfind(bullet, 0) == 0) label.erase(0, bullet.size());
    const size_t first = label.find_first_not_of(" \t");
    // A label of nothing but blanks becomes empty, and DecodeCompletions then skips the item.
    label.erase(0, first == std::string::npos ? label.size() : first);
    return label;
}

}  // namespace

std::vector<TLspCompletion> DecodeCompletions(const json& result) {
    std::vector<TLspCompletion> items;
    const json* list = &result;
    // The answer is either the bare array or an object that holds it under "items"; null, for no
    // completions, is neither and gives an empty list.
    if (result.is_object()) list = Member(result, "items");
    if (!list || !list->is_array()) return items;
    for (const json& item : *list) {
        TLspCompletion c;
        c.Label = TrimLabel(StringAt(item, "label"));
        if (c.Label.empty()) continue;
        // The text to insert is taken from the edit first, then from insertText, then from the
        // label. Only the edit's text is used, not its range.
        const json* edit = Member(item, "textEdit");
        if (edit && edit->is_object() && Member(*edit, "newText"))
            c.Insert = StringAt(*edit, "newText");
        else if (Member(item, "insertText"))
            c.Insert = StringAt(item, "insertText");
        else
            c.Insert = c.Label;
        c.Insert = TrimLabel(c.Insert);
        if (c.Insert.empty()) c.Insert = c.Label;
        c.Detail = StringAt(item, "detail");
        c.Kind = KindOf(IntAt(item, "kind").value_or(0));
        items.push_back(std::move(c));
    }
    return items;
}

std::vector<TLspLocation> DecodeLocations(const json& result) {
    std::vector<TLspLocation> out;
    auto one = [&out](const json& l) {
        // A Location, or a LocationLink (whose name's range is where to go).
        std::string uri = StringAt(l, "uri");
        const json* range = Member(l, "range");
        if (uri.empty()) {
            uri = StringAt(l, "targetUri");
            range = Member(l, "targetSelectionRange");
            if (!range) range = Member(l, "targetRange");
        }
        const std::string file = PathOfUri(uri);
        const auto r = range ? DecodeRange(*range) : std::nullopt;
        if (!file.empty() && r) out.push_back(TLspLocation{file, *r});
    };
    if (result.is_array()) {
        for (const json& l : result) one(l);
    } else if (result.is_object()) {
        one(result);
    }
    return out;
}

namespace {

// Markdown as plain lines: code fences go, and so do heading marks and the
// rules between sections; blank lines at either end go too.
std::string PlainText(const std::string& markdown) {
    std::vector<std::string> lines;
    size_t at = 0;
    // The test includes the size itself, so a text that ends in a line feed yields one more empty
    // line, which is cut off again below.
    while (at <= markdown.size()) {
        size_t end = markdown.find('\n', at);
        if (end == std::string::npos) end = markdown.size();
        std::string line = markdown.substr(at, end - at);
        at = end + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.rfind("```", 0) == 0) continue;
        // A rule becomes a blank line, not nothing, so that the sections it parted stay apart.
        if (line == "---" || line == "***") line.clear();
        if (line.rfind("### ", 0) == 0) line.erase(0, 4);
        lines.push_back(std::move(line));
    }
    while (!lines.empty() && lines.back().empty()) lines.pop_back();
    size_t first = 0;
    while (first < lines.size() && lines[first].empty()) ++first;
    std::string out;
    for (size_t i = first; i < lines.size(); ++i) {
        if (i > first) out += '\n';
        out += lines[i];
    }
    return out;
}

std::string MarkedText(const json& content) {
    if (content.is_string()) return content.get<std::string>();
    if (content.is_object()) return StringAt(content, "value");
    if (content.is_array()) {
        std::string all;
        for (const json& part : content) {
            // An array within the array is passed as null, which gives no text; so the recursion
            // goes one level deep at most, however the server nests its answer.
            const std::string text = MarkedText(part.is_array() ? json() : part);
            if (text.empty()) continue;
            if (!all.empty()) all += "\n";
            all += text;
        }
        return all;
    }
    return {};
}

}  // namespace

std::string DecodeHover(const json& result) {
    const json* contents = Member(result, "contents");
    return contents ? PlainText(MarkedText(*contents)) : std::string();
}

std::string DecodeSignature(const json& result) {
    const json* signatures = Member(result, "signatures");
    if (!signatures || !signatures->is_array() || signatures->empty()) return {};
    const size_t which = static_cast<size_t>(IntAt(result, "activeSignature").value_or(0));
    // An index beyond the list falls back to the first signature, which exists since an empty list
    // has returned above.
    const json& signature = (*signatures)[which < signatures->size() ? which : 0];
    std::string label = StringAt(signature, "label");
    if (label.empty()) return {};
    const auto nl = label.find('\n');
    if (nl != std::string::npos) label.erase(nl);  // one line
    // The signature's own active parameter wins over the one given for the whole answer.
    const std::optional<int> active = IntAt(signature, "activeParameter")
                                          ? IntAt(signature, "activeParameter")
                                          : IntAt(result, "activeParameter");
    const json* parameters = Member(signature, "parameters");
    const bool marked = active && parameters && parameters->is_array() &&
                        static_cast<size_t>(*active) < parameters->size();
    const json* name =
        marked ? Member((*parameters)[static_cast<size_t>(*active)], "label") : nullptr;
    size_t from = std::string::npos, to = 0;
    if (name && name->is_string()) {
        const std::string text = name->get<std::string>();
        // The search starts at the parenthesis, so that a parameter's text is not found in the
        // function's name before it.
        const size_t open = label.find('(');
        from = text.empty() ? std::string::npos
                            : label.find(text, open == std::string::npos ? 0 : open);
        to = from == std::string::npos ? 0 : from + text.size();
    } else if (name && name->is_array() && name->size() == 2 && (*name)[0].is_number_unsigned() &&
               (*name)[1].is_number_unsigned()) {
        const auto a = (*name)[0].get<uint64_t>(), b = (*name)[1].get<uint64_t>();
        // Offsets are taken only when they enclose something within the label, which may have just
        // been cut to one line; otherwise nothing is marked.
        if (a < b && b <= label.size()) {
            from = static_cast<size_t>(a);
            to = static_cast<size_t>(b);
        }
    }
    // clangd writes the result type after the call ("put(char c) -> void");
    // the line shows it in front, as C declares it.
    const size_t arrow = label.rfind(") -> ");
    if (arrow != std::string::npos) {
        // In "put(char c) -> void" the arrow is at 10 and the type starts at 15, which makes "void
        // put(char c)".
        const std::string type = label.substr(arrow + 5);
        label = type + " " + label.substr(0, arrow + 1);
        if (from != std::string::npos && to <= arrow + 1) {
            // The mark moves with the text: "char c" at 4 to 10 shifts by the type's four letters
            // and a blank to 9 to 15, and the result reads "void put([char c])". A mark that
            // reached past the closing parenthesis is given up.
            from += type.size() + 1;
            to += type.size() + 1;
        } else {
            from = std::string::npos;
        }
    }
    if (from == std::string::npos) return label;
    return label.substr(0, from) + "[" + label.substr(from, to - from) + "]" + label.substr(to);
}
