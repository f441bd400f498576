// Fixed texts: centring marks, line breaks and word wrap, and how they look
// in a dialog.
#include "tui/widgets/static_text.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tui/widgets/dialog.h"
#include "view_test_util.h"

namespace {

struct LayoutCase {
    const char* name;
    std::string text;
    int width;
    int rows;
    // Each row is its left indent in cells and its text without padding.
    std::vector<TTextRow> expected;
};

// The centring mark in front of s.
std::string Mid(std::string_view s) {
    // The mark is added as a char of its own: in a literal like "\x03abc" the hex escape would
    // swallow the letters a to f that follow.
    return '\x03' + std::string(s);
}

TEST(StaticTextLayout, BreaksCentresAndWraps) {
    const LayoutCase cases[] = {
        {"plain", "Hello", 10, 4, {{0, "Hello"}}},
        {"centred", Mid("abc"), 9, 4, {{3, "abc"}}},
        {"CR breaks", "one\rtwo", 10, 4, {{0, "one"}, {0, "two"}}},
        {"CR LF is one break", "one\r\ntwo", 10, 4, {{0, "one"}, {0, "two"}}},
        {"lone LF breaks too", "one\ntwo", 10, 4, {{0, "one"}, {0, "two"}}},
        {"CR LF CR leaves an empty row", "one\r\n\rtwo", 10, 4, {{0, "one"}, {0, ""}, {0, "two"}}},
        {"wraps at the last blank that fits",
         "hello world foo",
         11,
         4,
         {{0, "hello world"}, {0, "foo"}}},
        {"word that ends exactly at the edge stays", "hello world", 11, 4, {{0, "hello world"}}},
        {"next word goes down", "hello world", 8, 4, {{0, "hello"}, {0, "world"}}},
        {"overlong word is cut", "abcdefghijkl", 5, 4, {{0, "abcde"}, {0, "fghij"}, {0, "kl"}}},
        {"centring ends at CR", Mid("centred\rleft"), 11, 4, {{2, "centred"}, {0, "left"}}},
        {"centring covers wrapped rows", Mid("aa bb"), 4, 4, {{1, "aa"}, {1, "bb"}}},
        {"mark after CR centres that line", "left\r" + Mid("mid"), 9, 4, {{0, "left"}, {3, "mid"}}},
        {"rows beyond the view are dropped", "a\rb\rc", 5, 2, {{0, "a"}, {0, "b"}}},
        {"tildes are text", "~L~ine number", 20, 1, {{0, "~L~ine number"}}},
        {"UTF-8 words count their cells",
         "Gr\u00fc\u00dfe aus K\u00f6ln",
         10,
         4,
         {{0, "Gr\u00fc\u00dfe aus"}, {0, "K\u00f6ln"}}},
        {"wide characters take two",
         "\u4e2d\u6587\u4e2d\u6587 ok",
         7,
         4,
         {{0, "\u4e2d\u6587\u4e2d"}, {0, "\u6587 ok"}}},
        {"a UTF-8 line is centred by its cells",
         Mid("\u00e4\u00f6\u00fc"),
         9,
         4,
         {{3, "\u00e4\u00f6\u00fc"}}},
        {"two centred message lines",
         Mid("Error in Programmerport!\r") + Mid("PonySer can not use USB !!"),
         35,
         4,
         {{5, "Error in Programmerport!"}, {4, "PonySer can not use USB !!"}}},
    };
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(LayoutStaticText(c.text, c.width, c.rows), c.expected);
    }
}

TEST(StaticTextLayout, SurvivesDegenerateSizes) {
    EXPECT_TRUE(LayoutStaticText("anything", 0, 0).empty());
    // Without any width only the limit on rows is checked, and that the call returns at all
    // although no character fits.
    EXPECT_LE(LayoutStaticText("anything at all", 0, 3).size(), 3u);
    // Empty text gives no rows, unlike an empty line between two breaks, which keeps a row of its
    // own.
    EXPECT_TRUE(LayoutStaticText("", 10, 3).empty());
}

TEST(StaticText, DrawsInTheDialogsStaticTextColourWithTildesShown) {
    vt::TTestRoot root(30, 8);
    auto* d = root.Insert(std::make_unique<TDialog>(TRect(0, 0, 30, 8), "T"));
    // The view is 12 cells wide, so "mid" is indented by (12 - 3) / 2 = 4.
    d->Insert(std::make_unique<TStaticText>(TRect(2, 2, 14, 4), "~L~ine\r" + Mid("mid")));
    vt::Redraw();
    EXPECT_EQ(vt::Text(2, 2, 12), "~L~ine      ");
    EXPECT_EQ(vt::Text(2, 3, 12), "    mid     ");
    // Gray dialog, entry 6: black on light grey.
    EXPECT_EQ(vt::AttrAt(2, 2), 0x70);
    // This cell lies behind the text: the blanks that fill a row carry the text's colour too.
    EXPECT_EQ(vt::AttrAt(13, 3), 0x70);
}

}  // namespace
