// Build all planned over folders of sources with chosen file times, and run
// against the fake tools: which files are compiled, the command lines, the
// report lines, the record of the objects' controller, and make for a folder
// with a makefile.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "toolchain/build_all_plan.h"
#include "toolchain/build_all_run.h"
#include "toolchain/build_folder.h"
#include "toolchain/build_plan.h"
#include "toolchain/fake_tools.h"
#include "toolchain/source_inputs.h"

namespace {

using Strings = std::vector<std::string>;

// The files each compiled step names, from its line before.
Strings Compiled(const TBuildAllPlan& plan) {
    Strings names;
    // The first Compiles entries of Steps are the compile steps; the link, the copy and the size
    // report follow them and are left out.
    for (size_t i = 0; i < plan.Compiles; ++i) names.push_back(plan.Steps[i].Before);
    return names;
}

// Blanks around the #, a missing blank before the quote, a carriage return and a last line without
// a newline are all accepted. An empty or unclosed name, a directive behind other text or in a
// comment, and longer words such as #includes are not.
TEST(QuotedIncludes, FindsTheQuotedFormOnly) {
    const std::string text =
        "#include \"a.h\"\n"
        "  #  include\t\"b.h\" // the board\n"
        "#include<avr/io.h>\n"
        "#include <util/delay.h>\n"
        "#include\"c.h\"\r\n"
        "#include \"\"\n"
        "#include \"open\n"
        "// #include \"comment.h\"\n"
        "x = 1; #include \"late.h\"\n"
        "#includes \"d.h\"\n"
        "#define NAME \"e.h\"\n"
        "#include \"sub/f.h\"";
    EXPECT_EQ(QuotedIncludes(text), Strings({"a.h", "b.h", "c.h", "sub/f.h"}));
}

// main.c, lcd.c and uart.c with their headers: uart.h and config.h include
// each other; drivers/lcd.h includes "pins.h", which is the one next to it,
// not the folder's own pins.h, and reaches itself again through a link
// to its own folder.
class TProgramFolder {
public:
    // Sources and headers are at 100, objects at 200 and the record at 300, so nothing is due. A
    // file moved to 250 is newer than the objects but older than the record.
    TProgramFolder() {
        F.Write("main.c", "#include \"uart.h\"\n#include \"drivers/lcd.h\"\nint main(void){}\n");
        F.Write("uart.c", "#include \"uart.h\"\n#include <avr/io.h>\n");
        // A header that cannot be found must not make lcd.c out of date: with nothing changed, the
        // plan has no compile steps.
        F.Write("lcd.c", "#include \"missing.h\"\n");
        F.Write("uart.h", "#include \"config.h\"\n");
        F.Write("config.h", "#include \"uart.h\"\n");
        F.Write("pins.h", "");
        F.Write("drivers/lcd.h", "#include \"pins.h\"\n#include \"self/lcd.h\"\n");
        F.Write("drivers/pins.h", "");
        // drivers/self leads back to drivers, so drivers/self/lcd.h is drivers/lcd.h under a
        // longer name. A search that told files apart by their path alone could go on through
        // self/self/lcd.h and further.
        std::filesystem::create_directory_symlink(".", F.Path("drivers/self"));
        for (const char* name : {"main.c", "uart.c", "lcd.c", "uart.h", "config.h", "pins.h",
                                 "drivers/lcd.h", "drivers/pins.h"})
            F.SetAge(name, 100);
        // The text is no real object code. The tests on this folder only make plans and run no
        // tool, so the files' times are what counts.
        for (const char* name :
             {".tolve-objects/main.o", ".tolve-objects/uart.o", ".tolve-objects/lcd.o"}) {
            F.Write(name, "object");
            F.SetAge(name, 200);
        }
        // This is the name of controller setting 3, the one Plan() asks for; another name would
        // make every object out of date.
        F.Write(ObjectRecordName, "atmega328p\n");
        F.SetAge(ObjectRecordName, 300);
    }

    TBuildAllPlan Plan(int linker = 0) const {
        return MakeBuildAllPlan(F.Path("main.c"), 3, linker);
    }

