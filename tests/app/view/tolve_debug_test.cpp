// The Debug menu and its keys, and breakpoints in the whole application:
// toggled on the front editor's line, drawn, following the text, kept in
// the project's folder and read again by the next run.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/view/commands.h"
#include "app/view/message_status_line.h"
#include "app_folder_test.h"
#include "editor/file_editor.h"
#include "tui/app/desktop.h"
#include "tui/app/menu.h"
#include "tui/app/menu_bar.h"

namespace {

using namespace app_test;

void CollectKeys(const TMenu& menu, std::multimap<uint16_t, uint16_t>& keys) {
    for (const TMenuItem& item : menu.Items) {
        if (item.SubMenu)
            CollectKeys(*item.SubMenu, keys);
        else if (item.KeyCode != kbNoKey)
            keys.emplace(item.KeyCode, item.Command);
    }
}

class DebugAppTest : public TAppFolderTest {
protected:
    void BeforeStart() override {
        Write("tolve.project", "name = blink\ncontroller = atmega328p\nclock = 16000000\n");
        Write("main.c", "int n;\n\nint main(void) {\n    for (;;) {\n        n++;\n    }\n}\n");
    }
    // The front window's cursor on line (1-based).
    void GoTo(TEditWindow* w, int line) {
        w->Editor->SetCurPtr(w->Editor->LineMove(0, line - 1), 0);
        w->Editor->TrackCursor(false);
    }
    std::string Kept() const { return ReadFile(Dir / "tolve.breakpoints"); }
};

TEST_F(DebugAppTest, TheDebugMenuHasItsItemsAndKeysThatNoOtherItemUses) {
    const TMenuItem* debug = nullptr;
    for (const TMenuItem& m : TProgram::MenuBar->Menu->Items)
        if (m.Name == "~D~ebug") debug = &m;
    ASSERT_NE(debug, nullptr);
    ASSERT_NE(debug->SubMenu, nullptr);
    std::vector<std::string> names;
    for (const TMenuItem& item : debug->SubMenu->Items)
        if (!item.IsSeparator()) names.push_back(item.Name + " " + item.Param);
    EXPECT_EQ(names,
              (Strings{"~S~tart / continue Ctrl+F7", "Step ~o~ver Shift+F8", "Step ~i~nto F7",
                       "Step o~u~t Shift+F7", "Run to ~c~ursor Ctrl+F4", "~P~ause Alt+F5",
                       "~R~eset program Ctrl+F3", "~E~nd debugging Ctrl+F2",
                       "~T~oggle breakpoint Ctrl+F8", "~B~reakpoints... Ctrl+F6",
                       "~W~atch expression... Shift+F4", "D~a~ta watchpoint... ",
                       "Re~g~isters Alt+F2", "I/O registers by ~n~ame Alt+F6", "~M~emory Alt+F9",
                       "~D~ebug target... Shift+F3"}));
    // No key does two things: in the menus, the status lines, the
    // framework's hidden keys and the keys the help and editor windows take.
    std::multimap<uint16_t, uint16_t> keys;
    CollectKeys(*TProgram::MenuBar->Menu, keys);
    std::map<uint16_t, std::set<uint16_t>> commands;
    for (const auto& [key, command] : keys) commands[key].insert(command);
    for (const TStatusDef& def : TProgram::StatusLine->Defs())
        for (const TStatusItem& item : def.Items)
            if (item.KeyCode != kbNoKey) commands[item.KeyCode].insert(item.Command);
    for (const auto& [key, set] : commands)
        EXPECT_EQ(set.size(), 1u) << "key " << std::hex << key << " has more than one command";
    for (uint16_t taken : {kbF1, kbCtrlF1, kbAltF1, kbAltR})
        for (const TMenuItem& item : debug->SubMenu->Items) EXPECT_NE(item.KeyCode, taken);
    // The menu bar's hot letters stay one each.
    std::set<char> letters;
    for (const TMenuItem& m : TProgram::MenuBar->Menu->Items)
        if (const char c = m.HotLetter()) {
            EXPECT_TRUE(letters.insert(c).second) << c;
        }
}

TEST_F(DebugAppTest, AltDOpensTheMenuAndItsHotLetterTogglesABreakpoint) {
    TEditWindow* w = OpenAsItIs("main.c");
    GoTo(w, 5);
    std::string menu;
    Term.Then([](TScriptedTerminal& t) { t.PushKey(kbAltD); });
    Term.Then([&](TScriptedTerminal& t) {
        menu = t.Text();
        t.PushKey('t');
    });
    Term.Then([](TScriptedTerminal& t) { t.PushKey(kbAltX); });
    App->Run();
    EXPECT_NE(menu.find("Toggle breakpoint     Ctrl+F8"), std::string::npos) << menu;
    EXPECT_NE(menu.find("Start / continue"), std::string::npos) << menu;
    EXPECT_EQ(Kept(), "main.c\t5\t1\t0\t\n");
}

TEST_F(DebugAppTest, ABreakpointIsDrawnFollowsTheTextAndIsKeptWithTheProject) {
    TEditWindow* w = OpenAsItIs("main.c");
    App->DebugIdle();
    EXPECT_FALSE(w->MarginShown());
    GoTo(w, 5);
    App->ToggleBreakpoint();
    EXPECT_TRUE(w->MarginShown());
    EXPECT_EQ(w->Editor->LineMarksNow(),
              (std::vector<TEditor::TLineMark>{{5, TEditor::lmBreakpoint}}));
    EXPECT_EQ(Kept(), "main.c\t5\t1\t0\t\n");
    auto* status = dynamic_cast<TMessageStatusLine*>(TProgram::StatusLine);
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(status->Shown(), "Breakpoint set on line 5");

    // Two lines inserted above: it moves with its line, and so does its file.
    GoTo(w, 2);
    w->Editor->InsertText("\n\n", 2, false);
    App->DebugIdle();
    EXPECT_EQ(App->Debug.Breakpoints.All().at(0).Line, 7);
    EXPECT_EQ(Kept(), "main.c\t7\t1\t0\t\n");

    // Gone from the screen and from the folder when toggled off.
    GoTo(w, 7);
    App->ToggleBreakpoint();
    EXPECT_FALSE(w->MarginShown());
    EXPECT_FALSE(fs::exists(Dir / "tolve.breakpoints"));
}

TEST_F(DebugAppTest, TheNextRunShowsTheBreakpointsItsProjectKept) {
    Write("tolve.breakpoints", "main.c\t4\t0\t2\tn > 3\nmain.c\t5\t1\t0\t\n");
    TEditWindow* w = OpenAsItIs("main.c");
    App->DebugIdle();
    EXPECT_TRUE(w->MarginShown());
    EXPECT_EQ(w->Editor->LineMarksNow(),
              (std::vector<TEditor::TLineMark>{{4, TEditor::lmBreakpoint | TEditor::lmDisabled},
                                               {5, TEditor::lmBreakpoint}}));
    ASSERT_EQ(App->Debug.Breakpoints.All().size(), 2u);
    EXPECT_EQ(App->Debug.Breakpoints.All()[0].Condition, "n > 3");
    EXPECT_EQ(App->Debug.Breakpoints.All()[0].IgnoreCount, 2);
}

TEST_F(DebugAppTest, AnUntitledTextTakesNoBreakpoint) {
    App->NewEditWindow();
    App->ToggleBreakpoint();
    EXPECT_TRUE(App->Debug.Breakpoints.All().empty());
    auto* status = dynamic_cast<TMessageStatusLine*>(TProgram::StatusLine);
    ASSERT_NE(status, nullptr);
    EXPECT_NE(status->Shown().find("Save the text first"), std::string::npos);
}

}  // namespace

