#include "app/core/first_info.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace {

TEST(FirstInfo, TwentyLinesOfFortyNineCharacters) {
    ASSERT_EQ(FirstInfo.size(), 20u);
    for (const std::string_view line : FirstInfo) EXPECT_EQ(line.size(), 49u) << '"' << line << '"';
    EXPECT_EQ(FirstInfo[1], "  ----------------- Hinweis -------------------  ");
    EXPECT_EQ(FirstInfo[InfoPathZeil], std::string(49, ' ')) << "the path goes here";
    EXPECT_EQ(FirstInfo[18], "          ENTER fuer den Start von TOLVE ...     ");
    EXPECT_EQ(FirstInfo[19], std::string(49, ' '));
}

TEST(FirstInfo, ThePathFitsTheBoxWhateverItsLength) {
    struct {
        std::string Path;
        const char* Want;
    } const cases[] = {
        // The column of the former fixed name, as long as the path fits there.
        {"/home/tolve.conf", "               /home/tolve.conf                  "},
        {"/root/.config/tolve/tolve.conf", "               /root/.config/tolve/tolve.conf    "},
        {"/home/abcdefghi/.config/tolve/tolve.conf",
         "       /home/abcdefghi/.config/tolve/tolve.conf  "},
        // 45 characters still fit; one more is shortened in the middle.
        {"/h/" + std::string(23, 'a') + "/.config/tolve.conf",
         "  /h/aaaaaaaaaaaaaaaaaaaaaaa/.config/tolve.conf  "},
        {"/h/" + std::string(24, 'a') + "/.config/tolve.conf",
         "  /h/aaaaaaaaaaa...aaaaaaaaa/.config/tolve.conf  "},
        {"/tmp/tolve-app-Ab12Cd/home/user/.config/tolve/tolve.conf",
         "  /tmp/tolve-app...ser/.config/tolve/tolve.conf  "},
        // Characters, not bytes, and no control character reaches the terminal.
        {"/home/j\xc3\xbcrgen/.config/tolve/tolve.conf",
         "          /home/j\xc3\xbcrgen/.config/tolve/tolve.conf  "},
        {"/home/a\x1b[2Jb/x\xc2\x9by/tolve.conf",
         "               /home/a?[2Jb/x?y/tolve.conf       "},
    };
    for (const auto& c : cases) EXPECT_EQ(FirstInfoPathLine(c.Path), c.Want) << c.Path;

    // A long name is cut between characters, never inside one.
    auto umlauts = [](int n) {
        std::string s;
        for (int i = 0; i < n; ++i) s += "\xc3\xbc";
        return s;
    };
    EXPECT_EQ(FirstInfoPathLine("/home/" + umlauts(50)),
              "  /home/" + umlauts(8) + "..." + umlauts(28) + "  ");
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
    ShowFirstInfo("/home/u/.config/tolve/tolve.conf", in, out);
    const std::string text = out.str();

    std::string expected;
    for (int i = 0; i <= InfoZeils; ++i) {
        const std::string line = i == InfoPathZeil
                                     ? "               /home/u/.config/tolve/tolve.conf  "
                                     : std::string(FirstInfo[i]);
        expected += "\x1b[" + std::to_string(i + 4) + ";18H" + line + "\n";
    }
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
        ShowFirstInfo("/x/tolve.conf", in, out);
        std::string left;
        std::getline(in, left);
        EXPECT_EQ(left, c.Left) << '"' << c.Input << '"';
        EXPECT_FALSE(NoticeBody(out.str()).empty());
    }
}

}  // namespace
