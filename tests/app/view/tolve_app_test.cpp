// The application object on the in-memory terminal: layout at start,
// menu and status-line routing, Tile/Cascade greying and the output window.
#include "app/view/tolve_app.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/view/commands.h"
#include "app/view/my_message.h"
#include "app/view/output_window.h"
#include "editor/edit_window.h"
#include "scripted_terminal.h"
#include "toolchain/output_lines.h"
#include "tui/app/desktop.h"
#include "tui/app/menu.h"
#include "tui/widgets/scroll_bar.h"

namespace {

// Looks through the text of the whole screen, so a match says that the text is visible somewhere
// but not in which window or row. Checks that care about the place read Row() instead.
bool Shows(const TScriptedTerminal& t, const std::string& text) {
    return t.Text().find(text) != std::string::npos;
}

// The lambda picks the first desktop child that casts to TOutputWindow, and the outer cast passes
// a null through. The result is null when there is no such window, so tests assert on it before
// using it. The desktop keeps the window; callers just borrow the pointer.
TOutputWindow* FindOutput() {
    return dynamic_cast<TOutputWindow*>(TProgram::DeskTop->FirstThat(
        [](TView* v) { return dynamic_cast<TOutputWindow*>(v) != nullptr; }));
}

class AppTest : public ::testing::Test {
protected:
    // Both are state outside the application object and would carry over from one test to the
    // next. The shadow starts at {2, 1} so that the first test, which expects {1, 1} after start,
    // sees a change made by the application and not a value that was there already.
    void SetUp() override {
        ResetStartupLines();
        TView::ShadowSize = {2, 1};
    }
};

}  // namespace

TEST_F(AppTest, StartShowsAboutBoxOverTheDesktopAndQuitsWithAltX) {
    TScriptedTerminal term;
    bool sawAbout = false;
    // Queued before the application is built, because the about box opens inside the constructor
    // and needs this step's Enter to close.
    term.Then([&](TScriptedTerminal& t) {
        // Kept in a flag and checked after construction. Expectations inside a step say nothing if
        // the step does not run; the flag would then still be false.
        sawAbout = Shows(t, "AVR-Programming v0.002") && Shows(t, "with ISP for beginners");
        EXPECT_NE(t.Row(0).find("File"), std::string::npos);
        EXPECT_NE(t.Row(24).find("F10 Menu"), std::string::npos);
        EXPECT_NE(t.Row(24).find("Alt+X exit"), std::string::npos);
        t.PushKey(kbEnter);
    });
    {
        TTOLVE app(term);
        EXPECT_TRUE(sawAbout);
        // 80x25: the output window takes rows 14..23 of the screen.
        TOutputWindow* out = FindOutput();
        ASSERT_NE(out, nullptr);
        // Of 25 rows the last is the status line, so ten rows above it start at 25 - 1 - 10 = 14.
        EXPECT_EQ(out->MakeGlobal({0, 0}), (TPoint{0, 14}));
        EXPECT_EQ(out->Size, (TPoint{80, 10}));
        EXPECT_EQ(TView::ShadowSize, (TPoint{1, 1}));
        term.Then([&](TScriptedTerminal& t) {
            EXPECT_NE(t.Row(14).find("Output"), std::string::npos);
            // Column 0 is the window frame, so the text starts at column 1; the word is 18
            // characters long.
            EXPECT_EQ(t.Row(15).substr(1, 18), "Systeminformations");
            t.PushKey(kbAltX);
        });
        app.Run();
    }
}

