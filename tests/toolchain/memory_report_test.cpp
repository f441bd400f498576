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

#include "toolchain/build_plan.h"
#include "toolchain/output_lines.h"
#include "toolchain/real_tools.h"
#include "toolchain/tool_report.h"

namespace {

using K = TMessageKind;
using Strings = std::vector<std::string>;

// A report as avr-size -C prints it, for the device and its two figures.
Strings SizeReport(const std::string& device, const std::string& program, const std::string& data) {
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

void ExpectLines(const std::vector<TMemoryLine>& actual, const std::vector<TMemoryLine>& expected) {
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < actual.size(); ++i) {
        EXPECT_EQ(actual[i].Text, expected[i].Text);
        EXPECT_EQ(actual[i].Kind, expected[i].Kind) << actual[i].Text;
    }
}

TEST(MemoryReport, BarsForRealReports) {
    for (const TReportCase& c : Reports) {
        SCOPED_TRACE(c.Name);
        ExpectLines(MemoryReportLines(c.Report, c.McuTyp), c.Expected);
    }
}

// "Program:    4116 bytes (50.2% Full)" -> "50.2".
std::string PrintedShare(const std::string& line) {
    const size_t open = line.find('('), percent = line.find("% Full)");
    return open == std::string::npos || percent == std::string::npos
               ? std::string()
               : line.substr(open + 1, percent - open - 1);
}

// Our shares, worked out from our controller sizes, are the ones avr-size
// printed from its own.
void ExpectSharesOfAvrSize(const Strings& report, int32_t mcuTyp) {
    Strings bars;
    for (const TMemoryLine& line : MemoryReportLines(report, mcuTyp))
        if (line.Text.find("over-full") == std::string::npos) bars.push_back(line.Text);
    Strings figures;
    for (const std::string& line : report)
        if (line.starts_with("Program:") || line.starts_with("Data:")) figures.push_back(line);
    ASSERT_EQ(bars.size(), figures.size());
    for (size_t i = 0; i < bars.size(); ++i) {
        const std::string share = PrintedShare(figures[i]);
        ASSERT_FALSE(share.empty()) << figures[i];
        char expected[32];
        std::snprintf(expected, sizeof expected, "] %5s %%  ", share.c_str());
        EXPECT_NE(bars[i].find(expected), std::string::npos) << figures[i] << " / " << bars[i];
    }
}

TEST(MemoryReport, SharesAgreeWithAvrSize) {
    for (const TReportCase& c : Reports) {
        SCOPED_TRACE(c.Name);
        ExpectSharesOfAvrSize(c.Report, c.McuTyp);
    }
}

TEST(MemoryReport, NothingWithoutFiguresOrController) {
    const Strings good = SizeReport("atmega8", "Program:    4116 bytes (50.2% Full)",
                                    "Data:        973 bytes (95.0% Full)");
    EXPECT_TRUE(MemoryReportLines({}, 1).empty());
    EXPECT_TRUE(MemoryReportLines({"avr-size: 'blink.elf': No such file"}, 1).empty());
    EXPECT_TRUE(
        MemoryReportLines({"Program:    many bytes", "Data: -5 bytes (0.0% Full)"}, 1).empty());
    EXPECT_TRUE(MemoryReportLines(good, 4).empty());
    EXPECT_TRUE(MemoryReportLines(good, -1).empty());
    // A report with only one of the two figures gets one bar.
    ExpectLines(MemoryReportLines({"Program:     100 bytes (1.2% Full)"}, 1),
                {{"Flash [....................]   1.2 %  100 of 8,192 bytes", K::None}});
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
    std::ofstream(source) << "#include <avr/io.h>\nvolatile char buffer[100];\nint main(void)\n{\n"
                             "    buffer[PINB] = 1;\n    return buffer[PORTB];\n}\n";
    for (int32_t mcu = 0; mcu < 4; ++mcu) {
        SCOPED_TRACE(mcu);
        TToolReport built(MaxLines);
        ASSERT_EQ(RunBuild(MakeBuildPlan(source, mcu, 0), built), TRunEnd::Done);
        Strings report = built.Texts();
        const auto separator = std::find(report.begin(), report.end(), SizeSeparator);
        ASSERT_NE(separator, report.end()) << report.back();
        report.erase(report.begin(), separator + 1);
        ASSERT_EQ(MemoryReportLines(report, mcu).size(), 2u);
        ExpectSharesOfAvrSize(report, mcu);
    }
}

}  // namespace
