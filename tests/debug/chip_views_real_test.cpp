// The chip's views on a program stepped by the real avr-gdb in tolve-sim:
// the Registers rows, a bit of PORTB flipped through the I/O registers'
// model reaching the simulated pins, and a data watchpoint from the
// watchpoint list firing with the line that stored.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "debug/debugger.h"
#include "debug/model/io_rows.h"
#include "debug/model/memory_rows.h"
#include "debug/model/register_rows.h"
#include "debug/model/watchpoint_list.h"
#include "debug_session.h"
#include "toolchain/real_tools.h"

namespace {

// Line numbers matter: the tests name them.
constexpr const char* Program = R"(#include <avr/io.h>
volatile unsigned char counter;
int main(void) {
    DDRB = 0x20;
    for (;;) {
        __asm__ volatile("ldi r24, 0x2A\n\tnop" ::: "r24");
        counter++;
        PINB;
    }
}
)";
constexpr int LineAsm = 6, LineIncrement = 7, LineAfter = 8;

class ChipViewsReal : public ::testing::Test {
protected:
    void SetUp() override {
        REQUIRE_REAL_TOOL("avr-gcc");
        REQUIRE_REAL_TOOL("avr-gdb");
        Source = (Dir.Path / "chip.c").string();
        std::ofstream(Source) << Program;
        Start.Elf = (Dir.Path / "chip.elf").string();
        const std::string cmd =
            "avr-gcc -mmcu=atmega328p -g -Og -o '" + Start.Elf + "' '" + Source + "'";
        ASSERT_EQ(std::system(cmd.c_str()), 0);
        Start.SimPath = TOLVE_SIM_PATH;
        Start.SimArgs = {"--mcu", "atmega328p", "--clock", "16000000", Start.Elf};
        Start.Breakpoints = {{Source, LineAsm, "", 0, true}};
        Observer.Debugger = &Debugger;
    }
    ::testing::AssertionResult NextStop() {
        const size_t before = Observer.Stops.size();
        if (!Pump(Debugger,
                  [&] { return Observer.Stops.size() > before || !Observer.Ends.empty(); }))
            return ::testing::AssertionFailure() << "no stop";
        if (!Observer.Ends.empty())
            return ::testing::AssertionFailure() << "ended: " << Observer.Ends[0];
        return ::testing::AssertionSuccess();
    }
    // The simulator's last word on port B: "DDR PORT PIN" in hex.
    std::string PortB() const {
        std::string last;
        for (const std::string& line : Observer.SimLines) {
            if (!line.starts_with("pins ")) continue;
            std::istringstream in(line);
            std::string word, name, ddr, port, pin;
            in >> word >> word;
            while (in >> name >> ddr >> port >> pin >> word)
                if (name == "B") last = ddr + " " + port + " " + pin;
        }
        return last;
    }

    TScratchDir Dir;
    std::string Source;
    TRecordingObserver Observer;
    TDebugger Debugger{Observer};
    TDebugStart Start;
};

TEST_F(ChipViewsReal, RegisterRowsAfterAStepShowTheValuesAndWhatChanged) {
    std::string error;
    ASSERT_TRUE(Debugger.Start(Start, error)) << error;
    ASSERT_TRUE(NextStop());
    const TDebugRegisters before = Debugger.Registers();
    ASSERT_TRUE(before.Valid);
    Debugger.StepOver();
    ASSERT_TRUE(NextStop());
    ASSERT_EQ(Observer.Stops.back().Where.Line, LineIncrement);
    const TDebugRegisters now = Debugger.Registers();
    const auto rows = RegisterRows(now, &before, 60, 16000000);
    ASSERT_GE(rows.size(), 9u);
    // r24 was loaded by the step, and is marked.
    EXPECT_NE(rows[3].Text.find("r24=2a"), std::string::npos) << rows[3].Text;
    bool r24Changed = false;
    for (const TChipCell& c : rows[3].Cells) r24Changed |= c.Id == 24 && c.Changed;
    EXPECT_TRUE(r24Changed);
    // The PC where gdb stopped, in bytes and in words; two cycles for ldi and nop.
    const uint32_t pc = Observer.Stops.back().Where.Pc;
    EXPECT_EQ(rows[7].Text, "PC  =" + HexValue(pc, 2) + "  (word " + HexValue(pc / 2, 2) + ")");
    ASSERT_TRUE(now.Cycles && before.Cycles);
    EXPECT_EQ(*now.Cycles - *before.Cycles, 2u);
    EXPECT_TRUE(rows[8].Text.starts_with("cycles ")) << rows[8].Text;
    EXPECT_NE(rows[8].Text.find(" at 16 MHz)"), std::string::npos) << rows[8].Text;
    // SP as the debugger read it, below RAMEND once main was called.
    EXPECT_EQ(rows[6].Text, "SP  =" + HexValue(now.Sp, 2));
    EXPECT_LT(now.Sp, 0x08FF);
    Debugger.End();
}

