// Recording what the pins did, and the analog inputs, with real programs
// built by the installed avr-gcc: the engine in this process for the
// timings, tolve-sim itself for its commands.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "sim/engine/engine.h"
#include "sim/pin_trace.h"
#include "sim/sim_protocol.h"
#include "sim_process.h"
#include "toolchain/real_tools.h"

namespace {

using namespace std::chrono_literals;

constexpr uint64_t Hz = 16'000'000;

class TraceRun : public ::testing::Test {
protected:
    void SetUp() override { REQUIRE_REAL_TOOL("avr-gcc"); }

    // Builds source at 16 MHz; the ELF's path.
    std::string Build(const std::string& name, const std::string& source,
                      const std::string& mcu = "atmega328p") {
        const auto c = Dir.Path / (name + ".c");
        const auto elf = Dir.Path / (name + ".elf");
        std::ofstream(c) << source;
        const std::string cmd = "avr-gcc -mmcu=" + mcu + " -DF_CPU=16000000UL -Os -o '" +
                                elf.string() + "' '" + c.string() + "' 2>&1";
        EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
        return elf.string();
    }

    void Load(const std::string& elf, const std::string& mcu = "atmega328p") {
        std::string error;
        ASSERT_TRUE(Engine.Load({elf, mcu, Hz}, error)) << error;
    }

    // The cycles at which bit of port 0 (B) changed, from the trace.
    std::vector<uint64_t> Edges(int bit) const {
        const TPinTrace& t = *Engine.Trace();
        std::vector<uint64_t> edges;
        uint8_t last = t.StartLevels.at(0);
        for (std::size_t i = 0; i < t.Size(); ++i) {
            if (t[i].Kind != TPinEvent::Levels || t[i].Port != 0) continue;
            if ((t[i].Value ^ last) >> bit & 1) edges.push_back(t[i].Cycle);
            last = t[i].Value;
        }
        return edges;
    }