namespace {

TEST_F(DebugAppTest, WithoutARunOnlyTheBreakpointCommandsWork) {
    App->DebugIdle();
    EXPECT_TRUE(TView::CommandEnabled(cmToggleBreakpoint));
    for (uint16_t c : {cmDebugStepOver, cmDebugStepInto, cmDebugStepOut, cmDebugRunToCursor,
                       cmDebugPause, cmDebugReset, cmDebugEnd})
        EXPECT_FALSE(TView::CommandEnabled(c)) << c;
    // Stopped, the steps and the end work; Pause waits for a run.
    App->Debug.State = TDebugState::Stopped;
    App->DebugIdle();
    for (uint16_t c : {cmDebugStart, cmDebugStepOver, cmDebugStepInto, cmDebugStepOut,
                       cmDebugRunToCursor, cmDebugReset, cmDebugEnd})
        EXPECT_TRUE(TView::CommandEnabled(c)) << c;
    EXPECT_FALSE(TView::CommandEnabled(cmDebugPause));
    // And the status line shows the run's keys.
    App->Idle();
    App->Flush();
    EXPECT_NE(Term.RowUtf8(24).find("F7 Into"), std::string::npos) << Term.RowUtf8(24);
    App->Debug.State = TDebugState::Idle;
}

}  // namespace