TEST_F(AppTest, MenuAndStatusKeysRoute) {
    TScriptedTerminal term;
    term.Then([](TScriptedTerminal& t) { t.PushKey(kbEnter); });  // about box
    TTOLVE app(term);
    // Alt+R opens the RS232 menu: the bar's hot letter wins over the
    // calculator item's key.
    term.Then([](TScriptedTerminal& t) { t.PushKey(kbAltR); });
    // The check needs a step of its own: a step sees the screen as it is when the step starts,
    // before the keys it pushes are handled.
    term.Then([](TScriptedTerminal& t) {
        EXPECT_TRUE(t.Text().find("Open Monitor") != std::string::npos) << t.Text();
        t.PushKey(kbEsc);
        t.PushKey(kbEsc);
    });
    // F10 opens the menu bar on the menu used last, Enter drops it down.
    term.Then([](TScriptedTerminal& t) {
        // Proves that the menu text was gone before F10, so that finding it again in the next step
        // cannot be a leftover.
        EXPECT_FALSE(t.Text().find("Open Monitor") != std::string::npos);
        t.PushKey(kbF10);
        t.PushKey(kbEnter);
    });
    term.Then([](TScriptedTerminal& t) {
        EXPECT_TRUE(t.Text().find("Open Monitor") != std::string::npos) << t.Text();
        t.PushKey(kbEsc);
        t.PushKey(kbEsc);
    });
    // Clicking "F10 Menu" on the status line does nothing.
    term.Then([](TScriptedTerminal& t) {
        // Row 24 is the status line of a 25-row screen. The result is checked in the next step,
        // once press and release have both been handled.
        t.PushMouse(evMouseDown, {3, 24});
        t.PushMouse(evMouseUp, {3, 24}, 0);
    });
    term.Then([](TScriptedTerminal& t) {
        EXPECT_FALSE(t.Text().find("Open Monitor") != std::string::npos);
        t.PushKey(kbAltX);
    });
    app.Run();
    // An empty queue proves that the steps were all played; the expectations inside a step that
    // was left over would otherwise be missed in silence.
    EXPECT_TRUE(term.Steps.empty());
}

TEST_F(AppTest, TileAndCascadeGreyWithoutTileableWindow) {
    TScriptedTerminal term;
    term.Then([](TScriptedTerminal& t) { t.PushKey(kbEnter); });
    TTOLVE app(term);
    // The greying is brought up to date by the idle work, so each change below is followed by
    // Idle() before the command state is read.
    app.Idle();
    // The first edit window is tileable; the hidden clipboard window is not
    // counted.
    EXPECT_TRUE(TView::CommandEnabled(cmTile));
    // Sent through the application, the command reaches the current window, which after start is
    // the first editor. What remains is the output window and the hidden clipboard window, and
    // neither keeps the commands enabled.
    TEvent close = {};
    close.What = evCommand;
    close.Message.Command = cmClose;
    app.HandleEvent(close);
    app.Idle();
    EXPECT_FALSE(TView::CommandEnabled(cmTile));
    EXPECT_FALSE(TView::CommandEnabled(cmCascade));
    auto w = std::make_unique<TWindow>(TRect(0, 0, 20, 8), "T", 0);
    // The flag is set on a plain window to show that the option is what counts, not being an
    // editor.
    w->Options |= ofTileable;
    // Insert takes over the window and returns a plain pointer, which stays usable below because
    // the desktop still holds the window.
    TView* win = TProgram::DeskTop->Insert(std::move(w));
    app.Idle();
    EXPECT_TRUE(TView::CommandEnabled(cmTile));
    EXPECT_TRUE(TView::CommandEnabled(cmCascade));
    // The window stays on the desktop but is hidden, which is enough to take it out of the count.
    win->Hide();
    app.Idle();
    EXPECT_FALSE(TView::CommandEnabled(cmTile));
}

