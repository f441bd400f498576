// The memory bar from real avr-size -C reports for each controller, near and
// over the limits, and the controller sizes checked against the share
// avr-size itself prints.
#include "toolchain/memory_report.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "project/chosen_chip.h"
#include "toolchain/build_plan.h"
#include "toolchain/command_runner.h"
#include "toolchain/output_lines.h"
#include "toolchain/real_tools.h"
#include "toolchain/settings_check.h"
#include "toolchain/tool_report.h"

namespace {

using K = TMessageKind;
using Strings = std::vector<std::string>;

// A report as avr-size -C prints it, for the device and its two figures.
Strings SizeReport(const std::string& device, const std::string& program, const std::string& data) {
    // The two figure lines go in word for word, so a caller decides their spacing and share. The
    // two blank lines at the end matter to the EEPROM test below, which counts back from the end
    // to place its own lines.
    return {"AVR Memory Usage",
            "----------------",
            "Device: " + device,
            "",
            program,
            "(.text + .data + .bootloader)",
            "",
            data,
            "(.data + .bss + .noinit)",
            "",
            ""};
}

// One report and the lines it must turn into. McuTyp picks the controller: in the table below 0 is
// the ATtiny2313, 1 the ATmega8, 2 the ATmega168 and 3 the ATmega328P. Expected is in output
// order, with an over-full line directly after the bar it belongs to. Two tests walk the table:
// one compares whole lines, the other only the shares.
struct TReportCase {
    const char* Name;
    int32_t McuTyp;
    Strings Report;
    std::vector<TMemoryLine> Expected;
};

// Every report was printed by avr-size 2.26 for a program linked for the
// controller named; the two over-full ones were linked for a larger part
// than the one the report is for, as the linker itself refuses to overfill.
const TReportCase Reports[] = {
    {"attiny2313 nearly empty",
     0,
     SizeReport("attiny2313", "Program:      68 bytes (3.3% Full)",
                "Data:          0 bytes (0.0% Full)"),
     {{"Flash [....................]   3.3 %  68 of 2,048 bytes", K::None},
      {"RAM   [....................]   0.0 %  0 of 128 bytes", K::None}}},
    {"atmega8 RAM at 95 %",
     1,
     SizeReport("atmega8", "Program:    4116 bytes (50.2% Full)",
                "Data:        973 bytes (95.0% Full)"),
     {{"Flash [##########..........]  50.2 %  4,116 of 8,192 bytes", K::None},
      {"RAM   [###################.]  95.0 %  973 of 1,024 bytes", K::Warning}}},
    {"atmega168 flash at 92.7 %",
     2,
     SizeReport("atmega168", "Program:   15188 bytes (92.7% Full)",
                "Data:        512 bytes (50.0% Full)"),
     {{"Flash [##################..]  92.7 %  15,188 of 16,384 bytes", K::Warning},
      {"RAM   [##########..........]  50.0 %  512 of 1,024 bytes", K::None}}},
    {"atmega328p RAM at 92.8 %",
     3,
     SizeReport("atmega328p", "Program:    8188 bytes (25.0% Full)",
                "Data:       1900 bytes (92.8% Full)"),
     {{"Flash [####................]  25.0 %  8,188 of 32,768 bytes", K::None},
      {"RAM   [##################..]  92.8 %  1,900 of 2,048 bytes", K::Warning}}},
    {"atmega8 with EEPROM data",
     1,
     {"AVR Memory Usage", "----------------", "Device: atmega8", "",
      "Program:      90 bytes (1.1% Full)", "(.text + .data + .bootloader)", "",
      "Data:          0 bytes (0.0% Full)", "(.data + .bss + .noinit)", "",
      "EEPROM:       10 bytes (2.0% Full)", "(.eeprom)", "", ""},
     {{"Flash [....................]   1.1 %  90 of 8,192 bytes", K::None},
      {"RAM   [....................]   0.0 %  0 of 1,024 bytes", K::None},
      {"EEPROM [....................]   2.0 %  10 of 512 bytes", K::None}}},
    {"attiny2313 RAM exactly full",
     0,
     SizeReport("attiny2313", "Program:     212 bytes (10.4% Full)",
                "Data:        128 bytes (100.0% Full)"),
     {{"Flash [##..................]  10.4 %  212 of 2,048 bytes", K::None},
      {"RAM   [####################] 100.0 %  128 of 128 bytes", K::Warning}}},
    {"atmega168 RAM over-full",
     2,
     SizeReport("atmega168", "Program:     288 bytes (1.8% Full)",
                "Data:       1100 bytes (107.4% Full)"),
     {{"Flash [....................]   1.8 %  288 of 16,384 bytes", K::None},
      {"RAM   [####################] 107.4 %  1,100 of 1,024 bytes", K::Error},
      {"RAM is over-full by 76 bytes", K::Error}}},
    {"attiny2313 flash over-full",
     0,
     SizeReport("attiny2313", "Program:    2216 bytes (108.2% Full)",
                "Data:        100 bytes (78.1% Full)"),
     {{"Flash [####################] 108.2 %  2,216 of 2,048 bytes", K::Error},
      {"Flash is over-full by 168 bytes", K::Error},
      {"RAM   [###############.....]  78.1 %  100 of 128 bytes", K::None}}},
};

// Compares text and kind line by line, in order. An ASSERT in a helper leaves only the helper, so
// after a wrong count the calling test goes on with its next case.
void ExpectLines(const std::vector<TMemoryLine>& actual, const std::vector<TMemoryLine>& expected) {
    // Must come before the loop, which indexes expected by the size of actual.
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < actual.size(); ++i) {
        EXPECT_EQ(actual[i].Text, expected[i].Text);
        // The text is added to the message because a kind alone would not tell which line is
        // wrong.
        EXPECT_EQ(actual[i].Kind, expected[i].Kind) << actual[i].Text;
    }
}

