// The debugger with the real avr-gdb and tolve-sim, on a program built by
// the real avr-gcc with line information.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "debug/debugger.h"
#include "debug_session.h"
#include "toolchain/real_tools.h"

namespace {

// Line numbers matter: the tests name them.
constexpr const char* Program = R"(#include <avr/io.h>
volatile unsigned char counter;
__attribute__((noinline)) unsigned char twice(unsigned char v) {
    return (unsigned char)(v * 2);
}

int main(void) {
    DDRB = 0x20;
    for (;;) {
        counter++;
        PORTB = twice(counter);
        PORTB ^= 0x20;
    }
}
)";
constexpr int LineIncrement = 10;
constexpr int LineCall = 11;
constexpr int LineToggle = 12;
constexpr int LineTwice = 4;
constexpr int LineBlank = 6;  // no code: a breakpoint there moves to the next line

class DebuggerReal : public ::testing::Test {
protected:
    void SetUp() override {
        REQUIRE_REAL_TOOL("avr-gcc");
        REQUIRE_REAL_TOOL("avr-gdb");
        Source = (Dir.Path / "loop.c").string();
        std::ofstream(Source) << Program;
        const std::string elf = (Dir.Path / "loop.elf").string();
        const std::string cmd = "avr-gcc -mmcu=atmega328p -g -Og -o '" + elf + "' '" + Source + "'";
        ASSERT_EQ(std::system(cmd.c_str()), 0);
        Start.Elf = elf;
        Start.SimPath = TOLVE_SIM_PATH;
        Start.SimArgs = {"--mcu", "atmega328p", "--clock", "16000000", elf};
        Observer.Debugger = &Debugger;
    }
    bool Ended() { return !Observer.Ends.empty(); }
    // Waits for the next stop; false (with the reason) when the session ended instead.
    ::testing::AssertionResult NextStop() {
        const size_t before = Observer.Stops.size();
        if (!Pump(Debugger, [&] { return Observer.Stops.size() > before || Ended(); }))
            return ::testing::AssertionFailure() << "no stop";
        if (Ended()) return ::testing::AssertionFailure() << "ended: " << Observer.Ends[0];
        return ::testing::AssertionSuccess();
    }
    const TRecordingObserver::TStop& Last() { return Observer.Stops.back(); }
    // The program in the source file, built again.
    void Build(const char* program) {
        std::ofstream(Source) << program;
        const std::string cmd =
            "avr-gcc -mmcu=atmega328p -g -Og -o '" + Start.Elf + "' '" + Source + "'";
        ASSERT_EQ(std::system(cmd.c_str()), 0);
    }
    std::string Watch(size_t i) {
        return i < Last().Watches.size() ? Last().Watches[i].Value : "<no watch>";
    }

    TScratchDir Dir;
    std::string Source;
    TRecordingObserver Observer;
    TDebugger Debugger{Observer};
    TDebugStart Start;
};

TEST_F(DebuggerReal, BreakpointInALoopAndAWatchThatChanges) {
    Start.Breakpoints = {{Source, LineIncrement, "", 0, true}, {Source, LineBlank, "", 0, false}};
    Start.Watches = {"counter", "PORTB", "nosuch"};
    std::string error;
    ASSERT_TRUE(Debugger.Start(Start, error)) << error;
    for (int hit = 0; hit < 3; ++hit) {
        SCOPED_TRACE(hit);
        ASSERT_TRUE(NextStop());
        EXPECT_EQ(Last().Reason, "breakpoint 1");
        EXPECT_EQ(Last().Where.Line, LineIncrement);
        EXPECT_EQ(Last().Where.Function, "main");
        EXPECT_EQ(std::filesystem::path(Last().Where.File).filename(), "loop.c");
        // From the reset on: the counter starts at 0 (gdb shows a char's character too).
        EXPECT_TRUE(Watch(0).starts_with(std::to_string(hit) + " ")) << Watch(0);
        ASSERT_EQ(Last().Watches.size(), 3u);
        EXPECT_EQ(Last().Watches[0].Changed, hit > 0);
        EXPECT_TRUE(Last().Watches[2].Error);
        Debugger.Continue();
    }
    // Reset: from the start again, to the same breakpoint.
    ASSERT_TRUE(NextStop());
    Debugger.ResetProgram();
    ASSERT_TRUE(NextStop());
    EXPECT_EQ(Last().Reason, "breakpoint 1");
    EXPECT_TRUE(Watch(0).starts_with("0 ")) << Watch(0);
    // The second breakpoint was on a line without code: gdb moved it.
    ASSERT_EQ(Observer.Placed.size(), 2u);
    EXPECT_EQ(Observer.Placed[0],
              std::to_string(LineIncrement) + "->" + std::to_string(LineIncrement));
    EXPECT_NE(Observer.Placed[1].find("moved to line 7"), std::string::npos) << Observer.Placed[1];
    Debugger.End();
    EXPECT_EQ(Observer.Ends, std::vector<std::string>{""});
}

