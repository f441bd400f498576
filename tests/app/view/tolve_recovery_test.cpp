// Recovery files of the whole application: written from the idle work on a
// clock the test moves, removed on save, close and the end, offered again
// when an earlier run left them.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/core/recovery_file.h"
#include "app/view/message_status_line.h"
#include "app/view/tolve_app.h"
#include "editor/edit_window.h"
#include "editor/editor_dialog.h"
#include "editor/file_editor.h"
#include "scripted_terminal.h"
#include "settings/core/temp_root.h"
#include "settings/core/user_dirs.h"
#include "toolchain/output_lines.h"
#include "tui/app/desktop.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

class RecoveryTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetStartupLines();
        Folder = StateFolder();
        fs::create_directories(Folder);
        fs::create_directories(Root.Root / "src");
        Source = (Root.Root / "src/a.c").string();
        std::ofstream(Source) << "int x;\n";
    }
    void TearDown() override {
        App.reset();
        EditorDialog = DefEditorDialog;
    }
    // With files the first is in front; without, the about box is answered.
    void Start(std::vector<TStartFile> files = {}) {
        if (files.empty()) Term.Then([](TScriptedTerminal& t) { t.PushKey(kbEnter); });
        App = std::make_unique<TTOLVE>(Term, files);
        App->RecoveryClock = [this] { return Now; };
    }
    TFileEditor& Front() {
        auto* w = dynamic_cast<TEditWindow*>(TProgram::DeskTop->Current);
        EXPECT_NE(w, nullptr);
        return *w->Editor;
    }
    static void Type(TFileEditor& e, const std::string& s) {
        e.InsertText(s.data(), static_cast<uint32_t>(s.size()), false);
    }
    // One idle call at t (from the start of the test).
    void IdleAt(std::chrono::milliseconds t) {
        Now = TRecoveryTimer::TTime{} + 1h + t;
        App->Idle();
    }
    static std::string Read(const fs::path& p) {
        std::ifstream f(p, std::ios::binary);
        return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
    }
    static std::string TextOf(const TFileEditor& e) {
        const char* d = reinterpret_cast<const char*>(e.Buffer.Data());
        return std::string(d, e.CurPtr) + std::string(d + e.CurPtr + e.GapLen, e.BufLen - e.CurPtr);
    }
    // The recovery files in the folder, whoever wrote them.
    std::vector<fs::path> RecFiles() const {
        std::vector<fs::path> found;
        for (const auto& e : fs::directory_iterator(Folder))
            if (e.path().extension() == ".rec") found.push_back(e.path());
        std::sort(found.begin(), found.end());
        return found;
    }
    // What a killed run leaves: the file, and its session's lock file held
    // by nobody. Its time is one hour after the source's.
    fs::path Leave(const std::string& fileName, const std::string& text,
                   const std::string& session = "0123456789abcdef") {
        std::ofstream(fs::path(Folder) / (session + ".lock"));
        const std::string name = RecoveryFileName(fileName, session, 1);
        const auto* p = reinterpret_cast<const uint8_t*>(text.data());
        TRecoveryWriter w;
        w.Begin(Folder, name, RecoveryContent(fileName, {std::span(p, text.size())}));
        EXPECT_EQ(w.Step(SIZE_MAX), TRecoveryWriter::TState::Done) << w.Error;
        SetTime(Source, 1000000);
        SetTime(fs::path(Folder) / name, 1000000 + 3600);
        return fs::path(Folder) / name;
    }
    static void SetTime(const fs::path& p, time_t seconds) {
        timespec times[2] = {{seconds, 0}, {seconds, 0}};
        ASSERT_EQ(utimensat(AT_FDCWD, p.c_str(), times, 0), 0);
    }

    TTempRoot Root;
    std::string Folder;
    std::string Source;
    TScriptedTerminal Term;
    std::unique_ptr<TTOLVE> App;
    TRecoveryTimer::TTime Now{};
};

