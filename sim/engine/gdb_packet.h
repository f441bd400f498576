// The framing of the gdb remote serial protocol: packets "$data#cs" with a
// two-digit checksum, acks '+' and '-', the interrupt byte 0x03, escapes
// ('}' then the byte xor 0x20) and run-length ("c*n": n - 29 more of c).
// Pure: bytes in, events out; no input can make it fail or grow without
// bound.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct TGdbEvent {
    enum class TKind {
        Packet,     // Data: the payload, unescaped and expanded
        Interrupt,  // 0x03 between packets: stop the running program
        Ack,        // '+'
        Nak,        // '-': send the last packet again
        Bad,        // a packet with a wrong checksum or a broken body: answer '-'
    } Kind = TKind::Packet;
    std::string Data;

    friend bool operator==(const TGdbEvent&, const TGdbEvent&) = default;
};

class TGdbReader {
public:
    // The longest packet taken; a longer one is dropped as Bad.
    static constexpr std::size_t MaxPacket = 16 * 1024;

    // Takes the next bytes of the stream; the events they finish are
    // appended to out, in order. A packet may come in many pieces.
    void Feed(std::string_view bytes, std::vector<TGdbEvent>& out);

private:
    enum class TState { Idle, Body, Sum1, Sum2 } State = TState::Idle;
    std::string Raw;
    uint8_t Sum = 0;
    int Given = 0;
    bool TooLong = false;
};

// A payload framed as a packet, with '$', '#', '}' and '*' escaped.
std::string GdbFrame(std::string_view payload);
// The payload of a packet with escapes and run-length expanded; nothing
// when it is broken (an escape or a repeat with nothing to act on).
std::optional<std::string> GdbExpand(std::string_view raw);

std::string GdbHex(std::string_view bytes);
// Hex digits as bytes; nothing for an odd count or a non-hex digit.
std::optional<std::string> GdbUnhex(std::string_view hex);
