// The Help window in the whole application: F1 on the editor and inside a
// dialog, links, Back, finding a text, the contents from the Info menu, and
// Ctrl+F1 on an avr-libc name.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "app/core/libc_help.h"
#include "app/view/commands.h"
#include "app/view/help_window.h"
#include "app/view/tolve_app.h"
#include "editor/edit_window.h"
#include "editor/file_editor.h"
#include "scripted_terminal.h"
#include "toolchain/output_lines.h"
#include "tui/app/desktop.h"

namespace {

class AppHelpTest : public ::testing::Test {
protected:
    void SetUp() override { ResetStartupLines(); }
};


// The cast to uint8_t keeps a byte above 0x7F from being sign-extended into some other key code
// where char is signed.
void PushText(TScriptedTerminal& t, const std::string& s) {
    for (char c : s) t.PushKey(static_cast<uint8_t>(c));
}

// The steps are queued up front and run inside app.Run(). Each one reads the screen that the keys
// of the step before have led to, then pushes the keys for the next. The strings are captured by
// reference and filled during the run, so they are declared outside the steps and checked after
// Run returns.
TEST_F(AppHelpTest, F1OnTheEditorLinksBackAndEsc) {
    TScriptedTerminal term;
    // Queued before the application is constructed, so that the key is already waiting when the
    // about box asks for one.
    term.Then([](TScriptedTerminal& t) { t.PushKey(kbEnter); });  // the about box
    TTOLVE app(term);
    std::string first, followed, back, afterEsc;
    term.Then([](TScriptedTerminal& t) { t.PushKey(kbF1); });
    term.Then([&](TScriptedTerminal& t) {
        first = t.Text();
        t.PushKey(kbTab);  // the first link: "keys everywhere"
        t.PushKey(kbEnter);
    });
    term.Then([&](TScriptedTerminal& t) {
        followed = t.Text();
        t.PushKey(kbBack);
    });
    term.Then([&](TScriptedTerminal& t) {
        back = t.Text();
        t.PushKey(kbEsc);
    });
    term.Then([&](TScriptedTerminal& t) {
        afterEsc = t.Text();
        t.PushKey(kbAltX);
    });
    app.Run();
    EXPECT_TRUE(first.find("Help - The editor's keys") != std::string::npos) << first;
    EXPECT_TRUE(first.find("Ctrl+S, Ctrl+D, Ctrl+E, Ctrl+X") != std::string::npos) << first;
    EXPECT_TRUE(followed.find("Help - Keys everywhere") != std::string::npos) << followed;
    EXPECT_TRUE(back.find("Help - The editor's keys") != std::string::npos) << back;
    // The titles checked above share the prefix "Help -", so its absence shows that the window is
    // gone, whichever topic it was on.
    EXPECT_TRUE(afterEsc.find("Help -") == std::string::npos) << afterEsc;
}

TEST_F(AppHelpTest, F1InADialogRunsAboveItAndFindSearchesEveryTopic) {
    TScriptedTerminal term;
    term.Then([](TScriptedTerminal& t) { t.PushKey(kbEnter); });
    TTOLVE app(term);
    std::string inDialog, found, nowhere, backInDialog;
    term.Then([](TScriptedTerminal& t) { t.PushKey(kbF3); });
    term.Then([](TScriptedTerminal& t) { t.PushKey(kbF1); });
    term.Then([&](TScriptedTerminal& t) {
        inDialog = t.Text();
        // The search is a two-key sequence, Ctrl+Q and then a letter. The letter is small here and
        // a capital the second time, so both cases are covered.
        t.PushKey(kbCtrlQ);
        t.PushKey('f');
    });
    term.Then([](TScriptedTerminal& t) {
        PushText(t, "NOT IN SYNC");  // found without regard to case
        t.PushKey(kbEnter);
    });
    term.Then([&](TScriptedTerminal& t) {
        found = t.Text();
        t.PushKey(kbCtrlQ);
        t.PushKey('F');
    });
    term.Then([](TScriptedTerminal& t) {
        // Clears what the last search may have left in the input line: "NOT IN SYNC" has 11
        // characters, so 12 backspaces leave one to spare.
        for (int i = 0; i < 12; ++i) t.PushKey(kbBack);
        PushText(t, "zzqqxx");
        t.PushKey(kbEnter);
    });
    term.Then([&](TScriptedTerminal& t) {
        nowhere = t.Text();
        t.PushKey(kbEnter);  // the message
        t.PushKey(kbEsc);    // the help
    });
    term.Then([&](TScriptedTerminal& t) {
        backInDialog = t.Text();
        t.PushKey(kbEsc);
        t.PushKey(kbAltX);
    });
    app.Run();
    EXPECT_TRUE(inDialog.find("Help - Files and settings") != std::string::npos) << inDialog;
    EXPECT_TRUE(found.find("Help - Flashing, reset and fuses") != std::string::npos) << found;
    EXPECT_TRUE(nowhere.find("\"zzqqxx\" is nowhere in the help.") != std::string::npos) << nowhere;
    // Both halves matter: the dialog is still open, and the help that ran above it has gone.
    // Closing the help must not take the dialog with it.
    EXPECT_TRUE(backInDialog.find("Open file") != std::string::npos) << backInDialog;
    EXPECT_TRUE(backInDialog.find("Help -") == std::string::npos) << backInDialog;
}

TEST_F(AppHelpTest, TheInfoMenuOpensTheContentsAndAClickFollowsALink) {
    TScriptedTerminal term;
    term.Then([](TScriptedTerminal& t) { t.PushKey(kbEnter); });
    TTOLVE app(term);
    // Opened before Run, so that the window's viewer and its links can be examined here and the
    // click worked out in advance.
    app.ShowHelp("contents");
    ASSERT_NE(app.HelpWindow, nullptr);
    EXPECT_EQ(app.HelpWindow->GetTitle(80), "Help - Help contents");
    // The contents list the topics; a click on one opens it.
    THelpViewer* v = app.HelpWindow->Viewer;
    ASSERT_NE(v->Topic, nullptr);
    const THelpLink* monitor = nullptr;
    for (const THelpLink& l : v->Topic->Links)
        if (l.Target == "monitor") monitor = &l;
    ASSERT_NE(monitor, nullptr);
    const TPoint where = v->MakeGlobal({monitor->Col + 1, monitor->Line - v->Delta.Y});
    std::string clicked;
    term.Then([&](TScriptedTerminal& t) {
        t.PushMouse(evMouseDown, where);
        t.PushMouse(evMouseUp, where);
    });
    term.Then([&](TScriptedTerminal& t) {
        clicked = t.Text();
        t.PushKey(kbAltX);
    });
    app.Run();
    EXPECT_TRUE(clicked.find("Help - The serial monitor") != std::string::npos) << clicked;
}

TEST_F(AppHelpTest, CtrlF1OnALibraryNameShowsItsDeclaration) {
    // Without the header there is no declaration to show. Where the variable CI is set, whatever
    // its value, that fails the test; elsewhere it is skipped.
    if (access((std::string(AvrLibcIncludeDir) + "/util/delay.h").c_str(), R_OK) != 0) {
        if (std::getenv("CI")) FAIL() << "avr-libc is not installed";
        GTEST_SKIP() << "avr-libc is not installed";
    }
    TScriptedTerminal term;
    term.Then([](TScriptedTerminal& t) { t.PushKey(kbEnter); });
    TTOLVE app(term);
    auto* w = dynamic_cast<TEditWindow*>(TProgram::DeskTop->Current);
    ASSERT_NE(w, nullptr);
    const std::string text = "    _delay_ms(500);\n";
    w->Editor->InsertText(text.data(), static_cast<uint32_t>(text.size()), false);
    // The name follows four blanks and takes offsets 4 to 12, so 8 is in its middle and the lookup
    // has to find both ends of the word.
    w->Editor->SetCurPtr(8, 0);  // inside the name
    std::string shown, unknown;
    term.Then([](TScriptedTerminal& t) { t.PushKey(kbCtrlF1); });
    term.Then([&](TScriptedTerminal& t) {
        shown = t.Text();
        t.PushKey(kbEsc);
    });
    // Pushes no key. It moves the cursor to offset 0, among the leading blanks, so that the next
    // step's Ctrl+F1 finds no name there and falls back to the editor's topic.
    term.Then([&](TScriptedTerminal&) {
        w->Editor->SetCurPtr(0, 0);  // on blanks: the editor's keys
    });
    term.Then([&](TScriptedTerminal& t) { t.PushKey(kbCtrlF1); });
    term.Then([&](TScriptedTerminal& t) {
        unknown = t.Text();
        t.PushKey(kbEsc);
        t.PushKey(kbAltX);
        t.PushKey('n');  // the text is not saved
    });
    app.Run();
    EXPECT_TRUE(shown.find("Help - _delay_ms") != std::string::npos) << shown;
    EXPECT_TRUE(shown.find("#include <util/delay.h>") != std::string::npos) << shown;
    // This word is neither in the typed line nor in the title, so it has to come from the help's
    // own text.
    EXPECT_TRUE(shown.find("milliseconds") != std::string::npos) << shown;
    EXPECT_TRUE(unknown.find("Help - The editor's keys") != std::string::npos) << unknown;
}

}  // namespace
