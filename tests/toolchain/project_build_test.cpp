// Project builds: the plan's command lines for each kind of source, which
// objects a second build compiles again, the flash of a project's program,
// and a real build with the installed tool chain of a program of C, C++
// and assembler sources in src/, include/ and lib/.
#include "toolchain/project_build.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "toolchain/build_all_run.h"
#include "toolchain/build_folder.h"
#include "toolchain/build_plan.h"
#include "toolchain/command_runner.h"
#include "toolchain/programmer_plan.h"
#include "toolchain/settings_check.h"
#include "toolchain/tool_report.h"

namespace {

using Strings = std::vector<std::string>;

// The clock is checked where the program is compiled: a wrong F_CPU
// fails the build.
const std::string MainC =
    "#include <avr/io.h>\n#include \"blink.h\"\n"
    "_Static_assert(F_CPU == 8000000UL, \"F_CPU from the project's clock\");\n"
    "int main(void) {\n    lcd_init();\n    for (;;) blink_once(LED_PIN);\n}\n";
// The functions are declared with C linkage because three languages meet here: main.c calls them,
// lcd.cpp defines one and delay.S the other. With C++ name mangling the linker could not match
// them.
const std::string BlinkH =
    "#ifndef BLINK_H\n#define BLINK_H\n#define LED_PIN 5\n"
    "#ifdef __cplusplus\nextern \"C\" {\n#endif\nvoid blink_once(unsigned char pin);\n"
    "void lcd_init(void);\n#ifdef __cplusplus\n}\n#endif\n#endif\n";
// This header lies beside lcd.cpp but includes one from include/, so compiling lcd.cpp works only
// if the project's include folder is passed with "-I".
const std::string LcdH = "#include \"blink.h\"\n";
// The C++ source that makes the plan link with avr-g++. LED_PIN arrives through lcd.h and blink.h,
// and 1 << 5 sets bit 5 of DDRB, which makes the pin an output.
const std::string LcdCpp =
    "#include <avr/io.h>\n#include \"lcd.h\"\n"
    "class Port { public: explicit Port(unsigned char b) : bit(b) {} void on() const { DDRB |= "
    "bit; } private: unsigned char bit; };\n"
    "extern \"C\" void lcd_init(void) { const Port p(1 << LED_PIN); p.on(); }\n";
// The capital .S matters: the source needs the C preprocessor for its #include and for
// _SFR_IO_ADDR, which turns the register into the I/O address that sbi takes. Setting a bit in
// PINB toggles the pin on the atmega328p.
const std::string DelayS =
    "#include <avr/io.h>\n.global blink_once\nblink_once:\n    sbi _SFR_IO_ADDR(PINB), 5\n"
    "    ret\n";
// The tests append lines such as "optimize = 1" to this text, so it has to end with a line break.
// The key "shade" leaves no trace in the command lines expected below.
const std::string ProjectText =
    "# lamp: a C++ driver and a piece of assembler\n"
    "name = lamp\ncontroller = atmega328p\nclock = 8000000\n"
    "include = include\nsources = src lib\nexclude = lib/old\n"
    "defines = LAMP\nshade = green\n";

// Gives each test a small project in a folder of its own, since gtest makes a new fixture object
// for each test. The tests change files through F and then ask for a new plan, which shows what
// the change causes.
class ProjectBuild : public ::testing::Test {
protected:
    void SetUp() override {
        F.Write("tolve.project", ProjectText);
        F.Write("src/main.c", MainC);
        F.Write("include/blink.h", BlinkH);
        F.Write("lib/lcd/lcd.h", LcdH);
        F.Write("lib/lcd/lcd.cpp", LcdCpp);
        F.Write("lib/delay.S", DelayS);
        // This file and the one in notes/ are not valid C. The first is kept out by "exclude", the
        // second by not being under "sources"; if either rule failed, the expected compile list
        // would not match and a real build would break.
        F.Write("lib/old/broken.c", "this is no C\n");
        F.Write("notes/unused.c", "neither is this\n");
    }
    TProject Project() const {
        const TProjectLoad load = LoadProject(F.Dir());
        // The project is read from disk at each call, so a rewritten tolve.project counts from the
        // next call on. ASSERT cannot be used in a function that returns a value, so a failed load
        // is reported and an empty project is returned in place of dereferencing nothing.
        EXPECT_TRUE(load.Project) << load.Message;
        return load.Project.value_or(TProject{});
    }
    static Strings Compiled(const TBuildAllPlan& plan) {
        Strings names;
        // The compile steps come first in Steps and Compiles is their number; linking and the
        // later steps follow. If no object is out of date, the list is empty.
        for (size_t i = 0; i < plan.Compiles; ++i) names.push_back(plan.Steps[i].Before);
        return names;
    }
    // The result points into the plan's own Steps, so the plan must outlive it. Pass a named plan,
    // not a temporary one. Without a matching step the result is null.
    static const TBuildStep* StepOf(const TBuildAllPlan& plan, const std::string& before) {
        for (const TBuildStep& step : plan.Steps)
            if (step.Before == before) return &step;
        return nullptr;
    }

