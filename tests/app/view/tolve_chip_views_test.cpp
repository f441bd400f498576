// The chip's windows in the whole application: opened from the Debug menu
// while a program is debugged, placed clear of the line it stopped on,
// their memory requests handed to the session; data watchpoints asked for
// and kept; a stop said again after a refresh is the same stop.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/view/commands.h"
#include "app/view/message_status_line.h"
#include "app_folder_test.h"
#include "debug/view/chip_windows.h"
#include "editor/file_editor.h"
#include "tui/app/desktop.h"

namespace {

using namespace app_test;

struct TQuiet : TDebugObserver {
    void DebugStopped(const TDebugLocation&, const std::string&) override {}
    void DebugRunning() override {}
    void DebugBreakpointPlaced(const TBreakpointSpec&, int, const std::string&) override {}
    void DebugOutput(const std::string&) override {}
    void DebugEnded(const std::string&) override {}
};

class ChipViewsAppTest : public TAppFolderTest {
protected:
    void BeforeStart() override {
        Write("tolve.project", "name = blink\ncontroller = atmega328p\nclock = 16000000\n");
        Write("main.c",
              "int n;\n\nint main(void) {\n    for (;;) {\n        n++;\n    }\n}\n\n\n\n\n\n");
    }
    // A session that was never started: enough for the windows to open
    // and their requests to reach it (it reads nothing).
    void Session() {
        App->Debug.Relay = std::make_unique<TQuiet>();
        App->Debug.Debugger = std::make_unique<TDebugger>(*App->Debug.Relay);
        App->Debug.Mcu = "atmega328p";
        App->Debug.ClockHz = 16000000;
    }
    std::string Status() const {
        auto* status = dynamic_cast<TMessageStatusLine*>(TProgram::StatusLine);
        return status ? status->Shown() : "";
    }
    std::string Main() const { return (Dir / "main.c").string(); }
};

TEST_F(ChipViewsAppTest, WithoutASessionTheWindowsSayHowToGetOne) {
    OpenAsItIs("main.c");
    App->UpdateDebugCommands();
    for (uint16_t c : {cmDebugRegisters, cmDebugIoRegisters, cmDebugMemory}) {
        SCOPED_TRACE(c);
        EXPECT_FALSE(TView::CommandEnabled(c));
        EXPECT_TRUE(App->DebugCommand(c));
        EXPECT_EQ(Status(), "The chip's windows show a program being debugged: Ctrl+F7 starts it");
    }
    EXPECT_EQ(App->Debug.RegistersWindow, nullptr);
    // The Breakpoints dialog opens with no breakpoint: watchpoints are added there.
    EXPECT_TRUE(TView::CommandEnabled(cmBreakpoints));
    EXPECT_TRUE(TView::CommandEnabled(cmDebugWatchpoint));
}

TEST_F(ChipViewsAppTest, TheWindowsOpenClearOfTheStoppedLineAndAskForTheirMemory) {
    TEditWindow* editor = OpenAsItIs("main.c");
    Session();
    App->OnDebugStopped({Main(), 5, "main", 0x90}, "breakpoint 1");
    App->UpdateDebugCommands();
    EXPECT_TRUE(TView::CommandEnabled(cmDebugMemory));
    const int stopped = editor->Origin.Y + 1 + editor->Editor->CurPos.Y - editor->Editor->Delta.Y;
    for (uint16_t c : {cmDebugRegisters, cmDebugIoRegisters, cmDebugMemory}) App->DebugCommand(c);
    ASSERT_NE(App->Debug.RegistersWindow, nullptr);
    ASSERT_NE(App->Debug.IoWindow, nullptr);
    ASSERT_NE(App->Debug.MemoryWindow, nullptr);
    for (TWindow* w : std::vector<TWindow*>{App->Debug.RegistersWindow, App->Debug.IoWindow,
                                            App->Debug.MemoryWindow}) {
        SCOPED_TRACE(w->Title);
        const TRect r = w->GetBounds();
        EXPECT_FALSE(stopped >= r.A.Y && stopped < r.B.Y) << "covers the line at row " << stopped;
        EXPECT_LE(r.B.X, TProgram::DeskTop->Size.X);
    }
    EXPECT_EQ(App->Debug.IoWindow->Title, "I/O registers: ATmega328P");
    // The last one opened is in front, with what it shows so far.
    EXPECT_EQ(TProgram::DeskTop->Current, App->Debug.MemoryWindow);
    EXPECT_EQ(App->Debug.RegistersWindow->Grid->Rows().at(0).Text,
              "(no registers read at this stop)");
    // The next stop shows its line in the editor; the window in front stays there.
    App->OnDebugRunning();
    App->OnDebugStopped({Main(), 6, "main", 0x96}, "end of step");
    EXPECT_EQ(editor->Editor->CurPos.Y, 5);
    EXPECT_EQ(TProgram::DeskTop->Current, App->Debug.MemoryWindow);
    // ... moved out of the way when it covered the new line.
    const int row = editor->Origin.Y + 1 + editor->Editor->CurPos.Y - editor->Editor->Delta.Y;
    const TRect moved = App->Debug.MemoryWindow->GetBounds();
    EXPECT_FALSE(row >= moved.A.Y && row < moved.B.Y) << "covers the line at row " << row;
    // One list of requests: the I/O space in one piece, then the memory.
    EXPECT_EQ(App->ChipMemoryRequests(),
              (std::vector<TDebugMemoryRequest>{{"0x800020", 0xE0}, {"0x800100", 256}}));
    EXPECT_EQ(App->Debug.IoRequest, 0);
    EXPECT_EQ(App->Debug.MemoryRequest, 1);
    // Closed: its request goes.
    App->Debug.IoWindow->Close();
    App->UpdateChipWindows();
    EXPECT_EQ(App->Debug.IoWindow, nullptr);
    EXPECT_EQ(App->Debug.MemoryRequest, 0);
    // Opened again: the one window, not a second.
    App->DebugCommand(cmDebugMemory);
    int memoryWindows = 0;
    TProgram::DeskTop->ForEach(
        [&](TView* v) { memoryWindows += dynamic_cast<TMemoryWindow*>(v) != nullptr; });
    EXPECT_EQ(memoryWindows, 1);
    // The next session debugs another controller: the old registers go.
    App->DebugCommand(cmDebugIoRegisters);
    ASSERT_NE(App->Debug.IoWindow, nullptr);
    App->Debug.Mcu = "attiny85";
    EXPECT_EQ(App->ChipMemoryRequests(), (std::vector<TDebugMemoryRequest>{{"0x800100", 256}}));
    EXPECT_EQ(App->Debug.IoWindow, nullptr);
}

TEST_F(ChipViewsAppTest, AStopSaidAgainAfterARefreshIsTheSameStop) {
    OpenAsItIs("main.c");
    Session();
    App->Debug.Breakpoints.Toggle(Main(), 5);
    App->OnDebugStopped({Main(), 5, "main", 0x90}, "breakpoint 1");
    App->OnDebugStopped({Main(), 5, "main", 0x90}, "breakpoint 1");  // a watch was added
    EXPECT_EQ(App->Debug.Breakpoints.All().at(0).Hits, 1);
    App->OnDebugRunning();
    App->OnDebugStopped({Main(), 5, "main", 0x90}, "breakpoint 1");  // the loop came round
    EXPECT_EQ(App->Debug.Breakpoints.All().at(0).Hits, 2);
    // A watchpoint's reason names the line that stored (the program stands
    // on the next): the status line names that one only.
    App->OnDebugRunning();
    App->OnDebugStopped({Main(), 6, "main", 0x96}, "watchpoint on n: 0 -> 1 at main.c:5");
    EXPECT_EQ(Status(), "Stopped: watchpoint on n: 0 -> 1 at main.c:5");
    auto* front = dynamic_cast<TEditWindow*>(TProgram::DeskTop->Current);
    ASSERT_NE(front, nullptr);
    EXPECT_EQ(front->Editor->LineMarksNow().back(), (TEditor::TLineMark{6, TEditor::lmCurrent}));
}

TEST_F(ChipViewsAppTest, AWatchpointIsAskedForKeptAndSwitchedOffWhenItsScopeEnds) {
    OpenAsItIs("main.c");
    // The dialog comes with the expression; Down picks "read", Enter takes it.
    std::string screen;
    Term.Then([&](TScriptedTerminal& t) {
        screen = t.Text();
        t.PushKey(kbTab);
        t.PushKey(kbDown);
        t.PushKey(kbEnter);
    });
    App->AskWatchpoint("n");
    EXPECT_NE(screen.find("Data watchpoint"), std::string::npos) << screen;
    ASSERT_EQ(App->Debug.Watchpoints.All().size(), 1u);
    EXPECT_EQ(App->Debug.Watchpoints.All()[0],
              (TWatchpointSpec{"n", TWatchpointSpec::TKind::Read, true}));
    EXPECT_EQ(Status(), "Stops when n is read");
    // The same again: said, not doubled.
    Term.Then([](TScriptedTerminal& t) {
        t.PushKey(kbTab);
        t.PushKey(kbDown);
        t.PushKey(kbEnter);
    });
    App->AskWatchpoint("n");
    EXPECT_EQ(App->Debug.Watchpoints.All().size(), 1u);
    EXPECT_EQ(Status(), "n is watched so already");
    // A refusal is said; a watchpoint that went out of scope is off.
    App->OnDebugWatchpointPlaced({"n", TWatchpointSpec::TKind::Read, true},
                                 "the target refuses data watchpoints");
    EXPECT_EQ(Status(), "the target refuses data watchpoints");
    App->OnDebugWatchpointPlaced({"n", TWatchpointSpec::TKind::Read, true},
                                 "the watchpoint on n went out of scope and was deleted");
    EXPECT_FALSE(App->Debug.Watchpoints.All()[0].Enabled);
}

}  // namespace
