/*
 * Checks the global output buffer, Lines with its LineCount, and the cutting of a path to its file
 * name. The buffer outlives each test, so both buffer tests first fill it with other content and
 * then expect the reset to replace that.
 */
#include "toolchain/output_lines.h"

#include <gtest/gtest.h>

namespace {

TEST(OutputLines, KillLinesEmptiesEveryEntryButKeepsTheCount) {
    for (std::size_t i = 0; i < Lines.size(); ++i) Lines[i] = "line " + std::to_string(i);
    LineCount = 17;
    Kill_Lines();
    for (const std::string& line : Lines) EXPECT_TRUE(line.empty());
    EXPECT_EQ(LineCount, 17);
}

TEST(OutputLines, StartupContent) {
    Lines[5] = "left over from before";
    LineCount = 3;
    ResetStartupLines();
    EXPECT_EQ(LineCount, 299);
    EXPECT_EQ(Lines[0], "Systeminformations");
    // One blank each, where Kill_Lines leaves empty strings; the check stops at the first wrong
    // entry and prints its index.
    for (std::size_t i = 1; i < Lines.size(); ++i) ASSERT_EQ(Lines[i], " ") << i;
}

TEST(OutputLines, GetRawFileNameKeepsWhatFollowsTheLastSlash) {
    struct {
        const char* Path;
        const char* Name;
    } const cases[] = {
        {"/home/u/blink.c", "blink.c"},
        {"blink.c", "blink.c"},
        {"src/", ""},
        {"/", ""},
        {"", ""},
        {"./a/b c/my prog.c", "my prog.c"},
        {"/blink", "blink"},
    };
    for (const auto& c : cases) EXPECT_EQ(GetRawFileName(c.Path), c.Name) << c.Path;
}

}  // namespace
