// The file dialog on a real directory tree: typing names, paths and
// patterns, walking the list with keys and mouse, the info pane and the
// data record.
#include "tui/app/file_dialog.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "tui/app/desktop.h"
#include "tui/app/file_info_pane.h"
#include "tui/app/file_input_line.h"
#include "tui/app/file_list.h"
#include "tui/app/path_utils.h"
#include "tui/app/program.h"
#include "tui/widgets/button.h"
#include "tui/widgets/history_list.h"
#include "tui/widgets/utf8_cells.h"
#include "tui/widgets/view_test_util.h"

namespace {

// SetUp calls InitHistory, so a test that counts entries under this id sees only what its own
// dialogs stored.
constexpr uint8_t HistId = 42;

// A root that also keeps what the screen showed each time a modal loop
// asked for input, so message boxes can be read after they closed.
class TLoggingRoot : public vt::TTestRoot {
public:
    using TTestRoot::TTestRoot;
    // The screen is redrawn and copied before the base class hands out the next event, because
    // that event may be the one that closes a box. Reading the screen after the loop would come
    // too late.
    void GetEvent(TEvent& event) override {
        vt::Redraw();
        for (int y = 0; y < TScreen::Height(); ++y) Seen += vt::Row(y) + "\n";
        TTestRoot::GetEvent(event);
    }
    // Grows through the whole test and is not emptied between runs. The newline after each screen
    // row keeps a search from matching across two rows.
    std::string Seen;
};

// Makes one key event per byte, so it suits ASCII input; a multi-byte character would arrive as
// several keys. The cast keeps bytes above 127 from turning negative.
std::vector<TEvent> Type(std::string_view s) {
    std::vector<TEvent> out;
    for (char c : s) out.push_back(vt::Key(static_cast<uint8_t>(c)));
    return out;
}

// root/ main.c io.h notes.txt sub/inner.c Alpha/, the process inside it,
// and a desktop for the message boxes.
class FileDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Must be read before the chdir below, since TearDown goes back to it.
        OldCwd = CurrentDirectory();
        // A writable array, because mkdtemp puts the final name into it in place.
        char tmpl[] = "/tmp/tolve_fd_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        Root = tmpl;
        // Each temporary stream closes at the end of its statement, so the files are complete
        // before any dialog lists them. The nine bytes written here are the size the info pane
        // test looks for.
        std::ofstream(Root + "/main.c") << "int main;";
        std::ofstream(Root + "/io.h") << "io";
        std::ofstream(Root + "/notes.txt") << "n";
        ASSERT_EQ(mkdir((Root + "/sub").c_str(), 0755), 0);
        ASSERT_EQ(mkdir((Root + "/Alpha").c_str(), 0755), 0);
        std::ofstream(Root + "/sub/inner.c") << "x";
        ASSERT_EQ(chdir(Root.c_str()), 0);
        InitHistory();
        // Screen takes ownership; Desk and TProgram::DeskTop only borrow the pointer.
        Desk = Screen.Insert(std::make_unique<TDeskTop>(TRect(0, 0, 80, 25)));
        TProgram::DeskTop = Desk;
    }
    // The global pointer is cleared while the desktop still exists, since Screen is destroyed
    // after TearDown. The process leaves the tree before it is deleted, and EXPECT instead of
    // ASSERT lets the removal go ahead even if chdir fails.
    void TearDown() override {
        TProgram::DeskTop = nullptr;
        EXPECT_EQ(chdir(OldCwd.c_str()), 0);
        std::filesystem::remove_all(Root);
    }

    std::unique_ptr<TFileDialog> Make(uint16_t options = fdOKButton | fdOpenButton) {
        return std::make_unique<TFileDialog>("*.c;*.h", "Open file", "~F~ile name", options,
                                             HistId);
    }
    // Runs d modally on the desktop with the queued input.
    uint16_t Run(TFileDialog& d, const std::vector<std::vector<TEvent>>& input) {
        // Appends to the queue, so events left from an earlier run would be handled first. A test
        // that runs a dialog twice has to clear or replace the queue if something may be left in
        // it.
        for (const auto& part : input)
            Screen.Queue.insert(Screen.Queue.end(), part.begin(), part.end());
        // The caller keeps ownership, so the dialog can be examined afterwards and run again in
        // the state it was left in.
        return Desk->ExecView(&d);
    }
    static std::vector<std::string> Names(const TFileDialog& d) {
        std::vector<std::string> out;
        for (const auto& e : d.FileList->Entries()) out.push_back(e.Name);
        return out;
    }

    TLoggingRoot Screen{80, 25};
    TDeskTop* Desk = nullptr;
    std::string OldCwd;
    std::string Root;
};

