/*
 * Checks the start-up notice in three steps: its fixed text, its place and colours on the screen,
 * and how much input it takes. ShowFirstInfo runs on string streams in place of keyboard and
 * screen, and NoticeBody cuts the notice out of everything written.
 */
#include "app/core/first_info.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace {

TEST(FirstInfo, TwentyLinesOfFortyNineCharacters) {
    ASSERT_EQ(FirstInfo.size(), 20u);
    for (const std::string_view line : FirstInfo) EXPECT_EQ(line.size(), 49u) << '"' << line << '"';
    EXPECT_EQ(FirstInfo[1], "  ----------------- Hinweis -------------------  ");
    EXPECT_EQ(FirstInfo[14], "               /home/tolve.conf                  ");
    EXPECT_EQ(FirstInfo[18], "          ENTER fuer den Start von TOLVE ...     ");
    EXPECT_EQ(FirstInfo[19], std::string(49, ' '));
}

// What sits between the colour switch to blue on grey and the final switch
// back: the notice itself, each line at its row and column 18.
std::string NoticeBody(const std::string& text) {
    const std::string blueOnGrey = "\x1b[22;34m\x1b[22;47m";
    const std::string greyOnBlack = "\x1b[22;37m\x1b[22;40m";
    const std::size_t from = text.find(blueOnGrey);
    // Grey on black is also sent before the notice, so the search for the switch back runs from
    // the end.
    const std::size_t to = text.rfind(greyOnBlack);
    // Without the order check, a text whose only grey switch is the opening one would make the
    // length below wrap round. The empty result also tells callers that no notice was found.
    if (from == std::string::npos || to == std::string::npos || to < from) return "";
    return text.substr(from + blueOnGrey.size(), to - from - blueOnGrey.size());
}

TEST(FirstInfo, NoticeFillsRowsFourToTwentyThreeAtColumnEighteen) {
    std::istringstream in("\n");
    std::ostringstream out;
    ShowFirstInfo(in, out);
    const std::string text = out.str();

    std::string expected;
    for (int i = 0; i <= InfoZeils; ++i)
        expected += "\x1b[" + std::to_string(i + 4) + ";18H" + std::string(FirstInfo[i]) + "\n";
    EXPECT_EQ(NoticeBody(text), expected);

    // Cleared in light grey on black before and after, cursor left at 1,1.
    EXPECT_EQ(text.rfind("\x1b[22;37m\x1b[22;40m\x1b[1;1H", 0), 0u);
    const std::string tail = "\n\x1b[1;1H";
    EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
}

TEST(FirstInfo, WaitsForOneLineOfInput) {
    struct {
        const char* Input;
        const char* Left;
    } const cases[] = {
        {"\nsecond\n", "second"},
        {"anything typed\nsecond\n", "second"},
        {"x\n", ""},
        {"", ""},  // end of input: go on
        {"no line end", ""},
    };
    for (const auto& c : cases) {
        std::istringstream in(c.Input);
        std::ostringstream out;
        ShowFirstInfo(in, out);
        std::string left;
        // When the input is used up, this read fails and leaves the new string empty, which
        // matches the cases that want nothing left.
        std::getline(in, left);
        EXPECT_EQ(left, c.Left) << '"' << c.Input << '"';
        EXPECT_FALSE(NoticeBody(out.str()).empty());
    }
}

}  // namespace
