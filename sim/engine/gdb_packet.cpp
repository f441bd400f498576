/*
 * Turns a byte stream into debugger events and payloads back into frames. Feed runs a state
 * machine that keeps its place between calls: it collects the raw body, sums it, reads two
 * checksum digits, and only then has GdbExpand undo escapes and repeats. GdbFrame does the reverse
 * for output, without using run-length. The hex helpers serve payloads that carry binary data as
 * text.
 */
#include "sim/engine/gdb_packet.h"

namespace {

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

constexpr char Digits[] = "0123456789abcdef";

}  // namespace

void TGdbReader::Feed(std::string_view bytes, std::vector<TGdbEvent>& out) {
    for (const char c : bytes) {
        switch (State) {
            case TState::Idle:
                if (c == '$') {
                    State = TState::Body;
                    Raw.clear();
                    Sum = 0;
                    TooLong = false;
                } else if (c == '\x03') {
                    out.push_back({TGdbEvent::TKind::Interrupt, {}});
                } else if (c == '+') {
                    out.push_back({TGdbEvent::TKind::Ack, {}});
                } else if (c == '-') {
                    out.push_back({TGdbEvent::TKind::Nak, {}});
                }
                // Anything else between packets is line noise.
                break;
            case TState::Body:
                if (c == '#') {
                    State = TState::Sum1;
                } else if (c == '$') {
                    // A packet that never ended: the new one counts.
                    out.push_back({TGdbEvent::TKind::Bad, {}});
                    // The state stays Body, so the bytes after this '$' are collected as a fresh
                    // packet.
                    Raw.clear();
                    Sum = 0;
                    TooLong = false;
                } else {
                    // The sum wraps at 256 and covers the bytes as sent, before unescaping: "OK"
                    // gives 0x4F + 0x4B = 0x9A. Bytes beyond MaxPacket are summed but not stored,
                    // which bounds Raw while the end of the packet is still found.
                    Sum = static_cast<uint8_t>(Sum + static_cast<uint8_t>(c));
                    if (Raw.size() < MaxPacket)
                        Raw.push_back(c);
                    else
                        TooLong = true;
                }
                break;
            case TState::Sum1:
            case TState::Sum2: {
                const int d = HexDigit(c);
                if (d < 0) {
                    out.push_back({TGdbEvent::TKind::Bad, {}});
                    // A '$' in place of a checksum digit already opens the next packet; going to
                    // Idle would lose that packet.
                    State = c == '$' ? TState::Body : TState::Idle;
                    Raw.clear();
                    Sum = 0;
                    TooLong = false;
                    break;
                }
                if (State == TState::Sum1) {
                    // For "9a" the first digit gives 0x90 and the second fills the low half,
                    // making 0x9A to compare with Sum.
                    Given = d << 4;
                    State = TState::Sum2;
                    break;
                }
                Given |= d;
                State = TState::Idle;
                std::optional<std::string> data;
                if (!TooLong && Given == Sum) data = GdbExpand(Raw);
                if (data)
                    out.push_back({TGdbEvent::TKind::Packet, std::move(*data)});
                else
                    out.push_back({TGdbEvent::TKind::Bad, {}});
                Raw.clear();
                break;
            }
        }
    }
}

std::optional<std::string> GdbExpand(std::string_view raw) {
    std::string data;
    data.reserve(raw.size());
    for (std::size_t i = 0; i < raw.size(); ++i) {
        const char c = raw[i];
        if (c == '}') {
            if (i + 1 >= raw.size()) return std::nullopt;
            // The byte after '}' is taken whatever it is: "}]" gives 0x5D ^ 0x20 = 0x7D, a literal
            // '}'.
            data.push_back(static_cast<char>(raw[++i] ^ 0x20));
        } else if (c == '*') {
            if (data.empty() || i + 1 >= raw.size()) return std::nullopt;
            // In "0* " the count byte is a space, 32, so 32 - 29 = 3 more zeros follow and the
            // result is "0000". After an escape it is the decoded byte that repeats.
            const int n = static_cast<uint8_t>(raw[++i]) - 29;
            // Without this limit a short body of many repeats could expand far beyond MaxPacket.
            if (n < 0 || data.size() + static_cast<std::size_t>(n) > TGdbReader::MaxPacket)
                return std::nullopt;
            data.append(static_cast<std::size_t>(n), data.back());
        } else {
            data.push_back(c);
        }
    }
    return data;
}

std::string GdbFrame(std::string_view payload) {
    std::string out = "$";
    uint8_t sum = 0;
    auto put = [&](char c) {
        out.push_back(c);
        sum = static_cast<uint8_t>(sum + static_cast<uint8_t>(c));
    };
    for (const char c : payload) {
        // '*' is escaped as well, or the receiver would read it as a repeat. The escape bytes go
        // through put and so count in the checksum; "OK" becomes "$OK#9a".
        if (c == '$' || c == '#' || c == '}' || c == '*') {
            put('}');
            put(static_cast<char>(c ^ 0x20));
        } else {
            put(c);
        }
    }
    out.push_back('#');
    out.push_back(Digits[sum >> 4]);
    out.push_back(Digits[sum & 15]);
    return out;
}

std::string GdbHex(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size() * 2);
    for (const char c : bytes) {
        const auto b = static_cast<uint8_t>(c);
        out.push_back(Digits[b >> 4]);
        out.push_back(Digits[b & 15]);
    }
    return out;
}

std::optional<std::string> GdbUnhex(std::string_view hex) {
    if (hex.size() % 2) return std::nullopt;
    std::string out;
    out.reserve(hex.size() / 2);
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        const int hi = HexDigit(hex[i]), lo = HexDigit(hex[i + 1]);
        // One bad digit discards the whole result, so a caller does not get half-decoded data.
        if (hi < 0 || lo < 0) return std::nullopt;
        out.push_back(static_cast<char>(hi << 4 | lo));
    }
    return out;
}
