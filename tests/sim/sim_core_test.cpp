/*
 * Checks the parts of the simulator that need no running program: the text protocol in both
 * directions, the pacing of simulated against wall time, and the controller table with the texts
 * made from it. Commands and messages go through their formatter and parser and must come back
 * equal, while malformed lines must be refused. The pacer gets its cycle counts and clock readings
 * as plain arguments, so its tests are exact and do not sleep. Its calls build on each other,
 * because a call can move the base that the next one measures from.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sim/controllers.h"
#include "sim/pacer.h"
#include "sim/sim_protocol.h"

namespace {

TEST(SimProtocol, CommandsParseAndFormatBothWays) {
    // The values sit on the edges of what is accepted: ADC channel 15 and 65535 mV are the
    // highest, and 0 mV is allowed for a channel. The path of trace save contains a space, so it
    // has to be taken as the whole rest of the line.
    const std::vector<std::pair<std::string, TSimCommand>> cases{
        {"pause", {TSimCommandKind::Pause}},
        {"resume", {TSimCommandKind::Resume}},
        {"reset", {TSimCommandKind::Reset}},
        {"quit", {TSimCommandKind::Quit}},
        {"pin B0 high", {TSimCommandKind::SetPin, 'B', 0, true}},
        {"pin D7 low", {TSimCommandKind::SetPin, 'D', 7, false}},
        {"trace on", {TSimCommandKind::TraceOn}},
        {"trace off", {TSimCommandKind::TraceOff}},
        {"trace clear", {TSimCommandKind::TraceClear}},
        {"trace save /run/user/1000/tolve x/2 b.trace",
         {TSimCommandKind::TraceSave, 0, 0, false, 0, "/run/user/1000/tolve x/2 b.trace"}},
        {"adc 0 2500", {TSimCommandKind::SetAdc, 0, 0, false, 2500}},
        {"adc 15 65535", {TSimCommandKind::SetAdc, 0, 15, false, 65535}},
        {"adc 3 0", {TSimCommandKind::SetAdc, 0, 3, false, 0}},
        {"aref 3300", {TSimCommandKind::SetAref, 0, 0, false, 3300}},
        {"avcc 5000", {TSimCommandKind::SetAvcc, 0, 0, false, 5000}},
    };
    for (const auto& [text, command] : cases) {
        SCOPED_TRACE(text);
        std::string why;
        // The blanks around the command and the carriage return at its end must not matter to the
        // parser.
        const auto parsed = ParseSimCommand("  " + text + " \r", why);
        ASSERT_TRUE(parsed.has_value()) << why;
        EXPECT_EQ(*parsed, command);
        // Formatting gives the bare text back, so what one side writes the other reads as the same
        // command.
        EXPECT_EQ(FormatSimCommand(command), text);
    }
}

TEST(SimProtocol, BadCommandsSayWhatIsWrong) {
    // Many of these are one step past a valid command: port bit 8, ADC channel 16, 65536 mV, a
    // lower-case port letter, or one word too many. A reference of 0 mV is refused although an ADC
    // input of 0 mV is fine.
    for (const std::string bad :
         {"",          "jump",      "pin",        "pin B8 high", "pin b0 high",  "pin B0 on",
          "pin B0",    "pause now", "trace",      "trace up",    "trace on now", "trace save",
          "adc",       "adc 0",     "adc 16 100", "adc -1 100",  "adc 0 -5",     "adc 0 65536",
          "adc 0 2.5", "aref 0",    "avcc",       "avcc 5 V"}) {
        SCOPED_TRACE(bad);
        std::string why;
        EXPECT_FALSE(ParseSimCommand(bad, why).has_value());
        EXPECT_FALSE(why.empty());
    }
}

TEST(SimProtocol, MessagesReadBackAsWritten) {
    // Two ports with different values in each field, so that swapped fields or a lost second port
    // would show in the comparison.
    const std::vector<TSimPort> ports{{'B', 0x01, 0x21, 0xff, 1234}, {'D', 0, 0x80, 0x7f, 0}};
    const TSimMessage pins = ParseSimMessage(FormatPins(987654321, ports));
    EXPECT_EQ(pins.Kind, TSimMessage::TKind::Pins);
    EXPECT_EQ(pins.Number, 987654321u);
    EXPECT_EQ(pins.Ports, ports);

    const TSimMessage time = ParseSimMessage(FormatTime(5000, 0.734));
    EXPECT_EQ(time.Kind, TSimMessage::TKind::Time);
    EXPECT_EQ(time.Number, 5000u);
    // The factor travels with two decimals, so 0.734 comes back as 0.73.
    EXPECT_DOUBLE_EQ(time.Factor, 0.73);

    // The first word after the state's keyword goes into Text and the whole rest, spaces and
    // parentheses included, into Detail.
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
    // The expected fields of one line each; a field that the line does not carry must read as 0. A
    // bare number after analog is a count, while a number followed by a voltage is a channel. In
    // the saved line the last word is the number, so the path before it may contain spaces.
    const struct {
        const char* Line;
        TSimMessage::TKind Kind;
        std::string Text;
        uint64_t Number;
        uint32_t Millivolts;
        uint64_t Dropped;
    } more[] = {
        {"analog 8", TSimMessage::TKind::Analog, "count", 8, 0, 0},
        {"analog 0", TSimMessage::TKind::Analog, "count", 0, 0, 0},
        {"analog 3 2500", TSimMessage::TKind::Analog, "adc", 3, 2500, 0},
        {"analog aref 3300", TSimMessage::TKind::Analog, "aref", 0, 3300, 0},
        {"analog avcc 5000", TSimMessage::TKind::Analog, "avcc", 0, 5000, 0},
        {"trace on 1048576 77", TSimMessage::TKind::Trace, "on", 1048576, 0, 77},
        {"trace off 0 0", TSimMessage::TKind::Trace, "off", 0, 0, 0},
        {"trace saved /tmp/a b/t.trace 42", TSimMessage::TKind::TraceSaved, "/tmp/a b/t.trace", 42,
         0, 0},
    };
    for (const auto& c : more) {
        SCOPED_TRACE(c.Line);
        const TSimMessage m = ParseSimMessage(c.Line);
        EXPECT_EQ(m.Kind, c.Kind);
        EXPECT_EQ(m.Text, c.Text);
        EXPECT_EQ(m.Number, c.Number);
        EXPECT_EQ(m.Millivolts, c.Millivolts);
        EXPECT_EQ(m.Dropped, c.Dropped);
    }
    EXPECT_EQ(FormatTraceState(true, 12, 3), "trace on 12 3");
    // Lines with missing, extra or non-numeric fields become Unknown as a whole instead of a
    // message that is half filled in.
    for (const char* garbage :
         {"", "pins 1 B 01", "pins 1 B zz 00 00 0", "mcu x", "what", "analog", "analog x 5",
          "analog 1 2 3", "trace on 1", "trace maybe 1 2", "trace saved 12", "trace on x 0"})
        EXPECT_EQ(ParseSimMessage(garbage).Kind, TSimMessage::TKind::Unknown) << garbage;
}

TEST(SimPacer, NeverRunsAheadAndGivesUpTimeItCannotMakeUp) {
    TPacer p(16'000'000);
    // Ties cycle 1000 to the wall time of 1 s; the results below count from this pair.
    p.Rebase(1000, 1'000'000'000);
    EXPECT_EQ(p.Allowed(1000, 1'000'000'000), 1000u);
    EXPECT_EQ(p.Allowed(1000, 1'001'000'000), 1000u + 16'000) << "1 ms is 16000 cycles";
    // At 1 ms after the base cycle 17000 is allowed. Cycle 33000 is due at 2 ms, so 1 ms is left
    // to wait; cycle 9000 is already overdue and needs no wait.
    EXPECT_EQ(p.WaitNs(1000u + 32'000, 1'001'000'000), 1'000'000u) << "the next ms is due in 1 ms";
    EXPECT_EQ(p.WaitNs(1000u + 8'000, 1'001'000'000), 0u);

    // A second passes with the simulation stuck at the same cycle: only the
    // last 20 ms may be made up, never the whole second at once.
    const uint64_t allowed = p.Allowed(17'000, 2'001'000'000);
    EXPECT_EQ(allowed, 17'000u + 320'000);
    EXPECT_EQ(p.Allowed(allowed, 2'001'000'000), allowed) << "and from there on real time again";
    // The capped call moved the base, so one more millisecond adds 16000 cycles and none of the
    // time given up comes back.
    EXPECT_EQ(p.Allowed(allowed, 2'002'000'000), allowed + 16'000);
}

TEST(SimPacer, FactorIsSimulatedOverWallTime) {
    TPacer p(8'000'000);
    p.Rebase(0, 0);
    EXPECT_DOUBLE_EQ(p.Factor(8'000'000, 1'000'000'000), 1.0);
    // Between the two calls 4 million cycles ran in 1 s, half of the 8 MHz clock. Measured from
    // the start it would be 12 million in 2 s, 0.75.
    EXPECT_DOUBLE_EQ(p.Factor(12'000'000, 2'000'000'000), 0.5) << "each call measures anew";
    EXPECT_EQ(CyclesToUs(16'000'000, 16'000'000), 1'000'000u);
    // Multiplying 2^60 by a million first would not fit in 64 bits. The result is 2^60 / 20,
    // rounded down.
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
    // The speed is clock / (16 * (UBRR + 1)), with 8 in place of 16 when U2X is set, rounded to
    // the nearest: 16000000 / (16 * 416) is 2403.8 and gives 2404. UBRRH holds the bits above the
    // low eight, so 0x01 and 0x9f make 415. With neither receiver nor transmitter enabled the
    // speed is 0.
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
}

// Every controller with a core of the simulator library, from the table:
// the old four as they always were, and the boards after the Uno with
// their ports, pins, UART and program counter.
TEST(SimControllers, TakenFromTheControllerTable) {
    struct TCase {
        const char* Mcu;
        std::string Ports;
        std::vector<uint8_t> Pins;
        int Uart;  // its number; -1 unnumbered, -2 none
        uint16_t RamStart, RamEnd;
        uint8_t PcBytes;
    };
    // Each mask has a bit for every pin that the port really has: 0x7F on port C of the ATmega8 is
    // PC0 to PC6, 0xC0 on the ATmega32U4 is PC6 and PC7. RamEnd is the last valid address, so
    // 0x100 to 0x8FF is 2048 bytes.
    const std::vector<TCase> cases{
        {"attiny2313", "ABD", {0x07, 0xFF, 0x7F}, -1, 0x60, 0xDF, 2},
        {"atmega8", "BCD", {0xFF, 0x7F, 0xFF}, -1, 0x60, 0x45F, 2},
        {"atmega168", "BCD", {0xFF, 0x7F, 0xFF}, 0, 0x100, 0x4FF, 2},
        {"atmega328p", "BCD", {0xFF, 0x7F, 0xFF}, 0, 0x100, 0x8FF, 2},
        {"attiny85", "B", {0x3F}, -2, 0x60, 0x25F, 2},
        {"attiny13a", "B", {0x3F}, -2, 0x60, 0x9F, 2},
        {"atmega32u4", "BCDEF", {0xFF, 0xC0, 0xFF, 0x44, 0xF3}, 1, 0x100, 0xAFF, 2},
        {"atmega2560",
         "ABCDEFGHJKL",
         {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x3F, 0xFF, 0xFF, 0xFF, 0xFF},
         0,
         0x200,
         0x21FF,
         3},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Mcu);
        const auto m = FindSimController(c.Mcu);
        // The optional is dereferenced below, so a missing controller has to end the test here.
        ASSERT_TRUE(m.has_value());
        EXPECT_EQ(m->Name, c.Mcu);
        EXPECT_EQ(m->Ports, c.Ports);
        EXPECT_EQ(m->Pins, c.Pins);
        EXPECT_EQ(m->Uart ? m->Uart->Number : -2, c.Uart);
        EXPECT_EQ(m->RamStart, c.RamStart);
        EXPECT_EQ(m->RamEnd, c.RamEnd);
        EXPECT_EQ(m->PcBytes, c.PcBytes);
        // The letter is '0' for an unnumbered UART and also without any UART; a caller has to look
        // at Uart to tell these cases apart.
        EXPECT_EQ(m->UartLetter(), c.Uart == 1 ? '1' : '0');
        // Of these controllers the ATmega32U4 alone runs with something missing, and says so.
        EXPECT_EQ(m->Missing.empty(), std::string(c.Mcu) != "atmega32u4") << m->Missing;
    }
    EXPECT_EQ(FindSimController("ATmega328P")->Name, "atmega328p") << "any case";
    // What cannot run says why.
    EXPECT_FALSE(FindSimController("atmega16m1"));
    // Three reasons are told apart: a core that fails, a known controller without a core, and a
    // name that is not known at all. A controller that can run gives an empty text.
    EXPECT_EQ(WhyNotSimulated("atmega16m1"),
              "the simulator library's ATmega16M1 fails as it starts, so it cannot be simulated");
    EXPECT_FALSE(FindSimController("attiny1634"));
    EXPECT_EQ(WhyNotSimulated("attiny1634"), "the simulator library has no ATtiny1634");
    EXPECT_EQ(WhyNotSimulated("atmega9999"), "unknown controller 'atmega9999'");
    EXPECT_EQ(WhyNotSimulated("atmega2560"), "");
    // Compact: the variants of a number after its first.
    const std::string names = SimControllerNames();
    for (const char* part : {"attiny13/a, ", "attiny85, ", "atmega8, ", "atmega48/p/pa, ",
                             "atmega328/p, ", "atmega2560"})
        EXPECT_NE(names.find(part), std::string::npos) << part << " in " << names;
    EXPECT_EQ(names.find("atmega16m1"), std::string::npos);
}

TEST(SimControllers, TheMonitorsLinkNamesTheUart) {
    EXPECT_EQ(SimulatorLinkText("atmega328p"), "UART 0 of the simulated ATmega328P");
    EXPECT_EQ(SimulatorLinkText("atmega32u4"), "UART 1 of the simulated ATmega32U4");
    EXPECT_EQ(SimulatorLinkText("atmega8"), "UART of the simulated ATmega8");
    EXPECT_EQ(SimulatorLinkText("attiny85"), "no UART on the simulated ATtiny85");
    // An empty controller name still gets a usable text, and counts as having a UART below.
    EXPECT_EQ(SimulatorLinkText(""), "UART of the simulated board");
    EXPECT_FALSE(SimulatorHasUart("attiny85"));
    EXPECT_TRUE(SimulatorHasUart("atmega32u4"));
    EXPECT_TRUE(SimulatorHasUart("")) << "no controller: its start says why";
}

}  // namespace