    TScratchDir Dir;
    TSimEngine Engine;
};

TEST_F(TraceRun, AOneKilohertzToggleIsHalfAMillisecondAnEdge) {
    Load(Build("khz", R"(
#include <avr/io.h>
#include <util/delay.h>
int main(void) { DDRB = 1 << 5; for (;;) { PORTB ^= 1 << 5; _delay_ms(0.5); } }
)"));
    Engine.RunUntil(Hz / 1000);  // past the start-up code
    ASSERT_EQ(Engine.Trace(), nullptr) << "no ring before recording starts";
    Engine.SetRecording(true);
    Engine.RunUntil(Engine.Cycle() + Hz / 10);  // 100 ms: 200 edges
    ASSERT_TRUE(Engine.Stopped().empty()) << Engine.Stopped();
    const TPinTrace& t = *Engine.Trace();
    EXPECT_EQ(t.Ports, "BCD");
    EXPECT_EQ(t.ClockHz, Hz);
    EXPECT_EQ(t.StartDdr.at(0), 0x20);
    const std::vector<uint64_t> edges = Edges(5);
    ASSERT_GE(edges.size(), 199u);
    EXPECT_LE(edges.size(), 201u);
    // _delay_ms(0.5) spins exactly 8000 cycles; the loop around it (load,
    // exclusive or, store, jump back) adds a handful more, so every half
    // period lies between 0.500 ms and 0.500 ms + 1 us (16 cycles).
    for (std::size_t i = 1; i < edges.size(); ++i) {
        const uint64_t half = edges[i] - edges[i - 1];
        ASSERT_GE(half, 8'000u) << "edge " << i;
        ASSERT_LE(half, 8'016u) << "edge " << i;
    }
    const double meanMs = static_cast<double>(edges.back() - edges.front()) /
                          static_cast<double>(edges.size() - 1) * 1000.0 / Hz;
    EXPECT_NEAR(meanMs, 0.500, 0.001);
    EXPECT_EQ(t.Dropped(), 0u);
    // Only PB5 moves: no event for a port that stayed as it was.
    for (std::size_t i = 0; i < t.Size(); ++i) EXPECT_EQ(t[i].Port, 0) << "event " << i;

    // Off: nothing more is kept; on again: the record goes on where it was.
    const std::size_t kept = t.Size();
    Engine.SetRecording(false);
    Engine.RunUntil(Engine.Cycle() + Hz / 100);
    EXPECT_EQ(t.Size(), kept);
    Engine.SetRecording(true);
    Engine.RunUntil(Engine.Cycle() + Hz / 100);
    EXPECT_GT(t.Size(), kept + 15);
    Engine.ClearTrace();
    EXPECT_EQ(t.Size(), 0u);
    EXPECT_EQ(t.StartCycle, Engine.Cycle());
}

TEST_F(TraceRun, UartBytesAreKeptWithTheirCycles) {
    Load(Build("hi", R"(
#include <avr/io.h>
static void put(char c) { while (!(UCSR0A & (1 << UDRE0))); UDR0 = c; }
int main(void) {
    UBRR0H = 0; UBRR0L = 103;  /* 9600 (9615) at 16 MHz */
    UCSR0B = 1 << TXEN0;
    UCSR0C = 3 << UCSZ00;
    put('h'); put('i');
    for (;;);
}
)"));
    Engine.SetRecording(true);
    Engine.RunUntil(Hz / 100);
    std::vector<TPinEvent> sent;
    for (std::size_t i = 0; i < Engine.Trace()->Size(); ++i)
        if ((*Engine.Trace())[i].Kind == TPinEvent::UartOut) sent.push_back((*Engine.Trace())[i]);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].Value, 'h');
    EXPECT_EQ(sent[1].Value, 'i');
    EXPECT_EQ(sent[0].Port, 0) << "UART 0";
    // One frame of ten bits (start, eight, stop) at 9615 baud is 1.040 ms:
    // the second byte goes once the first is out, a few cycles of the
    // program's wait loop later, so within 1 us.
    const double apartMs = static_cast<double>(sent[1].Cycle - sent[0].Cycle) * 1000.0 / Hz;
    EXPECT_NEAR(apartMs, 1.040, 0.001);
}

TEST_F(TraceRun, FedInputsAndResetsAreRecordedAsTheBoardShowsThem) {
    Load(Build("set",
               "#include <avr/io.h>\nint main(void) { DDRB = 1 << 5; PORTB = 1 << 5; for (;;); }"));
    Engine.SetRecording(true);
    Engine.RunUntil(1'000);
    Engine.SetPin('D', 2, true);
    Engine.RunUntil(2'000);
    Engine.SetPin('D', 2, false);
    Engine.Reset();
    Engine.RunUntil(Engine.Cycle() + 1'000);
    const TPinTrace& t = *Engine.Trace();
    std::vector<std::pair<uint8_t, uint8_t>> b;  // port B's levels and directions
    std::vector<uint8_t> d2;
    for (std::size_t i = 0; i < t.Size(); ++i) {
        if (t[i].Port == 0) b.push_back({t[i].Value, t[i].Ddr});
        if (t[i].Port == 2) d2.push_back(t[i].Value & 0x04);
    }
    EXPECT_EQ(t.StartLevels.at(0), 0) << "recording began before the program set PB5";
    // An output low for the one instruction between DDRB and PORTB, high,
    // undone by the reset, and again.
    EXPECT_EQ(b, (std::vector<std::pair<uint8_t, uint8_t>>{
                     {0, 0x20}, {0x20, 0x20}, {0, 0}, {0, 0x20}, {0x20, 0x20}}));
    EXPECT_EQ(d2, (std::vector<uint8_t>{0x04, 0x00}));
    // What the trace says now is what the Board window is told.
    const std::vector<TSimPort> ports = Engine.Ports();
    for (uint8_t p = 0; p < 3; ++p) {
        uint8_t ddr = 0;
        const uint8_t levels = t.LevelsAfter(t.Size() - 1, p, &ddr);
        const TSimPort& port = ports.at(p);
        EXPECT_EQ(levels, (port.Port & port.Ddr) | (port.Pin & ~port.Ddr)) << port.Name;
        EXPECT_EQ(ddr, port.Ddr) << port.Name;
    }
}

TEST_F(TraceRun, AnAdcProgramReadsTheVoltageSet) {
    Load(Build("adc", R"(
#include <avr/io.h>
int main(void) {
    DDRD = 0xFF; DDRB = 0x03;
    ADMUX = 1 << REFS0;  /* against AVCC, input ADC0 */
    ADCSRA = (1 << ADEN) | 7;
    for (;;) {
        ADCSRA |= 1 << ADSC;
        while (ADCSRA & (1 << ADSC));
        uint16_t v = ADC;
        PORTD = v & 0xFF; PORTB = v >> 8;
    }
}
)"));
    EXPECT_EQ(Engine.AnalogInputs(), 8);
    auto reading = [&] {
        Engine.RunUntil(Engine.Cycle() + Hz / 100);  // several conversions of 104 us
        const auto ports = Engine.Ports();
        return (ports.at(0).Port & 3) << 8 | ports.at(2).Port;
    };
    const struct {
        uint32_t Avcc, Input;
        int Low, High;
    } cases[] = {{5000, 2500, 511, 512},
                 {5000, 0, 0, 0},
                 {5000, 5000, 1022, 1023},
                 {3300, 1650, 511, 512},
                 {5000, 6000, 1023, 1023}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.Input) + " mV at " + std::to_string(c.Avcc));
        Engine.SetAvcc(c.Avcc);
        ASSERT_TRUE(Engine.SetAnalog(0, c.Input));
        const int v = reading();
        EXPECT_GE(v, c.Low);
        EXPECT_LE(v, c.High);
    }
    EXPECT_FALSE(Engine.SetAnalog(8, 1000));
    EXPECT_FALSE(Engine.SetAnalog(-1, 1000));
}

TEST_F(TraceRun, TolveSimTakesTheTraceAndAnalogCommands) {
    const std::string elf = Build("khz", R"(
#include <avr/io.h>
#include <util/delay.h>
int main(void) { DDRB = 1 << 5; for (;;) { PORTB ^= 1 << 5; _delay_ms(0.5); } }
)");
    TSimProcess sim({"--mcu", "atmega328p", "--clock", "16000000", "--unpaced", elf});
    ASSERT_TRUE(sim.WaitForPrefix("analog "));
    EXPECT_EQ(sim.Lines.back(), "analog 8");
    sim.Send("adc 7 1234");
    ASSERT_TRUE(sim.WaitForPrefix("analog 7"));
    EXPECT_EQ(sim.Lines.back(), "analog 7 1234");
    sim.Send("adc 8 1000");
    ASSERT_TRUE(sim.WaitForPrefix("error "));
    EXPECT_EQ(sim.Lines.back(), "error the atmega328p has no ADC input 8 (ADC0 to ADC7)");
    sim.Send("avcc 3300");
    ASSERT_TRUE(sim.WaitForPrefix("analog avcc"));
    EXPECT_EQ(sim.Lines.back(), "analog avcc 3300");
    const std::string path = (Dir.Path / "k hz.trace").string();
    sim.Send("trace save " + path);
    ASSERT_TRUE(sim.WaitForPrefix("error "));
    EXPECT_EQ(sim.Lines.back(), "error nothing recorded yet (trace on first)");

    sim.Send("trace on");
    ASSERT_TRUE(sim.WaitForPrefix("trace on"));
    EXPECT_EQ(ParseSimMessage(sim.Lines.back()).Kind, TSimMessage::TKind::Trace);
    // The count grows as the program runs, and is told.
    std::optional<std::string> line;
    while ((line = sim.WaitForPrefix("trace on", 5s)) && ParseSimMessage(*line).Number < 100) {
    }
    ASSERT_TRUE(line) << "the count was not told as it grew";
    sim.Send("trace off");
    ASSERT_TRUE(sim.WaitForPrefix("trace off"));
    const TSimMessage off = ParseSimMessage(sim.Lines.back());
    sim.Send("trace save " + path);
    ASSERT_TRUE(sim.WaitForPrefix("trace saved"));
    const TSimMessage saved = ParseSimMessage(sim.Lines.back());
    EXPECT_EQ(saved.Kind, TSimMessage::TKind::TraceSaved);
    EXPECT_EQ(saved.Text, path);
    EXPECT_EQ(saved.Number, off.Number);
    TPinTrace t;
    std::string error;
    ASSERT_TRUE(LoadTrace(path, t, error)) << error;
    EXPECT_EQ(t.Size(), off.Number);
    EXPECT_EQ(t.Ports, "BCD");
    // A file that is there is never written over.
    sim.Send("trace save " + path);
    ASSERT_TRUE(sim.WaitForPrefix("error "));
    EXPECT_NE(sim.Lines.back().find("File exists"), std::string::npos) << sim.Lines.back();
    sim.Send("trace clear");
    ASSERT_TRUE(sim.WaitForPrefix("trace off"));
    EXPECT_EQ(sim.Lines.back(), "trace off 0 0");
    sim.Send("quit");
    EXPECT_EQ(sim.Wait(), 0);
}

TEST_F(TraceRun, TheAnalogInputsAreTheChipsOwn) {
    const struct {
        const char* Mcu;
        const char* Count;
        const char* Refused;
        const char* Why;
    } cases[] = {
        {"attiny85", "analog 4", "adc 4 100",
         "error the attiny85 has no ADC input 4 (ADC0 to ADC3)"},
        {"attiny2313", "analog 0", "aref 3300", "error the attiny2313 has no ADC"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Mcu);
        TSimProcess sim(
            {"--mcu", c.Mcu, "--clock", "16000000",
             Build(std::string("idle_") + c.Mcu, "int main(void) { for (;;); }", c.Mcu)});
        ASSERT_TRUE(sim.WaitForPrefix("analog "));
        EXPECT_EQ(sim.Lines.back(), c.Count);
        sim.Send(c.Refused);
        ASSERT_TRUE(sim.WaitForPrefix("error "));
        EXPECT_EQ(sim.Lines.back(), c.Why);
        sim.Send("quit");
        EXPECT_EQ(sim.Wait(), 0);
    }
}

}  // namespace
