// Running a build and a programmer command against the fake tools, and the
// report landing in the output line buffer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "toolchain/build_plan.h"
#include "toolchain/fake_tools.h"
#include "toolchain/output_lines.h"
#include "toolchain/programmer_plan.h"
#include "toolchain/tool_output.h"
#include "toolchain/tool_report.h"

namespace {

using Strings = std::vector<std::string>;

// Runs the plan and hands back the report as plain text lines, so a test can compare the whole
// report at once. The end is checked with EXPECT, not ASSERT: after a mismatch the lines still
// reach the caller, whose comparison then shows what was printed.
Strings Build(const TBuildPlan& plan, TRunEnd want = TRunEnd::Done) {
    TToolReport report(MaxLines);
    EXPECT_EQ(RunBuild(plan, report), want);
    return report.Texts();
}

// Eleven lines once split: the three line feeds at the end close the .noinit line and then two
// empty ones. Those two are what a good build cuts off.
const std::string SizeReport =
    "AVR Memory Usage\n----------------\nDevice: atmega8\n\nProgram:     100 bytes (1.2% Full)\n"
    "(.text + .data + .bootloader)\n\nData:          0 bytes (0.0% Full)\n(.data + .bss + "
    ".noinit)\n\n\n";

class RunBuildTest : public ::testing::Test {
protected:
    // Has to stay declared ahead of Plan: members are initialised in declaration order, and Plan's
    // initialiser reads Fake.Dir.
    TFakeTools Fake;
    // In the fake tools' folder: the build makes its object folder there.
    TBuildPlan Plan = MakeBuildPlan((Fake.Dir / "blink.c").string(), 1, 0);
};

TEST_F(RunBuildTest, AGoodBuildShowsEveryStepAndTheSizeReportWithoutItsLastTwoLines) {
    // The .1 ties the warning to the first avr-gcc run, the compile. The link runs avr-gcc as
    // well, yet the warning must show up just once.
    Fake.Play("avr-gcc.1", "err", "blink.c:3: warning: unused variable\n");
    Fake.Play("avr-gcc", "out", "not shown: compiler stdout\n");
    Fake.Play("avr-objcopy", "out", "not shown: objcopy stdout\n");
    Fake.Play("avr-size", "err", "not shown: size stderr\n");
    Fake.Play("avr-size", "out", SizeReport);
    // Compiler messages come from stderr and the size report from stdout; the other stream of each
    // is dropped. The bars are worked out from the size report: 100 of 8,192 bytes is 1.22 %, too
    // little to fill one of the 20 cells, which stand for 5 % each.
    EXPECT_EQ(Build(Plan),
              Strings({"Compile: blink.c   Target-Controller: atmega8",
                       "blink.c:3: warning: unused variable", "Generate .elf file from: blink.o",
                       "Generate .hex file from: blink.elf", "----------------", "AVR Memory Usage",
                       "----------------", "Device: atmega8", "",
                       "Program:     100 bytes (1.2% Full)", "(.text + .data + .bootloader)", "",
                       "Data:          0 bytes (0.0% Full)", "(.data + .bss + .noinit)",
                       "Flash [....................]   1.2 %  100 of 8,192 bytes",
                       "RAM   [....................]   0.0 %  0 of 1,024 bytes"}));
    const auto calls = Fake.Calls();
    // ASSERT keeps the indexing below from running past the end. The order counts, since each step
    // works on what the one before it made.
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(calls[0], Plan.Compile.Argv);
    EXPECT_EQ(calls[1], Plan.Link.Argv);
    EXPECT_EQ(calls[2], Plan.Copy.Argv);
    EXPECT_EQ(calls[3], Plan.Size.Argv);
}

TEST_F(RunBuildTest, AFailingStepEndsTheBuildWithItsOwnMessages) {
    // Calls counts the tools started up to and including the failing one: compile, link and copy
    // make 3 for avr-objcopy, and avr-size is never reached.
    const struct {
        std::string Tool;  // as the fake's files name it
        size_t Calls;
        Strings Tail;  // the report after the header
    } Cases[] = {
        {"avr-gcc.1", 1, {"blink.c:1: error: expected ';'"}},
        {"avr-gcc.2", 2, {"Generate .elf file from: blink.o", "blink.c:1: error: expected ';'"}},
        {"avr-objcopy",
         3,
         {"Generate .elf file from: blink.o", "Generate .hex file from: blink.elf",
          "blink.c:1: error: expected ';'"}},
    };
    for (const auto& c : Cases) {
        SCOPED_TRACE(c.Tool);
        // A new fake for each case, so that neither the scripted failure nor the recorded calls of
        // the case before carry over. Plan still points into the fixture's own folder.
        TFakeTools fake;
        fake.Play(c.Tool, "err", "blink.c:1: error: expected ';'\n");
        fake.Play(c.Tool, "exit", "1");
        Strings want{Plan.Header};
        want.insert(want.end(), c.Tail.begin(), c.Tail.end());
        EXPECT_EQ(Build(Plan, TRunEnd::Failed), want);
        EXPECT_EQ(fake.Calls().size(), c.Calls);
    }
}

TEST_F(RunBuildTest, AFailingSizeStepKeepsItsWholeReport) {
    Fake.Play("avr-size", "out", "line 1\n\n\n");
    Fake.Play("avr-size", "exit", "1");
    Strings report = Build(Plan, TRunEnd::Failed);
    // Header, two Generate lines, the separator and three lines from avr-size make 7. A failed
    // size step gets no trim and no memory bars. The check also guards the end() - 4 below.
    ASSERT_EQ(report.size(), 7u);
    EXPECT_EQ(Strings(report.end() - 4, report.end()),
              Strings({"----------------", "line 1", "", ""}));
}

TEST_F(RunBuildTest, TheTrimNeverReachesBeforeTheSizeReport) {
    Fake.Play("avr-size", "out", "only line\n");
    Strings report = Build(Plan);
    // The trim wants two lines but finds one, so it takes that one and stops at the separator.
    // What stays is the header, two Generate lines and the separator.
    EXPECT_EQ(report.back(), "----------------");
    EXPECT_EQ(report.size(), 4u);
}

TEST_F(RunBuildTest, AMissingCompilerIsReportedAndStopsTheBuild) {
    // A copy, so that Plan keeps the real compiler name; the header is made beforehand and does
    // not change with Argv.
    TBuildPlan plan = Plan;
    plan.Compile.Argv[0] = "avr-gcc-missing";
    EXPECT_EQ(Build(plan, TRunEnd::Failed),
              Strings({Plan.Header, "Cannot start avr-gcc-missing: No such file or directory"}));
    EXPECT_TRUE(Fake.Calls().empty());
}

TEST(RunProgrammer, ShowsTheHeaderAndAvrdudesMessagesAndFailsWithItsStatus) {
    // Both runs print the same text, so the exit status alone must decide between Done and Failed.
    for (const char* status : {"0", "1"}) {
        SCOPED_TRACE(status);
        TFakeTools fake;
        fake.Play("avrdude", "err", "avrdude: error: could not find USB device\n");
        fake.Play("avrdude", "out", "not shown\n");
        fake.Play("avrdude", "exit", status);
        TProgrammerPlan plan = MakeFusePlan({0, 0, 0}, 1);
        TToolReport report(MaxLines);
        EXPECT_EQ(RunProgrammer(plan, report),
                  std::string(status) == "0" ? TRunEnd::Done : TRunEnd::Failed);
        EXPECT_EQ(report.Texts(),
                  Strings({"Set fuses using USBtiny:",
                           "avrdude -c usbtiny -p t2313 -U lfuse:w:0x54:m -U hfuse:w:0xdb:m",
                           "avrdude: error: could not find USB device"}));
        EXPECT_EQ(fake.Calls(), std::vector<Strings>{plan.Command.Argv});
    }
}

TEST(PublishToolLines, KeepsEveryLineThatFitsCutTo255) {
    // 258 characters: the cut must drop exactly the trailing bcd.
    const std::string longLine = std::string(255, 'a') + "bcd";
    PublishToolLines({"header", "", longLine});
    EXPECT_EQ(LineCount, 3);
    EXPECT_EQ(Lines[0], "header");
    EXPECT_EQ(Lines[1], "");
    EXPECT_EQ(Lines[2], std::string(255, 'a'));
    // The slot after the last published line reads as empty.
    EXPECT_EQ(Lines[3], "");
}

TEST(PublishToolLines, KeepsTheToolsUtf8AndTheScreenShowsItsCodePage) {
    // Lines keeps the tool's bytes, and just the screen text is converted: curly quotes and the
    // dash become plain ones, letters the code page has become one byte, others a question mark.
    // The literal is split before its last e because a hex escape would swallow that e as another
    // digit.
    const struct {
        std::string In, Screen;
    } Cases[] = {
        {"b.c:4:1: error: expected \u2018;\u2019 before \u2018}\u2019 token",
         "b.c:4:1: error: expected ';' before '}' token"},
        {"\u201Cx\u201D \u2013 Gr\u00FC\u00DFe",
         "\"x\" - Gr\x81\xE1"
         "e"},
        {"\u20AC 5 w\u0142/e.c", "? 5 w?/e.c"},
        // Not UTF-8: kept byte for byte.
        {"\xFF\xFE \xE2\x80 \xC0\xAF", "\xFF\xFE \xE2\x80 \xC0\xAF"},
    };
    for (const auto& c : Cases) {
        SCOPED_TRACE(c.In);
        PublishToolLines({c.In});
        EXPECT_EQ(Lines[0], c.In);
        EXPECT_EQ(ToolTextForScreen(Lines[0]), c.Screen);
    }
    // The cut counts characters, not UTF-8 bytes, and never splits one.
    std::string quotes;
    // Each quote takes 3 bytes, 900 in all. 255 characters are 765 bytes; a cut at 255 bytes would
    // leave just 85 quotes.
    for (int i = 0; i < 300; ++i) quotes += "\u2019";
    PublishToolLines({quotes});
    EXPECT_EQ(Lines[0], quotes.substr(0, 255 * 3));
}

TEST(PublishToolLines, KeepsTheFirstAndTheLastLinesOfALongReport) {
    // 300 lines fit whole. From 301 on, one slot goes to the marker, leaving 100 lines at the head
    // and 199 at the tail: 301 - 299 gives 2 left out, 8461 - 299 gives 8162.
    const struct {
        size_t Count;
        std::string AtHead;  // Lines[HeadLines]
        std::string Last;
    } Cases[] = {
        {299, "line 100", "line 298"},
        {300, "line 100", "line 299"},
        {301, "... 2 more lines left out", "line 300"},
        {8461, "... 8162 more lines left out", "line 8460"},
    };
    for (const auto& c : Cases) {
        SCOPED_TRACE(c.Count);
        Strings report;
        for (size_t i = 0; i < c.Count; ++i) report.push_back("line " + std::to_string(i));
        PublishToolLines(report);
        EXPECT_EQ(LineCount, static_cast<int16_t>(std::min<size_t>(c.Count, 300)));
        EXPECT_EQ(Lines[99], "line 99");
        EXPECT_EQ(Lines[TToolReport::HeadLines], c.AtHead);
        EXPECT_EQ(Lines[static_cast<size_t>(LineCount) - 1], c.Last);
    }
}

TEST(PublishToolLines, GivesEachLineItsMessageKind) {
    TToolReport report(MaxLines);
    report.Add("Compile: blink.c   Target-Controller: atmega8");
    report.Add("/home/u/blink.c: In function 'main':");
    report.Add("/home/u/blink.c:5:3: error: expected ';' before '}' token");
    report.Add("/home/u/blink.c:4:7: warning: unused variable 'x' [-Wunused-variable]");
    // This text has no shape the parser would take for an error, so the kind is handed in with it.
    report.Add("RAM is over-full by 120 bytes", TMessageKind::Error);
    PublishToolLines(report);
    ASSERT_EQ(LineCount, 5);
    const std::vector<TMessageKind> kinds{TMessageKind::None, TMessageKind::Context,
                                          TMessageKind::Error, TMessageKind::Warning,
                                          TMessageKind::Error};
    for (size_t i = 0; i < kinds.size(); ++i)
        EXPECT_EQ(static_cast<TMessageKind>(LineKinds[i]), kinds[i]) << Lines[i];
    // Another writer starts from plain lines.
    Kill_Lines();
    // This slot held the error above; a leftover kind would mark the next writer's plain line.
    EXPECT_EQ(LineKinds[2], 0);
}

TEST(PublishToolLines, ABannerStaysAboveTheLinesSoFar) {
    TToolReport report(MaxLines);
    // With the two banner lines there are 402 for 300 slots. The banner and the newest line must
    // both survive, so the lines in between give way.
    for (int i = 0; i < 400; ++i) report.Add("avrdude: line " + std::to_string(i));
    PublishToolLines({" ", " AVRDUDE is writing to the device, please wait... "}, report);
    EXPECT_EQ(LineCount, 300);
    EXPECT_EQ(Lines[1], " AVRDUDE is writing to the device, please wait... ");
    EXPECT_EQ(Lines[299], "avrdude: line 399");
}

}  // namespace
