/*
 * Exercises an ordered list of breakpoints, each known by its file and line and carrying a
 * condition, an ignore count, an enabled flag and a hit count. Toggling fills the list; the editor
 * and the debugger then shift its lines, and entries that land on the same place become one. The
 * list is written as tab-separated text with paths relative to a project folder, and the last test
 * takes that text through a real file. Order matters throughout, as the tests index into the list.
 */
#include "debug/model/breakpoint_list.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Reduces the list to file and line in list order, so a comparison checks the order as well as the
// content.
std::vector<std::pair<std::string, int>> Places(const TBreakpointList& l) {
    std::vector<std::pair<std::string, int>> out;
    for (const TBreakpoint& b : l.All()) out.emplace_back(b.File, b.Line);
    return out;
}

TEST(BreakpointList, ToggleAddsAndRemovesPerFileAndLine) {
    TBreakpointList l;
    EXPECT_TRUE(l.Toggle("/p/a.c", 5));
    EXPECT_TRUE(l.Toggle("/p/b.c", 5));
    EXPECT_TRUE(l.Toggle("/p/a.c", 9));
    EXPECT_FALSE(l.Toggle("/p/a.c", 5));
    EXPECT_EQ(Places(l), (std::vector<std::pair<std::string, int>>{{"/p/b.c", 5}, {"/p/a.c", 9}}));
    EXPECT_EQ(l.InFile("/p/a.c").size(), 1u);
    // Each file is named once, in order of its first remaining breakpoint: with a.c:5 gone, b.c
    // comes first.
    EXPECT_EQ(l.Files(), (std::vector<std::string>{"/p/b.c", "/p/a.c"}));
}

TEST(BreakpointList, LinesFollowTheEditorAndMergeWhereTheyMeet) {
    TBreakpointList l;
    l.Toggle("/p/a.c", 3);
    l.Toggle("/p/b.c", 3);
    l.Toggle("/p/a.c", 7);
    l.All()[2].Condition = "i > 2";
    // Two lines inserted above both; then the text between them deleted.
    l.SetLines("/p/a.c", {5, 9});
    // The new lines pair up with that file's own entries in list order: 3 becomes 5 and 7 becomes
    // 9, while b.c between them is passed over. The condition moves along with its entry.
    EXPECT_EQ(Places(l), (std::vector<std::pair<std::string, int>>{
                             {"/p/a.c", 5}, {"/p/b.c", 3}, {"/p/a.c", 9}}));
    EXPECT_EQ(l.All()[2].Condition, "i > 2");
    // 0: the editor lost the place (text replaced); the line is kept.
    l.SetLines("/p/a.c", {0, 5});
    // The 0 leaves the first at 5, and the second moves from 9 to 5. They meet, and one entry
    // remains in the earlier position.
    EXPECT_EQ(Places(l), (std::vector<std::pair<std::string, int>>{{"/p/a.c", 5}, {"/p/b.c", 3}}));
}

TEST(BreakpointList, MovedByTheDebuggerAndHitsCounted) {
    TBreakpointList l;
    l.Toggle("/p/a.c", 4);
    l.Toggle("/p/a.c", 6);
    l.Moved("/p/a.c", 4, 5);
    EXPECT_TRUE(l.Has("/p/a.c", 5));
    EXPECT_FALSE(l.Has("/p/a.c", 4));
    l.Moved("/p/a.c", 5, 6);  // onto another: one is left
    EXPECT_EQ(l.All().size(), 1u);
    l.Hit("/p/a.c", 6);
    l.Hit("/p/a.c", 6);
    l.Hit("/p/a.c", 7);
    EXPECT_EQ(l.All()[0].Hits, 2);
    l.All()[0].Enabled = false;
    l.Hit("/p/a.c", 6);
    // A disabled breakpoint doesn't count hits, so the total stays at 2.
    EXPECT_EQ(l.All()[0].Hits, 2);
    l.ResetHits();
    EXPECT_EQ(l.All()[0].Hits, 0);
}