TEST_F(DebuggerReal, StepsOverIntoAndOutAndRunsToALine) {
    std::string error;
    ASSERT_TRUE(Debugger.Start(Start, error)) << error;
    ASSERT_TRUE(NextStop());
    EXPECT_EQ(Last().Reason, "start of main");
    EXPECT_EQ(Last().Where.Function, "main");
    Debugger.RunToLine(Source, LineCall);
    ASSERT_TRUE(NextStop());
    EXPECT_EQ(Last().Where.Line, LineCall);
    Debugger.StepOver();
    ASSERT_TRUE(NextStop());
    EXPECT_EQ(Last().Reason, "end of step");
    EXPECT_EQ(Last().Where.Line, LineToggle);
    Debugger.RunToLine(Source, LineCall);
    ASSERT_TRUE(NextStop());
    Debugger.StepInto();
    ASSERT_TRUE(NextStop());
    EXPECT_EQ(Last().Where.Function, "twice");
    // At its first line, or (one instruction long) at its closing brace, as gdb chooses.
    EXPECT_TRUE(Last().Where.Line == LineTwice || Last().Where.Line == LineTwice + 1)
        << Last().Where.Line;
    ASSERT_GE(Last().Stack.size(), 2u);
    EXPECT_EQ(Last().Stack[1].Where.Function, "main");
    ASSERT_FALSE(Last().Locals.empty());
    EXPECT_EQ(Last().Locals[0].Name, "v");
    EXPECT_TRUE(Last().Locals[0].Value.starts_with("2 ")) << Last().Locals[0].Value;
    // The caller's frame: its place and its locals.
    Debugger.SelectFrame(1);
    ASSERT_TRUE(NextStop());
    EXPECT_EQ(Last().Where.Function, "main");
    EXPECT_EQ(Last().Where.Line, LineCall);
    EXPECT_TRUE(Last().Locals.empty());
    Debugger.StepOut();
    ASSERT_TRUE(NextStop());
    EXPECT_EQ(Last().Where.Function, "main");
    EXPECT_EQ(Last().Where.Line, LineCall);
    EXPECT_TRUE(Last().Reason.starts_with("returned")) << Last().Reason;
}

TEST_F(DebuggerReal, PausesABusyLoop) {
    Start.Watches = {"counter"};
    std::string error;
    ASSERT_TRUE(Debugger.Start(Start, error)) << error;
    ASSERT_TRUE(NextStop());
    Debugger.Continue();
    ASSERT_TRUE(
        Pump(Debugger, [&] { return Debugger.State() == TDebugState::Running || Ended(); }));
    // Let it run a little, so the counter moves.
    Pump(
        Debugger, [] { return false; }, 100);
    Debugger.Pause();
    ASSERT_TRUE(NextStop());
    EXPECT_EQ(Last().Reason, "paused");
    EXPECT_TRUE(Last().Where.Function == "main" || Last().Where.Function == "twice")
        << Last().Where.Function;
    EXPECT_FALSE(Watch(0).starts_with("0 ")) << Watch(0);
    // Reset while it runs: from the start again, to main.
    Debugger.Continue();
    ASSERT_TRUE(
        Pump(Debugger, [&] { return Debugger.State() == TDebugState::Running || Ended(); }));
    Debugger.ResetProgram();
    ASSERT_TRUE(NextStop());
    EXPECT_EQ(Last().Reason, "start of main");
    EXPECT_TRUE(Watch(0).starts_with("0 ")) << Watch(0);
    Debugger.End();
}