TEST_F(FileDialogTest, ListsCurrentDirectoryAndStartsInTheNameField) {
    auto d = Make();
    EXPECT_EQ(d->Directory, Root);
    // Directories come before files and are listed whatever the pattern; notes.txt matches neither
    // pattern and is missing.
    EXPECT_EQ(Names(*d), (std::vector<std::string>{"..", "Alpha", "sub", "io.h", "main.c"}));
    EXPECT_EQ(d->FileName->Data, "*.c;*.h");
    EXPECT_EQ(d->Current, d->FileName);
    EXPECT_EQ(d->DataSize(), 256u);
}

TEST_F(FileDialogTest, TypedNameAndEnterEndsWithFullPathEvenWhenNew) {
    auto d = Make();
    EXPECT_EQ(Run(*d, {Type("new.c"), {vt::Key(kbEnter)}}), cmFileOpen);
    char rec[256];
    // Filled with a non-zero byte, so the string comparison holds only if GetData writes the
    // terminator itself.
    std::memset(rec, 'x', sizeof rec);
    d->GetData(rec);
    EXPECT_STREQ(rec, (Root + "/new.c").c_str());
    EXPECT_EQ(d->GetFileName(), Root + "/new.c");
    // Only the chosen full name goes into the history.
    ASSERT_EQ(HistoryCount(HistId), 1);
    EXPECT_EQ(HistoryStr(HistId, 0), Root + "/new.c");
}

TEST_F(FileDialogTest, TypedDirectoryThenNameWalksDownAndEnds) {
    auto d = Make();
    // Both names go through a single modal run: the first Enter only changes the directory, the
    // second ends the dialog.
    EXPECT_EQ(Run(*d, {Type("sub"), {vt::Key(kbEnter)}, Type("inner.c"), {vt::Key(kbEnter)}}),
              cmFileOpen);
    EXPECT_EQ(d->Directory, Root + "/sub");
    EXPECT_EQ(d->GetFileName(), Root + "/sub/inner.c");
}

TEST_F(FileDialogTest, TypedPatternsRelistAndKeepTheDialogOpen) {
    struct Case {
        const char* Typed;
        std::string Dir;
        const char* Wild;
        std::vector<std::string> Names;
    } cases[] = {
        {"*.txt", "", "*.txt", {"..", "Alpha", "sub", "notes.txt"}},
        {"sub/*.c", "/sub", "*.c", {"..", "inner.c"}},
        {"Alpha/*.c;*.h", "/Alpha", "*.c;*.h", {".."}},
        {"../*.c", "/..", "*.c", {}},  // the parent: it holds our tree
    };
    for (const auto& c : cases) {
        auto d = Make();
        // The Esc behind Enter shows that the dialog stayed open: had Enter ended it, the result
        // would not be cmCancel.
        EXPECT_EQ(Run(*d, {Type(c.Typed), {vt::Key(kbEnter), vt::Key(kbEsc)}}), cmCancel)
            << c.Typed;
        EXPECT_EQ(d->Directory, ExpandPath(Root + c.Dir)) << c.Typed;
        EXPECT_EQ(d->WildCard, c.Wild) << c.Typed;
        EXPECT_EQ(d->FileName->Data, c.Wild) << c.Typed;
        EXPECT_EQ(d->InfoPane->WildCard, c.Wild) << c.Typed;
        const std::vector<std::string> names = Names(*d);
        // An empty list marks the parent case. Other entries in that directory are outside the
        // test's control, so only the name of the test's own tree is looked for.
        if (c.Names.empty()) {
            EXPECT_NE(std::find(names.begin(), names.end(), NameOfPath(Root)), names.end());
        } else {
            EXPECT_EQ(names, c.Names) << c.Typed;
        }
    }
}

