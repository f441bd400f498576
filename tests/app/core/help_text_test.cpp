// The help file's reader, and the installed help file itself: every link
// leads to a topic, and every key the manual page lists is explained.
#include "app/core/help_text.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace {

// An unreadable file comes back as an empty string. The callers notice it through their own
// checks: the topics or the section headings are then not found.
std::string ReadSource(const char* relative) {
    std::ifstream in(std::string(TOLVE_SOURCE_DIR) + "/" + relative, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST(HelpText, TopicsLinesAndLinks) {
    const THelpText h = ParseHelpText(
        "# a comment\n"
        "@topic a First topic\n"
        "See {the second|b} and {ü über|a}.\r\n"
        "Plain { brace } and | bar\n"
        "\n"
        "@topic b\n"
        "{x|nowhere}\n"
        "@topic a Again\n");
    // The second definition of "a" is reported as a problem, yet it stays in the list as the third
    // topic.
    ASSERT_EQ(h.Topics.size(), 3u);
    const THelpTopic& a = h.Topics[0];
    EXPECT_EQ(a.Id, "a");
    EXPECT_EQ(a.Title, "First topic");
    ASSERT_EQ(a.Lines.size(), 2u) << "trailing blank lines dropped, the comment skipped";
    // A link leaves only its visible text in the line, and the carriage return before the line end
    // is gone as well.
    EXPECT_EQ(a.Lines[0], "See the second and ü über.");
    // Braces without a bar between them are no link and stay as they are written.
    EXPECT_EQ(a.Lines[1], "Plain { brace } and | bar");
    ASSERT_EQ(a.Links.size(), 2u);
    EXPECT_EQ(a.Links[0].Line, 0);
    // "See " takes the columns 0 to 3, so the link starts at 4. Its ten characters and the five of
    // " and " put the next one at 19.
    EXPECT_EQ(a.Links[0].Col, 4);
    EXPECT_EQ(a.Links[0].Len, 10);
    EXPECT_EQ(a.Links[0].Target, "b");
    // Columns count characters, not bytes.
    EXPECT_EQ(a.Links[1].Col, 19);
    // "ü über" has six characters but eight bytes, since each ü takes two in UTF-8.
    EXPECT_EQ(a.Links[1].Len, 6);
    EXPECT_EQ(h.Topics[1].Title, "b") << "a topic without a title shows its id";
    // Find hands out a pointer to the element inside Topics, not to a copy, so it is good only as
    // long as h is there and its list is unchanged.
    EXPECT_EQ(h.Find("b"), &h.Topics[1]);
    EXPECT_EQ(h.Find("c"), nullptr);

    // The problems are joined first, so that a failed search prints the whole list and not just
    // the missing text.
    const std::string problems = [&] {
        std::string all;
        for (const std::string& p : h.Problems) all += p + "\n";
        return all;
    }();
    EXPECT_NE(problems.find("line 7: link to \"nowhere\""), std::string::npos) << problems;
    EXPECT_NE(problems.find("line 8: topic \"a\" is defined twice"), std::string::npos) << problems;
}

TEST(HelpText, TheHelpFileIsWhole) {
    const THelpText h = ParseHelpText(ReadSource("doc/tolve.help"));
    for (const std::string& p : h.Problems) ADD_FAILURE() << "doc/tolve.help " << p;
    for (const char* id :
         {"contents", "help", "getting-started", "keys", "editor-keys", "building", "flashing",
          "fuses", "monitor", "simulator", "desk-tools", "command-line", "files"})
        EXPECT_NE(h.Find(id), nullptr) << id;
    // Every topic is reachable from the contents.
    std::set<std::string> reached{"contents"};
    // Repeats the pass over the topics until one adds nothing new. insert tells whether the target
    // was new, so a topic reached late still gets its own links followed in the next round,
    // whatever the order in the file. The targets are finite in number, so the loop ends.
    for (bool grew = true; grew;) {
        grew = false;
        for (const THelpTopic& t : h.Topics)
            if (reached.count(t.Id))
                for (const THelpLink& l : t.Links) grew |= reached.insert(l.Target).second;
    }
    for (const THelpTopic& t : h.Topics)
        EXPECT_TRUE(reached.count(t.Id)) << t.Id << " is reached by no link";
    // The help window is 76 columns inside.
    for (const THelpTopic& t : h.Topics)
        for (const std::string& line : t.Lines) {
            int chars = 0;
            // Counts characters by leaving out the UTF-8 continuation bytes, which have the form
            // 10xxxxxx: ü is the two bytes C3 BC and counts once.
            for (unsigned char c : line) chars += (c & 0xC0) != 0x80;
            // The limit is 72, four columns less than the inside of the window.
            EXPECT_LE(chars, 72) << t.Id << ": " << line;
        }
}

// The manual page's key tables and the help say the same keys: each key
// named in the manual's KEYS section appears in the help's key topics.
TEST(HelpText, EveryKeyOfTheManualPageIsInTheHelp) {
    const std::string man = ReadSource("tolve.1");
    const size_t from = man.find(".SH KEYS"), to = man.find(".SH FILES");
    // Both headings must be there before the section is cut out, because substr throws when its
    // start lies past the end of the text.
    ASSERT_NE(from, std::string::npos);
    ASSERT_NE(to, std::string::npos);
    const THelpText h = ParseHelpText(ReadSource("doc/tolve.help"));
    // Only these three topics count. A key explained in some other topic still fails the test.
    std::string keysText;
    for (const char* id : {"keys", "editor-keys", "help"})
        if (const THelpTopic* t = h.Find(id))
            for (const std::string& l : t->Lines) keysText += l + "\n";
    // Keys stand after .B/.BR, alone or in quotes: F10, Shift+F9, "Ctrl+K B".
    auto isKey = [](const std::string& t) {
        // Bold lines of the manual also hold words that are no keys. An F must be followed by
        // digits alone, so "F10" passes while "FILES" and a single "F" do not.
        if (t.starts_with("Ctrl+") || t.starts_with("Alt+") || t.starts_with("Shift+")) return true;
        if (t == "Esc" || t == "Tab") return true;
        return t.size() >= 2 && t[0] == 'F' &&
               t.find_first_not_of("0123456789", 1) == std::string::npos;
    };
    const std::string section = man.substr(from, to - from);
    size_t checked = 0;
    size_t pos = 0;
    while (pos < section.size()) {
        size_t end = section.find('\n', pos);
        if (end == std::string::npos) end = section.size();
        const std::string line = section.substr(pos, end - pos);
        // Moves on before the line is judged, so the continue below cannot hang. After a last line
        // without a line end, pos is past the section and the loop stops.
        pos = end + 1;
        if (!line.starts_with(".B ") && !line.starts_with(".BR ")) continue;
        // Arguments: words, or quoted groups of words.
        std::vector<std::string> args;
        // In .BR "Ctrl+K B" the opening quote is at 4 and the closing one at 13, so 13 - 4 - 1 = 8
        // characters are taken from position 5, and the search goes on at 14, after the quote.
        for (size_t i = line.find(' '); i < line.size();) {
            while (i < line.size() && line[i] == ' ') ++i;
            if (i >= line.size()) break;
            size_t stop = line[i] == '"' ? line.find('"', i + 1) : line.find(' ', i);
            // A quote that is never closed takes the rest of the line.
            if (stop == std::string::npos) stop = line.size();
            args.push_back(
                line.substr(line[i] == '"' ? i + 1 : i, stop - i - (line[i] == '"' ? 1 : 0)));
            i = stop + (line[i] == '"' ? 1 : 0);
        }
        for (const std::string& a : args) {
            if (!isKey(a)) continue;
            ++checked;
            EXPECT_NE(keysText.find(a), std::string::npos)
                << a << " is in the manual page but not in the help";
        }
    }
    // Without this the test would pass with nothing compared if the manual changed its markup and
    // no line was recognised any more.
    EXPECT_GT(checked, 30u) << "the manual page's key lines were not found";
}

}  // namespace