TEST_F(DebuggerReal, ConditionsIgnoreCountsAndBreakpointsSetWhileRunning) {
    // Stops where counter is 5 or more, past the first two such hits: at 7.
    Start.Breakpoints = {{Source, LineIncrement, "counter >= 5", 2, true}};
    Start.Watches = {"counter"};
    std::string error;
    ASSERT_TRUE(Debugger.Start(Start, error)) << error;
    ASSERT_TRUE(NextStop());
    EXPECT_TRUE(Watch(0).starts_with("7 ")) << Watch(0);
    // Without breakpoints it runs on; one set while it runs stops it again.
    Debugger.SetBreakpoints({});
    Debugger.Continue();
    ASSERT_TRUE(
        Pump(Debugger, [&] { return Debugger.State() == TDebugState::Running || Ended(); }));
    Pump(
        Debugger, [] { return false; }, 50);
    EXPECT_EQ(Observer.Stops.size(), 1u);
    Debugger.SetBreakpoints({{Source, LineToggle, "", 0, true}});
    ASSERT_TRUE(NextStop());
    EXPECT_EQ(Last().Reason, "breakpoint " + std::to_string(2));
    EXPECT_EQ(Last().Where.Line, LineToggle);
}

// A program that stops by itself stops the session there, with the
// simulator's reason.
TEST_F(DebuggerReal, ProgramThatStopsByItself) {
    std::ofstream(Source) << R"(#include <avr/interrupt.h>
#include <avr/sleep.h>
int main(void) {
    cli();
    sleep_enable();
    sleep_cpu();
    for (;;) {
    }
}
)";
    const std::string cmd =
        "avr-gcc -mmcu=atmega328p -g -Og -o '" + Start.Elf + "' '" + Source + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    std::string error;
    ASSERT_TRUE(Debugger.Start(Start, error)) << error;
    ASSERT_TRUE(NextStop());
    Debugger.Continue();
    ASSERT_TRUE(NextStop());
    EXPECT_NE(Last().Reason.find("sleep with interrupts off"), std::string::npos) << Last().Reason;
    EXPECT_EQ(Last().Where.Function, "main");
}

// Inside the chip: a program whose instructions are known (avr-objdump -d
// -l of it, with -Og: line 10 is ldi r24, 0x2A and two nops, 3 cycles;
// line 11 loads, increments and stores counter; line 12 reads buffer
// through Z and stores seen).
constexpr const char* ChipProgram = R"(#include <avr/io.h>
#include <avr/eeprom.h>
volatile unsigned char counter;
unsigned char buffer[8] = {1, 2, 3, 4, 5, 6, 7, 8};
EEMEM unsigned char saved[4] = {0xA1, 0xB2, 0xC3, 0xD4};
volatile unsigned char seen;
int main(void) {
    DDRB = 0x20;
    for (;;) {
        __asm__ volatile("ldi r24, 0x2A\n\tnop\n\tnop" ::: "r24");
        counter++;
        seen = buffer[counter & 7];
    }
}
)";
constexpr int ChipLineAsm = 10, ChipLineIncrement = 11, ChipLineRead = 12;

