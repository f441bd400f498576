// The framing of the debug link: what a stream of bytes from a debugger
// becomes, and what the stub's replies look like on the wire.
#include "sim/engine/gdb_packet.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

// Events in a failure message, readable.
void PrintTo(const TGdbEvent& e, std::ostream* os) {
    // Indexed by the value of Kind, so the names must stand in the order of TKind's values.
    static const char* const Names[] = {"Packet", "Interrupt", "Ack", "Nak", "Bad"};
    *os << Names[static_cast<int>(e.Kind)] << " \"" << e.Data << "\"";
}

namespace {

using K = TGdbEvent::TKind;

// A fresh reader for each call, so nothing is carried over from one stream to the next.
std::vector<TGdbEvent> Read(const std::string& bytes) {
    TGdbReader r;
    std::vector<TGdbEvent> out;
    r.Feed(bytes, out);
    return out;
}

TEST(GdbPacket, StreamsBecomeEvents) {
    // Checksums cover the bytes as sent, before unescaping and expanding. After } a byte is XORed
    // with 0x20, so } and 0x03 give #. After * the count is the character less 29: a space, 32,
    // adds three copies, and "0* " becomes "0000".
    const struct {
        const char* Name;
        std::string Bytes;
        std::vector<TGdbEvent> Want;
    } cases[] = {
        {"plain packet", "$g#67", {{K::Packet, "g"}}},
        {"upper-case checksum", "$m800100,4#F6", {{K::Packet, "m800100,4"}}},
        {"empty packet", "$#00", {{K::Packet, ""}}},
        {"wrong checksum", "$g#68", {{K::Bad, ""}}},
        {"checksum not hex", "$g#6z", {{K::Bad, ""}}},
        {"acks and the interrupt", "+-\x03", {{K::Ack, ""}, {K::Nak, ""}, {K::Interrupt, ""}}},
        {"junk between packets", "xyz\n$?#3fqq", {{K::Packet, "?"}}},
        {"escaped bytes", "$X0,2:}]}\x03#7a", {{K::Packet, "X0,2:}#"}}},
        {"run-length", "$0* #7a", {{K::Packet, "0000"}}},
        {"run-length of nothing", "$* #4a", {{K::Bad, ""}}},
        {"escape at the end", "$a}#de", {{K::Bad, ""}}},
        {"a packet cut by a new one", "$ab$g#67", {{K::Bad, ""}, {K::Packet, "g"}}},
        {"0x03 inside a packet is data", "$\x03#03", {{K::Packet, "\x03"}}},
    };
    for (const auto& c : cases) EXPECT_EQ(Read(c.Bytes), c.Want) << c.Name;
}

TEST(GdbPacket, PacketsMayComeInPieces) {
    const std::string stream = "+$qSupported:swbreak+#8b\x03$c#63";
    std::vector<TGdbEvent> whole = Read(stream);
    ASSERT_EQ(whole.size(), 4u);
    // Each piece size from one byte up to one less than the stream, so cuts also fall inside a
    // packet and its checksum. The reader has to keep its state between calls to Feed.
    for (std::size_t piece = 1; piece < stream.size(); ++piece) {
        TGdbReader r;
        std::vector<TGdbEvent> out;
        for (std::size_t at = 0; at < stream.size(); at += piece)
            r.Feed(stream.substr(at, piece), out);
        EXPECT_EQ(out, whole) << "in pieces of " << piece;
    }
}

TEST(GdbPacket, AnOverlongPacketIsDroppedAndTheNextOneRead) {
    std::string big = "$" + std::string(TGdbReader::MaxPacket + 10, 'a') + "#00";
    const auto out = Read(big + "$g#67");
    // Exactly two events: the rest of the overlong packet must not turn into further ones.
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].Kind, K::Bad);
    EXPECT_EQ(out[1], (TGdbEvent{K::Packet, "g"}));
    // A repeat may not blow a small packet up past the limit either.
    std::string repeats = "a";
    // Each "*~" adds 126 - 29 = 97 copies, so 401 bytes on the wire would expand to 19401.
    for (int i = 0; i < 200; ++i) repeats += "*~";
    // The repeats carry a correct checksum, so that Bad can only come from the length.
    const auto sum = [](const std::string& s) {
        unsigned v = 0;
        for (const char c : s) v += static_cast<unsigned char>(c);
        char buf[3];
        std::snprintf(buf, sizeof buf, "%02x", v & 0xFF);
        return std::string(buf);
    };
    EXPECT_EQ(Read("$" + repeats + "#" + sum(repeats))[0].Kind, K::Bad);
}

TEST(GdbPacket, EveryByteSurvivesFramingAndReading) {
    std::string all;
    // The counter is an int because an 8-bit one would not reach 256 and the loop would not end.
    for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
    const std::string framed = GdbFrame(all);
    // Nothing in the body that ends or starts a packet.
    EXPECT_EQ(framed.find('#'), framed.size() - 3);
    EXPECT_EQ(framed.rfind('$'), 0u);
    EXPECT_EQ(Read(framed), (std::vector<TGdbEvent>{{K::Packet, all}}));
    EXPECT_EQ(GdbFrame("OK"), "$OK#9a");
}

TEST(GdbPacket, HexBothWays) {
    // The length is given because the string starts with a zero byte, which would end a plain C
    // string.
    EXPECT_EQ(GdbHex(std::string("\x00\x7f\xff", 3)), "007fff");
    EXPECT_EQ(GdbUnhex("007FfF"), std::string("\x00\x7f\xff", 3));
    EXPECT_EQ(GdbUnhex("abc"), std::nullopt);
    EXPECT_EQ(GdbUnhex("0g"), std::nullopt);
    // Empty input is valid and gives an empty string, unlike the odd length and the bad digit
    // above.
    EXPECT_EQ(GdbUnhex(""), std::string());
}

}  // namespace
