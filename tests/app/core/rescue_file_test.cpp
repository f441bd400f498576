/*
 * Runs the rescue-save functions against real files in a temporary folder made for each test, and
 * checks both what they return and what is then on disk. Most of the tests go through
 * WriteRescueFile, which tries the place beside the edited file, then the working directory, then
 * a folder obtained from a callback. Disk-full cases swap in WriteUntilFull as the write function,
 * steered by the globals FullDirs and FullAfter, which a test must set before the call. The last
 * tests cover the raw variants, which take C strings and caller-owned buffers, and the lookup for
 * an existing save.
 */
#include "app/core/rescue_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

class RescueFileTest : public testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the six X characters in place, so the string must be writable and Dir
        // can only be taken from it after the call.
        std::string pattern = (fs::temp_directory_path() / "tolve-rescue-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        Dir = pattern;
        fs::create_directory(Dir / "src");
        fs::create_directory(Dir / "work");
    }
    void TearDown() override {
        // The error_code overload keeps a failed clean-up from throwing out of TearDown.
        std::error_code ignored;
        fs::remove_all(Dir, ignored);
    }
    static std::string Read(const fs::path& p) {
        std::ifstream f(p, std::ios::binary);
        return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
    }
    static void Write(const fs::path& p, const std::string& text) {
        // The temporary stream is flushed and closed at the end of the statement, so a read
        // straight afterwards sees the whole text.
        std::ofstream(p, std::ios::binary) << text;
    }
    // Five bytes are split into 2 and 3, and an empty text becomes two spans of length zero, which
    // must still produce a file.
    TRescue Rescue(const std::string& fileName, const std::string& text) {
        // The text in two pieces, as it lies around an editor's gap.
        size_t half = text.size() / 2;
        return WriteRescueFile(fileName, Work().string(),
                               {{text.data(), half}, {text.data() + half, text.size() - half}});
    }
    fs::path Work() const { return Dir / "work"; }
    fs::path Dir;
};

TEST_F(RescueFileTest, NamesNextToTheFileOrInTheWorkingDirectory) {
    EXPECT_EQ(RescueFileName("/x/src/blink.c", "/w"), "/x/src/blink.c.save");
    EXPECT_EQ(RescueFileName("", "/w"), "/w/tolve.save");
    EXPECT_EQ(RescueFileName("", "/"), "/tolve.save");
}

// The cases share one folder and depend on their order: the first takes blink.c.save, so the
// second must get .1 and the third .2. The untitled pair does the same in the working directory.
TEST_F(RescueFileTest, TakenNamesAreNeverOverwrittenButNumbered) {
    const std::string file = (Dir / "src/blink.c").string();
    struct TCase {
        std::string FileName;
        std::string Text;
        fs::path Want;
    } cases[] = {
        {file, "int main(void) {}\n", Dir / "src/blink.c.save"},
        {file, "second\r\n", Dir / "src/blink.c.save.1"},
        {file, "", Dir / "src/blink.c.save.2"},
        {"", "untitled\n", Work() / "tolve.save"},
        {"", std::string("bytes \0\xff kept", 13), Work() / "tolve.save.1"},
    };
    for (const TCase& c : cases) {
        TRescue r = Rescue(c.FileName, c.Text);
        EXPECT_TRUE(r.Ok) << r.Error;
        EXPECT_EQ(r.Path, c.Want.string());
        EXPECT_EQ(Read(c.Want), c.Text);
    }
    // The first rescue is still there, whole.
    EXPECT_EQ(Read(Dir / "src/blink.c.save"), "int main(void) {}\n");
    struct stat st {};
    ASSERT_EQ(stat((Dir / "src/blink.c.save").c_str(), &st), 0);
    // Only the owner may read or write the rescued text, whatever mode the edited file had.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(RescueFileTest, ALinkInTheWayIsNotWrittenThrough) {
    Write(Dir / "victim", "keep me");
    // The link counts as a taken name. Opening it for writing would have changed the victim, so
    // the rescue has to move on to .1.
    fs::create_symlink(Dir / "victim", Dir / "src/blink.c.save");
    TRescue r = Rescue((Dir / "src/blink.c").string(), "text");
    EXPECT_TRUE(r.Ok);
    EXPECT_EQ(r.Path, (Dir / "src/blink.c.save.1").string());
    EXPECT_EQ(Read(Dir / "victim"), "keep me");
}

