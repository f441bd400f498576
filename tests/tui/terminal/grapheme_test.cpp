#include "tui/terminal/grapheme.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tui/core/cell_clusters.h"

namespace {

struct TSplit {
    std::string Text;
    std::vector<size_t> Ends;  // where each cluster ends, in bytes
    std::vector<int> Cells;    // the cells of each
};

const TSplit kSplits[] = {
    {"abc", {1, 2, 3}, {1, 1, 1}},
    {"e\u0301x", {3, 4}, {1, 1}},                                       // e + combining acute
    {"e\u0301\u0323", {5}, {1}},                                        // two marks on one base
    {"\u0915\u093E", {6}, {1}},                                         // a spacing mark (Mc)
    {"\U0001F468\u200D\U0001F469\u200D\U0001F467!", {18, 19}, {2, 1}},  // one family
    {"\U0001F44D\U0001F3FD\U0001F44D", {8, 12}, {2, 2}},                // thumbs up, skin tone
    {"\u2764\uFE0F", {6}, {1}},                                         // variation selector
    {"\U0001F1E9\U0001F1EA\U0001F1EB\U0001F1F7\U0001F1EE", {8, 16, 20}, {2, 2, 1}},  // DE FR, I
    {"a\r\nb\n\r", {1, 3, 4, 5, 6}, {1, 1, 1, 1, 1}},  // CR LF one, LF CR two
    {"\u4E2D\t", {3, 4}, {2, 1}},
    {"\u1100\u1161\u11A8\uAC00", {9, 12}, {2, 2}},    // jamo L V T, then a syllable
    {"\t\u0301", {1, 3}, {1, 1}},                     // a control holds no mark
    {"\u0301a", {2, 3}, {1, 1}},                      // a mark with no base
    {"\xC3\u0301", {1, 3}, {1, 1}},                   // a cut-short lead byte
    {"a\x80\u0301\xFF", {1, 2, 4, 5}, {1, 1, 1, 1}},  // stray bytes stand alone
    {"x\u200Dy", {4, 5}, {1, 1}},                     // ZWJ joins no letters
    {"\U0001F600\u200D", {7}, {2}},                   // a ZWJ at the end
};

TEST(Grapheme, ClustersForwardAndBack) {
    for (const TSplit& c : kSplits) {
        SCOPED_TRACE(c.Text);
        std::vector<size_t> ends;
        std::vector<int> cells;
        for (size_t p = 0; p < c.Text.size();) {
            int n = 0;
            p = GraphemeNext(c.Text, p, &n);
            ends.push_back(p);
            cells.push_back(n);
        }
        EXPECT_EQ(ends, c.Ends);
        EXPECT_EQ(cells, c.Cells);
        // Stepping back finds the same boundaries, and from inside a
        // cluster lands on its start.
        size_t start = 0;
        for (const size_t end : c.Ends) {
            for (size_t p = start + 1; p <= end; ++p)
                EXPECT_EQ(GraphemePrev(c.Text, p), start) << p;
            start = end;
        }
    }
}

TEST(Grapheme, EndsAndEmptyText) {
    EXPECT_EQ(GraphemeNext("", 0), 0u);
    EXPECT_EQ(GraphemePrev("", 0), 0u);
    EXPECT_EQ(GraphemeNext("ab", 2), 2u);
    EXPECT_EQ(GraphemeNext("ab", 9), 2u);
    EXPECT_EQ(GraphemePrev("ab", 9), 1u);
    // A sequence cut short at the end of the text does not read past it.
    const std::string cut = "a\xCC";
    EXPECT_EQ(GraphemeNext(cut, 0), 1u);
    EXPECT_EQ(GraphemeNext(cut, 1), 2u);
}

TEST(Grapheme, LongRunsOfMarksAreOneCluster) {
    std::string s = "o";
    for (int i = 0; i < 500; ++i) s += "\u0308";
    s += "k";
    EXPECT_EQ(GraphemeNext(s, 0), s.size() - 1);
    EXPECT_EQ(GraphemePrev(s, s.size() - 1), 0u);
    EXPECT_EQ(GraphemePrev(s, s.size()), s.size() - 1);
}

TEST(CellClusters, EqualTextsShareANumberAndLongOnesAreCutWhole) {
    TCellClusters texts;
    const uint32_t e = texts.Intern("e\u0301");
    EXPECT_NE(e, 0u);
    EXPECT_EQ(texts.Intern("e\u0301"), e);
    EXPECT_NE(texts.Intern("a\u0301"), e);
    EXPECT_EQ(texts.Text(e), "e\u0301");
    EXPECT_EQ(texts.Text(0), "");
    EXPECT_EQ(texts.Text(99), "");
    // 1 + 2 * 40 bytes: cut at 63, between two marks.
    std::string marks = "o";
    for (int i = 0; i < 40; ++i) marks += "\u0308";
    EXPECT_EQ(texts.Text(texts.Intern(marks)), marks.substr(0, 63));
    // A full table gives new texts no number (their cells show the base);
    // the texts it has keep theirs.
    for (uint32_t i = texts.Count(); i < TCellClusters::MaxTexts; ++i)
        ASSERT_NE(texts.Intern("x" + std::to_string(i)), 0u);
    EXPECT_EQ(texts.Intern("a new one"), 0u);
    EXPECT_EQ(texts.Intern("e\u0301"), e);
}

}  // namespace
