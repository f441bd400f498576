#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sim/controllers.h"
#include "sim/pacer.h"
#include "sim/sim_protocol.h"

namespace {

TEST(SimProtocol, CommandsParseAndFormatBothWays) {
    const std::vector<std::pair<std::string, TSimCommand>> cases{
        {"pause", {TSimCommandKind::Pause}},
        {"resume", {TSimCommandKind::Resume}},
        {"reset", {TSimCommandKind::Reset}},
        {"quit", {TSimCommandKind::Quit}},
        {"pin B0 high", {TSimCommandKind::SetPin, 'B', 0, true}},
        {"pin D7 low", {TSimCommandKind::SetPin, 'D', 7, false}},
    };
    for (const auto& [text, command] : cases) {
        SCOPED_TRACE(text);
        std::string why;
        const auto parsed = ParseSimCommand("  " + text + " \r", why);
        ASSERT_TRUE(parsed.has_value()) << why;
        EXPECT_EQ(*parsed, command);
        EXPECT_EQ(FormatSimCommand(command), text);
    }
}

TEST(SimProtocol, BadCommandsSayWhatIsWrong) {
    for (const std::string bad :
         {"", "jump", "pin", "pin B8 high", "pin b0 high", "pin B0 on", "pin B0", "pause now"}) {
        SCOPED_TRACE(bad);
        std::string why;
        EXPECT_FALSE(ParseSimCommand(bad, why).has_value());
        EXPECT_FALSE(why.empty());
    }
}

TEST(SimProtocol, MessagesReadBackAsWritten) {
    const std::vector<TSimPort> ports{{'B', 0x01, 0x21, 0xff, 1234}, {'D', 0, 0x80, 0x7f, 0}};
    const TSimMessage pins = ParseSimMessage(FormatPins(987654321, ports));
    EXPECT_EQ(pins.Kind, TSimMessage::TKind::Pins);
    EXPECT_EQ(pins.Number, 987654321u);
    EXPECT_EQ(pins.Ports, ports);

    const TSimMessage time = ParseSimMessage(FormatTime(5000, 0.734));
    EXPECT_EQ(time.Kind, TSimMessage::TKind::Time);
    EXPECT_EQ(time.Number, 5000u);
    EXPECT_DOUBLE_EQ(time.Factor, 0.73);

    const TSimMessage stopped = ParseSimMessage("state stopped jump outside flash (after 0x0080)");
    EXPECT_EQ(stopped.Kind, TSimMessage::TKind::State);
    EXPECT_EQ(stopped.Text, "stopped");
    EXPECT_EQ(stopped.Detail, "jump outside flash (after 0x0080)");

    const TSimMessage mcu = ParseSimMessage("mcu atmega328p 16000000 elf");
    EXPECT_EQ(mcu.Kind, TSimMessage::TKind::Mcu);
    EXPECT_EQ(mcu.Text, "atmega328p");
    EXPECT_EQ(mcu.Number, 16000000u);
    EXPECT_EQ(mcu.Detail, "elf");

    EXPECT_EQ(ParseSimMessage("uart /dev/pts/7").Text, "/dev/pts/7");
    const TSimMessage gdb = ParseSimMessage("gdb /run/user/1000/tolve-sim-x y/gdb");
    EXPECT_EQ(gdb.Kind, TSimMessage::TKind::Gdb);
    EXPECT_EQ(gdb.Text, "/run/user/1000/tolve-sim-x y/gdb");
    EXPECT_EQ(ParseSimMessage("baud 9615").Number, 9615u);
    EXPECT_EQ(ParseSimMessage("error no such port").Text, "no such port");
    for (const char* garbage : {"", "pins 1 B 01", "pins 1 B zz 00 00 0", "mcu x", "what"})
        EXPECT_EQ(ParseSimMessage(garbage).Kind, TSimMessage::TKind::Unknown) << garbage;
}

TEST(SimPacer, NeverRunsAheadAndGivesUpTimeItCannotMakeUp) {
    TPacer p(16'000'000);
    p.Rebase(1000, 1'000'000'000);
    EXPECT_EQ(p.Allowed(1000, 1'000'000'000), 1000u);
    EXPECT_EQ(p.Allowed(1000, 1'001'000'000), 1000u + 16'000) << "1 ms is 16000 cycles";
    EXPECT_EQ(p.WaitNs(1000u + 32'000, 1'001'000'000), 1'000'000u) << "the next ms is due in 1 ms";
    EXPECT_EQ(p.WaitNs(1000u + 8'000, 1'001'000'000), 0u);

    // A second passes with the simulation stuck at the same cycle: only the
    // last 20 ms may be made up, never the whole second at once.
    const uint64_t allowed = p.Allowed(17'000, 2'001'000'000);
    EXPECT_EQ(allowed, 17'000u + 320'000);
    EXPECT_EQ(p.Allowed(allowed, 2'001'000'000), allowed) << "and from there on real time again";
    EXPECT_EQ(p.Allowed(allowed, 2'002'000'000), allowed + 16'000);
}

TEST(SimPacer, FactorIsSimulatedOverWallTime) {
    TPacer p(8'000'000);
    p.Rebase(0, 0);
    EXPECT_DOUBLE_EQ(p.Factor(8'000'000, 1'000'000'000), 1.0);
    EXPECT_DOUBLE_EQ(p.Factor(12'000'000, 2'000'000'000), 0.5) << "each call measures anew";
    EXPECT_EQ(CyclesToUs(16'000'000, 16'000'000), 1'000'000u);
    EXPECT_EQ(CyclesToUs(uint64_t{1} << 60, 20'000'000), 57646075230342348u) << "no overflow";
}

TEST(SimControllers, UartSpeedFromTheRegisters) {
    const auto m328 = *FindSimController("atmega328p");
    const auto m8 = *FindSimController("atmega8");
    const auto t2313 = *FindSimController("attiny2313");
    struct TCase {
        TSimController C;
        uint8_t Ucsra, Ucsrb, Ubrrl, Ubrrh;
        uint64_t Clock;
        uint32_t Baud;
    };
    const std::vector<TCase> cases{
        {m328, 0x00, 0x18, 103, 0, 16'000'000, 9615},      // 9600 at 16 MHz
        {m328, 0x02, 0x08, 16, 0, 16'000'000, 117647},     // 115200 with U2X
        {m328, 0x00, 0x00, 103, 0, 16'000'000, 0},         // UART off
        {m328, 0x00, 0x10, 0x9f, 0x01, 16'000'000, 2404},  // UBRR 415: 2400
        {m8, 0x00, 0x18, 51, 0x00, 8'000'000, 9615},
        {m8, 0x00, 0x18, 0xa0, 0x01, 16'000'000, 2398},  // UBRR 416: 2400
        {t2313, 0x00, 0x08, 12, 0, 1'000'000, 4808},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.C.Name) + " " + std::to_string(c.Baud));
        EXPECT_EQ(UartBaud(c.C, c.Ucsra, c.Ucsrb, c.Ubrrl, c.Ubrrh, c.Clock), c.Baud);
    }
    EXPECT_FALSE(FindSimController("atmega2560").has_value());
}

}  // namespace
