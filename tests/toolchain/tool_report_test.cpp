// The bounded report and the line splitter under it: what is kept of a long
// report, taking lines back, and lines cut from pieces of any size.
#include "toolchain/tool_report.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "toolchain/line_splitter.h"
#include "toolchain/tool_output.h"

namespace {

using Strings = std::vector<std::string>;

// The range is half open, so Numbered(0, 0) is empty and Numbered(0, 100) ends with "99".
Strings Numbered(size_t from, size_t to) {
    Strings lines;
    for (size_t i = from; i < to; ++i) lines.push_back(std::to_string(i));
    return lines;
}

// With a limit of 120, a full report holds 100 head lines, one line telling how many were left
// out, and 19 tail lines. That line takes a slot of its own, so 119 added lines survive: adding
// 121 leaves out 2, not 1.
TEST(ToolReport, KeepsHeadAndTailAroundOneLeftOutLine) {
    const struct {
        size_t Added;
        size_t LeftOut;
    } Cases[] = {{0, 0}, {119, 0}, {120, 0}, {121, 2}, {122, 3}, {5000, 5000 - 119}};
    for (const auto& c : Cases) {
        SCOPED_TRACE(c.Added);
        TToolReport report(120);
        for (size_t i = 0; i < c.Added; ++i) report.Add(std::to_string(i));
        const Strings texts = report.Texts();
        EXPECT_EQ(report.LeftOut(), c.LeftOut);
        if (c.LeftOut == 0) {
            EXPECT_EQ(texts, Numbered(0, c.Added));
            continue;
        }
        // An assertion rather than an expectation, because the indexing and iterator arithmetic
        // below need all 120 entries.
        ASSERT_EQ(texts.size(), 120u);
        EXPECT_EQ(Strings(texts.begin(), texts.begin() + 100), Numbered(0, 100));
        EXPECT_EQ(texts[100], LeftOutLine(c.LeftOut));
        EXPECT_EQ(Strings(texts.begin() + 101, texts.end()), Numbered(c.Added - 19, c.Added));
    }
}

TEST(ToolReport, LinesKeepUtf8CutTo255AndAGivenKind) {
    TToolReport report(300);
    report.Add(std::string(300, 'x'));
    // The curly quotes take several bytes each in UTF-8 and must come back unchanged.
    report.Add("b.c:1:2: error: expected \u2018;\u2019");
    report.Add("RAM is over-full by 1 byte", TMessageKind::Error);
    const std::vector<TReportLine> lines = report.Lines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].Text, std::string(255, 'x'));
    EXPECT_EQ(lines[1].Text, "b.c:1:2: error: expected \u2018;\u2019");
    // Kind holds only what the caller passed to Add; the kind read from the text itself is in
    // Message.Kind.
    EXPECT_FALSE(lines[1].Kind.has_value());
    EXPECT_EQ(lines[1].Message.Kind, TMessageKind::Error);
    EXPECT_EQ(lines[1].Message.Line, 1);
    EXPECT_EQ(lines[2].Kind, TMessageKind::Error);
}

// A tab always gives at least one blank. After "ab" it fills 6 columns, after the 7 columns of "
// 5 |" just one, and after 8 characters, already on a stop, a full 8.
TEST(ToolReport, TabsBecomeBlanksToTheNextEighthColumn) {
    const struct {
        std::string In, Out;
    } Cases[] = {
        {"\tx", "        x"},
        {"ab\tc", "ab      c"},
        {"12345678\tx", "12345678        x"},
        // Columns count characters, not bytes.
        {"\u00FC\tx", "\u00FC       x"},
        {"    5 |\tx = 1;", "    5 | x = 1;"},
    };
    for (const auto& c : Cases) {
        SCOPED_TRACE(c.In);
        EXPECT_EQ(ToolLineText(c.In), c.Out);
    }
    // A tab at the end of a long line stops at the cut.
    EXPECT_EQ(ToolLineText(std::string(250, 'x') + "\tyz"), std::string(250, 'x') + "     ");
}

TEST(ToolReport, CountsEveryMessageAddedEvenWhenItsLineIsLeftOut) {
    TToolReport report(300);
    for (int i = 0; i < 600; ++i) {
        report.Add("lib/lcd.c:" + std::to_string(i + 1) + ":1: error: boom");
        report.Add("   x = 2;");
        report.Add("   ^");
    }
    report.Add("a.c:1:1: warning: careful");
    report.Add("Build failed: avr-gcc ended with exit status 1", TMessageKind::Failure);
    // 1802 lines went into a report of 300, yet all 600 errors count. The Failure line is not
    // among them.
    EXPECT_EQ(report.Errors(), 600u);
    EXPECT_EQ(report.Warnings(), 1u);
    EXPECT_GT(report.LeftOut(), 0u);
    // Taking lines back takes back their counts.
    report.DropLast(2);
    EXPECT_EQ(report.Warnings(), 0u);
    report.Add("a.c:1:1: warning: careful", TMessageKind::Note);
    EXPECT_EQ(report.Warnings(), 0u) << "a given kind counts as given";
}

