// The change-directory dialog: the tree it draws, walking it, Revert, and
// changing the process's directory on OK (or refusing to).
#include "tui/app/chdir_dialog.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "tui/app/desktop.h"
#include "tui/app/dir_list_box.h"
#include "tui/app/path_utils.h"
#include "tui/app/program.h"
#include "tui/widgets/button.h"
#include "tui/widgets/history_list.h"
#include "tui/widgets/input_line.h"
#include "tui/widgets/view_test_util.h"

namespace {

// Drives the change-directory dialog from the outside, by queued keys and clicks, after checking
// its tree builder alone. The fixture creates a small directory tree, moves the process into it
// and puts a desktop on the test screen. Run fills the event queue and executes the dialog modally
// until a command ends it. The tests then compare the name field, the listed directory and the
// process's own directory, which differ until OK is accepted. Since that last one is shared by the
// whole process, it is restored after each test.
constexpr uint8_t HistId = 101;

// Each part of the path becomes one entry, two columns further in than its parent, and the
// subdirectories follow at one common depth. The last subdirectory gets the closing corner, so "a"
// has a tee and "b" a corner. A directory without subdirectories also loses the downward branch
// before its own name. Each entry carries its full path, as the text alone holds just one name.
TEST(DirTree, IndentsThePathAndHangsSubDirectoriesBelow) {
    struct Case {
        const char* Dir;
        std::vector<std::string> Subs;
        std::vector<std::string> Texts;  // UTF-8 for readability
        std::vector<std::string> Paths;
    } cases[] = {
        {"/home/u",
         {"a", "b"},
         {"/", "└─┬home", "  └─┬u", "    ├──a", "    └──b"},
         {"/", "/home", "/home/u", "/home/u/a", "/home/u/b"}},
        {"/home/u", {}, {"/", "└─┬home", "  └──u"}, {"/", "/home", "/home/u"}},
        {"/", {"bin", "usr"}, {"/", "├──bin", "└──usr"}, {"/", "/bin", "/usr"}},
        {"/", {}, {"/"}, {"/"}},
    };
    for (const auto& c : cases) {
        std::vector<TDirTreeEntry> tree = BuildDirTree(c.Dir, c.Subs);
        std::vector<std::string> texts, paths;
        for (const auto& e : tree) {
            std::string utf8;
            // The tree text uses single CP437 bytes for its lines, so it is converted byte by byte
            // before it can match the UTF-8 table.
            for (char ch : e.Text) utf8 += Cp437ToUtf8(static_cast<uint8_t>(ch));
            texts.push_back(utf8);
            paths.push_back(e.Path);
        }
        EXPECT_EQ(texts, c.Texts) << c.Dir;
        EXPECT_EQ(paths, c.Paths) << c.Dir;
    }
}

// Keeps the screen as it stood each time an event was asked for, so the text of a message box can
// be searched after the box has closed.
class TLoggingRoot : public vt::TTestRoot {
public:
    using TTestRoot::TTestRoot;
    void GetEvent(TEvent& event) override {
        // Redraw and record before handing out the event: the next key may be the one that closes
        // the box.
        vt::Redraw();
        for (int y = 0; y < TScreen::Height(); ++y) Seen += vt::Row(y) + "\n";
        TTestRoot::GetEvent(event);
    }
    std::string Seen;
};

std::vector<TEvent> Type(std::string_view s) {
    std::vector<TEvent> out;
    for (char c : s) out.push_back(vt::Key(static_cast<uint8_t>(c)));
    return out;
}

// root/ a/ b/ b/deep/, the process inside root.
class ChDirDialogTest : public ::testing::Test {
protected:
    // The old directory is read before anything changes, so TearDown can return to it. The desktop
    // goes to Screen, which owns it; Desk and TProgram::DeskTop only point at it.
    void SetUp() override {
        OldCwd = CurrentDirectory();
        // mkdtemp writes the final name into this array, so it can't be a string literal.
        char tmpl[] = "/tmp/tolve_cd_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        Root = tmpl;
        // The order matters: "/b" has to exist before "/b/deep" can be made in it.
        for (const char* d : {"/a", "/b", "/b/deep"}) ASSERT_EQ(mkdir((Root + d).c_str(), 0755), 0);
        ASSERT_EQ(chdir(Root.c_str()), 0);
        // The tests count history entries, so strings left by an earlier test must not remain.
        InitHistory();
        Desk = Screen.Insert(std::make_unique<TDeskTop>(TRect(0, 0, 80, 25)));
        TProgram::DeskTop = Desk;
    }
    void TearDown() override {
        // Screen destroys the desktop after TearDown, and the global pointer must not outlive it.
        TProgram::DeskTop = nullptr;
        // Leave the temporary tree before deleting it, or the process would stand in a directory
        // that no longer exists.
        EXPECT_EQ(chdir(OldCwd.c_str()), 0);
        std::filesystem::remove_all(Root);
    }
    uint16_t Run(TChDirDialog& d, const std::vector<std::vector<TEvent>>& input) {
        // Events left over from an earlier run must not reach this one. The input comes in parts
        // so that typed text and single keys can be mixed; they are joined in order.
        Screen.Queue.clear();
        for (const auto& part : input)
            Screen.Queue.insert(Screen.Queue.end(), part.begin(), part.end());
        return Desk->ExecView(&d);
    }
    // The paths of the tree, top to bottom.
    static std::vector<std::string> Paths(const TChDirDialog& d) {
        std::vector<std::string> out;
        for (const auto& e : d.DirList->Entries()) out.push_back(e.Path);
        return out;
    }

