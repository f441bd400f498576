/*
 * Checks how text is kept for the case that a run is killed: the names and headers of recovery
 * files, their writing in steps, reading them back, and listing what ended runs left. A file's
 * name comes from the text's path, the session's tag and a serial number, and its first line holds
 * the path again. A writer is started with Begin and driven by Step until it is done or has
 * failed. The lock file of a session tells the listing whether the run behind a file is still
 * alive. The timer that says when to write is tested apart, with made-up times and no files.
 */
#include "app/core/recovery_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "app/core/recovery_timer.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// Each test works in a new folder of its own, so the tests may count and compare everything found
// in it.
class RecoveryFileTest : public testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "tolve-recovery-XXXXXX").string();
        // mkdtemp writes the real name into pattern, so Dir is set only afterwards. If it fails,
        // the test body does not run.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        Dir = pattern;
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(Dir, ignored);
    }
    static std::string Read(const fs::path& p) {
        std::ifstream f(p, std::ios::binary);
        return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
    }
    // Looks at the entry itself and does not follow a link. A missing file gives 0, which equals
    // none of the modes the tests expect.
    static mode_t Mode(const fs::path& p) {
        struct stat st {};
        return lstat(p.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
    }
    // A recovery file as a run that was killed leaves it: its session's lock
    // file is there, but nobody holds the lock.
    fs::path LeaveFile(const std::string& fileName, const std::string& session, unsigned serial,
                       const std::string& text) {
        // The stream is closed at once and leaves a file that nobody has locked. For a session
        // that is still running the file exists already; it is opened and not replaced, so it
        // stays the very file the session has locked.
        std::ofstream(Dir / (session + ".lock"));
        TRecoveryWriter w;
        const std::string name = RecoveryFileName(fileName, session, serial);
        const auto* p = reinterpret_cast<const uint8_t*>(text.data());
        w.Begin(Dir.string(), name, RecoveryContent(fileName, {std::span(p, text.size())}));
        // SIZE_MAX lets one step write everything. An ASSERT cannot stand here, because it returns
        // without a value and this function has one to return.
        EXPECT_EQ(w.Step(SIZE_MAX), TRecoveryWriter::TState::Done) << w.Error;
        return Dir / name;
    }
    // Sets both the access and the modification time. Files written within one test are otherwise
    // too close in time for a dependable order.
    static void SetTime(const fs::path& p, time_t seconds) {
        timespec times[2] = {{seconds, 0}, {seconds, 0}};
        ASSERT_EQ(utimensat(AT_FDCWD, p.c_str(), times, 0), 0);
    }
    // Hidden files are included, so a temporary file left behind shows up here.
    std::set<std::string> Names() const {
        std::set<std::string> names;
        for (const auto& e : fs::directory_iterator(Dir)) names.insert(e.path().filename());
        return names;
    }
    fs::path Dir;
};