TEST_F(RescueFileTest, ADirectoryThatTakesNoFileFallsBackToTheWorkingDirectory) {
    // The file's directory was removed while it was open (a closed one does
    // the same, but not for root).
    TRescue r = Rescue((Dir / "gone/blink.c").string(), "text");
    EXPECT_TRUE(r.Ok) << r.Error;
    EXPECT_EQ(r.Path, (Work() / "blink.c.save").string());
    EXPECT_EQ(Read(Work() / "blink.c.save"), "text");
}

TEST_F(RescueFileTest, NowhereToWriteIsReported) {
    TRescue r =
        WriteRescueFile((Dir / "gone/blink.c").string(), (Dir / "gone-too").string(), {{"x", 1}});
    EXPECT_FALSE(r.Ok);
    // When no place works, Path still names the first one tried, beside the file, not the
    // fallback.
    EXPECT_EQ(r.Path, (Dir / "gone/blink.c.save").string());
    EXPECT_FALSE(r.Error.empty());
}

// A file system that fills up part-way: every file opened below one of
// FullDirs takes FullAfter bytes, then the write fails with ENOSPC.
std::vector<std::string> FullDirs;
size_t FullAfter = 0;
// Has the signature of write, so it can be passed in its place. It finds the file behind the
// descriptor through /proc/self/fd, which ties it to Linux. With FullAfter 1000 and a span of
// 2500, the first call writes 1000 bytes and returns that short count; the next call starts at
// offset 1000 and fails with ENOSPC. The caller therefore has to cope with a short write before it
// meets the error.
ssize_t WriteUntilFull(int fd, const void* data, size_t size) {
    char link[64];
    char target[4096] = {};
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    // readlink adds no terminator; the zeroed buffer and the byte held back supply it.
    const ssize_t len = readlink(link, target, sizeof target - 1);
    const bool full = len > 0 && std::any_of(FullDirs.begin(), FullDirs.end(), [&](auto& d) {
                          return std::string(target).rfind(d + "/", 0) == 0;
                      });
    if (!full) return write(fd, data, size);
    // The file offset is the running total, so the limit holds across several calls and spans
    // without a counter here.
    off_t at = lseek(fd, 0, SEEK_CUR);
    if (at < 0) return -1;
    // Checking this first also keeps the unsigned subtraction below from wrapping round.
    if (static_cast<size_t>(at) >= FullAfter) {
        errno = ENOSPC;
        return -1;
    }
    return write(fd, data, std::min(size, FullAfter - static_cast<size_t>(at)));
}

TEST_F(RescueFileTest, AWriteThatFailsPartWayLeavesNoPartialFileAndTriesTheNextPlace) {
    const std::string text(5000, 'x');
    const fs::path state = Dir / "state";
    bool stateAsked = false;
    // Creates the folder only when called, and stateAsked records that call, so the test can tell
    // that the callback is left alone while an earlier place still works.
    auto stateFolder = [&]() {
        stateAsked = true;
        fs::create_directory(state);
        return state.string();
    };
    struct TCase {
        const char* Name;
        std::vector<std::string> Full;  // the folders whose disk is full
        fs::path Want;                  // where the text lands; empty: nowhere
        size_t FailedPlaces;            // places tried before
    } cases[] = {
        {"the file's folder is full", {(Dir / "src").string()}, Work() / "blink.c.save", 1},
        {"all but the state folder are full",
         {(Dir / "src").string(), Work().string()},
         state / "blink.c.save",
         2},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        FullDirs = c.Full;
        FullAfter = 1000;
        stateAsked = false;
        TRescue r = WriteRescueFile((Dir / "src/blink.c").string(), Work().string(),
                                    {{text.data(), 2500}, {text.data() + 2500, 2500}}, stateFolder,
                                    WriteUntilFull);
        EXPECT_TRUE(r.Ok) << r.Error;
        EXPECT_EQ(r.Path, c.Want.string());
        EXPECT_EQ(Read(c.Want), text);
        EXPECT_FALSE(fs::exists(Dir / "src/blink.c.save")) << "the partial file is removed";
        // Has to be an ASSERT, since the lines below index Failed[0].
        ASSERT_EQ(r.Failed.size(), c.FailedPlaces);
        EXPECT_NE(r.Failed[0].find((Dir / "src/blink.c.save").string()), std::string::npos);
        EXPECT_NE(r.Failed[0].find(std::strerror(ENOSPC)), std::string::npos) << r.Failed[0];
        EXPECT_EQ(stateAsked, c.FailedPlaces == 2) << "the state folder only when needed";
        // Gives the next case free names; a leftover save in the working directory would push its
        // attempt there on to a numbered name.
        fs::remove(c.Want);
    }
}