// The expected texts fix the rounding rules. A bar has 20 cells of 5 % each and only full cells
// are drawn: 973 of 1,024 bytes is 95.02 %, so 19 cells, while 8,188 of 32,768 is 24.99 %, which
// prints as 25.0 but fills only 4. Above 100 % the bar stays at 20 cells. Exactly full is still a
// warning; the first byte too many makes it an error and adds a line with the excess.
TEST(MemoryReport, BarsForRealReports) {
    for (const TReportCase& c : Reports) {
        SCOPED_TRACE(c.Name);
        ExpectLines(MemoryReportLines(c.Report, c.McuTyp), c.Expected);
    }
}

// "Program:    4116 bytes (50.2% Full)" -> "50.2".
std::string PrintedShare(const std::string& line) {
    // Takes what stands between the bracket and the percent sign. In the example above they are at
    // 23 and 28, so 4 characters are cut from 24 on. A line without either mark gives an empty
    // string, which the caller must check.
    const size_t open = line.find('('), percent = line.find("% Full)");
    return open == std::string::npos || percent == std::string::npos
               ? std::string()
               : line.substr(open + 1, percent - open - 1);
}

// Our shares, worked out from our controller sizes, are the ones avr-size
// printed from its own.
void ExpectSharesOfAvrSize(const Strings& report, int32_t mcuTyp) {
    // Bars and figures are collected separately and then paired by position, which works because
    // both come in the order program, data, EEPROM. The report must not hold an EEPROM figure of 0
    // bytes: that gets no bar, and the counts would differ.
    Strings bars;
    // No programmer is passed, so the shares are of the whole flash, as in avr-size. With a boot
    // loader taken off they would differ: 19,700 bytes are 60.1 % of 32,768 but 61.1 % of 32,256.
    // The over-full lines carry no share and are dropped.
    for (const TMemoryLine& line : MemoryReportLines(report, mcuTyp))
        if (line.Text.find("over-full") == std::string::npos) bars.push_back(line.Text);
    // The colon is part of the match: a report taken from a whole build also ends with our own
    // bars, and "EEPROM [" must not be counted as a figure.
    Strings figures;
    for (const std::string& line : report)
        if (line.starts_with("Program:") || line.starts_with("Data:") ||
            line.starts_with("EEPROM:"))
            figures.push_back(line);
    // Without equal counts the pairing below would compare a bar with the wrong figure or read
    // past the end.
    ASSERT_EQ(bars.size(), figures.size());
    for (size_t i = 0; i < bars.size(); ++i) {
        const std::string share = PrintedShare(figures[i]);
        // A figure line whose share cannot be read should stop here, with the line shown, and not
        // as a puzzling mismatch below.
        ASSERT_FALSE(share.empty()) << figures[i];
        char expected[32];
        // Rebuilds the part of the bar around the share, padded to five characters: "3.3" becomes
        // "]   3.3 %  ". With the bracket and the padding in the search, 3.3 cannot be found
        // inside 13.3.
        std::snprintf(expected, sizeof expected, "] %5s %%  ", share.c_str());
        EXPECT_NE(bars[i].find(expected), std::string::npos) << figures[i] << " / " << bars[i];
    }
}

