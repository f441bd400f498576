// F8 to the simulated board when its program cannot be run: the Output
// window names the program and the reason, and says how to get it.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/view/tolve_app.h"
#include "scripted_terminal.h"
#include "settings/core/settings.h"
#include "toolchain/output_lines.h"

namespace {

namespace fs = std::filesystem;
using Strings = std::vector<std::string>;

TEST(SimulatorMissing, TheOutputWindowSaysHowToGetTheSimulator) {
    ResetStartupLines();
    SetDefaultSettings();
    std::string pattern = (fs::temp_directory_path() / "tolve-nosim-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    const fs::path dir = pattern;
    const std::string elf = (dir / "blink.elf").string(), sim = (dir / "no-tolve-sim").string();
    std::ofstream(elf) << "a program";
    setenv("TOLVE_SIM", sim.c_str(), 1);
    {
        TScriptedTerminal term;
        term.Then([](TScriptedTerminal& t) { t.PushKey(kbEnter); });  // the about box
        TTOLVE app(term);
        app.FlashSimulator(elf);
        EXPECT_EQ(Strings(Lines.begin(), Lines.begin() + LineCount),
                  Strings({"Flashes Controller using Simulator: " + elf,
                           "Simulator: cannot run " + sim + ": No such file or directory",
                           "  tolve-sim is built beside tolve by \"cmake --build build\" and "
                           "installed",
                           "  beside it by \"cmake --install build\"; TOLVE_SIM may name another "
                           "one."}));
    }
    unsetenv("TOLVE_SIM");
    // Only a program that cannot be run gets the hint.
    EXPECT_TRUE(SimProgramHint(elf + " is not an ELF file (build the program first: F9)").empty());
    std::error_code ignored;
    fs::remove_all(dir, ignored);
}

}  // namespace