TEST_F(RecoveryFileTest, NoTwoTextsShareAName) {
    const std::string session = "00112233aabbccdd";
    const std::string texts[] = {
        "/home/u/blink.c",
        "/home/u/other/blink.c",  // the same base name elsewhere
        "/home/u/blink_c",        // the same once odd characters are replaced
        "/home/u/blink c",
        "/home/u/with\nnewline.c",
        "/home/u/100%.c",
        "/home/u/.hidden",
        "/home/u/" + std::string(300, 'x') + ".c",
        "/home/u/" + std::string(300, 'x') + ".h",  // differs after the readable part
        "/home/u/gr\xc3\xbc\xc3\x9f"
        "e.c",
        "/home/u/../u/blink.c",  // another spelling is another text to us
    };
    std::set<std::string> names;
    for (const std::string& t : texts) {
        const std::string name = RecoveryFileName(t, session, 1);
        // The set goes on growing to the end of the test, so the names made further down are
        // compared with these as well.
        EXPECT_TRUE(names.insert(name).second) << t;
        // A name of the folder, visible, of plain characters and not too long.
        EXPECT_EQ(name.find('/'), std::string::npos) << name;
        // A leading dot is kept for the temporary files of a write, which the listing must pass
        // over.
        EXPECT_NE(name[0], '.') << name;
        EXPECT_TRUE(name.ends_with(".rec")) << name;
        // Paths of more than 300 characters are in the list, so the readable part has to be cut
        // while the full path still makes the name differ.
        EXPECT_LE(name.size(), 100u) << name;
        // Taken as unsigned, so that the bytes of an umlaut are above 126 and not negative. The
        // range leaves out the blank and the control characters.
        for (unsigned char c : name) EXPECT_TRUE(c > 32 && c < 127) << name;
    }
    // Untitled texts, other runs and other texts of the same file.
    for (unsigned serial : {1u, 2u, 3u}) {
        EXPECT_TRUE(names.insert(RecoveryFileName("", session, serial)).second);
        // The serial starts at 2 here, because the name of texts[0] with serial 1 is in the set
        // already.
        EXPECT_TRUE(names.insert(RecoveryFileName(texts[0], session, serial + 1)).second);
    }
    EXPECT_TRUE(names.insert(RecoveryFileName("", "ffeeddccbbaa9988", 1)).second);
    EXPECT_TRUE(names.insert(RecoveryFileName(texts[0], "ffeeddccbbaa9988", 1)).second);
    // The readable part is the file's own name.
    EXPECT_TRUE(RecoveryFileName(texts[0], session, 1).starts_with("blink.c."));
}

TEST_F(RecoveryFileTest, TheHeaderNamesAnyPathExactly) {
    // The path "/100%25.c" already looks escaped. It comes back unchanged only if the percent sign
    // is escaped too; otherwise it would be read as "/100%.c".
    for (const std::string path : {"/plain/a.c", "/with space/b.c", "/new\nline", "/cr\rtab\t",
                                   "/100%25.c", "/%", "/del\x7f", "/\xc3\xa4\xc3\xb6.c"}) {
        const std::string header = RecoveryHeader(path);
        ASSERT_TRUE(header.ends_with("\n"));
        // One line, whatever the path holds.
        EXPECT_EQ(header.find('\n'), header.size() - 1) << path;
        std::string back;
        bool untitled = true;
        // The parser takes the line without its line end.
        ASSERT_TRUE(ParseRecoveryHeader(header.substr(0, header.size() - 1), back, untitled));
        EXPECT_EQ(back, path);
        EXPECT_FALSE(untitled);
    }
    // Both start with the opposite of what is expected, which shows that the parser sets them for
    // an untitled text as well.
    std::string back = "x";
    bool untitled = false;
    ASSERT_TRUE(ParseRecoveryHeader("tolve-recovery 1 untitled", back, untitled));
    EXPECT_TRUE(untitled);
    EXPECT_EQ(back, "");
    // Refused are an empty line, ordinary source text, another format number, a path that is not
    // absolute, an escape cut short and one that is not hexadecimal.
    for (const char* bad :
         {"", "int main(void) {}", "tolve-recovery 2 untitled", "tolve-recovery 1 file relative.c",
          "tolve-recovery 1 file /a%4", "tolve-recovery 1 file /a%zz"})
        EXPECT_FALSE(ParseRecoveryHeader(bad, back, untitled)) << bad;
}