// The registers, cycles and memory, against what a direct avr-gdb session
// on the same program showed at the same stops (-data-list-register-values
// and "monitor cycles" by hand): at line 10 r24 = 0x20 (from DDRB = 0x20),
// SREG 0x02, SP 0x08FD (main was called), PC 0xAA; after stepping over it
// r24 = 0x2A, PC 0xB0 and 3 cycles more.
TEST_F(DebuggerReal, RegistersCyclesAndMemoryAtEachStop) {
    Build(ChipProgram);
    Start.Breakpoints = {{Source, ChipLineAsm, "", 0, true}};
    Start.Memory = {{"&buffer", 8}, {"0x810000", 4}, {"0x800020", 0x1E0},
                    {"nosuch", 4},  {"0x8008fe", 4}, {"0x810000", 4096}};
    std::string error;
    ASSERT_TRUE(Debugger.Start(Start, error)) << error;
    ASSERT_TRUE(NextStop());
    const TDebugRegisters at10 = Debugger.Registers();
    ASSERT_TRUE(at10.Valid);
    EXPECT_EQ(at10.R[24], 0x20);
    EXPECT_EQ(at10.Sreg, 0x02);
    EXPECT_EQ(at10.Sp, 0x08FD);
    EXPECT_EQ(at10.Pc, 0xAAu);
    EXPECT_EQ(at10.Pc, Last().Where.Pc);
    ASSERT_TRUE(at10.Cycles && at10.LowestSp);
    EXPECT_EQ(*at10.LowestSp, 0x08FD);

    const auto& memory = Debugger.Memory();
    ASSERT_EQ(memory.size(), 6u);
    EXPECT_EQ(memory[0].Address, 0x800100u);
    EXPECT_EQ(memory[0].Bytes, std::string("\x01\x02\x03\x04\x05\x06\x07\x08"));
    EXPECT_EQ(memory[1].Address, 0x810000u);
    EXPECT_EQ(memory[1].Bytes, "\xA1\xB2\xC3\xD4");
    // The whole I/O space in one request, larger than one packet of the link.
    ASSERT_EQ(memory[2].Bytes.size(), 0x1E0u);
    EXPECT_EQ(memory[2].Bytes[0x24 - 0x20], 0x20) << "DDRB";
    EXPECT_TRUE(memory[3].Bytes.empty());
    EXPECT_NE(memory[3].Error.find("nosuch"), std::string::npos) << memory[3].Error;
    EXPECT_TRUE(memory[0].Error.empty());
    // Past the end of a space: what there is, not a byte more (avr-gdb
    // alone would add one).
    EXPECT_EQ(memory[4].Address, 0x8008FEu);
    EXPECT_EQ(memory[4].Bytes.size(), 2u) << "RAMEND is 0x8FF";
    EXPECT_EQ(memory[5].Bytes.size(), 1024u) << "the EEPROM of the ATmega328P";

    Debugger.StepOver();
    ASSERT_TRUE(NextStop());
    EXPECT_EQ(Last().Where.Line, ChipLineIncrement);
    const TDebugRegisters at11 = Debugger.Registers();
    ASSERT_TRUE(at11.Valid && at11.Cycles);
    EXPECT_EQ(at11.R[24], 42);
    EXPECT_EQ(at11.Pc, 0xB0u);
    EXPECT_EQ(*at11.Cycles - *at10.Cycles, 3u) << "ldi and two nops";

    // Other requests while stopped: read at once, and said as a stop again;
    // the same ones again from that stop change nothing.
    const size_t stops = Observer.Stops.size();
    Observer.OnStop = [&] { Debugger.SetMemoryRequests({{"&counter", 2}}); };
    Debugger.SetMemoryRequests({{"&counter", 2}});
    ASSERT_TRUE(NextStop());
    Pump(
        Debugger, [] { return false; }, 100);
    EXPECT_EQ(Observer.Stops.size(), stops + 1);
    Observer.OnStop = nullptr;
    ASSERT_EQ(Debugger.Memory().size(), 1u);
    EXPECT_EQ(Debugger.Memory()[0].Address, 0x800108u);
    EXPECT_EQ(Debugger.Memory()[0].Bytes.size(), 2u);
}