    TBuildFolder F;
};

TEST_F(ProjectBuild, EachKindOfSourceHasItsCompiler) {
    // The 0 is the global controller setting, attiny2313. The project names its own controller, so
    // the plan has to come out for atmega328p, setting 3.
    const TBuildAllPlan plan = ProjectBuildPlan(Project(), 0);
    ASSERT_EQ(plan.Problem, "");
    EXPECT_EQ(plan.Mcu, "atmega328p");
    EXPECT_EQ(plan.McuTyp, 3);
    EXPECT_EQ(plan.Directory, F.Dir());
    EXPECT_EQ(Compiled(plan),
              (Strings{"Compile: lib/delay.S", "Compile: lib/lcd/lcd.cpp", "Compile: src/main.c"}));
    const Strings common{"-mmcu=atmega328p", "-DF_CPU=8000000UL"};
    const Strings tail{"-Os", "-Wall", "-g", "-DLAMP", "-I" + F.Path("include")};
    // Builds the expected arguments in the plan's order: tool, controller and clock, language
    // options, shared flags, then source and object. Only the tool and the language options depend
    // on the kind of source.
    auto argv = [&](const std::string& tool, const Strings& lang, const std::string& src,
                    const std::string& obj) {
        Strings a{tool};
        a.insert(a.end(), common.begin(), common.end());
        a.insert(a.end(), lang.begin(), lang.end());
        a.insert(a.end(), tail.begin(), tail.end());
        a.insert(a.end(), {"-c", F.Path(src), "-o", F.Path(obj)});
        return a;
    };
    EXPECT_EQ(plan.Steps[0].Command.Argv, argv("avr-gcc", {"-x", "assembler-with-cpp"},
                                               "lib/delay.S", ".tolve-objects/lib/delay.o"));
    EXPECT_EQ(plan.Steps[1].Command.Argv,
              argv("avr-g++", {"-std=gnu++11"}, "lib/lcd/lcd.cpp", ".tolve-objects/lib/lcd/lcd.o"));
    EXPECT_EQ(plan.Steps[2].Command.Argv,
              argv("avr-gcc", {"-std=gnu99"}, "src/main.c", ".tolve-objects/src/main.o"));
    // A C++ source: avr-g++ links.
    const TBuildStep* link = StepOf(plan, "Generate lamp.elf from 3 object files");
    // ASSERT, because the next check dereferences the pointer.
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->Command.Argv,
              (Strings{"avr-g++", "-mmcu=atmega328p", F.Path(".tolve-objects/lib/delay.o"),
                       F.Path(".tolve-objects/lib/lcd/lcd.o"), F.Path(".tolve-objects/src/main.o"),
                       "-o", F.Path("lamp.elf")}));
    EXPECT_EQ(plan.Steps.back().Command.Argv,
              (Strings{"avr-size", "-C", F.Path("lamp.elf"), "--mcu=atmega328p"}));
    // The object folders repeat the source tree, so files of the same name in src/ and lib/ get
    // different objects. They are listed because the compiler does not create the folder of its
    // output file.
    EXPECT_EQ(plan.ObjectFolders,
              (Strings{F.Path(".tolve-objects/lib"), F.Path(".tolve-objects/lib/lcd"),
                       F.Path(".tolve-objects/src")}));
}