TEST_F(AppTest, OutputUpdateScrollsToTheNewestLines) {
    // WantTop is Count - 8, but not below 0: 20 lines give 12, 300 give 292, and 5 lines fit
    // without scrolling.
    struct Case {
        int Count;
        int WantTop;  // first line shown in the 8-row interior
    };
    TScriptedTerminal term;
    term.Then([](TScriptedTerminal& t) { t.PushKey(kbEnter); });
    TTOLVE app(term);
    TOutputWindow* out = FindOutput();
    ASSERT_NE(out, nullptr);
    // The range follows the lines: the last of 300 can be scrolled to.
    for (const Case& c : {Case{0, 0}, Case{5, 0}, Case{20, 12}, Case{300, 292}}) {
        // The line store is shared by the cases and filled at start, so it is emptied first to
        // keep older text from passing for this case's.
        Kill_Lines();
        for (int i = 0; i < c.Count; ++i)
            Lines[static_cast<size_t>(i)] = "line " + std::to_string(i);
        LineCount = static_cast<int16_t>(c.Count);
        // Asks for a sideways offset beforehand, so that the X check below can tell an update that
        // returns to column 0 from one that leaves the view where it was.
        out->Interior->ScrollTo(5, 0);
        app.SendOutputUpdate();
        EXPECT_EQ(out->Interior->Delta.Y, c.WantTop) << c.Count;
        EXPECT_EQ(out->Interior->Delta.X, 0) << c.Count;
        for (int row = 0; row < 8; ++row) {
            int n = c.WantTop + row;
            // Rows after the last line must be blank: with 5 lines, rows 5 to 7 are empty. Padding
            // to the interior width of 78 also catches remains of longer text at the end of a row.
            std::string want = n < c.Count ? "line " + std::to_string(n) : "";
            want.resize(78, ' ');
            EXPECT_EQ(term.Row(15 + row).substr(1, 78), want) << c.Count << " row " << row;
        }
    }
    // A long line is cut at the edge and scrolls sideways.
    Kill_Lines();
    // 120 characters in all: the a's fill the 78 visible columns exactly and the first b is the
    // first hidden one.
    Lines[0] = std::string(78, 'a') + std::string(42, 'b');
    LineCount = 1;
    app.SendOutputUpdate();
    EXPECT_EQ(term.Row(15).substr(1, 78), std::string(78, 'a'));
    // Column 78 brings the first b to the left edge. If scrolling stopped when the line's end met
    // the right edge, at 120 - 78 = 42, the row would begin with 36 a's instead.
    out->Interior->ScrollTo(78, 0);
    // ScrollTo changes the position; the terminal shows it after Flush. SendOutputUpdate above
    // needs no such call before the rows are read.
    app.Flush();
    EXPECT_EQ(term.Row(15).substr(1, 42), std::string(42, 'b'));
    EXPECT_EQ(static_cast<int>(term.AttrAt(1, 15)), 0x30);
}

TEST_F(AppTest, OutputWindowCannotBeClosedOrMoved) {
    TScriptedTerminal term;
    term.Then([](TScriptedTerminal& t) { t.PushKey(kbEnter); });
    TTOLVE app(term);
    TOutputWindow* out = FindOutput();
    ASSERT_NE(out, nullptr);
    // Without this the close command would go to the editor in front and the test would say
    // nothing about the output window.
    out->Select();
    TEvent e;
    e.What = evCommand;
    e.Message.Command = cmClose;
    app.HandleEvent(e);
    EXPECT_EQ(FindOutput(), out);
    // Dragging the title line leaves it where it is.
    term.PushMouse(evMouseDown, {30, 14});
    term.PushMouse(evMouseMove, {30, 5});
    term.PushMouse(evMouseUp, {30, 5}, 0);
    term.Then([](TScriptedTerminal& t) { t.PushKey(kbAltX); });
    app.Run();
    EXPECT_EQ(out->MakeGlobal({0, 0}), (TPoint{0, 14}));
}

TEST_F(AppTest, MyMessageCentresEachLine) {
    TScriptedTerminal term;
    term.Then([](TScriptedTerminal& t) { t.PushKey(kbEnter); });
    TTOLVE app(term);
    std::string first, second;
    // The rows are copied while the box is open: MyMessage returns after the Enter pushed here,
    // and the box is gone by then.
    term.Then([&](TScriptedTerminal& t) {
        for (int y = 0; y < 25; ++y) {
            std::string r = t.Row(y);
            if (r.find("Error in Programmerport!") != std::string::npos) first = r;
            if (r.find("PonySer can not use USB !!") != std::string::npos) second = r;
        }
        t.PushKey(kbEnter);
    });
    // The \r starts a new line and \x03 centres the line it begins. A hex escape runs on as long
    // as hex digits follow; the P ends it here, but a text starting with A to F would be swallowed
    // into it.
    MyMessage("Error in Programmerport!\r\x03PonySer can not use USB !!");
    ASSERT_FALSE(first.empty());
    ASSERT_FALSE(second.empty());
    // Both lines are centred in the same box: their middles coincide.
    size_t a = first.find("Error"), b = second.find("PonySer");
    // 24 and 26 are the lengths of the two texts, so each side is the middle column of its line.
    // If "Error" starts at column 28, the middle is 40 and "PonySer" belongs at 27; the tolerance
    // of 1 allows for rounding.
    EXPECT_NEAR(static_cast<double>(a) + 24 / 2.0, static_cast<double>(b) + 26 / 2.0, 1.0);
}

