// The report line of the ASCII chart.
#include "tools/ascii_report.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Checks the fixed layout of the report line, first against five spelled-out lines and then by
// reading the character, decimal and hex fields back for codes 0 to 255.
TEST(AsciiReport, NamesTheCodeAsCharacterDecimalAndHex) {
    using namespace std::string_literals;
    struct Case {
        int32_t code;
        std::string want;
    } cases[] = {
        {0, "  Char: \0 Decimal:   0 Hex: 00  "s},
        {9, "  Char: \t Decimal:   9 Hex: 09  "s},
        {65, "  Char: A Decimal:  65 Hex: 41  "s},
        {171, "  Char: \xAB Decimal: 171 Hex: AB  "s},
        {255, "  Char: \xFF Decimal: 255 Hex: FF  "s},
    };
    for (const Case& c : cases) {
        std::string got = AsciiReport(c.code);
        EXPECT_EQ(got, c.want) << c.code;
        EXPECT_EQ(got.size(), static_cast<size_t>(AsciiReportWidth)) << c.code;
    }
}

TEST(AsciiReport, EveryCodeGivesAFullWidthLineWithItsOwnByte) {
    for (int32_t code = 0; code < 256; ++code) {
        std::string s = AsciiReport(code);
        ASSERT_EQ(s.size(), static_cast<size_t>(AsciiReportWidth)) << code;
        // Without the cast, code 255 would read as -1 where char is signed.
        EXPECT_EQ(static_cast<uint8_t>(s[8]), code);
        EXPECT_EQ(std::stoi(s.substr(19, 3)), code);
        EXPECT_EQ(std::stoi(s.substr(28, 2), nullptr, 16), code);
    }
}

}  // namespace