TEST_F(RecoveryTest, WrittenAfterAPauseKeptCurrentAndGoneOnSaveAndEnd) {
    Start({{Source, 0}});
    TFileEditor& e = Front();
    IdleAt(0ms);
    Type(e, "// edited\n");
    IdleAt(100ms);
    IdleAt(2099ms);
    EXPECT_TRUE(RecFiles().empty()) << "written before typing paused";
    IdleAt(2100ms);
    auto files = RecFiles();
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(Read(files[0]), "tolve-recovery 1 file " + Source + "\n// edited\nint x;\n");
    struct stat st {};
    ASSERT_EQ(stat(files[0].c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);

    // Typed on: the same file follows after the next pause.
    Type(e, "int y;\n");
    IdleAt(3000ms);
    IdleAt(5000ms);
    ASSERT_EQ(RecFiles(), files);
    EXPECT_EQ(Read(files[0]), "tolve-recovery 1 file " + Source + "\n// edited\nint y;\nint x;\n");

    // Saved: the file on disk is the text, nothing is left to recover.
    ASSERT_TRUE(e.SaveFile());
    IdleAt(5100ms);
    EXPECT_TRUE(RecFiles().empty());

    // Modified again, then a normal end: nothing of this run stays.
    Type(e, "x");
    IdleAt(5200ms);
    IdleAt(8000ms);
    EXPECT_EQ(RecFiles().size(), 1u);
    App.reset();
    EXPECT_TRUE(fs::is_empty(Folder));
}

TEST_F(RecoveryTest, TheLoopWakesWhenARecoveryFileIsDue) {
    Start({{Source, 0}});
    TFileEditor& e = Front();
    const auto real = std::chrono::steady_clock::now();
    IdleAt(0ms);
    EXPECT_EQ(App->RecoveryDeadline(real), TRecoveryTimer::TTime::max()) << "nothing to write";
    Type(e, "// edited\n");
    IdleAt(100ms);
    // Two seconds after the last change; woken then, the idle work writes.
    EXPECT_EQ(App->RecoveryDeadline(real) - real, 2000ms);
    IdleAt(2099ms);
    EXPECT_TRUE(RecFiles().empty());
    IdleAt(2100ms);
    EXPECT_EQ(RecFiles().size(), 1u);
    EXPECT_EQ(App->RecoveryDeadline(real), TRecoveryTimer::TTime::max());

    // Typing that never pauses is due thirty seconds after its first change.
    for (int s = 3; s < 33; ++s) {
        Type(e, ".");
        IdleAt(std::chrono::seconds(s));
        const std::chrono::milliseconds ahead = std::min(2000, 33000 - 1000 * s) * 1ms;
        EXPECT_EQ(App->RecoveryDeadline(real) - real, ahead) << "at " << s << " s";
    }
}

TEST_F(RecoveryTest, UndoToTheSavedTextTakesTheFileAwayAndRedoBringsItBack) {
    Start({{Source, 0}});
    TFileEditor& e = Front();
    IdleAt(0ms);
    Type(e, "// edited\n");
    IdleAt(100ms);
    IdleAt(2100ms);
    ASSERT_EQ(RecFiles().size(), 1u);

    e.Undo();
    EXPECT_FALSE(e.Modified);
    IdleAt(2200ms);
    EXPECT_TRUE(RecFiles().empty()) << "the text is the file's again";

    e.Redo();
    EXPECT_TRUE(e.Modified);
    IdleAt(2300ms);
    IdleAt(4400ms);
    auto files = RecFiles();
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(Read(files[0]), "tolve-recovery 1 file " + Source + "\n// edited\nint x;\n");
    App.reset();
}

TEST_F(RecoveryTest, ARecoveredTextStaysUnsavedThroughUndo) {
    Leave(Source, "recovered\n");
    Term.Then([](TScriptedTerminal& t) { t.PushKey(kbEnter); });  // Recover
    Start({{Source, 0}});
    TFileEditor& e = Front();
    ASSERT_EQ(TextOf(e), "recovered\n");
    IdleAt(0ms);
    Type(e, "x");
    e.Undo();
    EXPECT_EQ(TextOf(e), "recovered\n");
    EXPECT_TRUE(e.Modified) << "the file on disk still holds the old text";
    IdleAt(100ms);
    IdleAt(2200ms);
    auto files = RecFiles();
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(Read(files[0]), "tolve-recovery 1 file " + Source + "\nrecovered\n");
    App.reset();
}

TEST_F(RecoveryTest, TypingOnIsWrittenEveryThirtySecondsEachTextInItsOwnFile) {
    Start();
    TFileEditor& first = Front();
    App->NewEditWindow();
    TFileEditor& second = Front();
    ASSERT_NE(&first, &second);
    IdleAt(0ms);
    Type(first, "one");
    Type(second, "two");
    for (int s = 0; s < 30; ++s) {
        Type(first, ".");
        IdleAt(std::chrono::seconds(s) + 500ms);
    }
    // The second text paused long ago; the first never did.
    auto files = RecFiles();
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(Read(files[0]), "tolve-recovery 1 untitled\ntwo");
    IdleAt(30s + 500ms);
    files = RecFiles();
    ASSERT_EQ(files.size(), 2u);
    EXPECT_NE(files[0], files[1]);
    std::string texts = Read(files[0]) + "|" + Read(files[1]);
    EXPECT_NE(texts.find("one" + std::string(30, '.')), std::string::npos) << texts;

    // Closed without saving: its file goes, the other's stays.
    Term.Then([](TScriptedTerminal& t) { t.PushKey('n'); });
    auto* w = dynamic_cast<TEditWindow*>(TProgram::DeskTop->Current);
    ASSERT_EQ(w->Editor, &second);
    w->Close();
    IdleAt(31s);
    files = RecFiles();
    ASSERT_EQ(files.size(), 1u);
    EXPECT_NE(Read(files[0]).find("one"), std::string::npos);
}

TEST_F(RecoveryTest, AStateFolderNotToBeHadIsSaidOnceAndTriedAgainLater) {
    fs::remove_all(Folder);
    std::ofstream(Folder) << "a file where the folder belongs";
    Start();
    TFileEditor& e = Front();
    auto* status = dynamic_cast<TMessageStatusLine*>(App->StatusLine);
    ASSERT_NE(status, nullptr);
    IdleAt(0ms);
    Type(e, "text");
    IdleAt(100ms);
    IdleAt(2100ms);
    EXPECT_NE(status->Shown().find("No recovery file: "), std::string::npos) << status->Shown();
    EXPECT_NE(status->Shown().find("is not a folder"), std::string::npos) << status->Shown();
    EXPECT_EQ(TextOf(e), "text");
    EXPECT_TRUE(e.Modified);

    // Not tried on every idle call; once the folder can be had, written.
    fs::remove(Folder);
    IdleAt(20s);
    EXPECT_FALSE(fs::exists(Folder));
    IdleAt(33s);
    auto files = RecFiles();
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(Read(files[0]), "tolve-recovery 1 untitled\ntext");

    // No temporary file to be had: the write fails, says so and is tried
    // again later.
    status->ShowMessage("");
    const fs::path blocker = fs::path(Folder) / ("." + files[0].filename().string() + ".tmp");
    fs::create_directory(blocker);
    Type(e, " more");
    IdleAt(34s);
    IdleAt(36s);
    EXPECT_NE(status->Shown().find("No recovery file: cannot make"), std::string::npos)
        << status->Shown();
    fs::remove(blocker);
    IdleAt(50s);
    EXPECT_EQ(Read(files[0]), "tolve-recovery 1 untitled\ntext") << "tried on every idle call";
    IdleAt(66s);
    EXPECT_EQ(Read(files[0]), "tolve-recovery 1 untitled\ntext more");

    // The folder removed under the running program: made anew, under a lock
    // of its own again, so that no other run takes the text for a left one.
    fs::remove_all(Folder);
    Type(e, "!");
    IdleAt(67s);
    IdleAt(69s);
    files = RecFiles();
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(Read(files[0]), "tolve-recovery 1 untitled\ntext more!");
    EXPECT_TRUE(LeftRecoveryFiles(Folder).empty());
}

TEST_F(RecoveryTest, ALargeTextIsWrittenInPiecesOfItsStateWhenTheWriteBegan) {
    Start();
    TFileEditor& e = Front();
    std::string big;
    for (int i = 0; big.size() < 3 * TTOLVE::RecoveryStepBytes; ++i)
        big += "line " + std::to_string(i) + "\n";
    IdleAt(0ms);
    Type(e, big);
    IdleAt(10ms);
    IdleAt(2010ms);
    EXPECT_TRUE(RecFiles().empty()) << "a write of megabytes in one idle call";
    // Typing goes on while the pieces go out; it is written the next time.
    Type(e, "tail");
    int calls = 1;
    for (; RecFiles().empty() && calls < 10; ++calls) IdleAt(2010ms + calls * 10ms);
    EXPECT_GE(calls, 3);
    auto files = RecFiles();
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(Read(files[0]), "tolve-recovery 1 untitled\n" + big);
    for (int i = 0; i < 10; ++i) IdleAt(5000ms + i * 10ms);
    EXPECT_EQ(Read(files[0]), "tolve-recovery 1 untitled\n" + big + "tail");
}

TEST_F(RecoveryTest, OpeningAFileOffersWhatAnEarlierRunLeft) {
    struct TCase {
        uint16_t Key;
        const char* What;
        std::string Text;
        bool Modified;
        bool LeftStays;
    } cases[] = {
        {kbEnter, "Recover", "recovered\n", true, false},
        {kbEsc, "Open the file as it is", "int x;\n", false, true},
        {'d', "Delete the recovery file", "int x;\n", false, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        const fs::path left = Leave(Source, "recovered\n");
        std::string seen;
        Term.Then([&](TScriptedTerminal& t) {
            seen = t.Text();
            t.PushKey(c.Key);
        });
        Start({{Source, 0}});
        EXPECT_NE(seen.find("Unsaved changes of a.c"), std::string::npos) << seen;
        for (const char* button : {"Recover", "Open the file as it is", "Delete the recovery file"})
            EXPECT_NE(seen.find(button), std::string::npos) << button;
        TFileEditor& e = Front();
        EXPECT_EQ(TextOf(e), c.Text);
        EXPECT_EQ(e.Modified, c.Modified);
        EXPECT_EQ(fs::exists(left), c.LeftStays);
        EXPECT_EQ(Read(Source), "int x;\n") << "the file is not touched";
        if (c.Modified) {
            // The recovered text is this run's to keep safe now.
            auto files = RecFiles();
            ASSERT_EQ(files.size(), 1u);
            EXPECT_EQ(Read(files[0]), "tolve-recovery 1 file " + Source + "\nrecovered\n");
        }
        App.reset();
        for (const auto& f : RecFiles()) fs::remove(f);
    }

    // A file changed after the recovery file was written is not asked about.
    const fs::path left = Leave(Source, "older\n");
    SetTime(Source, 1000000 + 7200);
    Term.Then([](TScriptedTerminal& t) { t.PushKey(kbEnter); });
    Start({{Source, 0}});
    EXPECT_EQ(Term.Steps.size(), 1u) << "a question was asked";
    EXPECT_EQ(TextOf(Front()), "int x;\n");
    EXPECT_TRUE(fs::exists(left));
}

TEST_F(RecoveryTest, UntitledTextsOfAnEndedRunComeBackAtStart) {
    const fs::path left = Leave("", "lost text");
    // One of a run that still goes on is that run's own.
    TRecoverySession running;
    std::string error;
    ASSERT_TRUE(running.Open(Folder, error)) << error;
    TRecoveryWriter w;
    const std::string liveName = RecoveryFileName("", running.Tag(), 1);
    w.Begin(Folder, liveName, "tolve-recovery 1 untitled\nlive text");
    ASSERT_EQ(w.Step(SIZE_MAX), TRecoveryWriter::TState::Done);

    std::string seen;
    Term.Then([](TScriptedTerminal& t) { t.PushKey(kbEnter); });  // about box
    Term.Then([&](TScriptedTerminal& t) {
        seen = t.Text();
        t.PushKey(kbEnter);
    });
    Start();
    EXPECT_NE(seen.find("untitled text of an earlier"), std::string::npos) << seen;
    TFileEditor& e = Front();
    EXPECT_EQ(TextOf(e), "lost text");
    EXPECT_TRUE(e.Modified);
    EXPECT_TRUE(e.FileName.empty());
    EXPECT_FALSE(fs::exists(left));
    EXPECT_TRUE(fs::exists(fs::path(Folder) / liveName));
    // Taken over under this run's name, and gone with it at a normal end.
    EXPECT_EQ(RecFiles().size(), 2u);
    App.reset();
    EXPECT_EQ(RecFiles(), std::vector<fs::path>{fs::path(Folder) / liveName});
}

}  // namespace
