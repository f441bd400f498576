/*
 * Drives a status line inside a screen-filling root group and checks its cells, its key handling
 * and its mouse tracking. Keys are handed straight to the line, which rewrites the event into a
 * command in place. Clicks go through the root: the tracking loop draws its further events from
 * the root's Input queue, and the resulting command ends up in Posted. Each queue must therefore
 * end with a mouse release, because asking for input beyond its end aborts the run. The enabled
 * commands are state shared by all views, so both fixtures save them, enable everything and
 * restore them afterwards.
 */
#include "tui/app/status_line.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "tui/core/group.h"
#include "tui/core/palettes.h"
#include "tui/core/screen.h"

namespace {

enum : uint16_t { cmNothing = 1121 };

// The high digit is the background and the low digit the foreground. Selecting an item changes
// only the background, from 7 to 2: 0x70 becomes 0x20 and the shortcut's 0x74 becomes 0x24.
constexpr uint8_t aNormal = 0x70, aDisabled = 0x78, aShortcut = 0x74, aSelected = 0x20,
                  aSelShortcut = 0x24;

// The F10 text item has no key of its own, so pressing F10 reaches the hidden entry among the
// standard keys and gives cmMenu, while a click on the text gives cmNothing. The two commands
// differ so that the tests can tell which entry answered.
TStatusDef ProgramDef() {
    return TStatusDef(0, 0xEFFF) + TStatusItem{"~F10~ Menu", kbNoKey, cmNothing} +
           TStatusItem{"~F3~ Open", kbF3, cmOpen} + TStatusItem{"~F4~ New", kbF4, cmNew} +
           TStatusItem{"~Alt+F3~ Close", kbAltF3, cmClose} +
           TStatusItem{"~Alt+X~ exit", kbAltX, cmQuit} + StdStatusKeys();
}

TEvent Key(uint16_t code) {
    TEvent e;
    e.What = evKeyDown;
    e.KeyDown.KeyCode = code;
    return e;
}

// The left button is set in a release too, so only What tells press, move and release apart.
TEvent Mouse(uint16_t what, int x, int y) {
    TEvent e;
    e.What = what;
    e.Mouse.Where = {x, y};
    e.Mouse.Buttons = mbLeftButton;
    return e;
}

// The screen-filling group: queued input for the mouse-tracking loop, one
// posted event, a screen snapshot whenever input is asked for.
class TRoot : public TGroup {
public:
    TRoot() : TGroup(TRect(0, 0, 80, 25)) {
        TScreen::Resize(80, 25);
        TScreen::SetRoot(this);
        // No application runs here, so the root puts itself into the exposed and selected state.
        SetState(sfExposed | sfSelected, true);
    }
    // TScreen holds a plain pointer to the root, which must not outlast the object.
    ~TRoot() override { TScreen::SetRoot(nullptr); }
    TPalette GetPalette() const override { return cpAppColor; }
    void Draw() override {
        TView::Draw();  // a background, so closed menus leave no trace
        TGroup::Draw();
    }
    // The screen is flushed and copied before the event is handed out, so Frames[i] shows what the
    // user would see while the loop waits for event i.
    void GetEvent(TEvent& e) override {
        TScreen::Flush();
        Frames.push_back(TScreen::Buffer());
        if (Input.empty()) {
            ADD_FAILURE() << "ran out of input";
            // There is no event left to return, and a tracking loop that never sees a release
            // would not end.
            std::abort();
        }
        e = Input.front();
        Input.pop_front();
    }
    // Keeps only the latest posted event; an empty optional means nothing was posted.
    void PutEvent(TEvent& e) override { Posted = e; }

    std::deque<TEvent> Input;
    std::optional<TEvent> Posted;
    std::vector<std::vector<TCell>> Frames;
};

// Works only on screens 80 columns wide. Beware of the order of arguments: row before column here,
// column before row in AttrAt.
std::string RowText(const std::vector<TCell>& cells, int y, int x, int w) {
    std::string s;
    for (int i = x; i < x + w; ++i) s += static_cast<char>(CellChar(cells[y * 80 + i]));
    return s;
}
uint8_t AttrAt(const std::vector<TCell>& cells, int x, int y) {
    return CellAttr(cells[y * 80 + x]);
}

class StatusLineTest : public ::testing::Test {
protected:
    void SetUp() override {
        TView::GetCommands(Saved);
        TCommandSet all;
        all.EnableAll();
        TView::SetCommands(all);
        // The root owns the line and Line merely points to it. The line is 68 columns wide, so it
        // ends before the screen does.
        Line = Root.Insert(
            std::make_unique<TStatusLine>(TRect(0, 24, 68, 25), std::vector{ProgramDef()}));
        TScreen::Flush();
    }
    void TearDown() override { TView::SetCommands(Saved); }
    // Returns a reference and not a copy like those in Root.Frames, so call it again after a
    // change to have the new drawing flushed.
    const std::vector<TCell>& Screen() {
        TScreen::Flush();
        return TScreen::Buffer();
    }

