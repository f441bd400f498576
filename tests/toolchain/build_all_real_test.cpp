// Build all with the installed AVR tool chain on a program of three files:
// the HEX it makes, what a second build compiles, a changed header, and a
// compile error.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "toolchain/build_all_plan.h"
#include "toolchain/build_all_run.h"
#include "toolchain/build_folder.h"
#include "toolchain/build_plan.h"
#include "toolchain/command_runner.h"
#include "toolchain/output_lines.h"
#include "toolchain/settings_check.h"
#include "toolchain/tool_report.h"

namespace {

using Strings = std::vector<std::string>;

// uart.c and main.c both include this header, so a newer uart.h has to put both of their objects
// out of date.
const std::string UartH =
    "#ifndef UART_H\n#define UART_H\nvoid uart_init(void);\nvoid uart_puts(const char *s);\n"
    "#endif\n";
const std::string UartC =
    "#include <avr/io.h>\n#include \"uart.h\"\n"
    "void uart_init(void) {\n    UBRR0H = 0;\n    UBRR0L = 103;\n    UCSR0B = _BV(TXEN0);\n"
    "    UCSR0C = _BV(UCSZ01) | _BV(UCSZ00);\n}\n"
    "void uart_puts(const char *s) {\n    while (*s) {\n        while (!(UCSR0A & _BV(UDRE0)))\n"
    "            ;\n        UDR0 = *s++;\n    }\n}\n";
const std::string MainC =
    "#include \"uart.h\"\nint main(void) {\n    uart_init();\n    uart_puts(\"hello\\n\");\n"
    "    for (;;)\n        ;\n}\n";

// Ends each line with a newline, so that one find can match text running over several report lines
// and a failed check can show the whole report.
std::string Printed(const Strings& report) {
    std::string text;
    for (const std::string& line : report) text += line + "\n";
    return text;
}

// Each test starts from a fresh folder holding the three files. A test that adds or replaces files
// does so before it calls Plan(), which looks at the folder as it is at that moment.
class BuildAllReal : public ::testing::Test {
protected:
    void SetUp() override {
        REQUIRE_REAL_TOOL("avr-gcc");
        Write(F);
    }
    static void Write(const TBuildFolder& f) {
        f.Write("uart.h", UartH);
        f.Write("uart.c", UartC);
        f.Write("main.c", MainC);
    }
    // Controller setting 3 is the atmega328p, and linker option 0 is the plain link with no map
    // file and no extra libraries. What has to be compiled is settled here and not in RunBuildAll,
    // so each further build needs a new plan.
    TBuildAllPlan Plan() const { return MakeBuildAllPlan(F.Path("main.c"), 3, 0); }

    // Searching backwards from position 0 can match only at the very start, which makes rfind a
    // prefix test: a compiler message with "Compile: " further along the line is not counted.
    static Strings Compiled(const Strings& report) {
        Strings names;
        for (const std::string& line : report)
            if (line.rfind("Compile: ", 0) == 0) names.push_back(line);
        return names;
    }

