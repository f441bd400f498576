// Files named on the command line, the notice about a rescued text, and the
// rescue itself when a signal ends the program.
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

#include "app/view/tolve_app.h"
#include "editor/edit_window.h"
#include "editor/file_editor.h"
#include "scripted_terminal.h"
#include "toolchain/output_lines.h"
#include "tui/app/desktop.h"
#include "tui/terminal/termination.h"

namespace fs = std::filesystem;

namespace {

bool Shows(const TScriptedTerminal& t, const std::string& text) {
    return t.Text().find(text) != std::string::npos;
}

std::string Read(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

// The edit windows from front to back (the clipboard's left out).
std::vector<TEditWindow*> EditWindows(const TTOLVE& app) {
    std::vector<TEditWindow*> out;
    TProgram::DeskTop->FirstThat([&](TView* v) {
        auto* w = dynamic_cast<TEditWindow*>(v);
        if (w && w != app.ClipboardWindow) out.push_back(w);
        return false;
    });
    return out;
}

// Each test works in a directory of its own, which is also the working
// directory (untitled texts are rescued there).
class StartTest : public testing::Test {
protected:
    void SetUp() override {
        ResetStartupLines();
        std::string pattern = (fs::temp_directory_path() / "tolve-start-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        Dir = pattern;
        OldDir = fs::current_path();
        fs::current_path(Dir);
        std::ofstream(Dir / "a.c") << "one\ntwo\nthree\nfour\n";
        std::ofstream(Dir / "b.c") << "bee\n";
    }
    void TearDown() override {
        fs::current_path(OldDir);
        std::error_code ignored;
        fs::remove_all(Dir, ignored);
    }
    fs::path Dir, OldDir;
};

TEST_F(StartTest, FilesTakeThePlaceOfTheEmptyWindowAndTheAboutBox) {
    TScriptedTerminal term;
    TTOLVE app(term, {{"a.c", 3}, {"b.c", 0}, {"sub/new.c", 0}});
    EXPECT_FALSE(Shows(term, "AVR-Programming"));
    std::vector<TEditWindow*> windows = EditWindows(app);
    ASSERT_EQ(windows.size(), 3u);  // and no untitled one
    // The first file named is in front, with the cursor on the line asked for.
    EXPECT_EQ(windows[0]->Editor->FileName, (Dir / "a.c").string());
    EXPECT_EQ(windows[0]->Editor->CurPos.Y, 2);
    EXPECT_EQ(windows[1]->Editor->FileName, (Dir / "b.c").string());
    EXPECT_EQ(windows[1]->Editor->CurPos.Y, 0);
    // A name that does not exist is a new, empty text of that name.
    TFileEditor* fresh = windows[2]->Editor;
    EXPECT_EQ(fresh->FileName, (Dir / "sub/new.c").string());
    EXPECT_EQ(fresh->BufLen, 0u);
    EXPECT_FALSE(fresh->Modified);
    EXPECT_FALSE(fs::exists(Dir / "sub"));
    term.Then([](TScriptedTerminal& t) { t.PushKey(kbAltX); });
    app.Run();
}

TEST_F(StartTest, ALineBeyondTheEndGoesToTheLastLine) {
    TScriptedTerminal term;
    TTOLVE app(term, {{"a.c", 999}});
    EXPECT_EQ(EditWindows(app)[0]->Editor->CurPos.Y, 4);
}

TEST_F(StartTest, NoFileThatCanBeOpenedLeavesTheEmptyWindow) {
    fs::create_directory(Dir / "adir");
    TScriptedTerminal term;
    term.Then([](TScriptedTerminal& t) {
        EXPECT_TRUE(Shows(t, "Error reading file")) << t.Text();
        t.PushKey(kbEnter);
    });
    TTOLVE app(term, {{"adir", 0}});
    std::vector<TEditWindow*> windows = EditWindows(app);
    ASSERT_EQ(windows.size(), 1u);
    EXPECT_EQ(windows[0]->Editor->FileName, "");
}

TEST_F(StartTest, OpeningAFileWithARescuedTextSaysSo) {
    std::ofstream(Dir / "b.c.save") << "rescued";
    TScriptedTerminal term;
    bool told = false;
    term.Then([&](TScriptedTerminal& t) {
        told = Shows(t, "rescued earlier into") && Shows(t, "b.c.save");
        t.PushKey(kbEnter);
    });
    TTOLVE app(term, {{"a.c", 0}, {"b.c", 0}});
    EXPECT_TRUE(told);
    EXPECT_EQ(EditWindows(app).size(), 2u);

    // File > Open says it too.
    told = false;
    term.Then([](TScriptedTerminal& t) { t.PushKey(kbF3); });
    term.Then([](TScriptedTerminal& t) {
        for (char c : std::string("b.c")) t.PushKey(static_cast<uint16_t>(c));
        t.PushKey(kbEnter);
    });
    term.Then([&](TScriptedTerminal& t) {
        told = Shows(t, "rescued earlier into");
        t.PushKey(kbEnter);
    });
    term.Then([](TScriptedTerminal& t) { t.PushKey(kbAltX); });
    app.Run();
    EXPECT_TRUE(told);
}

// Runs in the child of the death test: types into two editors, leaves a
// third alone, and is ended by SIGTERM.
// With undoInFile the typing in a.c is taken back (Ctrl+U) before the signal.
void TypeAndGetTerminated(const std::string& typed, bool undoInFile = false) {
    // The normal end's screen clearing would land in the test's output.
    if (!std::freopen("/dev/null", "w", stdout)) _exit(3);
    InstallTerminationHandlers();
    TScriptedTerminal term;
    TTOLVE app(term, {{"a.c", 0}, {"b.c", 0}});
    app.NewEditWindow();  // untitled, in front
    for (char c : typed) term.PushKey(static_cast<uint16_t>(c));
    term.PushKey(kbF6);  // to a.c
    for (char c : typed) term.PushKey(static_cast<uint16_t>(c));
    if (undoInFile) term.PushKey(0x0015);
    term.Then([](TScriptedTerminal&) { raise(SIGTERM); });
    term.Then([](TScriptedTerminal& t) { t.PushKey(kbAltX); });
    app.Run();
    _exit(0);  // not reached: the loop ends the process on the signal
}

TEST_F(StartTest, ASignalRescuesEveryModifiedTextAndEndsWithStatusOne) {
    GTEST_FLAG_SET(death_test_style, "fast");
    std::ofstream(Dir / "tolve.save") << "an older rescue";
    EXPECT_EXIT(TypeAndGetTerminated("xy"), testing::ExitedWithCode(1),
                "ended by signal 15.*\n.*untitled text written to .*tolve.save.1");
    EXPECT_EQ(Read(Dir / "tolve.save.1"), "xy");
    EXPECT_EQ(Read(Dir / "tolve.save"), "an older rescue");
    EXPECT_EQ(Read(Dir / "a.c.save"), "xyone\ntwo\nthree\nfour\n");
    EXPECT_EQ(Read(Dir / "a.c"), "one\ntwo\nthree\nfour\n");
    EXPECT_FALSE(fs::exists(Dir / "b.c.save"));  // nothing changed there
}

TEST_F(StartTest, ATextUndoneBackToItsFileIsNotRescued) {
    GTEST_FLAG_SET(death_test_style, "fast");
    EXPECT_EXIT(TypeAndGetTerminated("xy", true), testing::ExitedWithCode(1),
                "ended by signal 15.*\n.*untitled text written to .*tolve.save");
    EXPECT_EQ(Read(Dir / "tolve.save"), "xy");
    EXPECT_FALSE(fs::exists(Dir / "a.c.save"));
}

void ThrowOut() {
    throw std::runtime_error("nobody catches this");
}
void (*volatile Thrower)() = ThrowOut;
void ThrowThroughNoexcept() noexcept {
    Thrower();
}

// A crash in the middle of the work: the handler writes what the editors
// hold, with the names made beforehand.
void TypeAndCrash(const std::string& typed, void (*crash)(), bool closeUntitled) {
    if (!std::freopen("/dev/null", "w", stdout)) _exit(3);
    InstallTerminationHandlers();
    TScriptedTerminal term;
    TTOLVE app(term, {{"a.c", 0}, {"b.c", 0}});
    app.NewEditWindow();
    for (char c : typed) term.PushKey(static_cast<uint16_t>(c));
    term.PushKey(kbF6);
    for (char c : typed) term.PushKey(static_cast<uint16_t>(c));
    term.Then([&app, crash, closeUntitled](TScriptedTerminal&) {
        // Closed after the table was last brought up to date.
        if (closeUntitled)
            for (TEditWindow* w : EditWindows(app))
                if (w->Editor->FileName.empty()) TProgram::DeskTop->Destroy(w);
        crash();
    });
    term.Then([](TScriptedTerminal& t) { t.PushKey(kbAltX); });
    app.Run();
    _exit(0);
}

TEST_F(StartTest, ACrashWritesEveryModifiedTextFromTheSignalHandler) {
    GTEST_FLAG_SET(death_test_style, "fast");
    struct TCase {
        const char* Name;
        void (*Crash)();
        int Signo;
        bool CloseUntitled;
    } cases[] = {
        {"SIGSEGV", [] { raise(SIGSEGV); }, SIGSEGV, false},
        {"uncaught exception", ThrowThroughNoexcept, SIGABRT, false},
        {"a window closed just before", [] { raise(SIGSEGV); }, SIGSEGV, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        for (const char* name : {"tolve.save", "a.c.save", "b.c.save"}) fs::remove(Dir / name);
        EXPECT_EXIT(TypeAndCrash("xy", c.Crash, c.CloseUntitled), testing::KilledBySignal(c.Signo),
                    "ended by signal [0-9]+.*\n(.*\n)*tolve: unsaved .*a.c written to .*a.c.save");
        if (c.CloseUntitled)
            EXPECT_FALSE(fs::exists(Dir / "tolve.save"));
        else
            EXPECT_EQ(Read(Dir / "tolve.save"), "xy");
        EXPECT_EQ(Read(Dir / "a.c.save"), "xyone\ntwo\nthree\nfour\n");
        EXPECT_EQ(Read(Dir / "a.c"), "one\ntwo\nthree\nfour\n");
        EXPECT_FALSE(fs::exists(Dir / "b.c.save"));
    }
}

}  // namespace
