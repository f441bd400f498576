/*
 * Lets the user pick a directory from a tree or type one, and makes it the process's current
 * directory when cmOK is accepted. Tree and name field are filled together by ShowDirectory, which
 * Revert and Chdir both go through, so they agree until the user types. Choosing a tree entry
 * arrives as the same cmChangeDir command as the button. The change itself happens in Valid, so a
 * failure can keep the dialog open.
 */
#include "tui/app/chdir_dialog.h"

#include <unistd.h>

#include <memory>

#include "tui/app/dir_list_box.h"
#include "tui/app/message_box.h"
#include "tui/app/path_utils.h"
#include "tui/widgets/button.h"
#include "tui/widgets/history.h"
#include "tui/widgets/history_list.h"
#include "tui/widgets/input_line.h"
#include "tui/widgets/label.h"
#include "tui/widgets/scroll_bar.h"

namespace {

constexpr int DialogWidth = 52;
constexpr int DialogHeight = 18;
constexpr int ButtonLeft = 37;
constexpr int ButtonRight = 49;

// The history keeps the directories changed to, not every path that
// passed through the field.
class TChosenDirHistory : public THistory {
public:
    using THistory::THistory;
    void RecordHistory(std::string_view) override {}
};

}  // namespace

TChDirDialog::TChDirDialog(uint16_t options, uint8_t historyId)
    : TDialog(TRect(0, 0, DialogWidth, DialogHeight), "Change Directory"),
      StartDir(CurrentDirectory()),
      HistoryId(historyId) {
    Options |= ofCentered;

    DirInput = Insert(std::make_unique<TInputLine>(TRect(3, 3, 46, 4), NameMax));
    Insert(std::make_unique<TLabel>(TRect(2, 2, 19, 3), "Directory ~n~ame", DirInput));
    Insert(std::make_unique<TChosenDirHistory>(TRect(46, 3, 49, 4), DirInput, historyId));

    // The bar goes in first because the list takes a pointer to it.
    auto* bar = Insert(std::make_unique<TScrollBar>(TRect(34, 6, 35, 16)));
    DirList = Insert(std::make_unique<TDirListBox>(TRect(3, 6, 34, 16), bar));
    Insert(std::make_unique<TLabel>(TRect(2, 5, 19, 6), "Directory ~t~ree", DirList));

    Insert(
        std::make_unique<TButton>(TRect(ButtonLeft, 6, ButtonRight, 8), "O~K~", cmOK, bfDefault));
    Insert(std::make_unique<TButton>(TRect(ButtonLeft, 9, ButtonRight, 11), "~C~hdir", cmChangeDir,
                                     bfNormal));
    Insert(std::make_unique<TButton>(TRect(ButtonLeft, 12, ButtonRight, 14), "~R~evert", cmRevert,
                                     bfNormal));
    if (options & cdHelpButton)
        Insert(std::make_unique<TButton>(TRect(ButtonLeft, 15, ButtonRight, 17), "Help", cmHelp,
                                         bfNormal));

    DirInput->Select();
    if (!(options & cdNoLoadDir)) SetUpDialog();
}

void TChDirDialog::SetUpDialog() {
    ShowDirectory(StartDir);
}

// Overwrites the field as well as the tree, so text typed but not yet accepted is lost.
void TChDirDialog::ShowDirectory(const std::string& dir) {
    DirList->NewDirectory(dir);
    DirInput->SetText(dir);
    DirInput->DrawView();
}

void TChDirDialog::HandleEvent(TEvent& event) {
    TDialog::HandleEvent(event);
    if (event.What != evCommand) return;
    switch (event.Message.Command) {
        case cmRevert:
            ShowDirectory(StartDir);
            ClearEvent(event);
            break;
        case cmChangeDir: {
            // An empty list gives an empty path: the command is still consumed, but the listing
            // stays.
            const std::string dir = DirList->FocusedPath();
            if (!dir.empty()) ShowDirectory(dir);
            ClearEvent(event);
            break;
        }
    }
}

bool TChDirDialog::Valid(uint16_t command) {
    if (command != cmOK) return TDialog::Valid(command);
    if (!TDialog::Valid(command)) return false;
    // With cdNoLoadDir the tree may still be unfilled, and a relative name then counts from
    // StartDir. With /usr listed, typing lib means /usr/lib.
    const std::string base = DirList->Directory().empty() ? StartDir : DirList->Directory();
    const std::string dir = ExpandPath(DirInput->Data, base);
    // chdir(2) takes the path as it is: nothing here goes through a shell.
    if (chdir(dir.c_str()) != 0) {
        MessageBox("Invalid directory: %s", {dir}, mfError | mfOKButton);
        DirInput->Select();
        return false;
    }
    // Reached only after chdir succeeded. The expanded path is stored, so recalling it later does
    // not depend on the directory listed then.
    HistoryAdd(HistoryId, dir);
    return true;
}