TEST_F(ProjectBuild, PlansThatCannotRun) {
    // Without its own controller, the project takes the global one; an
    // unusable global one is the usual message.
    F.Write("tolve.project", "sources = src\n");
    // The global setting 1 is atmega8. The next line passes 9, which is outside the list of
    // controllers.
    EXPECT_EQ(ProjectBuildPlan(Project(), 1).Mcu, "atmega8");
    EXPECT_NE(ProjectBuildPlan(Project(), 9).Problem.find("controller"), std::string::npos);
    // Now src/ holds two files that differ only in their extension. Both would become main.o and
    // one object would overwrite the other, so the plan is refused.
    F.Write("src/main.cpp", "int main() {}\n");
    EXPECT_EQ(ProjectBuildPlan(Project(), 1).Problem,
              "\x03src/main.c and src/main.cpp would both be compiled to "
              ".tolve-objects/src/main.o");
    // The include folder holds a header and no source, so there is nothing to compile.
    F.Write("tolve.project", "sources = include\n");
    EXPECT_EQ(ProjectBuildPlan(Project(), 1).Problem,
              "\x03The project " + Project().Name + "\r\x03has no .c, .cpp, .cc or .S file");
    EXPECT_EQ(ProjectCompilePlan(Project(), 1, F.Path("include/blink.h")).Problem,
              "\x03Wrong file or filename\r\x03"
              "File-Extension must be .c, .cpp, .cc or .S");
}

TEST_F(ProjectBuild, CompileOnlyTheFrontFile) {
    // The file is given by its full path, while the header and the result line name it relative to
    // the project. The global controller 0 is again overruled by the project's own.
    const TBuildAllPlan plan = ProjectCompilePlan(Project(), 0, F.Path("lib/lcd/lcd.cpp"));
    ASSERT_EQ(plan.Problem, "");
    ASSERT_EQ(plan.Steps.size(), 1u);
    EXPECT_EQ(plan.Compiles, 1u);
    EXPECT_EQ(plan.Header, (Strings{"Compile: lib/lcd/lcd.cpp   Target-Controller: atmega328p"}));
    EXPECT_EQ(plan.Steps[0].Command.Argv.front(), "avr-g++");
    EXPECT_EQ(plan.Steps[0].After, "Compiled without errors: .tolve-objects/lib/lcd/lcd.o");
    // Nothing is linked, and no record says the other objects are current.
    EXPECT_TRUE(plan.RecordPath.empty());
    EXPECT_FALSE(plan.TrimSizeReport);
}

TEST(ProjectFlash, ProgrammerPortAndBaudFromTheProject) {
    const McuDataVal usbasp{3, 1}, boot{3, FlasherBootLoader115200};
    // Target holds controller, programmer, port and baud rate; an empty text or 0 falls back to
    // the global setting. In the last row the programmer is the global boot loader for 115200, but
    // the project's port and its 57600 replace the global ones. attiny85 has no place in the
    // settings list and goes to avrdude under its full name.
    const struct {
        TProjectTarget Target;
        McuDataVal Global;
        Strings Argv;
    } cases[] = {
        {{"atmega328p", "", "", 0},
         usbasp,
         {"avrdude", "-c", "usbasp", "-p", "m328p", "-B", "20", "-U", "flash:w:/p/lamp.hex:i"}},
        {{"attiny85", "usbtiny", "", 0},
         boot,
         {"avrdude", "-c", "usbtiny", "-p", "attiny85", "-U", "flash:w:/p/lamp.hex:i"}},
        {{"atmega328p", "arduino", "/dev/ttyACM0", 115200},
         usbasp,
         {"avrdude", "-c", "arduino", "-p", "m328p", "-P", "/dev/ttyACM0", "-b", "115200", "-D",
          "-U", "flash:w:/p/lamp.hex:i"}},
        {{"atmega328p", "", "/dev/ttyUSB3", 57600},
         boot,
         {"avrdude", "-c", "arduino", "-p", "m328p", "-P", "/dev/ttyUSB3", "-b", "57600", "-D",
          "-U", "flash:w:/p/lamp.hex:i"}},
    };
    for (const auto& c : cases) {
        // The global port is 0, "USB". The rows with a serial programmer pass because the
        // project's own port takes its place. Verify is true, so "-V" is absent from the expected
        // commands.
        const TProgrammerPlan plan =
            MakeProjectFlashPlan("/p/lamp.hex", c.Target, c.Global, 0, true);
        EXPECT_EQ(plan.Problem, "");
        EXPECT_FALSE(plan.PortIsUSB);
        EXPECT_EQ(plan.Command.Argv, c.Argv);
    }
    // The global boot loader without a port of its own: the usual message.
    EXPECT_TRUE(
        MakeProjectFlashPlan("/p/lamp.hex", {"atmega328p", "", "", 0}, boot, 0, true).PortIsUSB);
    // An unknown global programmer counts here, because the project names none itself.
    EXPECT_FALSE(MakeProjectFlashPlan("/p/lamp.hex", {"atmega328p", "", "", 0}, {3, 11}, 0, true)
                     .Problem.empty());
}