TEST_F(RecoveryFileTest, AWriteIsInvisibleUntilWholeAndPrivate) {
    const std::string text = "int main(void)\n{\n    for (;;) {}\n}\n";
    const std::string name = RecoveryFileName("/x/a.c", "0123456789abcdef", 1);
    const fs::path target = Dir / name;
    std::ofstream(target) << "the earlier version";

    // The text in two pieces, as around an editor's gap.
    const auto* p = reinterpret_cast<const uint8_t*>(text.data());
    TRecoveryWriter w;
    ASSERT_EQ(
        w.Begin(Dir.string(), name,
                RecoveryContent("/x/a.c", {std::span(p, 10), std::span(p + 10, text.size() - 10)})),
        TRecoveryWriter::TState::Writing);
    // The header line alone is 29 bytes long, so a step of 8 cannot finish the write.
    EXPECT_EQ(w.Step(8), TRecoveryWriter::TState::Writing);
    // Meanwhile the name still holds the earlier version whole, and the new
    // one grows where no listing of recovery files looks, readable by the
    // owner only.
    EXPECT_EQ(Read(target), "the earlier version");
    fs::path temp;
    // Target and temporary file are the only two entries at this point, so the one that is not the
    // target must be the temporary one.
    for (const auto& e : fs::directory_iterator(Dir))
        if (e.path() != target) temp = e.path();
    ASSERT_FALSE(temp.empty());
    EXPECT_EQ(temp.filename().string()[0], '.');
    EXPECT_EQ(Mode(temp), 0600u);

    TRecoveryWriter::TState s;
    // Stops on Done as well as on Failed, and the assertion after it tells the two apart.
    while ((s = w.Step(8)) == TRecoveryWriter::TState::Writing) {
    }
    ASSERT_EQ(s, TRecoveryWriter::TState::Done) << w.Error;
    EXPECT_EQ(Read(target), "tolve-recovery 1 file /x/a.c\n" + text);
    EXPECT_EQ(Mode(target), 0600u);
    // The temporary file has taken over the target's name, so no second entry is left.
    EXPECT_EQ(Names(), std::set<std::string>{name});

    std::string back, error;
    // Reading takes the header off again and gives back just the text, joined from its two pieces.
    ASSERT_TRUE(ReadRecoveryText(target.string(), back, error)) << error;
    EXPECT_EQ(back, text);
}

TEST_F(RecoveryFileTest, AFailedOrAbandonedWriteLeavesNothing) {
    TRecoveryWriter w;
    // A folder that does not exist is noticed in Begin already, before any step, and the message
    // names the path. The same writer is used again below, so a failure must not spoil it for the
    // next Begin.
    EXPECT_EQ(w.Begin((Dir / "missing").string(), "a.rec", "x"), TRecoveryWriter::TState::Failed);
    EXPECT_NE(w.Error.find("missing"), std::string::npos) << w.Error;
    EXPECT_FALSE(w.Busy());

    ASSERT_EQ(w.Begin(Dir.string(), "b.rec", std::string(100, 'x')),
              TRecoveryWriter::TState::Writing);
    EXPECT_EQ(w.Step(10), TRecoveryWriter::TState::Writing);
    // Giving up has to remove the temporary file, and b.rec itself never came into being.
    w.Abort();
    EXPECT_TRUE(Names().empty());

    // The folder taken away during the write: the rename fails and says so.
    const fs::path sub = Dir / "sub";
    // The folder is moved away with the temporary file in it, and an empty one takes its name. The
    // path is valid again at the last step, but the file to be renamed is no longer there.
    fs::create_directory(sub);
    ASSERT_EQ(w.Begin(sub.string(), "c.rec", "x"), TRecoveryWriter::TState::Writing);
    fs::rename(sub, Dir / "moved");
    fs::create_directory(sub);
    fs::remove_all(Dir / "moved");
    EXPECT_EQ(w.Step(SIZE_MAX), TRecoveryWriter::TState::Failed);
    EXPECT_FALSE(w.Error.empty());
}

TEST_F(RecoveryFileTest, ReadingRefusesWhatIsNoRecoveryFile) {
    std::ofstream(Dir / "plain.rec") << "int x;\n";
    fs::create_symlink(Dir / "plain.rec", Dir / "link.rec");
    std::string text, error;
    EXPECT_FALSE(ReadRecoveryText((Dir / "plain.rec").string(), text, error));
    // The file can be read, but its first line is no recovery header.
    EXPECT_EQ(error, "not a recovery file");
    EXPECT_FALSE(ReadRecoveryText((Dir / "link.rec").string(), text, error));
    EXPECT_FALSE(ReadRecoveryText((Dir / "none.rec").string(), text, error));
    // For a file that cannot be opened only some message is asked for, not its wording.
    EXPECT_FALSE(error.empty());
}