// Edits while stopped are seen in the next refresh; a port written from
// the debugger moves the simulated pin; while running an edit is refused.
TEST_F(DebuggerReal, RegisterAndMemoryEditsAndAPortBitOnThePins) {
    Build(ChipProgram);
    Start.Breakpoints = {{Source, ChipLineIncrement, "", 0, true}};
    Start.Watches = {"buffer[0]"};
    Start.Memory = {{"&buffer", 2}};
    std::string error;
    ASSERT_TRUE(Debugger.Start(Start, error)) << error;
    ASSERT_TRUE(NextStop());
    struct TEdit {
        int Register;
        uint32_t Value;
    };
    for (const TEdit e : {TEdit{24, 5}, TEdit{32, 0x83}, TEdit{33, 0x08F0}}) {
        SCOPED_TRACE(e.Register);
        Debugger.SetRegister(e.Register, e.Value);
        ASSERT_TRUE(NextStop());
        const TDebugRegisters& r = Debugger.Registers();
        ASSERT_TRUE(r.Valid);
        const uint32_t now = e.Register < 32    ? r.R[static_cast<size_t>(e.Register)]
                             : e.Register == 32 ? r.Sreg
                                                : r.Sp;
        EXPECT_EQ(now, e.Value);
    }
    EXPECT_EQ(*Debugger.Registers().LowestSp, 0x08F0) << "the stack pointer went lower";
    Debugger.SetRegister(34, 0xAA);  // back to line 10
    ASSERT_TRUE(NextStop());
    EXPECT_EQ(Debugger.Registers().Pc, 0xAAu);

    Debugger.WriteMemory(0x800100, "\x09");
    ASSERT_TRUE(NextStop());
    EXPECT_EQ(Debugger.Memory()[0].Bytes, "\x09\x02");
    EXPECT_TRUE(Watch(0).starts_with("9 ")) << Watch(0);

    // PORTB (data 0x25) high on PB5, as DDRB made it an output: the
    // simulator's next pins line says so while the program stays stopped.
    Observer.SimLines.clear();
    const size_t stops = Observer.Stops.size();
    Debugger.WriteMemory(0x800025, "\x20");
    const auto portB = [&]() -> std::string {
        for (const std::string& line : Observer.SimLines) {
            if (!line.starts_with("pins ")) continue;
            std::istringstream in(line);
            std::string word, name, ddr, port, pin;
            in >> word >> word;  // "pins", its time
            while (in >> name >> ddr >> port >> pin >> word)
                if (name == "B") return ddr + " " + port + " " + pin;
        }
        return "";
    };
    // Both the pins and the views' refresh after the write, in either order.
    ASSERT_TRUE(Pump(Debugger, [&] {
        return (portB() == "20 20 20" && Observer.Stops.size() > stops) || Ended();
    })) << portB();
    EXPECT_EQ(Debugger.State(), TDebugState::Stopped);

    // Running on (the breakpoint gone, or it would stop again at once).
    Debugger.SetBreakpoints({});
    Debugger.Continue();
    ASSERT_TRUE(
        Pump(Debugger, [&] { return Debugger.State() == TDebugState::Running || Ended(); }));
    Debugger.SetRegister(24, 1);
    Debugger.WriteMemory(0x800100, "\x01");
    EXPECT_EQ(std::count(Observer.Output.begin(), Observer.Output.end(),
                         "Pause the program to change a value"),
              2);
}

// StaticDataEnd is where the static data ends, as the linker placed it.
TEST_F(DebuggerReal, StaticDataEndIsTheLinkersEndOfData) {
    Build(ChipProgram);
    const std::string cmd = "avr-nm '" + Start.Elf + "' > '" + (Dir.Path / "nm").string() + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    std::ifstream nm(Dir.Path / "nm");
    unsigned long end = 0;
    for (std::string address, kind, name; nm >> address >> kind >> name;)
        if (name == "_end") end = std::stoul(address, nullptr, 16) & 0xFFFF;
    ASSERT_EQ(end, 0x10Au) << "after counter and seen";
    std::string error;
    ASSERT_TRUE(Debugger.Start(Start, error)) << error;
    ASSERT_TRUE(NextStop());
    EXPECT_EQ(Debugger.StaticDataEnd(), std::optional<uint16_t>(end));
}

// Data watchpoints fire in the simulator on the access itself: the stop
// names the value before and after (or the value read) and the line of the
// instruction that did it, which the simulator tells (gdb stops after it).
TEST_F(DebuggerReal, DataWatchpointsOnWritesReadsAndAccesses) {
    Build(ChipProgram);
    Start.Watchpoints = {{"counter", TWatchpointSpec::TKind::Write, true}};
    std::string error;
    ASSERT_TRUE(Debugger.Start(Start, error)) << error;
    // The start-up code clears the static data first, before main.
    ASSERT_TRUE(NextStop());
    EXPECT_TRUE(Last().Reason.ends_with("-> 0 '\\000' at __do_clear_bss")) << Last().Reason;
    EXPECT_EQ(Observer.WatchpointsPlaced, std::vector<std::string>{"counter"});
    EXPECT_EQ(Last().Where.Line, 0);
    Debugger.Continue();
    ASSERT_TRUE(NextStop());
    EXPECT_EQ(Last().Reason, "start of main");
    for (int n = 0; n < 2; ++n) {
        SCOPED_TRACE(n);
        Debugger.Continue();
        ASSERT_TRUE(NextStop());
        char want[96];
        std::snprintf(want, sizeof want,
                      "watchpoint on counter: %d '\\%03o' -> %d '\\%03o' at loop.c:%d", n, n, n + 1,
                      n + 1, ChipLineIncrement);
        // The line of the store, though gdb stands after it.
        EXPECT_EQ(Last().Reason, want);
        EXPECT_EQ(Last().Where.Line, ChipLineRead);
    }
    // Replaced while stopped: a read of one element, found through Z.
    Debugger.SetWatchpoints({{"buffer[3]", TWatchpointSpec::TKind::Read, true}});
    Debugger.Continue();
    ASSERT_TRUE(NextStop());
    EXPECT_EQ(Last().Reason, "buffer[3] read: 4 '\\004' at loop.c:" + std::to_string(ChipLineRead));
    // A disabled one stays quiet; an access watchpoint fires on the store.
    Debugger.SetWatchpoints({{"counter", TWatchpointSpec::TKind::Write, false},
                             {"seen", TWatchpointSpec::TKind::Access, true}});
    Debugger.Continue();
    ASSERT_TRUE(NextStop());
    EXPECT_TRUE(Last().Reason.starts_with("watchpoint on seen: ")) << Last().Reason;
    // Set while the program runs: it pauses for the change, goes on, and
    // stops at the watchpoint.
    Debugger.SetWatchpoints({});
    Debugger.Continue();
    ASSERT_TRUE(
        Pump(Debugger, [&] { return Debugger.State() == TDebugState::Running || Ended(); }));
    Debugger.SetWatchpoints({{"counter", TWatchpointSpec::TKind::Write, true}});
    ASSERT_TRUE(NextStop());
    EXPECT_TRUE(Last().Reason.starts_with("watchpoint on counter: ")) << Last().Reason;
    EXPECT_TRUE(
        std::none_of(Observer.Output.begin(), Observer.Output.end(), [](const std::string& l) {
            return l.find("refuses") != std::string::npos ||
                   l.find("no watchpoint") != std::string::npos;
        }));
}

