/*
 * Writes rescue copies of a text into a temporary tree and reads them back from disk. Under the
 * tree, src stands for the directory of the edited file and work for the working directory, which
 * serves untitled texts and as the fallback. Every fixture test gets a new tree, so numbered names
 * start afresh, but cases inside one test build on each other's files.
 */
#include "app/core/rescue_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace fs = std::filesystem;

namespace {

class RescueFileTest : public testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "tolve-rescue-XXXXXX").string();
        // mkdtemp puts the real name into the pattern itself, so the string must be writable and
        // Dir can be taken from it only afterwards.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        Dir = pattern;
        fs::create_directory(Dir / "src");
        fs::create_directory(Dir / "work");
    }
    void TearDown() override {
        // With an error code remove_all does not throw for a file system error, so a failed
        // clean-up does not fail the test.
        std::error_code ignored;
        fs::remove_all(Dir, ignored);
    }
    // Binary mode keeps \r\n and zero bytes as they are. A file that cannot be opened reads as
    // empty.
    static std::string Read(const fs::path& p) {
        std::ifstream f(p, std::ios::binary);
        return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
    }
    static void Write(const fs::path& p, const std::string& text) {
        std::ofstream(p, std::ios::binary) << text;
    }
    // An odd length splits unevenly, 13 bytes into 6 and 7, and an empty text gives two empty
    // pieces. The pieces point into text, which has to outlive the call.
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

// The order of the cases matters: each leaves its file behind, which pushes the next one to
// .save.1 and then .save.2. The length 13 is given because the text contains a zero byte, at which
// a plain literal would end.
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
    // The mask drops the file type bits. Only the owner may read or write the rescued text.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// A link counts as a taken name, so the text goes to .save.1. Opening the link for writing would
// have replaced the contents of the file it points to.
TEST_F(RescueFileTest, ALinkInTheWayIsNotWrittenThrough) {
    Write(Dir / "victim", "keep me");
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
    // The fallback keeps the file's own name; tolve.save is only for a text without one.
    EXPECT_EQ(r.Path, (Work() / "blink.c.save").string());
    EXPECT_EQ(Read(Work() / "blink.c.save"), "text");
}

TEST_F(RescueFileTest, NowhereToWriteIsReported) {
    TRescue r =
        WriteRescueFile((Dir / "gone/blink.c").string(), (Dir / "gone-too").string(), {{"x", 1}});
    EXPECT_FALSE(r.Ok);
    // When both places fail, the path reported is the first choice beside the file, not the
    // fallback.
    EXPECT_EQ(r.Path, (Dir / "gone/blink.c.save").string());
    EXPECT_FALSE(r.Error.empty());
}

TEST_F(RescueFileTest, ExistsOnlyForAFileWithASaveBesideIt) {
    const fs::path file = Dir / "src/blink.c";
    EXPECT_FALSE(RescueFileExists(file.string()));
    // An untitled text has no file for a save to lie beside, so the answer is false.
    EXPECT_FALSE(RescueFileExists(""));
    Write(Dir / "src/blink.c.save", "x");
    EXPECT_TRUE(RescueFileExists(file.string()));
}

}  // namespace