// Expected is not used here. The share avr-size printed is the reference, so a wrong controller
// size shows up even if the expected texts were written to match it.
TEST(MemoryReport, SharesAgreeWithAvrSize) {
    for (const TReportCase& c : Reports) {
        SCOPED_TRACE(c.Name);
        ExpectSharesOfAvrSize(c.Report, c.McuTyp);
    }
}

// Input that cannot be judged gives an empty list, not a bar of zeros.
TEST(MemoryReport, NothingWithoutFiguresOrController) {
    const Strings good = SizeReport("atmega8", "Program:    4116 bytes (50.2% Full)",
                                    "Data:        973 bytes (95.0% Full)");
    EXPECT_TRUE(MemoryReportLines({}, 1).empty());
    EXPECT_TRUE(MemoryReportLines({"avr-size: 'blink.elf': No such file"}, 1).empty());
    // Both lines start like figures, but one has a word where the number belongs and the other a
    // negative number.
    EXPECT_TRUE(
        MemoryReportLines({"Program:    many bytes", "Data: -5 bytes (0.0% Full)"}, 1).empty());
    // The report is the good one, so only the controller number can be the reason for the empty
    // result, once above and once below the known range.
    EXPECT_TRUE(MemoryReportLines(good, 4).empty());
    EXPECT_TRUE(MemoryReportLines(good, -1).empty());
    // A report with only one of the two figures gets one bar.
    ExpectLines(MemoryReportLines({"Program:     100 bytes (1.2% Full)"}, 1),
                {{"Flash [....................]   1.2 %  100 of 8,192 bytes", K::None}});
    // One byte too many is the smallest overflow: 1,025 of 1,024 is 100.098 %, shown as 100.1, and
    // the excess is written "1 byte" in the singular.
    ExpectLines(MemoryReportLines({"Data:  1025 bytes (100.1% Full)"}, 1),
                {{"RAM   [####################] 100.1 %  1,025 of 1,024 bytes", K::Error},
                 {"RAM is over-full by 1 byte", K::Error}});
}

// The same check on reports the installed avr-size prints now, for a small
// program on each controller.
TEST(MemoryReport, SharesAgreeWithTheInstalledAvrSize) {
    REQUIRE_REAL_TOOL("avr-gcc");
    TScratchDir scratch;
    const std::string source = (scratch.Path / "blink.c").string();
    // The stream is a temporary, closed at the end of this statement, so the source is complete on
    // disk before the compiler reads it. The buffer gives the data figure something to count, and
    // being volatile keeps its accesses from being optimised away.
    std::ofstream(source) << "#include <avr/io.h>\nvolatile char buffer[100];\nint main(void)\n{\n"
                             "    buffer[PINB] = 1;\n    return buffer[PORTB];\n}\n";
    for (int32_t mcu = 0; mcu < 4; ++mcu) {
        SCOPED_TRACE(mcu);
        TToolReport built(MaxLines);
        ASSERT_EQ(RunBuild(MakeBuildPlan(source, mcu, 0), built), TRunEnd::Done);
        Strings report = built.Texts();
        // The build's output holds the commands' lines as well; the avr-size report begins after
        // the separator.
        const auto separator = std::find(report.begin(), report.end(), SizeSeparator);
        // Has to end the test when the separator is missing, as one past the end iterator must not
        // be formed in the erase.
        ASSERT_NE(separator, report.end()) << report.back();
        report.erase(report.begin(), separator + 1);
        // The program has no EEPROM data, so just flash and RAM. This also keeps the comparison
        // below from passing on two empty lists.
        ASSERT_EQ(MemoryReportLines(report, mcu).size(), 2u);
        ExpectSharesOfAvrSize(report, mcu);
    }
}