TEST(ShowCommandLines, EachCommandGoesBeforeItsOutput) {
    // The shell writes to standard error because that is the stream this step reports. The step
    // has an empty After, which adds no line to the report.
    const TBuildStep steps[] = {{"First", {{"sh", "-c", "echo out >&2"}}, TToolStream::StdErr, ""}};
    for (const bool show : {false, true}) {
        TToolReport report(1000);
        report.ShowCommands = show;
        ASSERT_EQ(RunBuildSteps(steps, report, nullptr), TRunEnd::Done);
        // The command is shown with its arguments joined by blanks and without quotes, so the
        // shown line is for reading and cannot always be pasted into a shell.
        const Strings expected =
            show ? Strings{"First", "sh -c echo out >&2", "out"} : Strings{"First", "out"};
        EXPECT_EQ(report.Texts(), expected);
    }
}

// The tests on this fixture run the real compilers on the files of ProjectBuild, so both tools are
// asked for before the project is written.
class ProjectBuildReal : public ProjectBuild {
protected:
    void SetUp() override {
        REQUIRE_REAL_TOOL("avr-gcc");
        REQUIRE_REAL_TOOL("avr-g++");
        ProjectBuild::SetUp();
    }
    // Returns the report's lines and leaves the way the run ended in End. A test must therefore
    // call Run before it reads End.
    Strings Run(const TBuildAllPlan& plan) {
        TToolReport report(100000);
        End = RunBuildAll(plan, report);
        return report.Texts();
    }
    // Starts as Failed, so that a test which reads it without a run does not see success.
    TRunEnd End = TRunEnd::Failed;
};

std::string Joined(const Strings& lines) {
    std::string text;
    for (const std::string& l : lines) text += l + "\n";
    return text;
}

TEST_F(ProjectBuildReal, BuildsTheSameHexAsTheToolsByHand) {
    const Strings report = Run(ProjectBuildPlan(Project(), 0));
    ASSERT_EQ(End, TRunEnd::Done) << Joined(report);
    ASSERT_TRUE(F.Exists("lamp.hex"));
    EXPECT_FALSE(F.Exists(".tolve-objects/lib/old/broken.o"));

    // The same program, built by hand with the same flags.
    const Strings flags{"-mmcu=atmega328p", "-DF_CPU=8000000UL",     "-Os", "-Wall", "-g",
                        "-DLAMP",           "-I" + F.Path("include")};
    // Writing a file creates the folder by-hand, which the compiler needs for its output.
    F.Write("by-hand/.keep", "");
    auto compile = [&](const std::string& tool, const Strings& lang, const std::string& src,
                       const std::string& obj) {
        Strings argv{tool};
        argv.insert(argv.end(), flags.begin(), flags.end());
        argv.insert(argv.end(), lang.begin(), lang.end());
        argv.insert(argv.end(), {"-c", F.Path(src), "-o", F.Path("by-hand/" + obj)});
        return TToolCommand{argv};
    };
    // The objects are linked in the same order as in the plan: delay, lcd, main. The order decides
    // where the code lies in memory, so another one could give a different .hex from the same
    // sources.
    const TBuildStep byHand[] = {
        {"", compile("avr-gcc", {"-x", "assembler-with-cpp"}, "lib/delay.S", "d.o"),
         TToolStream::StdErr, ""},
        {"", compile("avr-g++", {"-std=gnu++11"}, "lib/lcd/lcd.cpp", "l.o"), TToolStream::StdErr,
         ""},
        {"", compile("avr-gcc", {"-std=gnu99"}, "src/main.c", "m.o"), TToolStream::StdErr, ""},
        {"",
         {{"avr-g++", "-mmcu=atmega328p", F.Path("by-hand/d.o"), F.Path("by-hand/l.o"),
           F.Path("by-hand/m.o"), "-o", F.Path("by-hand/p.elf")}},
         TToolStream::StdErr,
         ""},
        {"",
         {{"avr-objcopy", "-j", ".text", "-j", ".data", "-O", "ihex", F.Path("by-hand/p.elf"),
           F.Path("by-hand/p.hex")}},
         TToolStream::StdErr,
         ""},
    };
    TToolReport handReport(1000);
    ASSERT_EQ(RunBuildSteps(byHand, handReport, nullptr), TRunEnd::Done)
        << Joined(handReport.Texts());
    // The .hex holds the .text and .data sections alone, so the different object names and the
    // debug information from "-g" do not disturb the comparison.
    EXPECT_EQ(F.Read("lamp.hex"), F.Read("by-hand/p.hex"));
    // Two empty texts would be equal too, so the match above counts only with this check.
    EXPECT_FALSE(F.Read("lamp.hex").empty());
}