TEST_F(FileDialogTest, EnterOnListEntriesChangesDirectoryAndUpReturnsToIt) {
    auto d = Make();
    // Tab into the list: "..", "Alpha", "sub" -> Down twice lands on "sub".
    Screen.Queue = {vt::Key(kbTab), vt::Key(kbDown), vt::Key(kbDown)};
    Screen.Queue.push_back(vt::Key(kbEsc));
    // This run is cancelled just to read the name field while "sub" is focused. The later runs use
    // the same dialog and need no Tab, because the list is still current.
    Desk->ExecView(d.get());
    EXPECT_EQ(d->FileName->Data, "sub/");  // the focused entry is copied

    Screen.Queue = {vt::Key(kbEnter), vt::Key(kbEsc)};
    EXPECT_EQ(Desk->ExecView(d.get()), cmCancel);
    EXPECT_EQ(d->Directory, Root + "/sub");
    EXPECT_EQ(Names(*d), (std::vector<std::string>{"..", "inner.c"}));

    // ".." is focused first; Enter goes up and lands on "sub" again.
    Screen.Queue = {vt::Key(kbEnter), vt::Key(kbEsc)};
    Desk->ExecView(d.get());
    EXPECT_EQ(d->Directory, Root);
    // Stops the test here, as the next line dereferences the pointer.
    ASSERT_NE(d->FileList->FocusedEntry(), nullptr);
    EXPECT_EQ(d->FileList->FocusedEntry()->Name, "sub");

    // Enter on a file ends the dialog with it.
    Screen.Queue = {vt::Key(kbCtrlPgDn), vt::Key(kbEnter)};
    // Back in the root the last entry is main.c, after "..", "Alpha", "sub" and "io.h", so the
    // jump to the end of the list lands on it.
    EXPECT_EQ(Desk->ExecView(d.get()), cmFileOpen);
    EXPECT_EQ(d->GetFileName(), Root + "/main.c");
}

TEST_F(FileDialogTest, LettersInTheListJumpToMatchingNames) {
    auto d = Make();
    Screen.Queue = {vt::Key(kbTab), vt::Key('m'), vt::Key(kbEsc)};
    Desk->ExecView(d.get());
    EXPECT_EQ(d->FileList->FocusedEntry()->Name, "main.c");
    // Two letters narrow the search to one name. The "m" of the first run must not count any more,
    // since no name starts with "mio".
    Screen.Queue = {vt::Key('i'), vt::Key('o'), vt::Key(kbEsc)};
    Desk->ExecView(d.get());
    EXPECT_EQ(d->FileList->FocusedEntry()->Name, "io.h");
}

TEST_F(FileDialogTest, DoubleClickOpensDirectoriesAndChoosesFiles) {
    auto d = Make();
    Screen.Queue = {vt::Key(kbEsc)};
    Desk->ExecView(d.get());  // places the dialog, so its cells are known
    // Rows count from 0: ".." is 0, "Alpha" 1 and "sub" 2. The point is in screen coordinates, as
    // mouse events need.
    const TPoint sub = d->FileList->MakeGlobal({1, 2});
    auto dbl = [](TPoint p) {
        // A double click is a plain press and release followed by a second press that carries the
        // double flag.
        return std::vector<TEvent>{vt::MouseDown(p), vt::MouseUp(p), vt::MouseDown(p, true),
                                   vt::MouseUp(p)};
    };
    std::vector<TEvent> q = dbl(sub);
    q.push_back(vt::Key(kbEsc));
    EXPECT_EQ(Run(*d, {q}), cmCancel);
    EXPECT_EQ(d->Directory, Root + "/sub");

    // In sub: "..", "inner.c".
    Screen.Queue.clear();
    // The argument is worked out before the dialog runs again, from the place the previous run
    // gave it.
    EXPECT_EQ(Run(*d, {dbl(d->FileList->MakeGlobal({1, 1}))}), cmFileOpen);
    EXPECT_EQ(d->GetFileName(), Root + "/sub/inner.c");
}

TEST_F(FileDialogTest, ButtonsFollowTheOptions) {
    struct Case {
        uint16_t Options;
        std::vector<std::string> Titles;
    } cases[] = {
        {fdOKButton, {"O~K~", "Cancel"}},
        {fdOKButton | fdOpenButton, {"O~K~", "~O~pen", "Cancel"}},
        {fdOpenButton | fdReplaceButton | fdClearButton | fdHelpButton,
         {"~O~pen", "~R~eplace", "~C~lear", "Cancel", "Help"}},
    };
    for (const auto& c : cases) {
        auto d = Make(c.Options);
        std::vector<std::string> titles;
        std::vector<TButton*> buttons;
        // Subviews run front to back; buttons were inserted top to bottom.
        for (auto it = d->Subviews().rbegin(); it != d->Subviews().rend(); ++it)
            if (auto* b = dynamic_cast<TButton*>(it->get())) buttons.push_back(b);
        for (auto* b : buttons) {
            titles.push_back(b->Title);
            // B.Y is the first row below the button, so equality means that it ends directly above
            // the info pane.
            EXPECT_LE(b->GetBounds().B.Y, d->InfoPane->Origin.Y) << b->Title;
        }
        // Cancel has no option of its own: it appears in every case, after the chosen commands and
        // before Help.
        EXPECT_EQ(titles, c.Titles);
        ASSERT_FALSE(buttons.empty());
        // Whichever button comes first is the default one, so in the last case it is Open and not
        // OK.
        EXPECT_TRUE(buttons.front()->Flags & bfDefault);
    }
}