namespace {

// What the session reports, played to the application as it would come.
TEST_F(DebugAppTest, AStopOpensItsFileMarksItsLineAndRunningClearsIt) {
    Write("led.c", "void on(void)\n{\n}\n");
    TEditWindow* mainWindow = OpenAsItIs("main.c");
    GoTo(mainWindow, 4);
    App->ToggleBreakpoint();
    App->Debug.State = TDebugState::Running;

    // gdb put the breakpoint on the next line with code, and said so.
    TBreakpointSpec asked;
    asked.File = (Dir / "main.c").string();
    asked.Line = 4;
    App->OnDebugPlaced(asked, 5, "moved to line 5, the next with code");
    EXPECT_EQ(App->Debug.Breakpoints.All().at(0).Line, 5);
    EXPECT_EQ(mainWindow->Editor->LineMarksNow().at(0),
              (TEditor::TLineMark{5, TEditor::lmBreakpoint}));
    EXPECT_EQ(Shown().back(),
              "Debugger: breakpoint at main.c:4: moved to line 5, the next with code");
    EXPECT_EQ(Kept(), "main.c\t5\t1\t0\t\n");

    // A stop in a file no window shows: it opens, in front, on the line.
    App->OnDebugStopped({(Dir / "led.c").string(), 2, "on", 0x90}, "end of step");
    auto* front = dynamic_cast<TEditWindow*>(TProgram::DeskTop->Current);
    ASSERT_NE(front, nullptr);
    EXPECT_EQ(front->Editor->FileName, (Dir / "led.c").string());
    EXPECT_EQ(front->Editor->CurPos.Y, 1);
    EXPECT_EQ(front->Editor->LineMarksNow(),
              (std::vector<TEditor::TLineMark>{{2, TEditor::lmCurrent}}));
    EXPECT_FALSE(front->MarginShown());  // no breakpoint in that file
    auto* status = dynamic_cast<TMessageStatusLine*>(TProgram::StatusLine);
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(status->Shown(), "Stopped: end of step at led.c:2");
    EXPECT_TRUE(TView::CommandEnabled(cmDebugStepOver));

    // A stop at the breakpoint counts a hit; the window is reused.
    App->OnDebugStopped({(Dir / "main.c").string(), 5, "main", 0x80}, "breakpoint 1");
    EXPECT_EQ(TProgram::DeskTop->Current, mainWindow);
    EXPECT_EQ(App->Debug.Breakpoints.All().at(0).Hits, 1);
    EXPECT_EQ(
        mainWindow->Editor->LineMarksNow(),
        (std::vector<TEditor::TLineMark>{{5, TEditor::lmBreakpoint}, {5, TEditor::lmCurrent}}));

    App->OnDebugRunning();
    EXPECT_EQ(mainWindow->Editor->LineMarksNow().size(), 1u);
    EXPECT_TRUE(TView::CommandEnabled(cmDebugPause));
    EXPECT_FALSE(TView::CommandEnabled(cmDebugStepOver));

    // The end (a fault here) says why; the breakpoint stays.
    App->OnDebugEnded("avr-gdb ended (signal 9)");
    EXPECT_EQ(App->Debug.State, TDebugState::Idle);
    EXPECT_EQ(Shown().back(), "Debugging ended: avr-gdb ended (signal 9)");
    EXPECT_EQ(App->Debug.Breakpoints.All().size(), 1u);
    EXPECT_FALSE(TView::CommandEnabled(cmDebugEnd));
}

}  // namespace

namespace {

class DebugFolderTest : public TAppFolderTest {
protected:
    void BeforeStart() override {
        Write("Makefile", "all:\n");
        Write("main.c", "int main(void) { for (;;); }\n");
    }
};

TEST_F(DebugFolderTest, AProgramOfSeveralFilesIsDebuggedThroughItsProject) {
    OpenAsItIs("main.c");
    std::string screen;
    Answer(kbEnter, screen);
    App->StartDebugging();
    EXPECT_NE(screen.find("Debug it through its project"), std::string::npos) << screen;
    EXPECT_EQ(App->Debug.Debugger, nullptr);
    EXPECT_FALSE(fs::exists(Dir / "main.elf"));
}

}  // namespace