TEST_F(RescueFileTest, NoPlaceTakingTheWholeTextIsReportedAndLeavesNothingBehind) {
    // An empty entry becomes the prefix "/", which matches every absolute path, so all places are
    // full.
    FullDirs = {""};
    FullAfter = 10;
    const fs::path state = Dir / "state";
    fs::create_directory(state);
    TRescue r = WriteRescueFile(
        "", Work().string(), {{"more than ten bytes", 19}}, [&] { return state.string(); },
        WriteUntilFull);
    EXPECT_FALSE(r.Ok);
    EXPECT_EQ(r.Path, (Work() / "tolve.save").string());
    // An untitled text has no folder of its own, which leaves two places instead of three.
    EXPECT_EQ(r.Failed.size(), 2u) << "the working directory, the state folder";
    EXPECT_TRUE(fs::is_empty(Work()));
    EXPECT_TRUE(fs::is_empty(state));
}

// The same rescue as a signal handler does it: names numbered by hand.
TEST_F(RescueFileTest, TheRawRescueNumbersTakenNamesAndKeepsToItsRoom) {
    const std::string base = (Work() / "a.c.save").string();
    Write(Work() / "a.c.save", "old");
    Write(Work() / "a.c.save.1", "old");
    TTextSpan spans[] = {{"new ", 4}, {"text", 4}};
    char path[4096];
    // Returns 0 on success or an errno value, and puts the name it used into the caller's buffer.
    // Two names are taken, so the text lands in .2.
    EXPECT_EQ(WriteRescueRaw(base.c_str(), spans, 2, path, sizeof path), 0);
    EXPECT_EQ(std::string(path), base + ".2");
    EXPECT_EQ(Read(base + ".2"), "new text");
    EXPECT_EQ(Read(base), "old");
    char tiny[8];
    // The path cannot fit into eight bytes, and the call says so instead of cutting the name
    // short.
    EXPECT_EQ(WriteRescueRaw(base.c_str(), spans, 2, tiny, sizeof tiny), ENAMETOOLONG);

    const fs::path deep = Dir / "state/a/b";
    // Neither state nor state/a exists yet, so the missing parents must be made too. A folder
    // already there counts as success, a plain file in its place does not.
    EXPECT_TRUE(MakeFoldersRaw(deep.c_str()));
    EXPECT_TRUE(fs::is_directory(deep));
    EXPECT_TRUE(MakeFoldersRaw(deep.c_str())) << "already there";
    Write(Dir / "plain", "x");
    EXPECT_FALSE(MakeFoldersRaw((Dir / "plain").c_str()));
}

TEST_F(RescueFileTest, ExistsOnlyForAFileWithASaveBesideIt) {
    const fs::path file = Dir / "src/blink.c";
    EXPECT_FALSE(RescueFileExists(file.string()));
    EXPECT_FALSE(RescueFileExists(""));
    Write(Dir / "src/blink.c.save", "x");
    EXPECT_TRUE(RescueFileExists(file.string()));
}

}  // namespace