TEST_F(AppTest, ResizeKeepsTheOutputWindowOnTheStatusLine) {
    TScriptedTerminal term;
    term.Then([](TScriptedTerminal& t) { t.PushKey(kbEnter); });
    TTOLVE app(term);
    term.Resize(100, 30);
    term.Then([](TScriptedTerminal& t) { t.PushKey(kbAltX); });
    app.Run();
    TOutputWindow* out = FindOutput();
    ASSERT_NE(out, nullptr);
    // Again ten rows above the status line: 30 - 1 - 10 = 19. The desktop below has 28 rows, the
    // screen without menu bar and status line.
    EXPECT_EQ(out->MakeGlobal({0, 0}), (TPoint{0, 19}));
    EXPECT_EQ(out->Size, (TPoint{100, 10}));
    EXPECT_EQ(TProgram::DeskTop->Size, (TPoint{100, 28}));
}

// Whatever sizes the terminal goes through, the output window ends on the
// ten rows above the status line, full width, and the editor that lay above
// it still reaches down to it without covering it.
TEST_F(AppTest, ResizesKeepTheOutputWindowAndTheEditorsAboveIt) {
    // The sizes are played in order and the end state is compared with the last one. At 80x11 the
    // desktop has 9 rows, fewer than the output window's ten; at 80x14 it has 12, which leaves two
    // for the editor.
    struct TCase {
        const char* Name;
        TPoint Start;
        std::vector<TPoint> Sizes;
    } cases[] = {
        {"lower than the output window, then back", {80, 25}, {{80, 11}, {80, 25}}},
        {"barely room for an editor, then larger", {80, 25}, {{80, 14}, {90, 30}}},
        {"shrink", {132, 43}, {{80, 25}}},
        {"grow", {80, 25}, {{132, 43}}},
        {"shrink, grow, shrink", {100, 40}, {{60, 20}, {120, 50}, {80, 25}}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TScriptedTerminal term(c.Start.X, c.Start.Y);
        term.Then([](TScriptedTerminal& t) { t.PushKey(kbEnter); });
        TTOLVE app(term);
        // One step for each size lets the application deal with a resize before the next arrives.
        // The size is captured by value because the loop variable is gone when the step runs.
        for (TPoint s : c.Sizes) term.Then([s](TScriptedTerminal& t) { t.Resize(s.X, s.Y); });
        term.Then([](TScriptedTerminal& t) { t.PushKey(kbAltX); });
        app.Run();
        const TPoint end = c.Sizes.back();
        TOutputWindow* out = FindOutput();
        ASSERT_NE(out, nullptr);
        EXPECT_EQ(out->MakeGlobal({0, 0}), (TPoint{0, end.Y - 11}));
        EXPECT_EQ(out->Size, (TPoint{end.X, 10}));
        // The clipboard window is a TEditWindow too, so the visible flag is needed to find the
        // real editor.
        TView* editor = TProgram::DeskTop->FirstThat(
            [](TView* v) { return dynamic_cast<TEditWindow*>(v) && (v->State & sfVisible); });
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(editor->Origin.Y, 0);
        // Both origins are relative to the desktop, so they compare directly. At 80x25 the editor
        // covers rows 0..12 and the output window starts at 13, which is screen row 14.
        EXPECT_EQ(editor->Origin.Y + editor->Size.Y, out->Origin.Y);
        EXPECT_EQ(editor->Size.X, end.X);
    }
}

TEST_F(AppTest, DesktopIsSelectedSoClicksReachWindows) {
    TScriptedTerminal term;
    term.Then([](TScriptedTerminal& t) { t.PushKey(kbEnter); });
    TTOLVE app(term);
    EXPECT_EQ(app.Current, TProgram::DeskTop);
    EXPECT_TRUE(TProgram::DeskTop->GetState(sfSelected)) << std::hex << TProgram::DeskTop->State;
    EXPECT_TRUE(TProgram::DeskTop->GetState(sfFocused)) << std::hex << TProgram::DeskTop->State;
    // Menus run modally on the application and hand the selection back.
    term.Then([](TScriptedTerminal& t) {
        // Runs through both ways into the menus, F10 with one Esc and Alt+R with two, before the
        // next step looks at the desktop's state.
        t.PushKey(kbF10);
        t.PushKey(kbEsc);
        t.PushKey(kbAltR);
        t.PushKey(kbEsc);
        t.PushKey(kbEsc);
    });
    term.Then([&](TScriptedTerminal& t) {
        EXPECT_TRUE(TProgram::DeskTop->GetState(sfSelected))
            << std::hex << TProgram::DeskTop->State;
        t.PushKey(kbAltX);
    });
    app.Run();
}