TEST_F(RecoveryFileTest, ListsWhatEndedRunsLeftNewestFirst) {
    const std::string a = "/src/a.c", b = "/src/b.c";
    // Two ended runs: the first left one version of a.c, the second a newer one, an untitled text
    // and b.c.
    const fs::path oldA = LeaveFile(a, "1111111111111111", 1, "old a");
    const fs::path newA = LeaveFile(a, "2222222222222222", 3, "new a");
    const fs::path left = LeaveFile("", "2222222222222222", 4, "untitled");
    const fs::path leftB = LeaveFile(b, "2222222222222222", 5, "b");
    SetTime(oldA, 1000);
    SetTime(newA, 2000);
    // A file whose name and header disagree is not ours to offer.
    fs::copy_file(leftB, Dir / RecoveryFileName(a, "2222222222222222", 9));
    // Nor a link, nor a temporary file, nor anything else.
    fs::create_symlink(newA, Dir / RecoveryFileName(a, "2222222222222222", 10));
    std::ofstream(Dir / ("." + RecoveryFileName(a, "3333333333333333", 1) + ".tmp")) << "x";
    std::ofstream(Dir / "notes.txt") << "x";

    // A run that still runs keeps its files to itself.
    TRecoverySession running;
    std::string error;
    // The lock is held by this very process, and the check on the next line must report it as
    // running all the same.
    ASSERT_TRUE(running.Open(Dir.string(), error)) << error;
    EXPECT_TRUE(RecoverySessionRunning(Dir.string(), running.Tag()));
    EXPECT_FALSE(RecoverySessionRunning(Dir.string(), "2222222222222222"));
    LeaveFile(a, running.Tag(), 1, "live a");
    LeaveFile("", running.Tag(), 2, "live untitled");

    // Asked for one path, the list holds its files from both ended runs but not the one of the
    // running session. The times set above decide the order: 2000 comes before 1000.
    auto files = LeftRecoveryFiles(Dir.string(), a);
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[0].Path, newA.string());
    EXPECT_EQ(files[0].Session, "2222222222222222");
    EXPECT_EQ(files[0].FileName, a);
    EXPECT_EQ(files[1].Path, oldA.string());

    // The flag asks for untitled texts only, and the one of the running session is left out again.
    files = LeftRecoveryFiles(Dir.string(), {}, true);
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].Path, left.string());
    EXPECT_EQ(files[0].FileName, "");

    // The four are both versions of a.c, the untitled text and b.c. The mismatched copy, the link,
    // the temporary file, the notes and the two live files do not count.
    EXPECT_EQ(LeftRecoveryFiles(Dir.string()).size(), 4u);
    // A folder that is not there yet gives an empty list, not an error.
    EXPECT_TRUE(LeftRecoveryFiles((Dir / "missing").string()).empty());
}