    TBuildFolder F;
};

TEST_F(BuildAllReal, TheHexIsTheOneTheToolsMakeByHand) {
    const Strings report = RunBuildAll(Plan());
    // The checks below take the first six lines and then report[6], so a shorter report has to end
    // the test here.
    ASSERT_GE(report.size(), 7u) << Printed(report);
    EXPECT_EQ(Strings(report.begin(), report.begin() + 6),
              Strings({"Build all: main.c   Target-Controller: atmega328p", "Compile: main.c",
                       "Compile: uart.c", "Generate .elf file from: main.o uart.o",
                       "Generate .hex file from: main.elf", "----------------"}))
        << Printed(report);
    EXPECT_EQ(report[6], "AVR Memory Usage");
    EXPECT_NE(report.back(), "");

    // The same sources in a second folder, with the objects beside them and not in .tolve-objects:
    // where the objects lie must not show in the HEX.
    TBuildFolder byHand;
    Write(byHand);
    auto p = [&](const char* name) { return byHand.Path(name); };
    // The objects have to exist before the link, and main.o comes before uart.o as in Build all,
    // because the order of objects can decide where their code lies in the flash and so change the
    // HEX.
    const std::vector<TToolCommand> commands{
        {{"avr-gcc", p("main.c"), "-c", "-std=c99", "-o", p("main.o"), "-Os", "-mmcu=atmega328p"}},
        {{"avr-gcc", p("uart.c"), "-c", "-std=c99", "-o", p("uart.o"), "-Os", "-mmcu=atmega328p"}},
        {{"avr-gcc", p("main.o"), p("uart.o"), "-o", p("main.elf"), "-mmcu=atmega328p"}},
        {{"avr-objcopy", "-j", ".text", "-j", ".data", "-O", "ihex", p("main.elf"), p("main.hex")}},
    };
    // Each command reads files made by those before it, so the first failure ends the test with
    // that tool's own messages.
    for (const TToolCommand& c : commands) {
        const TStepResult r = RunToolStep(c, TToolStream::StdErr);
        ASSERT_EQ(r.Status, 0) << c.Text() << "\n" << Printed(r.Lines);
    }
    // Read gives an empty string for a file that is not there. Without this check two missing HEX
    // files would compare as equal.
    ASSERT_NE(byHand.Read("main.hex"), "");
    EXPECT_EQ(F.Read("main.hex"), byHand.Read("main.hex"));
    // The record names the controller the objects were compiled for; a later plan for another
    // controller finds the difference here.
    EXPECT_EQ(F.Read(ObjectRecordName), "atmega328p\n");
}

TEST_F(BuildAllReal, ASecondBuildCompilesOnlyWhatChanged) {
    F.Write("led.h", "void led_on(void);\n");
    F.Write("led.c", "#include <avr/io.h>\n#include \"led.h\"\nvoid led_on(void) { PORTB = 1; }\n");
    ASSERT_EQ(Compiled(RunBuildAll(Plan())).size(), 3u);

    // Planned after the first build, so it sees the new objects and the record.
    const Strings again = RunBuildAll(Plan());
    EXPECT_EQ(Compiled(again), Strings{}) << Printed(again);
    // With no compile steps the report has a second opening line, which puts the link at index 2.
    // The link still runs, with the front file's object first and the others by name.
    EXPECT_EQ(again.at(1), "Nothing to compile: every object is up to date");
    EXPECT_EQ(again.at(2), "Generate .elf file from: main.o led.o uart.o");

    // Everything as it was a while ago, then uart.h changed after the build.
    for (const char* name : {"main.c", "uart.c", "led.c", "uart.h", "led.h"}) F.SetAge(name, 0);
    // The times are seconds on one scale: sources and headers at 0, objects at 10, uart.h moved to
    // 15, the record at 20.
    for (const char* name : {"main.o", "uart.o", "led.o"})
        F.SetAge(std::string(".tolve-objects/") + name, 10);
    // Keeps the record later than the objects, since an object written after the record is
    // compiled again whatever its sources say.
    F.SetAge(ObjectRecordName, 20);
    // 15 is later than main.o and uart.o at 10, yet earlier than the record at 20, so this passes
    // only if headers are compared with the object and not with the record. led.c does not include
    // uart.h and stays up to date.
    F.SetAge("uart.h", 15);
    // Taken in nanoseconds before the build; an equal value afterwards shows that led.o itself was
    // not written again, which the report lines alone would not prove.
    const int64_t ledObject = F.Mtime(".tolve-objects/led.o");
    const Strings touched = RunBuildAll(Plan());
    EXPECT_EQ(Compiled(touched), Strings({"Compile: main.c", "Compile: uart.c"}))
        << Printed(touched);
    EXPECT_EQ(F.Mtime(".tolve-objects/led.o"), ledObject);
    // main.o and uart.o are now far later than the record's old time of 20. Nothing is compiled
    // only because the last build wrote the record anew after them.
    EXPECT_EQ(Compiled(RunBuildAll(Plan())), Strings{});
}

TEST_F(BuildAllReal, ACompileErrorStopsTheBuildWithTheCompilersMessages) {
    F.Write("uart.c", "#include \"uart.h\"\nvoid uart_init(void) { int x = }\n");
    const Strings report = RunBuildAll(Plan());
    const std::string printed = Printed(report);
    const auto at = std::find(report.begin(), report.end(), "Compile: uart.c");
    ASSERT_NE(at, report.end()) << printed;
    // Makes sure that a line follows "Compile: uart.c" before at[1] is read.
    ASSERT_GT(report.end() - at, 1) << printed;
    // The compiler's lines, naming the file, come last; nothing was linked.
    EXPECT_EQ(at[1].rfind(F.Path("uart.c"), 0), 0u) << printed;
    EXPECT_NE(printed.find("error: expected expression"), std::string::npos) << printed;
    EXPECT_EQ(printed.find("Generate .elf"), std::string::npos) << printed;
    EXPECT_FALSE(F.Exists("main.elf"));
    // main.c compiled well, but the record is written only after every compile has succeeded.
    // Without it the next plan compiles all the files again.
    EXPECT_FALSE(F.Exists(ObjectRecordName));
}

// Each file compiles by itself, as only the linker sees both definitions of main. The line about
// the .hex file is shown after a good link, so it must be absent.
TEST_F(BuildAllReal, TwoMainFunctionsEndInTheLinkersMessages) {
    F.Write("other.c", "int main(void) { return 0; }\n");
    const Strings report = RunBuildAll(Plan());
    const std::string printed = Printed(report);
    EXPECT_NE(printed.find("multiple definition of `main'"), std::string::npos) << printed;
    EXPECT_EQ(printed.find("Generate .hex"), std::string::npos) << printed;
}

// A program of several files that does not fit says by how much, as
// Compile-Build does; a boot loader's share of the flash shows in the bar.
TEST_F(BuildAllReal, AProgramTooBigSaysByHowMuchAndABootLoaderKeepsItsShare) {
    // Two tables: one object may not be larger than 32,767 bytes.
    F.Write("table.c",
            "const char a[20000] = {1};\nconst char b[20000] = {2};\n"
            "const char *t(int i) { return i ? a : b; }\n");
    // sink is volatile, so main has to read it at run time and the index passed to t is not known
    // when compiling. The two tables come to 40,000 bytes, more than the 32,768 of flash.
    F.Write("main.c",
            "const char *t(int i);\nvolatile char sink;\n"
            "int main(void) { sink = t(sink)[5]; for (;;) ; }\n");
    TBuildAllPlan plan = Plan();
    const std::string printed = Printed(RunBuildAll(plan));
    EXPECT_NE(printed.find("more than the ATmega328P's 32,768"), std::string::npos) << printed;

    F.Write("table.c",
            "const char a[1000] = {1};\nconst char b[1000] = {2};\n"
            "const char *t(int i) { return i ? a : b; }\n");
    plan = Plan();
    // Set on the finished plan, as it is not among the arguments given to MakeBuildAllPlan. The
    // flash left for the program is then 32,768 - 512 = 32,256 bytes.
    plan.Flasher = FlasherBootLoader115200;
    const std::string fits = Printed(RunBuildAll(plan));
    EXPECT_NE(fits.find("of 32,256 bytes (the boot loader keeps 512)"), std::string::npos) << fits;
}

// make in a folder with a makefile: the controller reaches a makefile
// that takes it from a variable, and the size report follows for the ELF
// make made, with a warning when the ELF is for another controller.
TEST(MakeReal, TheSizeReportOfMakesElfSaysWhenItIsForAnotherController) {
    REQUIRE_REAL_TOOL("avr-gcc");
    REQUIRE_REAL_TOOL("make");
    // A variable given on make's command line overrides the makefile's own assignment, so
    // $(MCU_TARGET) becomes atmega8 although the makefile says atmega16. A name written straight
    // into the recipe cannot be overridden, and that ELF is for the atmega16.
    const struct {
        std::string What, Mmcu;
        bool Warned;
    } Cases[] = {
        {"the makefile's variable", "$(MCU_TARGET)", false},
        {"a controller written into the makefile", "atmega16", true},
    };
    for (const auto& c : Cases) {
        SCOPED_TRACE(c.What);
        TBuildFolder f;
        f.Write("main.c", "int main(void) { for (;;); }\n");
        // main.elf is the first target and so the one make builds when none is named. Recipe lines
        // have to start with a tab.
        f.Write("Makefile", "MCU_TARGET = atmega16\nmain.elf: main.o\n\tavr-gcc -mmcu=" + c.Mmcu +
                                " -o $@ $<\nmain.o: main.c\n\tavr-gcc -c -Os -mmcu=" + c.Mmcu +
                                " -o $@ $<\n");
        // Compile-Build first (for the ATtiny2313): its object stays out of
        // make's way, so make compiles its own.
        TToolReport f9(MaxLines);
        ASSERT_EQ(RunBuild(MakeBuildPlan(f.Path("main.c"), 0, 0), f9), TRunEnd::Done);
        // A main.o beside main.c would be newer than its source, and make would link that
        // ATtiny2313 object instead of compiling.
        EXPECT_FALSE(f.Exists("main.o"));
        const TBuildAllPlan plan = MakeBuildAllPlan(f.Path("main.c"), 1, 0);
        ASSERT_TRUE(plan.UsesMake);
        const Strings report = RunBuildAll(plan);
        const std::string printed = Printed(report);
        // make prints a recipe before it runs it, so this text shows that main.c was compiled by
        // make.
        EXPECT_NE(printed.find("avr-gcc -c -Os"), std::string::npos) << printed;
        EXPECT_NE(printed.find("Make finished without errors\n----------------\nAVR Memory Usage"),
                  std::string::npos)
            << printed;
        const std::string device = c.Warned ? "atmega16" : "atmega8";
        EXPECT_NE(printed.find("Device: " + device), std::string::npos) << printed;
        // Asked only after the run, as the ELF does not exist before make has ended.
        EXPECT_EQ(MadeElfController(plan), device);
        const std::string warning = "main.elf was built for atmega16, not for atmega8";
        // Compares two truth values, so the warning must be the last line in the second case and
        // must not be in the first.
        EXPECT_EQ(report.back().rfind(warning, 0) == 0, c.Warned) << printed;
        if (!c.Warned) {
            EXPECT_EQ(report.back().substr(0, 7), "RAM   [") << printed;
        }
    }
}

}  // namespace
