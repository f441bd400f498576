// Wildcard lists, path expansion, classifying typed names and listing a
// real directory tree.
#include "tui/app/path_utils.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

// Blanks around a piece are trimmed and empty pieces are dropped, so " *.c ; *.h ;" yields two
// patterns. ";;" and "" yield an empty list, not a list holding an empty string.
TEST(PathUtils, SplitWildCards) {
    struct Case {
        const char* In;
        std::vector<std::string> Out;
    } cases[] = {
        {"*.c;*.h", {"*.c", "*.h"}},
        {"*.*", {"*.*"}},
        {" *.c ; *.h ;", {"*.c", "*.h"}},
        {";;", {}},
        {"", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(SplitWildCards(c.In), c.Out) << c.In;
}

// One matching pattern of the list is enough, and an empty list matches nothing. "*.*" accepts
// "Makefile" although that name has no dot, while "*.c" does insist on its dot and so refuses "c".
// Only the pattern text is split at semicolons: the name "a;b.c" is matched whole.
TEST(PathUtils, MatchesWildCards) {
    struct Case {
        const char* Patterns;
        const char* Name;
        bool Match;
    } cases[] = {
        {"*.c;*.h", "main.c", true},    {"*.c;*.h", "io.h", true},  {"*.c;*.h", "main.cpp", false},
        {"*.c;*.h", "Makefile", false}, {"*.c;*.h", "c", false},    {"*.*", "Makefile", true},
        {"*.*", "a.b.c", true},         {"m?in.c", "main.c", true}, {"m?in.c", "mian.c", false},
        {"*", "x y.c", true},           {"[ab].c", "a.c", true},    {"*.c;*.h", "a;b.c", true},
        {"", "main.c", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MatchesWildCards(c.Name, SplitWildCards(c.Patterns)), c.Match)
            << c.Patterns << " vs " << c.Name;
}

// The base counts only for relative paths. For "a/../b/./c/.." on "/r", the first ".." cancels a,
// "." vanishes and the last ".." cancels c, which leaves "/r/b". Going up from the root stays at
// "/", a trailing slash is dropped, outer blanks are trimmed and an empty path gives the base
// itself.
TEST(PathUtils, ExpandPath) {
    struct Case {
        const char* Path;
        const char* Base;
        const char* Out;
    } cases[] = {
        {"main.c", "/home/u/proj", "/home/u/proj/main.c"},
        {"../lib/x.h", "/home/u/proj", "/home/u/lib/x.h"},
        {"..", "/home/u/proj", "/home/u"},
        {"../../../../..", "/home/u/proj", "/"},
        {"/abs//dir/./f.c", "/ignored", "/abs/dir/f.c"},
        {"sub/", "/p", "/p/sub"},
        {"", "/p/q", "/p/q"},
        {"  a.c  ", "/p", "/p/a.c"},
        {".", "/", "/"},
        {"x", "/", "/x"},
        {"a/../b/./c/..", "/r", "/r/b"},
    };
    for (const auto& c : cases) EXPECT_EQ(ExpandPath(c.Path, c.Base), c.Out) << c.Path;
}

TEST(PathUtils, ExpandPathHome) {
    const std::string home = HomeDirectory();
    if (home.empty()) GTEST_SKIP() << "no home directory in the password database";
    // The expected side passes through ExpandPath as well, so a home directory written with a
    // trailing or doubled slash still compares equal.
    EXPECT_EQ(ExpandPath("~", "/x"), ExpandPath(home, "/"));
    EXPECT_EQ(ExpandPath("~/src/a.c", "/x"), ExpandPath(home + "/src/a.c", "/"));
    // Only a leading "~" means home.
    EXPECT_EQ(ExpandPath("a~/b", "/x"), "/x/a~/b");
}

// Joining to "/" must not double the slash. DirOfPath keeps "/" for a file in the root but gives
// an empty string for a bare name, so callers can tell the two apart.
TEST(PathUtils, PathPieces) {
    EXPECT_EQ(JoinPath("/", "a"), "/a");
    EXPECT_EQ(JoinPath("/p", "a"), "/p/a");
    EXPECT_EQ(DirOfPath("/p/q/a.c"), "/p/q");
    EXPECT_EQ(DirOfPath("/a.c"), "/");
    EXPECT_EQ(DirOfPath("a.c"), "");
    EXPECT_EQ(NameOfPath("/p/q/a.c"), "a.c");
    EXPECT_EQ(NameOfPath("a.c"), "a.c");
}

// A throw-away directory tree:
//   root/ b.c a.h z.txt .hidden.c sub/ Alpha/ .git/ locked/
class TTempTree : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the final name over the X's, so this must be a writable array and not a
        // pointer to a literal.
        char tmpl[] = "/tmp/tolve_path_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        Root = tmpl;
        for (const char* f : {"b.c", "a.h", "z.txt", ".hidden.c"}) Touch(Root + "/" + f, 3);
        for (const char* d : {"sub", "Alpha", ".git", "locked"})
            ASSERT_EQ(mkdir((Root + "/" + d).c_str(), 0755), 0);
        Touch(Root + "/sub/inner.c", 10);
    }
    void TearDown() override {
        // One test takes all permissions from locked. Without them an ordinary user cannot open
        // it, and remove_all, called here without an error code, would throw.
        chmod((Root + "/locked").c_str(), 0755);
        std::filesystem::remove_all(Root);
    }
    static void Touch(const std::string& path, int bytes) {
        // The temporary stream is closed at the end of this statement, so the file has its full
        // size when Touch returns.
        std::ofstream(path) << std::string(static_cast<size_t>(bytes), 'x');
    }
    // Directories get a trailing slash, so one vector comparison checks order, names and kind
    // together.
    static std::vector<std::string> Names(const TDirListing& l) {
        std::vector<std::string> out;
        for (const auto& e : l.Entries) out.push_back(e.Name + (e.IsDir ? "/" : ""));
        return out;
    }
    std::string Root;
};

// The patterns filter files only: directories stay whatever they are called, with ".." in front.
// Names starting with a dot are left out, even .hidden.c, which matches "*.c".
TEST_F(TTempTree, ListsDirectoriesFirstThenMatchingFilesSorted) {
    TDirListing l = ListDirectory(Root, SplitWildCards("*.c;*.h"));
    EXPECT_FALSE(l.Error);
    EXPECT_EQ(Names(l),
              (std::vector<std::string>{"../", "Alpha/", "locked/", "sub/", "a.h", "b.c"}));
    // Stops the test before entry 5 is read from a shorter list. That entry is b.c, which SetUp
    // filled with 3 bytes.
    ASSERT_EQ(l.Entries.size(), 6u);
    EXPECT_EQ(l.Entries[5].Size, 3u);
    EXPECT_NE(l.Entries[5].Time, 0);

    EXPECT_EQ(
        Names(ListDirectory(Root, SplitWildCards("*.*"))),
        (std::vector<std::string>{"../", "Alpha/", "locked/", "sub/", "a.h", "b.c", "z.txt"}));
    EXPECT_EQ(Names(ListDirectory(Root + "/sub", {"*.c"})),
              (std::vector<std::string>{"../", "inner.c"}));
    // This variant lists bare directory names without the ".." entry.
    EXPECT_EQ(ListSubDirectories(Root), (std::vector<std::string>{"Alpha", "locked", "sub"}));
}

TEST_F(TTempTree, RootHasNoParentEntry) {
    TDirListing l = ListDirectory("/", {"*"});
    ASSERT_FALSE(l.Error);
    ASSERT_FALSE(l.Entries.empty());
    // Where a parent entry exists it comes first, so looking at entry 0 is enough.
    EXPECT_NE(l.Entries[0].Name, "..");
}

TEST_F(TTempTree, UnreadableDirectoryGivesErrorNotCrash) {
    TDirListing missing = ListDirectory(Root + "/nope", {"*"});
    EXPECT_TRUE(missing.Error);
    EXPECT_TRUE(missing.Entries.empty());
    // ListSubDirectories has no error flag to return: a missing directory looks the same as one
    // without subdirectories.
    EXPECT_TRUE(ListSubDirectories(Root + "/nope").empty());

    ASSERT_EQ(chmod((Root + "/locked").c_str(), 0), 0);
    // Permission bits do not stop root from reading, so the locked half needs an ordinary user.
    // The checks on the missing directory have already run by now.
    if (geteuid() == 0) GTEST_SKIP() << "root reads any directory";
    TDirListing locked = ListDirectory(Root + "/locked", {"*"});
    EXPECT_TRUE(locked.Error);
    EXPECT_TRUE(locked.Entries.empty());
}

// Relative names are resolved against Root. A wildcard makes the input a pattern, an existing
// directory is recognised with or without its slash, and another name counts as a file even if it
// does not exist, as new.c shows.
TEST_F(TTempTree, ClassifyInput) {
    struct Case {
        const char* Typed;
        TPathKind Kind;
    } cases[] = {
        {"", TPathKind::Empty},           {"   ", TPathKind::Empty},
        {"*.c", TPathKind::Pattern},      {"sub/*.c;*.h", TPathKind::Pattern},
        {"x?.c", TPathKind::Pattern},     {"sub", TPathKind::Directory},
        {"sub/", TPathKind::Directory},   {"..", TPathKind::Directory},
        {"b.c", TPathKind::File},         {"new.c", TPathKind::File},
        {"sub/inner.c", TPathKind::File},
    };
    for (const auto& c : cases) EXPECT_EQ(ClassifyInput(c.Typed, Root), c.Kind) << c.Typed;
}

TEST(PathUtils, SplitPatternInput) {
    struct Case {
        const char* Typed;
        const char* Dir;
        const char* Wild;
    } cases[] = {
        {"*.c", "/p", "*.c"}, {"sub/*.c;*.h", "/p/sub", "*.c;*.h"},        {"../*.h", "/", "*.h"},
        {"/*.c", "/", "*.c"}, {"/usr/include/*.h", "/usr/include", "*.h"},
    };
    for (const auto& c : cases) {
        TPatternInput p = SplitPatternInput(c.Typed, "/p");
        EXPECT_EQ(p.Directory, c.Dir) << c.Typed;
        EXPECT_EQ(p.WildCard, c.Wild) << c.Typed;
    }
}

}  // namespace
