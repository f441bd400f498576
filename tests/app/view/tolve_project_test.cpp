// Programs with a project file in the whole application, against the fake
// tools: F9 compiles the front file with the project's flags, Shift+F9
// builds the program from every source, F8 flashes the project's program
// with its programmer, a wrong line is said, and Compile > Project...
// writes the file, keeping what it does not show.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "app/view/tolve_app.h"
#include "app_folder_test.h"
#include "editor/edit_window.h"
#include "editor/file_editor.h"
#include "scripted_terminal.h"
#include "settings/core/settings.h"
#include "settings/core/settings_ext.h"
#include "toolchain/fake_tools.h"
#include "toolchain/output_lines.h"
#include "tui/app/desktop.h"

namespace {

using namespace app_test;

bool HasLine(const Strings& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

std::string Joined(const Strings& lines) {
    std::string text;
    for (const std::string& l : lines) text += l + "\n";
    return text;
}

class ProjectAppTest : public TAppFolderTest {
protected:
    void BeforeStart() override {
        fs::create_directories(Dir / "lamp/src");
        Write("lamp/src/main.c", "int main(void) { return 0; }\n");
        Write("lamp/src/led.c", "void led(void) {}\n");
    }
    TEditWindow* Open(const std::string& name) { return OpenAsItIs(name); }
    std::string P(const std::string& name) const { return (Dir / name).string(); }

    TFakeTools Fake;
};

const char* const LampProject =
    "# the lamp\nname = lamp\ncontroller = atmega8\nclock = 8000000\nsources = src\n"
    "programmer = usbasp\nwarnings = extra\n";

TEST_F(ProjectAppTest, F9CompilesTheFrontFileWithTheProjectsFlags) {
    Write("lamp/tolve.project", LampProject);
    Open("lamp/src/led.c");
    App->CompileMake();
    const auto calls = Fake.Calls();
    ASSERT_EQ(calls.size(), 1u) << Joined(Shown());
    EXPECT_EQ(calls[0], (Strings{"avr-gcc", "-mmcu=atmega8", "-DF_CPU=8000000UL", "-std=gnu99",
                                 "-Os", "-Wall", "-Wextra", "-g", "-c", P("lamp/src/led.c"), "-o",
                                 P("lamp/.tolve-objects/src/led.o")}));
    EXPECT_EQ(Shown(), (Strings{"Compile: src/led.c   Target-Controller: atmega8",
                                "Compiled without errors: .tolve-objects/src/led.o"}));
}

TEST_F(ProjectAppTest, ShiftF9BuildsTheProgramFromEverySource) {
    Write("lamp/tolve.project", LampProject);
    Open("lamp/src/main.c");
    Fake.Play("avr-size", "out", "AVR Memory Usage\n\nProgram: 64 bytes\n\n\n");
    App->BuildAll();
    const auto calls = Fake.Calls();
    ASSERT_EQ(calls.size(), 5u) << Joined(Shown());
    EXPECT_EQ(calls[0][calls[0].size() - 3], P("lamp/src/led.c"));
    EXPECT_EQ(calls[1][calls[1].size() - 3], P("lamp/src/main.c"));
    EXPECT_EQ(calls[2], (Strings{"avr-gcc", "-mmcu=atmega8", P("lamp/.tolve-objects/src/led.o"),
                                 P("lamp/.tolve-objects/src/main.o"), "-o", P("lamp/lamp.elf")}));
    EXPECT_EQ(calls[4], (Strings{"avr-size", "-C", P("lamp/lamp.elf"), "--mcu=atmega8"}));
    const Strings shown = Shown();
    EXPECT_EQ(shown.front(), "Build: lamp   Target-Controller: atmega8");
    EXPECT_TRUE(HasLine(shown, "Compile: src/led.c")) << Joined(shown);
    EXPECT_TRUE(HasLine(shown, "Generate lamp.elf from 2 object files")) << Joined(shown);
    EXPECT_EQ(shown.back(), "Flash [....................]   0.8 %  64 of 8,192 bytes");
}

TEST_F(ProjectAppTest, F8BuildsWhenNeededAndFlashesWithTheProjectsProgrammer) {
    Write("lamp/tolve.project", LampProject);
    Open("lamp/src/main.c");
    Fake.Play("avr-objcopy", "write-last", ":00000001FF\n");
    App->FlashMCU();
    auto calls = Fake.Calls();
    ASSERT_EQ(calls.size(), 6u) << Joined(Shown());
    EXPECT_EQ(calls.back(), (Strings{"avrdude", "-c", "usbasp", "-p", "m8", "-B", "20", "-U",
                                     "flash:w:" + P("lamp/lamp.hex") + ":i"}));
    EXPECT_EQ(Shown().front(), "there is no lamp.hex yet: building first");
    // Built and flashed: the next F8 flashes at once, whatever file of the
    // project is in front.
    Open("lamp/src/led.c");
    App->FlashMCU();
    calls = Fake.Calls();
    ASSERT_EQ(calls.size(), 7u) << Joined(Shown());
    EXPECT_EQ(calls.back()[0], "avrdude");
    // Other flags make the program out of date.
    Write("lamp/tolve.project", std::string(LampProject) + "optimize = 2\n");
    App->FlashMCU();
    EXPECT_EQ(Shown().front(), "lamp.hex was built with other flags: building first");
}

TEST_F(ProjectAppTest, AWrongLineIsShownAndNothingRuns) {
    Write("lamp/tolve.project", "name = lamp\noptimize = 4\n");
    Open("lamp/src/main.c");
    for (void (TTOLVE::*command)() :
         {&TTOLVE::CompileMake, &TTOLVE::BuildAll, &TTOLVE::FlashMCU, &TTOLVE::BuildAndFlash}) {
        std::string box;
        Answer(kbEnter, box);
        (App.get()->*command)();
        // The box breaks the line at a blank.
        EXPECT_NE(box.find("tolve.project:2: optimize must be"), std::string::npos) << box;
        EXPECT_NE(box.find("one of 0 1 2 3 s g, not 4"), std::string::npos) << box;
    }
    EXPECT_TRUE(Fake.Calls().empty());
}

TEST_F(ProjectAppTest, ShowCommandLinesPutsEachCommandBeforeItRuns) {
    Write("lamp/tolve.project", LampProject);
    Open("lamp/src/led.c");
    SettingsExt.ShowCommandLines = true;
    App->CompileMake();
    ASSERT_EQ(Shown().size(), 3u) << Joined(Shown());
    EXPECT_EQ(Shown()[1],
              "avr-gcc -mmcu=atmega8 -DF_CPU=8000000UL -std=gnu99 -Os -Wall -Wextra "
              "-g -c " +
                  P("lamp/src/led.c") + " -o " + P("lamp/.tolve-objects/src/led.o"));
}

TEST_F(ProjectAppTest, ProjectDialogMakesTheFileFromTodaysSettings) {
    McuSettings = {3, 1};
    FuseSettings.Clock = 1;
    LinkerSettings = 2;
    Open("lamp/src/main.c");
    Term.Then([](TScriptedTerminal& t) { t.PushKey(kbEnter); });
    App->EditProject();
    const std::string text = ReadFile(Dir / "lamp/src/tolve.project");
    EXPECT_NE(text.find("controller = atmega328p\n"), std::string::npos) << text;
    EXPECT_NE(text.find("clock = 8000000\n"), std::string::npos) << text;
    EXPECT_NE(text.find("programmer = usbasp\n"), std::string::npos) << text;
    EXPECT_NE(text.find("libraries = printf_flt m\n"), std::string::npos) << text;
    EXPECT_NE(text.find("ldflags = -Wl,-u,vfprintf\n"), std::string::npos) << text;
    EXPECT_EQ(text.rfind("# ", 0), 0u) << text;
}

TEST_F(ProjectAppTest, ProjectDialogKeepsCommentsAndUnknownKeysAndRefusesWrongValues) {
    // A line of another spelling and a value longer than its field stay
    // as they are unless they are edited.
    const std::string kept =
        std::string(LampProject) + "shade = green\ncflags=-DLONG=" + std::string(300, 'x') + "\n";
    Write("lamp/tolve.project", kept);
    Open("lamp/src/main.c");
    // The clock field (the third) gets a wrong value: the message, then
    // the dialog again with what was typed; Esc leaves the file as it was.
    std::string box;
    Term.Then([](TScriptedTerminal& t) {
        t.PushKey(kbTab);
        t.PushKey(kbTab);
        t.PushKey(kbEnd);
        t.PushKey(kbBack);
        t.PushKey('x');
        t.PushKey(kbEnter);
    });
    Answer(kbEnter, box);
    Term.Then([](TScriptedTerminal& t) { t.PushKey(kbEsc); });
    App->EditProject();
    EXPECT_NE(box.find("tolve.project:4: clock must be a"), std::string::npos) << box;
    EXPECT_EQ(ReadFile(Dir / "lamp/tolve.project"), kept);

    // The debug field (the eleventh) gets "no": only that line is new.
    Term.Then([](TScriptedTerminal& t) {
        for (int i = 0; i < 10; ++i) t.PushKey(kbTab);
        for (char c : std::string("no")) t.PushKey(static_cast<uint16_t>(c));
        t.PushKey(kbEnter);
    });
    App->EditProject();
    EXPECT_EQ(ReadFile(Dir / "lamp/tolve.project"), kept + "debug = no\n");
}

}  // namespace