TEST(BreakpointList, WrittenAndReadBackRelativeToTheProject) {
    TBreakpointList l;
    l.Toggle("/home/u/blink/main.c", 12);
    l.Toggle("/home/u/blink/lib/led.c", 3);
    l.Toggle("/usr/lib/avr/include/x.h", 8);
    // A tab or newline in a condition would break the one-line, tab-separated format, so Write
    // turns each into a blank: this one comes back as "n == 3 ", not as it was.
    l.All()[1].Condition = "n\t== 3\n";
    l.All()[1].IgnoreCount = 2;
    l.All()[2].Enabled = false;
    const std::string text = l.Write("/home/u/blink");
    // The fields are file, line, enabled, ignore count and condition. A file outside the project
    // folder keeps its full path, so it is unchanged when read under another folder.
    EXPECT_EQ(text,
              "main.c\t12\t1\t0\t\n"
              "lib/led.c\t3\t1\t2\tn == 3 \n"
              "/usr/lib/avr/include/x.h\t8\t0\t0\t\n");
    // The folder moved: names follow it.
    const TBreakpointList back = TBreakpointList::Read(text, "/mnt/blink");
    ASSERT_EQ(back.All().size(), 3u);
    EXPECT_EQ(back.All()[0].File, "/mnt/blink/main.c");
    EXPECT_EQ(back.All()[1].File, "/mnt/blink/lib/led.c");
    EXPECT_EQ(back.All()[1].Condition, "n == 3 ");
    EXPECT_EQ(back.All()[1].IgnoreCount, 2);
    EXPECT_EQ(back.All()[2].File, "/usr/lib/avr/include/x.h");
    EXPECT_FALSE(back.All()[2].Enabled);
}

TEST(BreakpointList, ReadPassesOverLinesThatMakeNoSense) {
    struct Case {
        const char* Line;
        bool Kept;
    } cases[] = {
        {"a.c\t3\t1\t0\t", true},   {"a.c\t3\t1\t0\tx>1\r", true},
        {"a.c\t0\t1\t0\t", false},  {"a.c\t-2\t1\t0\t", false},
        {"a.c\t3\t2\t0\t", false},  {"a.c\t3\t1\t-1\t", false},
        {"a.c\t3x\t1\t0\t", false}, {"\t3\t1\t0\t", false},
        {"a.c 3 1 0", false},       {"a.c\t99999999999\t1\t0\t", false},
    };
    for (const Case& c : cases) {
        // Starts at -1 so that a count of 0 proves Read has set it.
        int skipped = -1;
        const TBreakpointList l =
            TBreakpointList::Read(std::string(c.Line) + "\n\n", "/p", &skipped);
        EXPECT_EQ(l.All().size(), c.Kept ? 1u : 0u) << c.Line;
        // The blank line added after each case is not counted as skipped.
        EXPECT_EQ(skipped, c.Kept ? 0 : 1) << c.Line;
    }
}

TEST(BreakpointList, SavedAndLoadedThroughItsFile) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::path(testing::TempDir()) / "breakpoints_file";
    // Clears what an earlier run left if it stopped before its own clean-up; a leftover file would
    // spoil the "none yet" check.
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string path = BreakpointsFileFor(dir.string(), "/state");
    EXPECT_EQ(path, (dir / "tolve.breakpoints").string());
    EXPECT_EQ(BreakpointsFileFor("", "/state/tolve"), "/state/tolve/breakpoints");

    TBreakpointList l, back;
    std::string error;
    // A file that doesn't exist is a success with an empty list, not an error.
    ASSERT_TRUE(LoadBreakpoints(path, dir.string(), back, error));  // none yet
    EXPECT_TRUE(back.All().empty());
    l.Toggle((dir / "main.c").string(), 7);
    ASSERT_TRUE(SaveBreakpoints(path, dir.string(), l, error)) << error;
    ASSERT_TRUE(LoadBreakpoints(path, dir.string(), back, error)) << error;
    ASSERT_EQ(back.All().size(), 1u);
    EXPECT_EQ(back.All()[0].File, (dir / "main.c").string());
    EXPECT_FALSE(fs::exists(path + ".new"));
    // The last one gone, the file goes too.
    ASSERT_TRUE(SaveBreakpoints(path, dir.string(), TBreakpointList(), error));
    EXPECT_FALSE(fs::exists(path));
    // A folder that cannot take the file says so.
    EXPECT_FALSE(SaveBreakpoints((dir / "missing" / "x").string(), "", l, error));
    // Saving doesn't create the parent folder, so the absent "missing" makes it fail.
    EXPECT_NE(error.find("cannot write"), std::string::npos);
    fs::remove_all(dir);
}

}  // namespace