// A program with .bss and no .data: gdb has no _end for it, and the
// stack's line still finds where the static data ends (after counter).
TEST_F(ChipViewsReal, TheStackLineKnowsTheEndOfStaticData) {
    std::string error;
    ASSERT_TRUE(Debugger.Start(Start, error)) << error;
    ASSERT_TRUE(NextStop());
    ASSERT_TRUE(Pump(Debugger, [&] { return Debugger.StaticDataEnd().has_value(); }));
    EXPECT_EQ(*Debugger.StaticDataEnd(), 0x101);
    const TDebugRegisters& r = Debugger.Registers();
    const TChipRow row = StackRow(r, 0x08FF, Debugger.StaticDataEnd());
    EXPECT_EQ(row.Text, "stack " + std::to_string(0x08FF - r.Sp) + " bytes (deepest " +
                            std::to_string(0x08FF - *r.LowestSp) + "), " +
                            Grouped(*r.LowestSp + 1u - 0x101) + " bytes free above .bss");
    EXPECT_FALSE(row.Warn);
    Debugger.End();
}

TEST_F(ChipViewsReal, APortBitFlippedInTheIoModelReachesTheSimulatedPins) {
    TIoModel io(*FindChip("atmega328p"));
    Start.Memory = {io.Request()};
    std::string error;
    ASSERT_TRUE(Debugger.Start(Start, error)) << error;
    ASSERT_TRUE(NextStop());
    ASSERT_EQ(Debugger.Memory().size(), 1u);
    io.SetValues(Debugger.Memory()[0], true);
    auto rows = io.Rows(200);
    int bit = -1;
    for (const TChipRow& r : rows)
        for (const TChipCell& c : r.Cells)
            if (io.NameOf(c.Id) == "PORTB5") bit = c.Id;
    ASSERT_GE(bit, 0);
    // DDRB made PB5 an output; PORTB is still 0.
    EXPECT_EQ(io.EditText(bit - bit % 16 + 8), "0x00");
    std::vector<TMemoryWrite> writes;
    ASSERT_TRUE(io.FlipBit(bit, writes, error)) << error;
    Observer.SimLines.clear();
    for (const TMemoryWrite& w : writes) Debugger.WriteMemory(w.Address, w.Bytes);
    ASSERT_TRUE(NextStop());  // the views read again
    ASSERT_TRUE(Pump(Debugger, [&] { return PortB() == "20 20 20" || !Observer.Ends.empty(); }))
        << PortB();
    io.SetValues(Debugger.Memory()[0], false);
    rows = io.Rows(200);
    bool shown = false;
    for (const TChipRow& r : rows)
        shown |= r.Text.starts_with("PORTB  = 0x20  PORTB7=0 PORTB6=0 PORTB5=1");
    EXPECT_TRUE(shown);
    Debugger.End();
}

TEST_F(ChipViewsReal, AWriteWatchpointFromTheListFiresWithItsLine) {
    std::string error;
    ASSERT_TRUE(Debugger.Start(Start, error)) << error;
    ASSERT_TRUE(NextStop());
    // As the Breakpoints dialog and the Watches window's W leave them.
    TWatchpointList list;
    ASSERT_TRUE(list.Add("counter", TWatchpointSpec::TKind::Write));
    Debugger.SetBreakpoints({});
    Debugger.SetWatchpoints(list.Specs());
    Debugger.Continue();
    ASSERT_TRUE(NextStop());
    const auto& stop = Observer.Stops.back();
    EXPECT_EQ(stop.Reason, "watchpoint on counter: 0 '\\000' -> 1 '\\001' at chip.c:" +
                               std::to_string(LineIncrement));
    // The program stands after the store.
    EXPECT_EQ(stop.Where.Line, LineAfter);
    // Switched off in the list: the program runs on past the store.
    list.Toggle(0);
    Debugger.SetWatchpoints(list.Specs());
    Debugger.SetBreakpoints({{Source, LineAsm, "", 0, true}});
    Debugger.Continue();
    ASSERT_TRUE(NextStop());
    EXPECT_TRUE(Observer.Stops.back().Reason.starts_with("breakpoint "))
        << Observer.Stops.back().Reason;
    EXPECT_EQ(Observer.Stops.back().Where.Line, LineAsm);
    Debugger.End();
}

}  // namespace