// The values sit at the edges of the grouping: 999 gets no comma and 1,000 the first one, 100,000
// must not start with a comma, and a minus sign is not counted as a digit.
TEST(MemoryReport, ThousandsSeparators) {
    const std::pair<int64_t, const char*> cases[] = {
        {0, "0"},          {999, "999"},        {1000, "1,000"},
        {32256, "32,256"}, {100000, "100,000"}, {1234567, "1,234,567"},
        {-2048, "-2,048"}};
    for (const auto& [bytes, text] : cases) EXPECT_EQ(GroupedBytes(bytes), text);
}

TEST(MemoryReport, EepromBarOnlyWhenTheProgramHasEepromData) {
    // Builds the same report with or without an EEPROM figure, so that line alone makes the
    // difference.
    const auto report = [](const std::string& eeprom) {
        Strings r = SizeReport("atmega328p", "Program:   19700 bytes (60.1% Full)",
                               "Data:        100 bytes (4.9% Full)");
        // Goes in ahead of the two closing blank lines, and so after the data figure, where the
        // EEPROM bar is expected too.
        if (!eeprom.empty()) r.insert(r.end() - 2, {eeprom, "(.eeprom)", ""});
        return r;
    };
    ExpectLines(MemoryReportLines(report("EEPROM:      1000 bytes (97.7% Full)"), 3),
                {{"Flash [############........]  60.1 %  19,700 of 32,768 bytes", K::None},
                 {"RAM   [....................]   4.9 %  100 of 2,048 bytes", K::None},
                 {"EEPROM [###################.]  97.7 %  1,000 of 1,024 bytes", K::Warning}});
    // No EEPROM line and one with 0 bytes are treated alike. That differs from RAM, where 0 bytes
    // still get an empty bar.
    EXPECT_EQ(MemoryReportLines(report(""), 3).size(), 2u);
    EXPECT_EQ(MemoryReportLines(report("EEPROM:         0 bytes (0.0% Full)"), 3).size(), 2u);
}

// The flash that a boot-loader programmer leaves for the program, per board.
TEST(MemoryReport, BootLoaderKeepsTheTopOfTheFlash) {
    struct TCase {
        int32_t McuTyp, Flasher;
        const char* Ending;  // of the flash bar
    };
    // What is kept depends on controller and programmer together: FlasherBootLoader57600 takes
    // 2,048 bytes of the ATmega328P but 1,024 of the ATmega8. The limit is the flash less that
    // part, such as 32,768 - 512 = 32,256. The last row shows a programmer that keeps flash on
    // other chips but none on this one.
    const TCase cases[] = {
        {3, FlasherBootLoader115200, "of 32,256 bytes (the boot loader keeps 512)"},
        {3, FlasherBootLoader57600, "of 30,720 bytes (the boot loader keeps 2,048)"},
        {2, FlasherBootLoader115200, "of 15,872 bytes (the boot loader keeps 512)"},
        {2, FlasherBootLoader57600, "of 14,336 bytes (the boot loader keeps 2,048)"},
        {1, FlasherBootLoader115200, "of 7,680 bytes (the boot loader keeps 512)"},
        {1, FlasherBootLoader57600, "of 7,168 bytes (the boot loader keeps 1,024)"},
        // No boot section on the ATtiny2313; the other programmers write it all.
        {0, FlasherBootLoader115200, "of 2,048 bytes"},
        {3, 1, "of 32,768 bytes"},
        {3, FlasherSerialCable, "of 32,768 bytes"},
        {3, FlasherSimulator, "of 32,768 bytes"},
        // The boards after the Uno, by the table's chip numbers.
        {ChipNumber(FindChip("atmega2560")), 7, "of 253,952 bytes (the boot loader keeps 8,192)"},
        {ChipNumber(FindChip("atmega1280")), 7, "of 126,976 bytes (the boot loader keeps 4,096)"},
        {ChipNumber(FindChip("atmega32u4")), 8, "of 28,672 bytes (the boot loader keeps 4,096)"},
        {3, 10, "of 32,256 bytes (the boot loader keeps 512)"},
        {ChipNumber(FindChip("atmega32u4")), 7, "of 32,768 bytes"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Ending);
        // The same figure serves every row, so its printed 50.0 % does not fit the controllers.
        // That does no harm, since the share shown is worked out from the bytes and only the end
        // of the line is compared.
        const auto lines =
            MemoryReportLines({"Program:    1000 bytes (50.0% Full)"}, c.McuTyp, c.Flasher);
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_TRUE(lines[0].Text.ends_with(std::string("1,000 ") + c.Ending)) << lines[0].Text;
    }
    // The share is taken of what is left: 19,700 of 32,256 bytes is 61.1 %, although avr-size
    // printed 60.1 for the whole flash. In the second report 32,500 bytes are 99.2 % of the flash,
    // yet 32,500 - 32,256 = 244 bytes too many.
    ExpectLines(
        MemoryReportLines({"Program:   19700 bytes (60.1% Full)"}, 3, FlasherBootLoader115200),
        {{"Flash [############........]  61.1 %  19,700 of 32,256 bytes (the boot loader keeps "
          "512)",
          K::None}});
    // The linker lets a program into the boot loader's part: only the bar
    // can say that it does not fit.
    ExpectLines(
        MemoryReportLines({"Program:   32500 bytes (99.2% Full)"}, 3, FlasherBootLoader115200),
        {{"Flash [####################] 100.8 %  32,500 of 32,256 bytes (the boot loader keeps "
          "512)",
          K::Error},
         {"Flash is over-full by 244 bytes", K::Error}});
}

