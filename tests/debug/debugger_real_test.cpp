// The debugger with the real avr-gdb and tolve-sim, on a program built by
// the real avr-gcc with line information.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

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

}  // namespace