TEST_F(RecoveryFileTest, ASessionOwnsItsLockUntilItEnds) {
    std::string error;
    TRecoverySession one, two;
    ASSERT_TRUE(one.Open(Dir.string(), error)) << error;
    ASSERT_TRUE(two.Open(Dir.string(), error)) << error;
    // Both sessions belong to one process, so the tag cannot be made from the process number
    // alone.
    EXPECT_NE(one.Tag(), two.Tag());
    EXPECT_EQ(Mode(Dir / (one.Tag() + ".lock")), 0600u);
    // Locks of ended runs go once no recovery file names them; held ones stay.
    LeaveFile("/a.c", "4444444444444444", 1, "x");
    // A lock with no recovery file beside it, in contrast to the 4444 one, whose file is still
    // waiting to be offered. That lock has to stay.
    std::ofstream(Dir / "5555555555555555.lock");
    RemoveStaleRecoveryLocks(Dir.string());
    EXPECT_TRUE(fs::exists(Dir / "4444444444444444.lock"));
    EXPECT_FALSE(fs::exists(Dir / "5555555555555555.lock"));
    EXPECT_TRUE(fs::exists(Dir / (one.Tag() + ".lock")));
    EXPECT_TRUE(RecoverySessionRunning(Dir.string(), one.Tag()));

    EXPECT_TRUE(one.Held());
    // The lock file is deleted behind the session's back. Held must notice this, so having once
    // taken the lock is not enough; a new Open on the same object puts it right.
    fs::remove(Dir / (two.Tag() + ".lock"));
    EXPECT_FALSE(two.Held());
    EXPECT_FALSE(RecoverySessionRunning(Dir.string(), two.Tag()));
    ASSERT_TRUE(two.Open(Dir.string(), error)) << error;
    EXPECT_TRUE(two.Held());

    // Copied before Close, because the checks after it still need the name of the lock file.
    const std::string tag = one.Tag();
    // Closing removes the session's lock file at once, without waiting for the clean-up of stale
    // locks, and leaves the other session alone.
    one.Close();
    EXPECT_FALSE(one.Held());
    EXPECT_FALSE(fs::exists(Dir / (tag + ".lock")));
    EXPECT_FALSE(RecoverySessionRunning(Dir.string(), tag));
    EXPECT_TRUE(RecoverySessionRunning(Dir.string(), two.Tag()));

    TRecoverySession nowhere;
    EXPECT_FALSE(nowhere.Open((Dir / "missing").string(), error));
    EXPECT_NE(error.find("missing"), std::string::npos) << error;
}

TEST(RecoveryTimerTest, DueAfterAPauseOrAtTheLatestAfterThirtySeconds) {
    // The times are handed in, so nothing has to sleep. t0 is the zero of the clock, and a change
    // at that moment must count like any other; a timer that took zero for "no change" would fail
    // these rows.
    const TRecoveryTimer::TTime t0{};
    // Changes are the moments of typing in rising order, and Asked is the moment of the question,
    // both counted from t0.
    struct TCase {
        const char* What;
        std::vector<std::chrono::milliseconds> Changes;
        std::chrono::milliseconds Asked;
        bool Due;
    } cases[] = {
        {"nothing changed", {}, 60s, false},
        {"just typed", {0ms}, 1999ms, false},
        {"two seconds of quiet", {0ms}, 2000ms, true},
        {"the pause counts from the last key", {0ms, 1500ms}, 3000ms, false},
        {"and ends two seconds after it", {0ms, 1500ms}, 3500ms, true},
        // A key every second: the pause never comes, the thirty seconds do.
        {"typing on", {0ms, 1s, 2s, 3s, 29s}, 29500ms, false},
        {"typing on for thirty seconds", {0ms, 1s, 2s, 3s, 29s, 30s}, 30s, true},
    };
    for (const TCase& c : cases) {
        // A new timer for each row, so that no change is carried over from the row before.
        TRecoveryTimer timer;
        for (auto at : c.Changes) timer.Changed(t0 + at);
        // With the last key at 29 s, the pause at 29.5 s is half a second and the oldest change is
        // 29.5 s old, so neither limit is met. At 30 s the oldest change reaches its limit,
        // although a key was pressed at that very moment.
        EXPECT_EQ(timer.Due(t0 + c.Asked), c.Due) << c.What;
    }

    // A write takes the text: the thirty seconds start again with the next change.
    TRecoveryTimer timer;
    timer.Changed(t0);
    timer.Taken();
    // With nothing changed since the text was taken, no amount of waiting makes a write due.
    EXPECT_FALSE(timer.Due(t0 + 60s));
    timer.Changed(t0 + 61s);
    EXPECT_FALSE(timer.Due(t0 + 62s));
    // A key every second keeps the pause below two seconds. The first change after the write was
    // at 61 s, so at 90 s it is 29 s old and nothing is due; at 91 s it is 30 s old and the write
    // is.
    for (auto s = 62s; s <= 90s; s += 1s) timer.Changed(t0 + s);
    EXPECT_FALSE(timer.Due(t0 + 90s));
    timer.Changed(t0 + 91s);
    EXPECT_TRUE(timer.Due(t0 + 91s));
}

}  // namespace