    TLoggingRoot Screen{80, 25};
    TDeskTop* Desk = nullptr;
    std::string OldCwd;
    std::string Root;
};

TEST_F(ChDirDialogTest, StartsWithTheCurrentDirectoryFocusedInTheTree) {
    TChDirDialog d(cdNormal, HistId);
    EXPECT_EQ(d.DirInput->Data, Root);
    EXPECT_EQ(d.DirList->Directory(), Root);
    EXPECT_EQ(d.DirList->FocusedPath(), Root);
    const std::vector<std::string> paths = Paths(d);
    // How many ancestors precede the root depends on where it lies, so the two subdirectories are
    // looked up from the end.
    ASSERT_GE(paths.size(), 2u);
    EXPECT_EQ(paths[paths.size() - 2], Root + "/a");
    EXPECT_EQ(paths.back(), Root + "/b");
    EXPECT_EQ(d.DataSize(), 0u);

    TChDirDialog empty(cdNoLoadDir, HistId);
    EXPECT_EQ(empty.DirInput->Data, "");
    EXPECT_EQ(empty.DirList->Range, 0);
}

TEST_F(ChDirDialogTest, OkChangesTheProcessDirectory) {
    struct Case {
        std::string Typed;
        std::string Expected;
    } cases[] = {
        {Root + "/b/deep", Root + "/b/deep"},
        {"a", Root + "/a"},  // relative to the listed directory
        {"b/deep/..", Root + "/b"},
    };
    for (const auto& c : cases) {
        // The case before has moved the process, and a new dialog starts from the current
        // directory.
        ASSERT_EQ(chdir(Root.c_str()), 0);
        TChDirDialog d(cdNormal, HistId);
        EXPECT_EQ(Run(d, {Type(c.Typed), {vt::Key(kbEnter)}}), cmOK) << c.Typed;
        EXPECT_EQ(CurrentDirectory(), c.Expected) << c.Typed;
        // The history keeps the resolved path and not the typed text: "b/deep/.." is stored as the
        // path of b.
        EXPECT_EQ(HistoryStr(HistId, 0), c.Expected) << c.Typed;
    }
}

// The process still stands in root while b is listed. Root has no "deep", so the name resolves
// only if it is joined to the listed directory.
TEST_F(ChDirDialogTest, RelativeNamesFollowTheListedDirectory) {
    TChDirDialog d(cdNormal, HistId);
    // List "b" from the tree, back to the name field (Alt+N), type "deep".
    std::vector<TEvent> keys = {vt::Key(kbTab), vt::Key(kbDown), vt::Key(kbDown), vt::Key(kbEnter),
                                vt::Key(kbAltN)};
    EXPECT_EQ(Run(d, {keys, Type("deep"), {vt::Key(kbEnter)}}), cmOK);
    EXPECT_EQ(CurrentDirectory(), Root + "/b/deep");
}

TEST_F(ChDirDialogTest, MissingDirectoryIsRefusedWithAMessageAndTheDialogStays) {
    TChDirDialog d(cdNormal, HistId);
    // Enter: refused, the box shows; Enter closes it; Esc cancels.
    EXPECT_EQ(Run(d, {Type("nope"), {vt::Key(kbEnter), vt::Key(kbEnter), vt::Key(kbEsc)}}),
              cmCancel);
    // The box has closed by now, so its text is looked for in the recorded screens.
    EXPECT_NE(Screen.Seen.find("Invalid directory:"), std::string::npos);
    EXPECT_NE(Screen.Seen.find(Root + "/nope"), std::string::npos);
    EXPECT_EQ(CurrentDirectory(), Root);
    EXPECT_EQ(HistoryCount(HistId), 0);
}

TEST_F(ChDirDialogTest, ChoosingTreeEntriesAndRevert) {
    // One dialog serves all the runs below. Esc ends the modal loop but keeps the listing, so each
    // run goes on from where the last one stopped.
    TChDirDialog d(cdHelpButton, HistId);
    // Tab into the tree (on root), Down to "a", Down to "b", Enter: b is listed.
    Run(d, {{vt::Key(kbTab), vt::Key(kbDown), vt::Key(kbDown), vt::Key(kbEnter), vt::Key(kbEsc)}});
    EXPECT_EQ(d.DirInput->Data, Root + "/b");
    EXPECT_EQ(d.DirList->Directory(), Root + "/b");
    EXPECT_EQ(Paths(d).back(), Root + "/b/deep");

    // Up to the parent entry and the Chdir button (Alt+C).
    Run(d, {{vt::Key(kbUp), vt::Key(kbAltC), vt::Key(kbEsc)}});
    EXPECT_EQ(d.DirList->Directory(), Root);
    EXPECT_EQ(d.DirInput->Data, Root);

    // Double click on "a" (second-last entry).
    const int aRow = d.DirList->Range - 2 - d.DirList->TopItem;
    const TPoint p = d.DirList->MakeGlobal({2, aRow});
    Run(d, {{vt::MouseDown(p), vt::MouseUp(p), vt::MouseDown(p, true), vt::MouseUp(p),
             vt::Key(kbEsc)}});
    EXPECT_EQ(d.DirList->Directory(), Root + "/a");

    // Revert (Alt+R) goes back to where the dialog started.
    Run(d, {{vt::Key(kbAltR), vt::Key(kbEsc)}});
    EXPECT_EQ(d.DirList->Directory(), Root);
    EXPECT_EQ(d.DirInput->Data, Root);
    // Nothing of this touched the process's directory.
    EXPECT_EQ(CurrentDirectory(), Root);
}

TEST_F(ChDirDialogTest, HelpButtonOnlyWhenAskedFor) {
    // Buttons are found by type and command, so neither their position nor their title matters.
    auto countHelp = [](const TChDirDialog& d) {
        int n = 0;
        for (const auto& v : d.Subviews())
            if (auto* b = dynamic_cast<TButton*>(v.get()); b && b->Command == cmHelp) ++n;
        return n;
    };
    EXPECT_EQ(countHelp(TChDirDialog(cdNormal, HistId)), 0);
    EXPECT_EQ(countHelp(TChDirDialog(cdHelpButton, HistId)), 1);
}

}  // namespace