TEST(ToolReport, DropLastTakesBackOnlyWhatIsHeld) {
    TToolReport small(300);
    for (const char* line : {"a", "b", "c"}) small.Add(line);
    const uint64_t before = small.Version();
    small.DropLast(2);
    EXPECT_EQ(small.Texts(), Strings{"a"});
    EXPECT_NE(small.Version(), before);
    // Only "a" is still held, so asking for 5 empties the report.
    small.DropLast(5);
    EXPECT_TRUE(small.Texts().empty());

    TToolReport big(120);
    for (size_t i = 0; i < 1000; ++i) big.Add(std::to_string(i));
    // The tail shrinks from 981..999 to 981..997. The left-out count stays at 881, since lines
    // already dropped from the middle do not come back.
    big.DropLast(2);
    const Strings texts = big.Texts();
    EXPECT_EQ(texts.back(), "997");
    EXPECT_EQ(texts[100], LeftOutLine(1000 - 119));
    // Lines added after taking some back follow the last one held.
    big.Add("x");
    big.Add("y");
    const Strings after = big.Texts();
    ASSERT_EQ(after.size(), 120u);
    // The inner parentheses keep the macro from splitting its arguments at the commas in the
    // braces.
    EXPECT_EQ(Strings(after.end() - 3, after.end()), (Strings{"997", "x", "y"}));
    // Two slots were free after DropLast, so "x" and "y" fill the tail to 19 again without pushing
    // out its oldest line.
    EXPECT_EQ(after[101], "981");
}

// The tail's slots are used again once it is full: a plain line in a slot
// that held a message keeps nothing of it.
TEST(ToolReport, ALineInAReusedSlotKeepsNothingOfTheOneBefore) {
    TToolReport report(120);
    for (int i = 0; i < 150; ++i)
        report.Add("lib/lcd.c:" + std::to_string(i + 1) + ":7: error: a rather long message " +
                   std::string(40, 'x'));
    // 30 plain lines are more than the 19 tail slots, so each slot that held a message is
    // overwritten.
    for (int i = 0; i < 30; ++i) report.Add("plain " + std::to_string(i), std::nullopt);
    const std::vector<TReportLine> lines = report.Lines();
    ASSERT_EQ(lines.size(), 120u);
    for (size_t i = 101; i < lines.size(); ++i) {
        SCOPED_TRACE(i);
        // The tail holds the last 19 of the 30 plain lines, so index 101 shows "plain 11" and
        // index 119 "plain 29".
        EXPECT_EQ(lines[i].Text, "plain " + std::to_string(i - 101 + 11));
        EXPECT_EQ(lines[i].Message, TToolMessage{});
        EXPECT_FALSE(lines[i].Kind.has_value());
    }
    EXPECT_EQ(report.Errors(), 150u);
}

// LF, CR and CR LF each end one line, even when a piece ends between CR and LF. A CR followed by
// CR LF makes two ends, hence the empty third line.
TEST(LineSplitter, CutsLinesWhereverThePiecesEnd) {
    const struct {
        Strings Pieces;
        Strings Lines;
    } Cases[] = {
        {{"one\ntwo"}, {"one", "two"}},
        {{"one\r", "\ntwo\r\n"}, {"one", "two"}},
        {{"one\r", "two\r", "\r\n"}, {"one", "two", ""}},
        {{"o", "n", "e", "\n", "\n"}, {"one", ""}},
        {{"", "x", ""}, {"x"}},
        {{"\r"}, {""}},
    };
    for (const auto& c : Cases) {
        SCOPED_TRACE(testing::PrintToString(c.Pieces));
        Strings lines;
        TLineSplitter splitter;
        const TLineSplitter::TSink sink = [&](std::string_view l) { lines.emplace_back(l); };
        for (const std::string& piece : c.Pieces) splitter.Feed(piece, sink);
        // Finish hands over a last line that has no end, such as "two" in the first case, but adds
        // no empty line when the text ended with a line end.
        splitter.Finish(sink);
        EXPECT_EQ(lines, c.Lines);
    }
}

TEST(LineSplitter, ALineWithoutEndKeepsOnlyItsStart) {
    Strings lines;
    TLineSplitter splitter;
    const TLineSplitter::TSink sink = [&](std::string_view l) { lines.emplace_back(l); };
    const std::string chunk(65536, 'y');
    for (int i = 0; i < 160; ++i) splitter.Feed(chunk, sink);  // 10 MiB, one line
    // "tail" still belongs to the overlong line and is dropped with its excess; the line end makes
    // the splitter start afresh with "next".
    splitter.Feed("tail\nnext", sink);
    splitter.Finish(sink);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], std::string(TLineSplitter::MaxRawLine, 'y'));
    EXPECT_EQ(lines[1], "next");
}

}  // namespace