TEST_F(FileDialogTest, ReplaceAndClearEndTheDialogWithTheirCommands) {
    for (auto [key, cmd] : {std::pair{kbAltR, cmFileReplace}, std::pair{kbAltC, cmFileClear}}) {
        auto d = Make(fdOKButton | fdReplaceButton | fdClearButton);
        // The Alt keys are sent while the name field has the focus, so the buttons must answer
        // without being selected first.
        EXPECT_EQ(Run(*d, {Type("a.c"), {vt::Key(key)}}), cmd);
        EXPECT_EQ(d->GetFileName(), Root + "/a.c");
    }
}

TEST_F(FileDialogTest, NameInAMissingDirectoryIsRefusedWithAMessage) {
    auto d = Make();
    // The message box takes the first Enter, Esc then cancels the dialog.
    EXPECT_EQ(Run(*d, {Type("nope/x.c"), {vt::Key(kbEnter), vt::Key(kbEnter), vt::Key(kbEsc)}}),
              cmCancel);
    // The box is long closed by now; its text survives only in the screen log.
    EXPECT_NE(Screen.Seen.find("Invalid directory:"), std::string::npos);
    EXPECT_NE(Screen.Seen.find(Root + "/nope"), std::string::npos);
    EXPECT_EQ(d->Directory, Root);
    // A refused name must not reach the history.
    EXPECT_EQ(HistoryCount(HistId), 0);
}

TEST_F(FileDialogTest, EmptyNameKeepsTheDialogOpen) {
    auto d = Make();
    // Select all and delete, then Enter: nothing happens until Esc.
    EXPECT_EQ(Run(*d, {{vt::Key(kbDel), vt::Key(kbEnter), vt::Key(kbEsc)}}), cmCancel);
    EXPECT_EQ(d->Directory, Root);
}

TEST_F(FileDialogTest, SetDataProposalsAndGetDataRecord) {
    struct Case {
        std::string Proposal;
        std::string Dir;    // listed afterwards
        std::string Field;  // in the name field afterwards
    } cases[] = {
        {"*.c;*.h", Root, "*.c;*.h"},
        {"sub/*.c", Root + "/sub", "*.c"},
        {Root + "/sub/inner.c", Root + "/sub", Root + "/sub/inner.c"},
        {"plain.c", Root, "plain.c"},
        {"/no/such/dir/x.c", Root, "/no/such/dir/x.c"},
    };
    for (const auto& c : cases) {
        auto d = Make();
        char rec[256] = {};
        // The record is zeroed and one byte is held back, so it stays terminated whatever the
        // length of the proposal.
        std::strncpy(rec, c.Proposal.c_str(), sizeof rec - 1);
        d->SetData(rec);
        EXPECT_EQ(d->Directory, c.Dir) << c.Proposal;
        EXPECT_EQ(d->FileName->Data, c.Field) << c.Proposal;
        d->GetData(rec);
        // GetData resolves the field against the listed directory: "plain.c" becomes Root +
        // "/plain.c", while an absolute path is kept as it is.
        EXPECT_EQ(std::string(rec), ExpandPath(c.Field, c.Dir)) << c.Proposal;
    }
}

TEST_F(FileDialogTest, DataRecordNeverOverflows) {
    auto d = Make();
    std::string longName(300, 'a');
    char rec[256];
    std::memset(rec, 'a', sizeof rec);  // no NUL anywhere
    d->SetData(rec);
    // SetData has to stop by itself after 255 characters, which leaves one byte of the 256-byte
    // record for the terminator.
    EXPECT_EQ(d->FileName->Data.size(), 255u);
    d->FileName->SetText(longName);
    // One byte longer than the record: the '#' behind it shows any write past the end.
    char out[257];
    out[256] = '#';
    d->GetData(out);
    EXPECT_EQ(out[255], '\0');
    EXPECT_EQ(out[256], '#');
    // Even 255 characters of the name, put behind the 20 of Root and a slash, make 276, so the
    // record must come out cut and completely filled.
    EXPECT_EQ(std::strlen(out), 255u);
}