    TBuildFolder F;
};

// Brings F and Plan() into each test. A test that needs several untouched folders makes its own
// TProgramFolder objects.
class BuildAllPlan : public ::testing::Test, public TProgramFolder {};

TEST_F(BuildAllPlan, CompilesWhatIsOutOfDateAndNothingElse) {
    // Each case moves or removes one file. With config.h at 250, main.c reaches it through uart.h
    // and its object is only at 200, so main.c is compiled. Equal times count as out of date:
    // lcd.c at 200 is compiled although its object is also at 200. An object at 350 is later than
    // the record at 300, so the record does not vouch for it.
    const struct {
        std::string What;
        std::map<std::string, time_t> Ages;  // -1 removes the file
        Strings Compiled;
    } Cases[] = {
        {"nothing changed", {}, {}},
        {"a source changed", {{"uart.c", 250}}, {"Compile: uart.c"}},
        {"a header of two files", {{"uart.h", 250}}, {"Compile: main.c", "Compile: uart.c"}},
        {"a header reached through another",
         {{"config.h", 250}},
         {"Compile: main.c", "Compile: uart.c"}},
        {"a header in a subfolder, beside its includer",
         {{"drivers/pins.h", 250}},
         {"Compile: main.c"}},
        {"the folder's pins.h, which nothing reaches", {{"pins.h", 250}}, {}},
        {"as old as the object is not older", {{"lcd.c", 200}}, {"Compile: lcd.c"}},
        {"an object is missing", {{".tolve-objects/lcd.o", -1}}, {"Compile: lcd.c"}},
        {"an object written after the record",
         {{".tolve-objects/uart.o", 350}},
         {"Compile: uart.c"}},
        {"the front file is missing", {{"main.c", -1}}, {"Compile: main.c"}},
        {"no record",
         {{ObjectRecordName, -1}},
         {"Compile: main.c", "Compile: lcd.c", "Compile: uart.c"}},
    };
    for (const auto& c : Cases) {
        SCOPED_TRACE(c.What);
        // A new folder for each case, so that no change is carried into the next.
        TProgramFolder folder;
        // Hides the fixture's F on purpose: the changes below have to go to this case's folder.
        const TBuildFolder& F = folder.F;
        for (const auto& [name, age] : c.Ages) {
            if (age < 0)
                std::filesystem::remove(F.Path(name));
            else
                F.SetAge(name, age);
        }
        const TBuildAllPlan plan = folder.Plan();
        EXPECT_EQ(plan.Problem, "");
        EXPECT_EQ(Compiled(plan), c.Compiled);
        // The second header line, which says that there is nothing to compile, is there only when
        // no file is due.
        EXPECT_EQ(plan.Header.size(), c.Compiled.empty() ? 2u : 1u);
        // Objects are linked whatever was compiled.
        EXPECT_EQ(plan.Steps.size(), c.Compiled.size() + 3);
    }
}

TEST_F(BuildAllPlan, ObjectsOfAnotherControllerAreAllCompiledAgain) {
    // Shows first that no file is due for controller setting 3, so that the compiles below come
    // from the change of controller alone.
    ASSERT_TRUE(Compiled(Plan()).empty());
    const TBuildAllPlan plan = MakeBuildAllPlan(F.Path("main.c"), 1, 0);
    EXPECT_EQ(Compiled(plan), Strings({"Compile: main.c", "Compile: lcd.c", "Compile: uart.c"}));
    // The text the record gets once the compiles have succeeded, already naming the new
    // controller.
    EXPECT_EQ(plan.RecordText, "atmega8\n");
}

TEST_F(BuildAllPlan, CommandLinesAreCompileBuildsOverEveryObject) {
    // Without a record all three files are due, which gives three compile steps and six steps in
    // all for every linker option.
    std::filesystem::remove(F.Path(ObjectRecordName));
    // Not sources: a directory, a capital .C, a bare ".c", a header.
    std::filesystem::create_directory(F.Path("old.c"));
    F.Write("CAPS.C", "");
    F.Write(".c", "");
    const std::string d = F.Dir() + "/";
    const std::string od = d + ".tolve-objects/";
    // The front file's object comes first and the others follow by name, so main.o stands before
    // lcd.o.
    const std::string o = od + "main.o " + od + "lcd.o " + od + "uart.o";
    // Options 1 and 2 also write a map file and add libraries. These stand after the objects
    // because the linker takes from a library only what is still missing when it gets there.
    // Option 2 adds -u,vfprintf, which makes that symbol wanted from the start, so it is found in
    // printf_flt, the first library searched.
    const std::string links[] = {"avr-gcc " + o + " -o " + d + "main.elf -mmcu=atmega328p",
                                 "avr-gcc -mmcu=atmega328p -Wl,-Map=" + d + "main.map " + o +
                                     " -lprintf_flt -lm -o " + d + "main.elf",
                                 "avr-gcc -mmcu=atmega328p -Wl,-u,vfprintf -Wl,-Map=" + d +
                                     "main.map " + o + " -lprintf_flt -lm -o " + d + "main.elf"};
    for (int linker = 0; linker < 3; ++linker) {
        SCOPED_TRACE(linker);
        const TBuildAllPlan plan = Plan(linker);
        // Compile-Build's plan for the same file and settings; its copy and size commands have to
        // be the same as those of Build all.
        const TBuildPlan f9 = MakeBuildPlan(F.Path("main.c"), 3, linker);
        ASSERT_EQ(plan.Steps.size(), 6u);
        EXPECT_EQ(plan.Header, Strings{"Build all: main.c   Target-Controller: atmega328p"});
        const char* sources[] = {"main.c", "lcd.c", "uart.c"};
        for (int i = 0; i < 3; ++i) {
            // The object's name is the source's with its last letter replaced: "main.c" is cut to
            // "main." and gets an "o".
            EXPECT_EQ(plan.Steps[i].Command.Text(),
                      "avr-gcc " + d + sources[i] + " -c -std=c99 -o " + od +
                          std::string(sources[i], std::strlen(sources[i]) - 1) +
                          "o -Os -mmcu=atmega328p");
            EXPECT_EQ(plan.Steps[i].Stream, TToolStream::StdErr);
        }
        // The three compile steps take the indexes 0 to 2, so the link is at 3.
        const TBuildStep &link = plan.Steps[3], &copy = plan.Steps[4], &size = plan.Steps[5];
        EXPECT_EQ(link.Before, "Generate .elf file from: main.o lcd.o uart.o");
        EXPECT_EQ(link.Command.Text(), links[linker]);
        // A step's After line is shown only when the step has succeeded, so this one announces the
        // copy that comes next.
        EXPECT_EQ(link.After, "Generate .hex file from: main.elf");
        EXPECT_EQ(copy.Command, f9.Copy);
        EXPECT_EQ(copy.After, "----------------");
        EXPECT_EQ(size.Command, f9.Size);
        // The size report is read from standard output, while the compile steps are read from
        // standard error, where the compiler writes its messages.
        EXPECT_EQ(size.Stream, TToolStream::StdOut);
        EXPECT_TRUE(plan.TrimSizeReport);
        EXPECT_EQ(plan.RecordPath, d + ObjectRecordName);
        EXPECT_EQ(plan.Directory, F.Dir());
    }
}

TEST(BuildAllPlanProblems, RefusesWhatCannotBeBuilt) {
    TBuildFolder f;
    f.Write("main.c", "");
    // Setting 4 and linker option 3 lie just past the last valid ones, 3 and 2. In the last case
    // "\x03" is a literal of its own because the C of "Cannot" is a hexadecimal digit and would
    // otherwise become part of the escape.
    const struct {
        std::string Front;
        int Mcu, Linker;
        std::string Starts;
    } Cases[] = {
        {f.Path("main.h"), 1, 0, "\x03Wrong file or filename"},
        {f.Path("main.C"), 1, 0, "\x03Wrong file or filename"},
        {f.Path("main.c"), 4, 0, "\x03Unknown controller setting (4)."},
        {f.Path("main.c"), 1, 3, "\x03Unknown linker setting (3)."},
        {f.Path("gone/main.c"), 1, 0,
         "\x03"
         "Cannot read the folder\r\x03" +
             f.Path("gone")},
    };
    // Stands in for the tools and notes each call, so the test can show at the end that no refused
    // plan started one.
    TFakeTools fake;
    for (const auto& c : Cases) {
        SCOPED_TRACE(c.Front);
        const TBuildAllPlan plan = MakeBuildAllPlan(c.Front, c.Mcu, c.Linker);
        EXPECT_EQ(plan.Problem.rfind(c.Starts, 0), 0u) << plan.Problem;
        // A plan with a Problem gives an empty report; its text is found in the plan only.
        EXPECT_TRUE(RunBuildAll(plan).empty());
    }
    EXPECT_TRUE(fake.Calls().empty());
}

TEST(BuildAllPlanNames, ManyObjectsAreCountedRatherThanCutOff) {
    TBuildFolder f;
    for (int i = 0; i < 30; ++i) f.Write("module_number_" + std::to_string(100 + i) + ".c", "");
    const TBuildAllPlan plan = MakeBuildAllPlan(f.Path("module_number_100.c"), 0, 0);
    EXPECT_EQ(plan.Compiles, 30u);
    // Steps 0 to 29 compile, so step 30 is the link. Its line gives the number of objects in place
    // of 30 names.
    EXPECT_EQ(plan.Steps[30].Before, "Generate .elf file from: 30 object files");
    // The command itself still names all 30 objects; the other four arguments are avr-gcc, -o, the
    // ELF file and -mmcu.
    EXPECT_EQ(plan.Steps[30].Command.Argv.size(), 30u + 4);
}

// Ends in blank lines, as the run has to drop those but keep the blank line in the middle.
const std::string SizeReport =
    "AVR Memory Usage\n----------------\nDevice: atmega8\n\nProgram:     100 bytes (1.2% Full)\n"
    "\n\n";

class RunBuildAllTest : public ::testing::Test {
protected:
    // The plan is made once, while the folder has neither objects nor a record, so it compiles
    // both files and can be run again unchanged.
    void SetUp() override {
        F.Write("main.c", "#include \"uart.h\"\n");
        F.Write("uart.c", "#include \"uart.h\"\n");
        F.Write("uart.h", "");
        Plan = MakeBuildAllPlan(F.Path("main.c"), 1, 0);
        Fake.Play("avr-size", "out", SizeReport);
    }
    TBuildFolder F;
    TFakeTools Fake;
    TBuildAllPlan Plan;
};

TEST_F(RunBuildAllTest, ShowsEachCompiledFileThenLinkAndSizeAsCompileBuildDoes) {
    // The number picks the call: only the second avr-gcc, which compiles uart.c, prints the
    // warning. Its line has to come under that file's line and before the link.
    Fake.Play("avr-gcc.2", "err", "uart.c:3: warning: unused variable 'x'\n");
    EXPECT_EQ(
        RunBuildAll(Plan),
        Strings({"Build all: main.c   Target-Controller: atmega8", "Compile: main.c",
                 "Compile: uart.c", "uart.c:3: warning: unused variable 'x'",
                 "Generate .elf file from: main.o uart.o", "Generate .hex file from: main.elf",
                 "----------------", "AVR Memory Usage", "----------------", "Device: atmega8", "",
                 "Program:     100 bytes (1.2% Full)",
                 "Flash [....................]   1.2 %  100 of 8,192 bytes"}));
    // Comparing the whole list shows that each step ran once and in order, with no other call
    // between. The bar's 1.2 % is 100 of 8,192 bytes, too little to fill a cell.
    std::vector<Strings> want;
    for (const TBuildStep& step : Plan.Steps) want.push_back(step.Command.Argv);
    EXPECT_EQ(Fake.Calls(), want);
    EXPECT_EQ(F.Read(ObjectRecordName), "atmega8\n");
}

TEST_F(RunBuildAllTest, AFailingToolEndsTheBuildWithItsMessages) {
    // The avr-gcc calls are numbered over the whole run, so .1 and .2 are compiles and .3 is the
    // link. The record is written between the last compile and the link: a failed link or copy
    // leaves it in place, and the objects can be used again.
    const struct {
        std::string Tool;
        size_t Calls;
        bool Recorded;  // every compile went well
        std::string LineBefore;
    } Cases[] = {
        {"avr-gcc.1", 1, false, "Compile: main.c"},
        {"avr-gcc.2", 2, false, "Compile: uart.c"},
        {"avr-gcc.3", 3, true, "Generate .elf file from: main.o uart.o"},
        {"avr-objcopy", 4, true, "Generate .hex file from: main.elf"},
    };
    for (const auto& c : Cases) {
        SCOPED_TRACE(c.Tool);
        // A new fake for each case, so that neither its calls nor its failure reach the next.
        TFakeTools fake;
        // Without this, the record left by the failed link would let the avr-objcopy case pass
        // even if that run wrote none.
        std::filesystem::remove(F.Path(ObjectRecordName));
        fake.Play(c.Tool, "err", "the tool's error\nand its context\n");
        fake.Play(c.Tool, "exit", "1");
        const Strings report = RunBuildAll(Plan);
        // The next check steps back three lines from the end, which needs at least three.
        ASSERT_GE(report.size(), 3u);
        EXPECT_EQ(Strings(report.end() - 3, report.end()),
                  Strings({c.LineBefore, "the tool's error", "and its context"}));
        EXPECT_EQ(fake.Calls().size(), c.Calls);
        EXPECT_EQ(F.Exists(ObjectRecordName), c.Recorded);
    }
}

TEST(BuildAllMake, AMakefileIsFoundInMakesOrder) {
    // GNUmakefile goes before makefile, and makefile before Makefile. In the last case
    // "Makefile/x" makes a directory called Makefile, which does not count, nor do the other two
    // names. The cases need a file system that tells capitals from small letters.
    const struct {
        Strings Files;
        std::string Found;
    } Cases[] = {
        {{"Makefile"}, "Makefile"},
        {{"makefile"}, "makefile"},
        {{"GNUmakefile"}, "GNUmakefile"},
        {{"Makefile", "makefile", "GNUmakefile"}, "GNUmakefile"},
        {{"Makefile", "makefile"}, "makefile"},
        {{"Makefile/x", "makefile.old", "MAKEFILE"}, ""},
    };
    for (const auto& c : Cases) {
        TBuildFolder f;
        for (const std::string& name : c.Files) f.Write(name, "all:\n");
        SCOPED_TRACE(c.Files.front());
        // FindMakefile gives the full path, or an empty string when the folder has no makefile.
        EXPECT_EQ(FindMakefile(f.Dir()), c.Found.empty() ? "" : f.Path(c.Found));
    }
}

TEST(BuildAllMake, RunsMakeInTheFolderWithTheController) {
    TBuildFolder f;
    f.Write("my proj/main.c", "");
    f.Write("my proj/uart.c", "");
    f.Write("my proj/Makefile", "all:\n");
    // The blank in the name shows that the folder reaches make as one argument, with no quoting.
    const std::string dir = f.Path("my proj");
    const TBuildAllPlan plan = MakeBuildAllPlan(dir + "/main.c", 2, 1);
    ASSERT_EQ(plan.Problem, "");
    EXPECT_TRUE(plan.UsesMake);
    EXPECT_EQ(plan.Directory, dir);
    EXPECT_EQ(plan.Header, Strings{"Make: " + dir + "/Makefile   Target-Controller: atmega168"});
    // No record is kept here, since make decides by itself what to compile.
    EXPECT_TRUE(plan.RecordPath.empty());
    EXPECT_FALSE(plan.TrimSizeReport);
    ASSERT_EQ(plan.Steps.size(), 1u);
    // The controller goes in under three variable names, so a makefile that uses one of them gets
    // it even if it assigns its own value. Linker option 1 leaves no trace in the command.
    const Strings argv{
        "make", "-C", dir, "MCU=atmega168", "MCU_TARGET=atmega168", "DEVICE=atmega168"};
    EXPECT_EQ(plan.Steps[0].Command.Argv, argv);

    const struct {
        std::string Exit;
        Strings Tail;
    } Cases[] = {
        {"0",
         {"uart.c:1: warning: empty file", "Make finished without errors",
          "make made no .elf file: there is no size report"}},
        {"2", {"uart.c:1: warning: empty file", "make: *** [Makefile:1: all] Error 1"}},
    };
    for (const auto& c : Cases) {
        SCOPED_TRACE(c.Exit);
        TFakeTools fake;
        fake.Play("make", "out", "make: Entering directory\navr-gcc ...\n");
        fake.Play("make", "err",
                  c.Exit == "0"
                      ? "uart.c:1: warning: empty file\n"
                      : "uart.c:1: warning: empty file\nmake: *** [Makefile:1: all] Error 1\n");
        fake.Play("make", "exit", c.Exit);
        // Both of make's streams are shown; which comes first is the
        // order they are read in, so the lines are compared as a set.
        Strings want{"make: Entering directory", "avr-gcc ..."};
        want.insert(want.end(), c.Tail.begin(), c.Tail.end());
        Strings got = RunBuildAll(plan);
        // front() and erase() below need at least one line.
        ASSERT_FALSE(got.empty());
        EXPECT_EQ(got.front(), plan.Header.front());
        got.erase(got.begin());
        // These two lines are written after make has ended, so their place is fixed. It has to be
        // checked before the sort, which loses the order.
        if (c.Exit == "0") {
            EXPECT_EQ(got.at(got.size() - 2), "Make finished without errors")
                << "after make has ended";
        }
        std::sort(got.begin(), got.end());
        std::sort(want.begin(), want.end());
        EXPECT_EQ(got, want);
        // make is the only tool called: without an ELF file avr-size is not started, even when
        // make ends well.
        EXPECT_EQ(fake.Calls(), std::vector<Strings>{argv});
    }
    EXPECT_FALSE(f.Exists(std::string("my proj/") + ObjectRecordName));
}

}  // namespace
