// A simulated board without a UART in the whole application: F8 to an
// ATtiny85 says there is no UART and opens no monitor; the RS-232 settings
// name the board's lack of one in the port list, and the monitor asked for
// it anyway says why it cannot open. The next board with a UART gets the
// monitor again.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "app/view/tolve_app.h"
#include "project/project_file.h"
#include "scripted_terminal.h"
#include "serial/rs232_window.h"
#include "settings/core/settings.h"
#include "settings/core/settings_ext.h"
#include "sim/sim_client.h"
#include "sim/view/board_window.h"
#include "toolchain/output_lines.h"
#include "toolchain/real_tools.h"
#include "tui/app/desktop.h"

namespace {

TEST(SimulatorUart, AnAttiny85BoardOffersNoMonitorLink) {
    REQUIRE_REAL_TOOL("avr-gcc");
    ResetStartupLines();
    SetDefaultSettings();
    SettingsExt = {};
    TScratchDir dir;
    const std::string c = (dir.Path / "blink.c").string(), elf = (dir.Path / "blink.elf").string();
    std::ofstream(c) << "#include <avr/io.h>\nint main(void) { DDRB = 8; for (;;) PORTB ^= 8; }\n";
    ASSERT_EQ(std::system(("avr-gcc -mmcu=attiny85 -Os -o '" + elf + "' '" + c + "'").c_str()), 0);
    setenv("TOLVE_SIM", TOLVE_SIM_PATH, 1);
    {
        TScriptedTerminal term(100, 30);
        term.Then([](TScriptedTerminal& t) { t.PushKey(kbEnter); });  // the about box
        TTOLVE app(term);
        TProject project;
        project.Controller = "attiny85";
        project.Clock = 8'000'000;
        app.FlashSimulator(elf, false, &project);
        const std::vector<std::string> lines(Lines.begin(), Lines.begin() + LineCount);
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_EQ(lines[1], "Simulator: ATtiny85 at 8 MHz (clock in tolve.project), no UART");
        ASSERT_NE(app.Board, nullptr);
        EXPECT_EQ(OutWinP, nullptr) << "no monitor on a board without a UART";
        EXPECT_EQ(app.SimulatedController(), "attiny85");

        std::string seen;
        term.Then([&seen](TScriptedTerminal& t) {
            seen = t.Text();
            t.PushKey(kbEsc);
        });
        app.SetTermPara();
        EXPECT_NE(seen.find("Simulator  (no UART on the simulated ATtiny85)"), std::string::npos)
            << seen;

        // Chosen all the same, the monitor says why it does not open.
        TermParams.Port = MonitorPortSimulator;
        term.Then([&seen](TScriptedTerminal& t) {
            seen = t.Text();
            t.PushKey(kbEnter);
        });
        app.RS232Window();
        EXPECT_NE(seen.find("The simulated ATtiny85 has no UART:"), std::string::npos) << seen;
        EXPECT_EQ(OutWinP, nullptr);

        // The next board, a Mega: the Board window grows to its eleven
        // ports, and the monitor opens on its UART 0.
        const int smallBoard = app.Board->Size.Y;
        const std::string mega = (dir.Path / "mega.elf").string();
        ASSERT_EQ(
            std::system(("avr-gcc -mmcu=atmega2560 -Os -o '" + mega + "' '" + c + "'").c_str()), 0);
        project.Controller = "atmega2560";
        project.Clock = 16'000'000;
        app.FlashSimulator(mega, false, &project);
        ASSERT_NE(app.Board, nullptr);
        EXPECT_EQ(app.Board->Size.Y, std::min(BoardWindowSize(11, app.Sim->State().AnalogInputs).Y,
                                              app.DeskTop->Size.Y));
        EXPECT_GT(app.Board->Size.Y, smallBoard);
        EXPECT_NE(std::string(Lines[1]).find(", UART 0 on /dev/"), std::string::npos) << Lines[1];
        ASSERT_NE(OutWinP, nullptr) << "the monitor follows a board with a UART";
        EXPECT_EQ(OutWinP->DeviceName(), SimulatorPortName);
        app.EndSimulation();
    }
    unsetenv("TOLVE_SIM");
}

}  // namespace