TEST_F(FileDialogTest, InfoPaneShowsPathPatternAndFocusedEntry) {
    // Inserted instead of run modally, so the focus can be set directly; the desktop owns the
    // dialog and d is borrowed.
    auto* d = Desk->Insert(Make());
    d->FileList->FocusName("main.c");
    vt::Redraw();
    const TPoint pane = d->InfoPane->MakeGlobal({0, 0});
    const std::string row0 = vt::Text(pane.X, pane.Y, d->InfoPane->Size.X);
    const std::string row1 = vt::Text(pane.X, pane.Y + 1, d->InfoPane->Size.X);
    EXPECT_NE(row0.find(Root + "/*.c;*.h"), std::string::npos) << row0;
    // The name starts in column 1, after one blank.
    EXPECT_EQ(row1.substr(0, 8), " main.c ") << row1;
    EXPECT_NE(row1.find(" 9  "), std::string::npos) << row1;  // "int main;" is 9 bytes
    EXPECT_EQ(d->FileName->Data, "*.c;*.h");  // the field is selected: it keeps its text

    d->FileList->FocusName("sub");
    vt::Redraw();
    EXPECT_NE(vt::Text(pane.X, pane.Y + 1, d->InfoPane->Size.X).find("Directory"),
              std::string::npos);
}

TEST(FileInfoPane, LineFormats) {
    TDirEntry e{"main.c", false, 1234, 0};
    std::tm tm{};
    tm.tm_year = 2024 - 1900;
    // Months count from 0, so 2 is March.
    tm.tm_mon = 2;
    tm.tm_mday = 5;
    tm.tm_hour = 14;
    tm.tm_min = 7;
    tm.tm_isdst = -1;
    // mktime takes the fields as local time, and the -1 above lets it work out daylight saving.
    // The expected 14:07 therefore does not depend on the time zone of the machine.
    e.Time = std::mktime(&tm);
    std::string line = FormatEntryLine(e, 45);
    EXPECT_EQ(line.size(), 45u);
    EXPECT_EQ(line.substr(0, 6), "main.c");
    EXPECT_TRUE(line.ends_with(" 1234  Mar  5, 2024  14:07")) << line;

    // Too narrow for the details: the name wins.
    EXPECT_EQ(FormatEntryLine({"a_rather_long_name.c", false, 1, 0}, 20), "a_rather_long_name.c");
    // At width 20 the name just fits and the details are dropped; at 8 the name itself is cut.
    EXPECT_EQ(FormatEntryLine({"a_rather_long_name.c", false, 1, 0}, 8), "a_rather");

    EXPECT_EQ(FormatPathLine("/p", "*.c", 20), "/p/*.c");
    // The whole line would take 21 columns. Leading directories give way to "...", and the result
    // fills the 12 columns exactly.
    EXPECT_EQ(FormatPathLine("/a/very/long/path", "*.c", 12), ".../path/*.c");
    EXPECT_EQ(FormatPathLine("/", "*.c", 12), "/*.c");

    // UTF-8 names are measured in cells: the details stay right-aligned.
    const std::string wide = FormatEntryLine({"d\u00e4tei \u4e2d.c", false, 7, e.Time}, 45);
    // Bytes and cells differ here: the umlaut has 2 bytes in 1 cell and the Chinese character 3
    // bytes in 2 cells, so a line of 45 cells is 47 bytes long.
    EXPECT_EQ(Utf8Cells(wide), 45);
    EXPECT_TRUE(wide.starts_with("d\u00e4tei \u4e2d.c ")) << wide;
    EXPECT_TRUE(wide.ends_with(" 7  Mar  5, 2024  14:07")) << wide;
    // Each of these characters is 2 cells wide. Two take 4 cells and a third would need 6, so the
    // fifth cell stays unused instead of holding half a character.
    EXPECT_EQ(FormatEntryLine({"\u4e2d\u6587\u4e2d\u6587.c", false, 1, 0}, 5), "\u4e2d\u6587");
    EXPECT_EQ(FormatPathLine("/h\u00e4user/\u4e2d\u6587", "*.c", 12), ".../\u4e2d\u6587/*.c");
}

}  // namespace
