// The pins over time in the whole application, against the real tolve-sim:
// recording switched on, the trace fetched into the Logic analyser (and
// fetched again into the same window), what is said before anything was
// recorded, and the private folder gone with the application.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "app/view/tolve_app.h"
#include "project/project_file.h"
#include "scripted_terminal.h"
#include "settings/core/settings.h"
#include "settings/core/settings_ext.h"
#include "sim/view/logic_view.h"
#include "toolchain/output_lines.h"
#include "toolchain/real_tools.h"

namespace {

namespace fs = std::filesystem;

// Runs the application's simulator step until done says so (5 s at most).
bool IdleUntil(TTOLVE& app, const std::function<bool()>& done) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        app.SimulatorIdle();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

TEST(LogicApp, RecordsTheSimulatedPinsAndShowsThem) {
    REQUIRE_REAL_TOOL("avr-gcc");
    ResetStartupLines();
    SetDefaultSettings();
    SettingsExt = {};
    TScratchDir dir;
    const std::string c = (dir.Path / "tick.c").string(), elf = (dir.Path / "tick.elf").string();
    // PB3 toggles every millisecond from timer 0: 8 MHz / 64 / 125.
    std::ofstream(c) << "#include <avr/interrupt.h>\n#include <avr/io.h>\n"
                        "ISR(TIMER0_COMPA_vect) { PORTB ^= 8; }\n"
                        "int main(void) { DDRB = 8; TCCR0A = 1 << WGM01;\n"
                        "  TCCR0B = (1 << CS01) | (1 << CS00); OCR0A = 124;\n"
                        "  TIMSK = 1 << OCIE0A; sei(); for (;;); }\n";
    ASSERT_EQ(std::system(("avr-gcc -mmcu=attiny85 -Os -o '" + elf + "' '" + c + "'").c_str()), 0);
    setenv("TOLVE_SIM", TOLVE_SIM_PATH, 1);
    const fs::path run = dir.Path / "run";
    fs::create_directory(run);
    const char* oldRuntime = std::getenv("XDG_RUNTIME_DIR");
    const std::string keepRuntime = oldRuntime ? oldRuntime : "";
    setenv("XDG_RUNTIME_DIR", run.c_str(), 1);
    fs::path folder;
    {
        TScriptedTerminal term(100, 30);
        term.Then([](TScriptedTerminal& t) { t.PushKey(kbEnter); });  // the about box
        std::string said;
        term.Then([&said](TScriptedTerminal& t) {
            said = t.Text();
            t.PushKey(kbEnter);
        });
        TTOLVE app(term);
        TProject project;
        project.Controller = "attiny85";
        project.Clock = 8'000'000;
        app.FlashSimulator(elf, false, &project);
        ASSERT_NE(app.Board, nullptr);
        ASSERT_TRUE(IdleUntil(app, [&] { return app.Sim->State().AnalogInputs >= 0; }));

        // Nothing recorded yet: said so, nothing asked of the simulator.
        app.ShowTrace();
        EXPECT_NE(said.find("Nothing has been recorded yet."), std::string::npos) << said;
        EXPECT_EQ(app.TraceWant, TTOLVE::TTraceWant::None);

        app.ToggleTraceRecording();
        ASSERT_TRUE(IdleUntil(
            app, [&] { return app.Sim->State().Recording && app.Sim->State().TraceCount >= 8; }));
        app.ShowTrace();
        ASSERT_TRUE(IdleUntil(app, [&] { return app.Logic != nullptr; }));
        folder = app.TraceFolder.Path();
        EXPECT_EQ(folder.parent_path(), run);
        EXPECT_TRUE(fs::is_empty(folder)) << "the trace file is read and taken away";

        TLogicWindow* logic = app.Logic;
        TLogicModel& m = logic->Model();
        ASSERT_EQ(m.Rows().size(), 1u);
        EXPECT_EQ(m.Rows()[0].Name, "PB3");
        ASSERT_TRUE(m.JumpToEdge(0, 1));
        m.SwitchCursor();
        m.Cursor[1] = m.Cursor[0];
        ASSERT_TRUE(m.JumpToEdge(0, 1));
        // The interrupt comes a cycle later now and then: 1.000 ms all the same.
        EXPECT_NE(m.CursorText().find("\u0394t 1.000 ms ("), std::string::npos) << m.CursorText();

        // Asked again, the same window shows the longer recording.
        const uint64_t last = m.LastCycle();
        ASSERT_TRUE(IdleUntil(app, [&] { return app.Sim->State().TraceCount >= 16; }));
        app.ShowTrace();
        ASSERT_TRUE(IdleUntil(app, [&] { return app.Logic->Model().LastCycle() > last; }));
        EXPECT_EQ(app.Logic, logic);

        // Recording off: the count stays, the switch says so.
        app.ToggleTraceRecording();
        ASSERT_TRUE(IdleUntil(app, [&] { return !app.Sim->State().Recording; }));
        EXPECT_GE(app.Sim->State().TraceCount, 16u);
        app.EndSimulation();
    }
    EXPECT_FALSE(fs::exists(folder)) << "the private folder goes with the application";
    if (oldRuntime)
        setenv("XDG_RUNTIME_DIR", keepRuntime.c_str(), 1);
    else
        unsetenv("XDG_RUNTIME_DIR");
}

}  // namespace