// What ld prints when a program does not fit: the messages of the
// installed ld (2.26, which names no figure for the text) and of later
// ones ("overflowed by").
TEST(MemoryReport, LinkerOverflowMessagesPerController) {
    // The prefix has digits, dots and a colon of its own, so the reader has to find the message
    // inside the line and cannot take the first number it meets.
    const std::string ld = "/usr/lib/gcc/avr/5.4.0/../../../avr/bin/ld: ";
    struct TCase {
        const char* Name;
        int32_t McuTyp, Flasher;
        Strings Link;
        std::vector<TMemoryLine> Expected;
    };
    // A text overflow is counted from the whole flash: 32,768 + 100 = 32,868 bytes, which is 612
    // over the 32,256 a boot loader leaves. A data address is the end of the section, with RAM
    // starting at 0x800000 plus the controller's own offset: 0x8004ac gives 1,196 - 96 = 1,100
    // bytes on the ATtiny2313. A repeated message gives one line, a figure wins over a message
    // without one, and the program comes before the data whatever order ld used.
    const TCase cases[] = {
        {"text by figure, ATtiny2313",
         0,
         -1,
         {ld + "big.elf section `.text' will not fit in region `text'",
          ld + "region `text' overflowed by 364 bytes",
          "collect2: error: ld returned 1 exit status"},
         {{"Program: 2,412 bytes, 364 more than the ATtiny2313's 2,048", K::Error}}},
        {"text by figure, ATmega8",
         1,
         -1,
         {ld + "region `text' overflowed by 1 bytes"},
         {{"Program: 8,193 bytes, 1 more than the ATmega8's 8,192", K::Error}}},
        {"text without a figure, ATmega168",
         2,
         -1,
         {ld + "big.elf section `.text' will not fit in region `text'"},
         {{"Program: more than the ATmega168's 16,384 bytes", K::Error}}},
        {"text by figure, ATmega328P with the small boot loader",
         3,
         FlasherBootLoader115200,
         {ld + "region `text' overflowed by 100 bytes"},
         {{"Program: 32,868 bytes, 612 more than the ATmega328P's 32,256 (the boot loader keeps "
           "512)",
           K::Error}}},
        {"data by address, ATtiny2313 (SRAM from 0x60)",
         0,
         -1,
         {ld + "address 0x8004ac of ram.elf section `.bss' is not within region `data'",
          ld + "address 0x8004ac of ram.elf section `.bss' is not within region `data'"},
         {{"Data: 1,100 bytes, 972 more than the ATtiny2313's 128", K::Error}}},
        {"data by address, ATmega328P (SRAM from 0x100)",
         3,
         -1,
         {ld + "address 0x800a4c of ram.elf section `.bss' is not within region `data'"},
         {{"Data: 2,380 bytes, 332 more than the ATmega328P's 2,048", K::Error}}},
        {"data by figure, ATmega8",
         1,
         -1,
         {ld + "region `data' overflowed by 76 bytes"},
         {{"Data: 1,100 bytes, 76 more than the ATmega8's 1,024", K::Error}}},
        {"data without a figure, ATmega168",
         2,
         -1,
         {ld + "a.elf section `.data' will not fit in region `data'"},
         {{"Data: more than the ATmega168's 1,024 bytes", K::Error}}},
        {"both, ATmega8",
         1,
         -1,
         {ld + "both.elf section `.text' will not fit in region `text'",
          ld + "address 0x8004ac of both.elf section `.bss' is not within region `data'",
          ld + "region `text' overflowed by 808 bytes"},
         {{"Program: 9,000 bytes, 808 more than the ATmega8's 8,192", K::Error},
          {"Data: 1,100 bytes, 76 more than the ATmega8's 1,024", K::Error}}},
        {"another link failure", 1, -1, {"main.c:(.text+0x8): undefined reference to `foo'"}, {}},
        {"unknown controller", 7, -1, {ld + "region `text' overflowed by 364 bytes"}, {}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // The controller is needed in both steps: first to turn an address into a byte count, then
        // for the limit. The programmer matters only to the limit. An unrelated link error or an
        // unknown controller leaves no lines.
        ExpectLines(OverflowLines(ReadLinkOverflow(c.Link, c.McuTyp), c.McuTyp, c.Flasher),
                    c.Expected);
    }
}

TEST(MemoryReport, ProgramBytesFromTheLinkersMap) {
    // Output sections of a map ld wrote for a program that did not fit;
    // input sections (".text.main", indented) and others are not counted.
    const std::string map =
        "Memory Configuration\n\n"
        "Name             Origin             Length             Attributes\n"
        "text             0x0000000000000000 0x0000000000000800 xr\n\n"
        ".text           0x0000000000000000      0x942\n"
        " *(.text)\n"
        " .text          0x0000000000000000        0x0 big.o\n"
        ".text.main      0x0000000000000000       0x20\n"
        ".data           0x0000000000800060       0x1a load address 0x0000000000000942\n"
        ".bss            0x000000000080007a      0x44c\n"
        ".eeprom         0x0000000000810000        0x0\n";
    // The initial values of .data are stored in flash behind .text, as the load address shows, so
    // both count: 2,370 + 26 = 2,396 bytes. .bss takes only RAM. The name must match as a whole,
    // or .text.main would be added too.
    EXPECT_EQ(MapProgramBytes(map), 0x942 + 0x1a);
    // A name without numbers, a word in place of them and a negative size are all passed over. No
    // value, rather than 0, tells the caller that nothing was found.
    EXPECT_EQ(MapProgramBytes("no map at all\n.text\n.text  junk\n"
                              ".text  0x0  0x-942\n"),
              std::nullopt);
}

// Programs too big for the ATtiny2313, built with the installed tools: ld
// stops before avr-size, and the figures come from its messages. The
// program's size is checked against avr-size on the same objects linked
// into a larger region.
TEST(MemoryReport, TooBigForTheAttiny2313WithTheInstalledLinker) {
    REQUIRE_REAL_TOOL("avr-gcc");
    TScratchDir scratch;
    const std::string big = (scratch.Path / "big.c").string();
    // The table alone is larger than the 2,048 bytes of flash. PINB is known only at run time, so
    // the read cannot be worked out by the compiler and the table stays.
    std::ofstream(big) << "#include <avr/io.h>\n#include <avr/pgmspace.h>\n"
                          "const char table[2300] PROGMEM = {1};\n"
                          "int main(void) { return pgm_read_byte(&table[PINB]); }\n";
    // 1,100 bytes are too many for both controllers tried below, while the code itself is small,
    // so only the data overflows.
    const std::string ram = (scratch.Path / "ram.c").string();
    std::ofstream(ram) << "#include <avr/io.h>\nvolatile char buffer[1100];\n"
                          "int main(void) { buffer[PINB] = 1; return buffer[PINB]; }\n";
    for (int32_t linker = 0; linker <= 1; ++linker) {
        SCOPED_TRACE(linker);
        TToolReport built(MaxLines);
        ASSERT_EQ(RunBuild(MakeBuildPlan(big, 0, linker), built), TRunEnd::Failed);
        const std::string last = built.Texts().back();

        // The same objects in an 8 KB region: the size avr-size gives them.
        TToolCommand wide = MakeLinkCommand({ObjectOf(big)}, (scratch.Path / "wide.").string(),
                                            "attiny2313", linker);
        // Widens only the text region; the objects and the controller stay the same, so the size
        // is that of the link that failed. The object file comes from the RunBuild above, which
        // therefore has to run first.
        wide.Argv.push_back("-Wl,--defsym=__TEXT_REGION_LENGTH__=8192");
        ASSERT_EQ(RunToolStep(wide, TToolStream::StdErr).Status, 0);
        const TStepResult size = RunToolStep(
            {{"avr-size", "-C", (scratch.Path / "wide.elf").string(), "--mcu=attiny2313"}},
            TToolStream::StdOut);
        const auto program =
            std::find_if(size.Lines.begin(), size.Lines.end(),
                         [](const std::string& l) { return l.starts_with("Program:"); });
        ASSERT_NE(program, size.Lines.end());
        // Skips the 8 characters of "Program:"; stoll passes over the spaces and stops at the word
        // after the number.
        const int64_t bytes = std::stoll(program->substr(8));
        // Makes sure the program really is too big, as the expected text below names the excess
        // over 2,048.
        ASSERT_GT(bytes, 2048);
        EXPECT_EQ(last, "Program: " + GroupedBytes(bytes) + " bytes, " +
                            GroupedBytes(bytes - 2048) + " more than the ATtiny2313's 2,048");
        // The map of the second link is gone again.
        EXPECT_FALSE(std::filesystem::exists(scratch.Path / ".tolve-objects" / "big.elf.map"));
    }
    TToolReport built(MaxLines);
    ASSERT_EQ(RunBuild(MakeBuildPlan(ram, 0, 0), built), TRunEnd::Failed);
    EXPECT_EQ(built.Texts().back(), "Data: 1,100 bytes, 972 more than the ATtiny2313's 128");
    // The same source overflows by less here: 1,100 - 1,024 = 76 bytes. The end address is read
    // against this controller's own RAM.
    TToolReport mega8(MaxLines);
    ASSERT_EQ(RunBuild(MakeBuildPlan(ram, 1, 0), mega8), TRunEnd::Failed);
    EXPECT_EQ(mega8.Texts().back(), "Data: 1,100 bytes, 76 more than the ATmega8's 1,024");
}

// EEPROM data of a real program gets its bar.
TEST(MemoryReport, EepromBarFromTheInstalledAvrSize) {
    REQUIRE_REAL_TOOL("avr-gcc");
    TScratchDir scratch;
    const std::string source = (scratch.Path / "eeprom.c").string();
    // The array takes all 10 bytes although only three values are given, and reading it through
    // PINB keeps it in use.
    std::ofstream(source) << "#include <avr/io.h>\n#include <avr/eeprom.h>\n"
                             "uint8_t EEMEM stored[10] = {1, 2, 3};\n"
                             "int main(void) { return eeprom_read_byte(&stored[PINB]); }\n";
    TToolReport built(MaxLines);
    ASSERT_EQ(RunBuild(MakeBuildPlan(source, 3, 0), built), TRunEnd::Done);
    // The EEPROM bar comes last. 10 of 1,024 bytes is 0.98 %, shown as 1.0 and too little for a
    // first cell.
    EXPECT_EQ(built.Texts().back(), "EEPROM [....................]   1.0 %  10 of 1,024 bytes");
}

}  // namespace
