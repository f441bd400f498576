/*
 * Plays scripted keys, commands and mouse events through a menu bar and its boxes, then checks the
 * command that comes out and the screens seen on the way. Run queues the script in TRoot and hands
 * the first event to HandleEvent; the menu's modal loop pulls the rest through GetEvent, and a
 * chosen command comes back through PutEvent. The enabled commands and TScreen are shared state,
 * so the fixture saves and restores the one, and TRoot claims and frees the other. The last tests
 * check item tables and hot letters without a screen.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "tui/app/menu_bar.h"
#include "tui/app/menu_box.h"
#include "tui/core/group.h"
#include "tui/core/palettes.h"
#include "tui/core/screen.h"

namespace {

// The program's own commands (its bar is rebuilt here the way it builds it).
enum : uint16_t {
    cmCalculator = 1005,
    cmCalendar = 1006,
    cmAscii = 1007,
    cmSetMCU = 1008,
    cmSetPort = 1009,
    cmSetFuse = 1010,
    cmSetTermSet = 1011,
    cmCompileMake = 1012,
    cmFlash = 1013,
    cmLinkOption = 1014,
    cmResetMCU = 1015,
    cmRSStart = 1037,
    cmRSStop = 1038,
    cmRSClear = 1039,
    cmAbout = 1060,
    cmIndentMode = 523,
    cmDeep = 900,
};

// The high hex digit is the background and the low one the text colour. Selection changes only the
// background, 0x70 to 0x20 and 0x74 to 0x24, so a disabled item under the highlight comes out as
// 0x28.
constexpr uint8_t aNormal = 0x70, aDisabled = 0x78, aShortcut = 0x74, aSelected = 0x20,
                  aSelShortcut = 0x24;

std::unique_ptr<TMenu> ProgramMenu() {
    // The chain is read from left to right: a TSubMenu starts a new entry of the bar, and the
    // items after it belong to that entry until the next TSubMenu. Calculator carries Alt+R
    // although R is also the hot letter of RS232-Monitor; a test below depends on this clash.
    return (TSubMenu("\xF0") + TMenuItem("~A~scii Chart", cmAscii, kbNoKey) +
            TMenuItem("~C~alculator", cmCalculator, kbAltR, hcNoContext, "Alt-R") +
            TMenuItem("Ca~l~endar", cmCalendar, kbNoKey) + TSubMenu("~F~ile") + StdFileMenuItems() +
            TSubMenu("~E~dit") + StdEditMenuItems() + TMenuLine() +
            TMenuItem("~I~ndent", cmIndentMode, kbNoKey) + TSubMenu("~S~earch") +
            TMenuItem("~F~ind", cmFind, kbNoKey, hcNoContext, "Ctrl+Q+F") +
            TMenuItem("~R~eplace", cmReplace, kbNoKey, hcNoContext, "Ctrl+Q+A") +
            TMenuItem("~S~earch again", cmSearchAgain, kbNoKey, hcNoContext, "Ctrl+L  ") +
            TSubMenu("~C~ompile") +
            TMenuItem("~C~ompile-Build", cmCompileMake, kbF9, hcNoContext, "F9") +
            TMenuItem("~F~lash", cmFlash, kbF8, hcNoContext, "F8") + TMenuLine() +
            TMenuItem("~L~inker", cmLinkOption, kbNoKey) +
            TMenuItem("~P~rogrammer-Port", cmSetPort, kbNoKey) +
            TMenuItem("~M~icrocontroller & Programmer", cmSetMCU, kbNoKey) + TMenuLine() +
            TMenuItem("~R~eset Controller", cmResetMCU, kbNoKey) +
            TMenuItem("F~u~ses", cmSetFuse, kbNoKey) + TSubMenu("~R~S232-Monitor") +
            TMenuItem("~O~pen Monitor", cmRSStart, kbNoKey) +
            TMenuItem("~C~lose Monitor", cmRSStop, kbNoKey) + TMenuLine() +
            TMenuItem("C~l~ear Monitor-Window", cmRSClear, kbNoKey) + TMenuLine() +
            TMenuItem("S~e~ttings", cmSetTermSet, kbNoKey) + TSubMenu("~W~indow") +
            StdWindowMenuItems() + TSubMenu("~I~nfo") + TMenuItem("~A~bout...", cmAbout, kbNoKey))
        .Release();
}

TEvent Key(uint16_t code) {
    TEvent e;
    e.What = evKeyDown;
    e.KeyDown.KeyCode = code;
    return e;
}

TEvent Command(uint16_t cmd) {
    TEvent e;
    e.What = evCommand;
    e.Message.Command = cmd;
    return e;
}

TEvent Mouse(uint16_t what, int x, int y, uint8_t buttons = mbLeftButton) {
    TEvent e;
    e.What = what;
    e.Mouse.Where = {x, y};
    e.Mouse.Buttons = buttons;
    return e;
}

// A screen-filling group that plays the program: it feeds queued input to
// modal loops, keeps one posted event, and snapshots the screen each time
// a loop asks for input. When the queue runs dry it releases the mouse far
// away (which closes any menu); a loop that still wants input is a fault.
class TRoot : public TGroup {
public:
    TRoot() : TGroup(TRect(0, 0, 80, 25)) {
        TScreen::Resize(80, 25);
        TScreen::SetRoot(this);
        SetState(sfExposed | sfSelected, true);
    }
    ~TRoot() override { TScreen::SetRoot(nullptr); }
    TPalette GetPalette() const override { return cpAppColor; }
    void Draw() override {
        TView::Draw();  // a background, so closed menus leave no trace
        TGroup::Draw();
    }

    // The flush comes before the copy, so a frame shows the effect of the events handed out
    // earlier, not of the one about to be returned. A posted event is served ahead of the queue
    // and leaves its slot empty.
    void GetEvent(TEvent& e) override {
        TScreen::Flush();
        Frames.push_back(TScreen::Buffer());
        if (Posted) {
            e = *Posted;
            Posted.reset();
        } else if (!Input.empty()) {
            e = Input.front();
            Input.pop_front();
        } else {
            // Twenty made-up releases are tolerated and the 21st call aborts, because a loop that
            // ignores them would never return to the test. The count is not reset between runs, so
            // after one starved run the later ones in the same test fail too.
            if (++Starved > 20) {
                ADD_FAILURE() << "a modal loop does not end";
                std::abort();
            }
            e = Mouse(evMouseUp, -50, -50);
        }
    }
    // There is one slot, so a second event posted before the first is fetched replaces it.
    void PutEvent(TEvent& e) override { Posted = e; }

    std::deque<TEvent> Input;
    std::optional<TEvent> Posted;
    std::vector<std::vector<TCell>> Frames;
    int Starved = 0;
};

std::string RowOf(const std::vector<TCell>& cells, int y, int x = 0, int w = 80) {
    std::string s;
    // The stride of 80 matches the root's width. Passing the cells in lets the same helper read a
    // stored frame or the live screen buffer.
    for (int i = x; i < x + w; ++i) s += static_cast<char>(CellChar(cells[y * 80 + i]));
    return s;
}
uint8_t AttrOf(const std::vector<TCell>& cells, int x, int y) {
    return CellAttr(cells[y * 80 + x]);
}
// Column of text in row y, -1 when it is not there.
int FindIn(const std::vector<TCell>& cells, int y, const std::string& text) {
    // Only the first match in the row counts. A result of -1 must not be used as a column, since
    // AttrOf would then read the last cell of the row above, so tests assert on it where the text
    // could be absent.
    auto at = RowOf(cells, y).find(text);
    return at == std::string::npos ? -1 : static_cast<int>(at);
}

TCommandSet AllCommands() {
    TCommandSet all;
    all.EnableAll();
    return all;
}

class MenuTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The command set belongs to TView as a whole and not to this fixture. It is saved before
        // everything is enabled, and TearDown puts it back, so a command disabled in one test is
        // not still disabled in the next.
        TView::GetCommands(SavedCommands);
        TView::SetCommands(AllCommands());
        Bar = Root.Insert(std::make_unique<TMenuBar>(TRect(0, 0, 80, 1), ProgramMenu()));
        TScreen::Flush();
    }
    void TearDown() override { TView::SetCommands(SavedCommands); }

    // A fresh bar: menus remember the item used last.
    void ResetBar() {
        // Destroying the old bar leaves Bar dangling until the next line assigns the new one. The
        // new bar is always built from ProgramMenu, so a fixture with another menu can't use this.
        Root.Destroy(Bar);
        Bar = Root.Insert(std::make_unique<TMenuBar>(TRect(0, 0, 80, 1), ProgramMenu()));
        TScreen::Flush();
    }

    // Hands first to the root as the program would, with rest queued, and
    // returns the command the menu posted (0 when none).
    uint16_t Run(TEvent first, std::vector<TEvent> rest = {}) {
        Root.Input.assign(rest.begin(), rest.end());
        // Frame numbers count from the start of the latest run. Clearing also ends the life of
        // references taken from Frame or Frames in an earlier run, so a test must finish with them
        // before it calls Run again.
        Root.Frames.clear();
        Root.HandleEvent(first);
        EXPECT_EQ(Root.Starved, 0) << "the menu did not close by itself";
        EXPECT_TRUE(Root.Input.empty()) << "the menu closed before all input was used";
        uint16_t cmd = 0;
        if (Root.Posted && Root.Posted->What == evCommand) cmd = Root.Posted->Message.Command;
        // An event left here would be served before the queue in the next run and upset its
        // script.
        Root.Posted.reset();
        return cmd;
    }
    const std::vector<TCell>& Frame(size_t i) { return Root.Frames.at(i); }

    TRoot Root;
    TMenuBar* Bar = nullptr;
    TCommandSet SavedCommands;
};

TEST_F(MenuTest, BarDrawsEntriesWithHotLetters) {
    const auto& s = TScreen::Buffer();
    // The entries have one blank on either side of the name, after one leading blank in the row.
    // That puts File in column 5, Edit in 11 and Search in 17; the text ends after 62 columns and
    // 18 blanks fill up the 80.
    EXPECT_EQ(RowOf(s, 0), "  \xF0  File  Edit  Search  Compile  RS232-Monitor  Window  Info " +
                               std::string(18, ' '));
    int file = FindIn(s, 0, "File");
    EXPECT_EQ(AttrOf(s, file, 0), aShortcut);
    EXPECT_EQ(AttrOf(s, file + 1, 0), aNormal);
    EXPECT_EQ(AttrOf(s, 0, 0), aNormal);
}

TEST_F(MenuTest, ItemKeysBecomeTheirCommands) {
    // F6 is bound to this command in the Window menu, so it shows that a key finds its item and is
    // still not consumed when the command is off.
    TView::DisableCommand(cmNext);
    struct Case {
        uint16_t Key;
        uint16_t Expected;
    } cases[] = {
        {kbF9, cmCompileMake},
        {kbF8, cmFlash},
        {kbF3, cmOpen},
        {kbF2, cmSave},
        {kbAltX, cmQuit},
        {kbShiftDel, cmCut},
        {kbCtrlIns, cmCopy},
        {kbShiftIns, cmPaste},
        {kbCtrlDel, cmClear},
        {kbAltBack, cmUndo},
        {kbF5, cmZoom},
        {kbF6, 0},  // cmNext is disabled: the key passes on
        {kbF1, 0},  // bound to nothing
    };
    for (const Case& c : cases) {
        TEvent e = Key(c.Key);
        // No menu is opened here: the event goes to the root by reference, and the bar answers a
        // known key by posting the command and changing What to evNothing.
        Root.HandleEvent(e);
        uint16_t got = Root.Posted ? Root.Posted->Message.Command : 0;
        EXPECT_EQ(got, c.Expected) << "key " << std::hex << c.Key;
        // Handled keys are consumed, others flow on untouched.
        EXPECT_EQ(e.What, c.Expected ? evNothing : evKeyDown) << "key " << std::hex << c.Key;
        // Without this the keys at the end of the table, which post nothing, would be credited
        // with the command of an earlier key.
        Root.Posted.reset();
    }
}

TEST_F(MenuTest, AltROpensTheMonitorMenuNotTheCalculator) {
    // The first Esc closes the box and the second leaves the bar, which is why two are queued and
    // no command results.
    EXPECT_EQ(Run(Key(kbAltR), {Key(kbEsc), Key(kbEsc)}), 0);
    const auto& open = Frame(1);  // after the box appeared
    int rs = FindIn(open, 0, "RS232-Monitor");
    ASSERT_GE(rs, 0);
    EXPECT_EQ(AttrOf(open, rs, 0), aSelShortcut);
    EXPECT_EQ(AttrOf(open, rs + 1, 0), aSelected);
    // The top frame line is in row 1 and the first item in row 2, so the second item, Close
    // Monitor, is in row 3.
    EXPECT_GE(FindIn(open, 3, "Close Monitor"), 0);
    // Closed again: nothing highlighted, box gone.
    TScreen::Flush();
    EXPECT_EQ(AttrOf(TScreen::Buffer(), rs + 1, 0), aNormal);
    EXPECT_EQ(FindIn(TScreen::Buffer(), 3, "Close Monitor"), -1);
}

TEST_F(MenuTest, F10HighlightsTheBarAndEscLeavesIt) {
    EXPECT_EQ(Run(Command(cmMenu), {Key(kbEsc)}), 0);
    // A single frame means that the bar asked for input once, got Esc and ended, with no box
    // running a loop of its own.
    ASSERT_EQ(Root.Frames.size(), 1u);
    const auto& open = Frame(0);
    // The name of this entry has no marked letter, so the sign itself shows the plain highlight
    // and not the shortcut colour.
    EXPECT_EQ(AttrOf(open, 2, 0), aSelected);                // the system menu entry
    EXPECT_EQ(RowOf(open, 1, 0, 10), std::string(10, ' '));  // no box dropped
    TScreen::Flush();
    EXPECT_EQ(AttrOf(TScreen::Buffer(), 2, 0), aNormal);
}

TEST_F(MenuTest, KeyboardChoosesItems) {
    // A box opens on its first usable item, so Alt+F starts on New. Five Downs then pass Open,
    // Save, Save as and Save all and, skipping the line, land on Change dir. With the box open,
    // Left goes from File to the system menu and then wraps to Info, whose only item is About.
    // After Esc the bar stays active without a box: Right moves to Edit, the first Enter opens it
    // and the second takes Undo.
    struct Case {
        const char* Name;
        TEvent First;
        std::vector<TEvent> Rest;
        uint16_t Expected;
    } cases[] = {
        {"down then enter", Key(kbAltF), {Key(kbDown), Key(kbEnter)}, cmOpen},
        {"up wraps to the end", Key(kbAltF), {Key(kbUp), Key(kbEnter)}, cmQuit},
        {"down skips the line",
         Key(kbAltF),
         {Key(kbDown), Key(kbDown), Key(kbDown), Key(kbDown), Key(kbDown), Key(kbEnter)},
         cmChangeDir},
        {"end then home", Key(kbAltF), {Key(kbEnd), Key(kbHome), Key(kbEnter)}, cmNew},
        {"hot letter in the box", Key(kbAltF), {Key('o')}, cmOpen},
        {"upper-case hot letter", Key(kbAltF), {Key('A')}, cmSaveAs},
        {"right moves to the next box",
         Key(kbAltF),
         {Key(kbRight), Key(kbDown), Key(kbEnter)},
         cmCut},
        {"left wraps to the last box",
         Key(kbAltF),
         {Key(kbLeft), Key(kbLeft), Key(kbEnter)},
         cmAbout},
        {"another hot letter of the bar", Key(kbAltF), {Key(kbAltE), Key('c')}, cmCopy},
        {"item key while open", Key(kbAltF), {Key(kbF9)}, cmCompileMake},
        {"F10 then letters", Command(cmMenu), {Key('c'), Key('f')}, cmFlash},
        {"F10, right, down opens",
         Command(cmMenu),
         {Key(kbRight), Key(kbDown), Key(kbEnter)},
         cmNew},
        {"esc closes the box only",
         Key(kbAltF),
         {Key(kbEsc), Key(kbRight), Key(kbEnter), Key(kbEnter)},
         cmUndo},
        {"esc twice leaves", Key(kbAltF), {Key(kbEsc), Key(kbEsc)}, 0},
        {"F10 inside leaves", Key(kbAltF), {Command(cmMenu)}, 0},
        {"status key inside", Key(kbAltF), {Command(cmQuit)}, cmQuit},
        {"system menu by Alt+Space", Key(kbAltSpace), {Key(kbDown), Key(kbEnter)}, cmCalculator},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // A bar kept from the case before would start elsewhere. After "down then enter" the File
        // box would reopen on Open, and Up would then reach New instead of wrapping to Exit.
        ResetBar();
        EXPECT_EQ(Run(c.First, c.Rest), c.Expected);
    }
}

TEST_F(MenuTest, MenusReopenOnTheItemUsedLast) {
    EXPECT_EQ(Run(Key(kbAltE), {Key(kbDown), Key(kbDown), Key(kbEnter)}), cmCopy);
    // Both levels remember. F10 highlights Edit instead of the system menu, and Down opens its box
    // on Copy instead of Undo, so Enter picks Copy again without further moves.
    EXPECT_EQ(Run(Command(cmMenu), {Key(kbDown), Key(kbEnter)}), cmCopy);
}

TEST_F(MenuTest, DisabledItemsAreGreyAndCannotBeChosen) {
    TView::DisableCommand(cmSave);
    TView::DisableCommand(cmTile);
    TView::DisableCommand(cmCascade);
    // Down from Open skips Save; its hot letter does nothing.
    EXPECT_EQ(Run(Key(kbAltF), {Key('s'), Key(kbDown), Key(kbDown), Key(kbEnter)}), cmSaveAs);
    const auto& file = Frame(1);
    int save = FindIn(file, 4, "Save ");
    ASSERT_GE(save, 0);
    // The first letter is the hot one, yet it has the same grey as the rest: a disabled item loses
    // its shortcut colour.
    EXPECT_EQ(AttrOf(file, save, 4), aDisabled);
    EXPECT_EQ(AttrOf(file, save + 1, 4), aDisabled);

    // The window menu opens on the first item that is not grey.
    EXPECT_EQ(Run(Key(kbAltW), {Key(kbEnter)}), cmCloseAll);
    // This frame belongs to the second run; the reference named file is no longer valid from here
    // on.
    const auto& window = Frame(1);
    int tile = FindIn(window, 2, "Tile");
    ASSERT_GE(tile, 0);
    EXPECT_EQ(AttrOf(window, tile, 2), aDisabled);
    EXPECT_EQ(AttrOf(window, FindIn(window, 3, "Cascade"), 3), aDisabled);
    // One column further is the "l", which still lies before the hot letter "o" and so has the
    // plain highlight.
    EXPECT_EQ(AttrOf(window, FindIn(window, 4, "Close all") + 1, 4), aSelected);

    // A key bound to a disabled item passes on.
    TEvent f2 = Key(kbF2);
    Root.HandleEvent(f2);
    EXPECT_EQ(f2.What, evKeyDown);
    EXPECT_FALSE(Root.Posted);
}

TEST_F(MenuTest, BoxLayoutFrameHintsAndShadow) {
    Run(Key(kbAltF), {Key(kbEsc), Key(kbEsc)});
    const auto& s = Frame(1);
    // The box hangs under "File" (its frame in line with the entry's blank).
    EXPECT_EQ(RowOf(s, 1, 3, 19),
              " \xDA\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xBF ");
    EXPECT_EQ(RowOf(s, 3, 3, 19), " \xB3 Open...    F3 \xB3 ");
    EXPECT_EQ(RowOf(s, 7, 3, 19),
              " \xC3\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xB4 ");
    EXPECT_EQ(RowOf(s, 10, 3, 19), " \xB3 Exit    Alt+X \xB3 ");
    EXPECT_EQ(RowOf(s, 11, 3, 19),
              " \xC0\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xD9 ");
    // First item highlighted between the frame lines; frame stays normal.
    EXPECT_EQ(AttrOf(s, 4, 2), aNormal);
    // The highlight covers columns 5 to 19, blanks included, and stops short of the frame in
    // columns 4 and 20. The N of New in column 6 keeps its shortcut colour.
    EXPECT_EQ(AttrOf(s, 5, 2), aSelected);
    EXPECT_EQ(AttrOf(s, 6, 2), aSelShortcut);
    EXPECT_EQ(AttrOf(s, 19, 2), aSelected);
    EXPECT_EQ(AttrOf(s, 20, 2), aNormal);
    // The shadow falls to the right and below.
    EXPECT_EQ(AttrOf(s, 22, 2), TView::ShadowAttr);
    EXPECT_EQ(AttrOf(s, 10, 12), TView::ShadowAttr);
}

TEST_F(MenuTest, MouseOpensTracksAndChooses) {
    const auto& bar = TScreen::Buffer();
    int file = FindIn(bar, 0, "File"), edit = FindIn(bar, 0, "Edit");
    int search = FindIn(bar, 0, "Search");
    // Rows map to items as drawn: row 3 of the File box is Open, row 5 of the Edit box is Copy
    // below Undo, the line and Cut, and row 2 of the Search box is Find. Row 7 of the File box is
    // a line, so the release there chooses nothing, and the Down after it goes on to Change dir in
    // row 8. Column 75 is past the last entry, which ends before column 62.
    struct Case {
        const char* Name;
        TEvent First;
        std::vector<TEvent> Rest;
        uint16_t Expected;
    } cases[] = {
        {"click opens, click on an item chooses",
         Mouse(evMouseDown, file, 0),
         {Mouse(evMouseUp, file, 0), Mouse(evMouseDown, 8, 3), Mouse(evMouseUp, 8, 3)},
         cmOpen},
        {"drag down and release",
         Mouse(evMouseDown, edit, 0),
         {Mouse(evMouseMove, edit, 2), Mouse(evMouseMove, edit + 2, 5),
          Mouse(evMouseUp, edit + 2, 5)},
         cmCopy},
        {"drag along the bar into another menu",
         Mouse(evMouseDown, file, 0),
         {Mouse(evMouseMove, search, 0), Mouse(evMouseMove, search + 2, 2),
          Mouse(evMouseUp, search + 2, 2)},
         cmFind},
        {"release elsewhere closes",
         Mouse(evMouseDown, file, 0),
         {Mouse(evMouseMove, 60, 15), Mouse(evMouseUp, 60, 15)},
         0},
        {"click outside closes",
         Mouse(evMouseDown, file, 0),
         {Mouse(evMouseUp, file, 0), Mouse(evMouseDown, 60, 15)},
         0},
        {"release on a line keeps the box",
         Mouse(evMouseDown, file, 0),
         {Mouse(evMouseMove, 8, 7), Mouse(evMouseUp, 8, 7), Key(kbDown), Key(kbEnter)},
         cmChangeDir},
        {"press on the bar's blank end", Mouse(evMouseDown, 75, 0), {Mouse(evMouseUp, 75, 0)}, 0},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.Name);
        ResetBar();
        EXPECT_EQ(Run(c.First, c.Rest), c.Expected);
    }
}

TEST_F(MenuTest, MouseCannotChooseAGreyItem) {
    TView::DisableCommand(cmSave);
    // Row 4 holds Save. Letting go on it neither chooses nor closes, so the script still needs one
    // Esc for the box and one for the bar.
    EXPECT_EQ(Run(Mouse(evMouseDown, 5, 0),
                  {Mouse(evMouseMove, 8, 4), Mouse(evMouseUp, 8, 4), Key(kbEsc), Key(kbEsc)}),
              0);
    // Hovered, it shows as selected-grey.
    EXPECT_EQ(AttrOf(Root.Frames.at(Root.Frames.size() - 3), 8, 4), 0x28);
}

// A menu with a submenu inside a box.
class NestedMenuTest : public MenuTest {
protected:
    // The base SetUp is not called, because it would insert the program's bar as well. The
    // commands must therefore be saved here, as the inherited TearDown restores them.
    void SetUp() override {
        TView::GetCommands(SavedCommands);
        TView::SetCommands(AllCommands());
        auto menu =
            (TSubMenu("~T~ools") + TMenuItem("~P~lain", cmAbout, kbNoKey) +
             TMenuItem("~M~ore", kbNoKey,
                       NewMenu(std::vector<TMenuItem>() +
                               TMenuItem("~D~eep", cmDeep, kbCtrlF9, hcNoContext, "Ctrl+F9") +
                               TMenuItem("~O~ther", cmCalendar, kbNoKey))))
                .Release();
        Bar = Root.Insert(std::make_unique<TMenuBar>(TRect(0, 0, 80, 1), std::move(menu)));
        TScreen::Flush();
    }
};

TEST_F(NestedMenuTest, SubmenusOpenInsideBoxes) {
    // The box opens on Plain, Down moves to More, the first Enter opens the nested box and the
    // second takes its first item, Deep.
    EXPECT_EQ(Run(Key(kbAltT), {Key(kbDown), Key(kbEnter), Key(kbEnter)}), cmDeep);
    // The last frame was taken just before the second Enter was handed out, while both boxes were
    // still on the screen.
    const auto& s = Root.Frames.back();
    // The first box marks the submenu; the nested box shows its items.
    int more = FindIn(s, 3, "More");
    ASSERT_GE(more, 0);
    EXPECT_EQ(CellChar(s[3 * 80 + 9]), 0x10);
    // More is in row 3 and the nested box has its top frame line in row 4, so its items are in
    // rows 5 and 6.
    EXPECT_GE(FindIn(s, 5, "Deep"), 0);
    EXPECT_GE(FindIn(s, 5, "Ctrl+F9"), 0);

    // Esc closes the nested box only; then the item of the outer box works.
    EXPECT_EQ(Run(Key(kbAltT), {Key('m'), Key(kbEsc), Key(kbUp), Key(kbEnter)}), cmAbout);
    // Keys of nested items work from anywhere, and the mouse reaches them.
    TEvent k = Key(kbCtrlF9);
    Root.HandleEvent(k);
    // This has to be an assertion that stops the test, since the next line reads through the
    // optional.
    ASSERT_TRUE(Root.Posted);
    EXPECT_EQ(Root.Posted->Message.Command, cmDeep);
    Root.Posted.reset();
    // Click Tools, click More, click Other in the nested box (row 6).
    EXPECT_EQ(Run(Mouse(evMouseDown, 2, 0),
                  {Mouse(evMouseUp, 2, 0), Mouse(evMouseDown, 5, 3), Mouse(evMouseUp, 5, 3),
                   Mouse(evMouseDown, 6, 6), Mouse(evMouseUp, 6, 6)}),
              cmCalendar);
}

TEST(MenuData, StandardItemsMatchTheTable) {
    struct Row {
        const char* Name;
        uint16_t Command;
        uint16_t Key;
        const char* Hint;
    };
    auto check = [](const std::vector<TMenuItem>& items, std::vector<Row> rows) {
        // A wrong count leaves only this lambda, so the loop can't run past the shorter list and
        // the other menus are still checked.
        ASSERT_EQ(items.size(), rows.size());
        for (size_t i = 0; i < rows.size(); ++i) {
            SCOPED_TRACE(rows[i].Name);
            EXPECT_EQ(items[i].Name, rows[i].Name);
            EXPECT_EQ(items[i].Command, rows[i].Command);
            EXPECT_EQ(items[i].KeyCode, rows[i].Key);
            EXPECT_EQ(items[i].Param, rows[i].Hint);
        }
    };
    check(StdFileMenuItems(), {{"~N~ew", cmNew, kbNoKey, ""},
                               {"~O~pen...", cmOpen, kbF3, "F3"},
                               {"~S~ave", cmSave, kbF2, "F2"},
                               {"S~a~ve as...", cmSaveAs, kbNoKey, ""},
                               {"Save a~l~l", cmSaveAll, kbNoKey, ""},
                               {"", 0, kbNoKey, ""},
                               {"~C~hange dir...", cmChangeDir, kbNoKey, ""},
                               {"OS shell", cmDosShell, kbNoKey, ""},
                               {"E~x~it", cmQuit, kbAltX, "Alt+X"}});
    // Some keys here are written as numbers and not as kb names, so the codes themselves are
    // pinned. An entry with an empty name and command 0 is a separating line, and its place in the
    // order is checked like that of the others.
    check(StdEditMenuItems(), {{"~U~ndo", cmUndo, 0x0800, ""},
                               {"", 0, kbNoKey, ""},
                               {"Cu~t~", cmCut, 0x0700, "Shift+Del"},
                               {"~C~opy", cmCopy, 0x0400, "Ctrl+Ins"},
                               {"~P~aste", cmPaste, 0x0500, "Shift+Ins"},
                               {"C~l~ear", cmClear, 0x0600, "Ctrl+Del"}});
    check(StdWindowMenuItems(), {{"~T~ile", cmTile, kbNoKey, ""},
                                 {"C~a~scade", cmCascade, kbNoKey, ""},
                                 {"Cl~o~se all", cmCloseAll, kbNoKey, ""},
                                 {"", 0, kbNoKey, ""},
                                 {"~S~ize/Move", cmResize, 0x6200, "Ctrl+F5"},
                                 {"~Z~oom", cmZoom, 0x3F00, "F5"},
                                 {"~N~ext", cmNext, 0x4000, "F6"},
                                 {"~P~revious", cmPrev, 0x5900, "Shift+F6"},
                                 {"~C~lose", cmClose, 0x6A00, "Alt+F3"}});
}

TEST(MenuData, HotLetters) {
    // A marked letter is returned in upper case, here "A" for "~a~". A name of one character is
    // its own hot letter without marks, a longer unmarked name has none, and a tilde without a
    // partner marks nothing.
    EXPECT_EQ(TMenuItem("S~a~ve as...", cmSaveAs, kbNoKey).HotLetter(), 'A');
    EXPECT_EQ(TMenuItem("\xF0", 0, kbNoKey).HotLetter(), '\xF0');
    EXPECT_EQ(TMenuItem("OS shell", cmDosShell, kbNoKey).HotLetter(), 0);
    EXPECT_EQ(TMenuItem("broken~", 1, kbNoKey).HotLetter(), 0);
}

}  // namespace
