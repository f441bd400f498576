// Marks in the text follow what is typed, deleted, replaced and undone
// around them, and a new text drops them.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "buffer_fixture.h"

namespace {

// "l1\nl2\nERR\nl4\n": a mark at the start of "ERR" (byte 6) and one on its
// "R" (byte 7).
constexpr const char* Text = "l1\nl2\nERR\nl4\n";

TEST(TextMarks, FollowEditsAboveAndIgnoreEditsBelow) {
    const struct {
        const char* Name;
        uint32_t From, To;  // selected before typing
        const char* Typed;
        std::optional<uint32_t> Start, OnR;
    } Cases[] = {
        {"two lines typed above", 3, 3, "new\nnew\n", 14, 15},
        {"typed where the mark stands", 6, 6, "x\n", 8, 9},
        {"typed right after the mark", 7, 7, "y", 6, 8},
        {"a line deleted above", 0, 3, "", 3, 4},
        {"a line replaced above by two", 3, 6, "a\nb\n", 7, 8},
        {"an edit below", 10, 12, "changed", 6, 7},
        {"the marked line deleted", 5, 10, "", 5, 5},
    };
    for (const auto& c : Cases) {
        SCOPED_TRACE(c.Name);
        TTestEditor E(Text);
        const size_t start = E.Marks.Add(6), onR = E.Marks.Add(7);
        E.SetSelect(c.From, c.To, false);
        E.Type(c.Typed);
        EXPECT_EQ(E.Marks.At(start), c.Start) << E.Text();
        EXPECT_EQ(E.Marks.At(onR), c.OnR);
    }
}

TEST(TextMarks, UndoMovesThemBackAndANewTextDropsThem) {
    TTestEditor E(Text);
    const size_t m = E.Marks.Add(6);
    E.MoveTo(0);
    E.Type("abc\n");
    EXPECT_EQ(E.Marks.At(m), 10u);
    E.Undo();
    EXPECT_EQ(E.Text(), Text);
    EXPECT_EQ(E.Marks.At(m), 6u);
    E.DeleteRange(0, 3, false);
    EXPECT_EQ(E.Marks.At(m), 3u);

    E.Load("other text\n");
    EXPECT_EQ(E.Marks.At(m), std::nullopt);
    EXPECT_NE(E.Marks.Add(1), m) << "an old id never names a new mark";
    EXPECT_EQ(E.Marks.At(99), std::nullopt);
    E.Marks.Clear();
    EXPECT_EQ(E.Marks.Add(2), 0u);
}

}  // namespace