    TRoot Root;
    TStatusLine* Line = nullptr;
    TCommandSet Saved;
};

// Each item takes its text plus a blank on either side: F10 fills columns 0 to 9, F3 10 to 18, F4
// 19 to 26, Alt+F3 27 to 40 and Alt+X 41 to 52. The columns used in the other tests of this
// fixture follow from this.
TEST_F(StatusLineTest, DrawsVisibleItemsWithShortcuts) {
    const auto& s = Screen();
    EXPECT_EQ(RowText(s, 24, 0, 68),
              " F10 Menu  F3 Open  F4 New  Alt+F3 Close  Alt+X exit" + std::string(16, ' '));
    EXPECT_EQ(AttrAt(s, 0, 24), aNormal);
    EXPECT_EQ(AttrAt(s, 1, 24), aShortcut);   // F of F10
    EXPECT_EQ(AttrAt(s, 3, 24), aShortcut);   // 0 of F10
    EXPECT_EQ(AttrAt(s, 4, 24), aNormal);     // blank before Menu
    EXPECT_EQ(AttrAt(s, 5, 24), aNormal);     // M
    EXPECT_EQ(AttrAt(s, 28, 24), aShortcut);  // A of Alt+F3
}

TEST_F(StatusLineTest, DisabledCommandsAreGrey) {
    TView::DisableCommand(cmClose);
    // The broadcast is sent by hand, as no program loop is running to announce the change.
    Message(Line, evBroadcast, cmCommandSetChanged, nullptr);
    const auto& s = Screen();
    // The shortcut letters turn grey along with the rest of the text.
    for (int x = 28; x < 40; ++x) EXPECT_EQ(AttrAt(s, x, 24), aDisabled) << x;  // Alt+F3 Close
    EXPECT_EQ(AttrAt(s, 20, 24), aShortcut);                                    // F4 untouched
    // And its key no longer works.
    TEvent e = Key(kbAltF3);
    Line->HandleEvent(e);
    EXPECT_EQ(e.What, evKeyDown);
}

TEST_F(StatusLineTest, KeysTurnIntoCommandsInPlace) {
    // Lets F5 stand for a hidden key whose command is disabled.
    TView::DisableCommand(cmZoom);
    struct Case {
        uint16_t Key;
        uint16_t Command;  // 0: the key stays a key
    } cases[] = {
        {kbF3, cmOpen},     {kbF4, cmNew},   {kbAltX, cmQuit},
        {kbAltF3, cmClose}, {kbF10, cmMenu},  // hidden key
        {kbF6, cmNext},                       // hidden key, enabled
        {kbF5, 0},                            // hidden key, command disabled
        {kbF1, 0},                            // not a status key
        {kbNoKey, 0},  // "~F10~ Menu" has no key: a zero code matches nothing
    };
    for (const Case& c : cases) {
        TEvent e = Key(c.Key);
        Line->HandleEvent(e);
        if (c.Command) {
            EXPECT_EQ(e.What, evCommand) << std::hex << c.Key;
            EXPECT_EQ(e.Message.Command, c.Command) << std::hex << c.Key;
        } else {
            EXPECT_EQ(e.What, evKeyDown) << std::hex << c.Key;
        }
    }
    // Keys are converted inside the event itself; only clicks post a new one.
    EXPECT_FALSE(Root.Posted);
}

// The item under the pointer at release decides, not the one pressed: a drag from column 13 to 22
// ends on F4 and gives cmNew.
TEST_F(StatusLineTest, ClickIssuesTheItemsCommand) {
    struct Case {
        const char* Name;
        TEvent Press;
        std::vector<TEvent> Rest;
        std::optional<uint16_t> Posted;
    } cases[] = {
        {"click on F3 Open", Mouse(evMouseDown, 13, 24), {Mouse(evMouseUp, 13, 24)}, cmOpen},
        {"drag from F3 to F4",
         Mouse(evMouseDown, 13, 24),
         {Mouse(evMouseMove, 16, 24), Mouse(evMouseMove, 22, 24), Mouse(evMouseUp, 22, 24)},
         cmNew},
        {"drag off the line",
         Mouse(evMouseDown, 13, 24),
         {Mouse(evMouseMove, 13, 20), Mouse(evMouseUp, 13, 20)},
         std::nullopt},
        {"F10 Menu issues cmNothing, not the menu",
         Mouse(evMouseDown, 3, 24),
         {Mouse(evMouseUp, 3, 24)},
         cmNothing},
        {"blank part of the line",
         Mouse(evMouseDown, 60, 24),
         {Mouse(evMouseUp, 60, 24)},
         std::nullopt},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Root.Input.assign(c.Rest.begin(), c.Rest.end());
        Root.Posted.reset();
        TEvent e = c.Press;
        Root.HandleEvent(e);
        // The press is used up even if no item was hit.
        EXPECT_EQ(e.What, evNothing);
        // The loop must have read up to and including the release.
        EXPECT_TRUE(Root.Input.empty());
        if (c.Posted) {
            ASSERT_TRUE(Root.Posted);
            EXPECT_EQ(Root.Posted->What, evCommand);
            EXPECT_EQ(Root.Posted->Message.Command, *c.Posted);
        } else {
            EXPECT_FALSE(Root.Posted);
        }
    }
}

TEST_F(StatusLineTest, PressedItemIsHighlightedWhileHeld) {
    // With the release as the only queued event, input is asked for exactly once, so the single
    // frame shows the item held down.
    Root.Input = {Mouse(evMouseUp, 13, 24)};
    TEvent e = Mouse(evMouseDown, 13, 24);
    Root.HandleEvent(e);
    ASSERT_EQ(Root.Frames.size(), 1u);
    const auto& held = Root.Frames[0];
    EXPECT_EQ(AttrAt(held, 10, 24), aSelected);     // leading blank
    EXPECT_EQ(AttrAt(held, 11, 24), aSelShortcut);  // F of F3
    EXPECT_EQ(AttrAt(held, 14, 24), aSelected);     // O of Open
    EXPECT_EQ(AttrAt(held, 1, 24), aShortcut);      // others unchanged
    EXPECT_EQ(AttrAt(Screen(), 14, 24), aNormal);   // released
}

class HintedLine : public TStatusLine {
public:
    using TStatusLine::TStatusLine;
    // Only context 7 has a hint, and it is longer than the line under test, so it has to be cut.
    std::string Hint(uint16_t helpCtx) override {
        return helpCtx == 7 ? "Press F1 for a long explanation of everything" : "";
    }
};

class StatusLineLayout : public ::testing::Test {
protected:
    void SetUp() override {
        TView::GetCommands(Saved);
        TCommandSet all;
        all.EnableAll();
        TView::SetCommands(all);
    }
    void TearDown() override { TView::SetCommands(Saved); }
    TCommandSet Saved;
};

TEST_F(StatusLineLayout, DefinitionFollowsTheHelpContextAndHintFits) {
    TRoot root;
    std::vector<TStatusDef> defs = {
        TStatusDef(0, 5) + TStatusItem{"~F3~ Open", kbF3, cmOpen},
        TStatusDef(6, 10) + TStatusItem{"~F2~ Save", kbF2, cmSave} + TStatusItem{"", kbF4, cmNew},
    };
    auto* line = root.Insert(std::make_unique<HintedLine>(TRect(0, 24, 40, 25), defs));
    TScreen::Flush();
    EXPECT_EQ(RowText(TScreen::Buffer(), 24, 0, 10), " F3 Open  ");

    // Setting the field does not touch the line; Update makes it choose its definition anew.
    root.HelpCtx = 7;
    line->Update();
    TScreen::Flush();
    // Items of the second definition, then the hint cut at the right edge.
    EXPECT_EQ(RowText(TScreen::Buffer(), 24, 0, 40), " F2 Save \xB3 Press F1 for a long explanati");
    TEvent f4 = Key(kbF4), f3 = Key(kbF3);
    line->HandleEvent(f4);
    line->HandleEvent(f3);
    EXPECT_EQ(f4.What, evCommand);
    EXPECT_EQ(f3.What, evKeyDown);

    // A context no definition covers: no items, no keys.
    root.HelpCtx = 20;
    line->Update();
    // Items gives a null pointer when no definition covers the context, so callers must check it.
    EXPECT_EQ(line->Items(), nullptr);
    TScreen::Flush();
    EXPECT_EQ(RowText(TScreen::Buffer(), 24, 0, 40), std::string(40, ' '));
}

// The first item takes 9 of the 14 columns and the second would need 8 more, so it is left out
// whole rather than cut. Column 12, clicked below, is where it would have stood.
TEST_F(StatusLineLayout, ItemsThatDoNotFitAreNotDrawnOrClickable) {
    TRoot root;
    auto* line = root.Insert(std::make_unique<TStatusLine>(
        TRect(0, 24, 14, 25),
        std::vector{TStatusDef(0, 0xFFFF) + TStatusItem{"~F3~ Open", kbF3, cmOpen} +
                    TStatusItem{"~F4~ New", kbF4, cmNew}}));
    TScreen::Flush();
    EXPECT_EQ(RowText(TScreen::Buffer(), 24, 0, 14), " F3 Open      ");
    root.Input = {Mouse(evMouseUp, 12, 24)};
    TEvent e = Mouse(evMouseDown, 12, 24);
    line->HandleEvent(e);
    EXPECT_FALSE(root.Posted);
}

}  // namespace