TEST_F(ProjectBuildReal, RecompilesWhatChangedAndEverythingForNewFlags) {
    // The comma expression runs the build first and then yields End. The inner parentheses keep
    // the macro from seeing its comma as one between arguments.
    ASSERT_EQ((Run(ProjectBuildPlan(Project(), 0)), End), TRunEnd::Done);
    EXPECT_EQ(Compiled(ProjectBuildPlan(Project(), 0)), Strings{});
    // A header found through -I: its includers compile again (all of
    // them: the folder's headers are one input).
    F.Write("include/blink.h", BlinkH + "/* changed */\n");
    const TBuildAllPlan afterHeader = ProjectBuildPlan(Project(), 0);
    // delay.S does not include blink.h and is still counted among the three.
    EXPECT_EQ(afterHeader.Compiles, 3u);
    // This build brings the objects up to date again, so that the next change is seen by itself.
    ASSERT_EQ((Run(afterHeader), End), TRunEnd::Done);
    F.Write("lib/delay.S", DelayS + "\n");
    EXPECT_EQ(Compiled(ProjectBuildPlan(Project(), 0)), Strings{"Compile: lib/delay.S"});
    ASSERT_EQ((Run(ProjectBuildPlan(Project(), 0)), End), TRunEnd::Done);
    // Other flags: every object is of the old ones.
    F.Write("tolve.project", ProjectText + "optimize = 1\n");
    // No source has changed since the last build; the new optimization setting alone makes the
    // three objects out of date.
    EXPECT_EQ(ProjectBuildPlan(Project(), 0).Compiles, 3u);
}

TEST_F(ProjectBuildReal, TheProgramSeesTheClock) {
    // The clock reaches main.c as F_CPU. With 16000000 its _Static_assert for 8000000UL fails, so
    // the build stops, and the assert's text in the report shows that the compiler's errors get
    // there.
    F.Write("tolve.project",
            "name = lamp\ncontroller = atmega328p\nclock = 16000000\ninclude = include\n"
            "sources = src lib\nexclude = lib/old\n");
    const Strings report = Run(ProjectBuildPlan(Project(), 0));
    EXPECT_EQ(End, TRunEnd::Failed);
    EXPECT_NE(Joined(report).find("F_CPU from the project's clock"), std::string::npos)
        << Joined(report);
}

TEST_F(ProjectBuildReal, AHexBuiltWithOtherFlagsIsNotCurrent) {
    ASSERT_EQ((Run(ProjectBuildPlan(Project(), 0)), End), TRunEnd::Done);
    const TProgramBuild program = ProjectProgram(Project(), 0);
    // No lamp.c is written to the folder. The name is made from the project's name, and it matches
    // lamp.hex, the file that is checked below.
    EXPECT_EQ(program.Front, F.Path("lamp.c"));
    // The record is written after the build and for the same flags, so it describes the .hex now
    // on disk. An empty answer from WhyNotCurrent means that the file is current.
    WriteBuildRecord(program, program.Mcu);
    EXPECT_EQ(WhyNotCurrent(ProjectProgram(Project(), 0), F.Path("lamp.hex")), "");
    F.Write("tolve.project", ProjectText + "optimize = 2\n");
    EXPECT_EQ(WhyNotCurrent(ProjectProgram(Project(), 0), F.Path("lamp.hex")),
              "lamp.hex was built with other flags");
    // The old project text makes the flags match the record again, so the reason found next can
    // come from the changed header alone.
    F.Write("tolve.project", ProjectText);
    F.Write("include/blink.h", BlinkH + "\n");
    EXPECT_NE(WhyNotCurrent(ProjectProgram(Project(), 0), F.Path("lamp.hex")), "");
}

}  // namespace