// A watch the target cannot do in hardware (a register) would step the
// whole program: refused with its reason, and the program runs on.
TEST_F(DebuggerReal, NoSoftwareWatchpoints) {
    Build(ChipProgram);
    Start.Breakpoints = {{Source, ChipLineAsm, "", 0, true}};
    Start.Watchpoints = {{"$r24", TWatchpointSpec::TKind::Write, true}};
    std::string error;
    ASSERT_TRUE(Debugger.Start(Start, error)) << error;
    ASSERT_TRUE(NextStop());
    Debugger.Continue();
    ASSERT_TRUE(NextStop());
    EXPECT_EQ(Last().Reason, "breakpoint 1") << "not stopped by the register's watchpoint";
    EXPECT_EQ(
        std::count_if(Observer.Output.begin(), Observer.Output.end(),
                      [](const std::string& l) {
                          return l.starts_with("no watchpoint on $r24: the target cannot watch it");
                      }),
        1);
}

// A watchpoint on a local ends with its function: the stop says so, in
// the caller.
TEST_F(DebuggerReal, AWatchpointOnALocalGoesOutOfScope) {
    Build(R"(#include <avr/io.h>
__attribute__((noinline)) void fill(void) {
    volatile unsigned char local = 1;
    local = 2;
}
int main(void) {
    for (;;) {
        fill();
        PORTB ^= 1;
    }
}
)");
    Start.Breakpoints = {{Source, 4, "", 0, true}};
    std::string error;
    ASSERT_TRUE(Debugger.Start(Start, error)) << error;
    ASSERT_TRUE(NextStop());
    Debugger.SetWatchpoints({{"local", TWatchpointSpec::TKind::Write, true}});
    Debugger.Continue();
    ASSERT_TRUE(NextStop());
    EXPECT_EQ(Last().Reason, "watchpoint on local: 1 '\\001' -> 2 '\\002' at loop.c:4");
    EXPECT_EQ(Last().Where.Line, 5) << "gdb stops after the store";
    Debugger.Continue();
    ASSERT_TRUE(NextStop());
    const std::string gone =
        "the watchpoint on local went out of scope and was deleted, at loop.c:9";
    EXPECT_EQ(Last().Reason, gone);
    EXPECT_EQ(Last().Where.Function, "main");
    EXPECT_EQ(Observer.WatchpointsPlaced, (std::vector<std::string>{"local", "local: " + gone}));
    // Nothing left of it to delete: the next change says nothing of it.
    Debugger.SetWatchpoints({});
    Debugger.Continue();
    ASSERT_TRUE(NextStop());
    EXPECT_EQ(Last().Reason, "breakpoint 1");
    for (const std::string& line : Observer.Output) EXPECT_FALSE(line.starts_with("gdb: ")) << line;
}

}  // namespace
