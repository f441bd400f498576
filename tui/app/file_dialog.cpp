/*
 * Lets the user type or pick a file name and decides, when the dialog is about to end, whether the
 * text is a file to accept or a place to list. A double click in the list is turned into the
 * command of the OK button, and Valid then sorts the text with ClassifyInput. Patterns,
 * directories and proposals are listed through ChangeTo, which keeps Directory, WildCard, the list
 * and the info pane in step. Relative names count from Directory, the listed one, which can differ
 * from the process's current directory.
 */
#include "tui/app/file_dialog.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "tui/app/file_info_pane.h"
#include "tui/app/file_input_line.h"
#include "tui/app/file_list.h"
#include "tui/app/message_box.h"
#include "tui/app/path_utils.h"
#include "tui/widgets/button.h"
#include "tui/widgets/history.h"
#include "tui/widgets/history_list.h"
#include "tui/widgets/label.h"
#include "tui/widgets/scroll_bar.h"

namespace {

constexpr int DialogWidth = 49;
constexpr int DialogHeight = 19;
constexpr int ButtonLeft = 35;
constexpr int ButtonRight = 46;
constexpr int FirstButtonRow = 3;
constexpr int LastButtonRow = 15;  // the info pane starts below

// The history keeps the chosen full names only, not whatever was in the
// field when the focus left it.
class TChosenNameHistory : public THistory {
public:
    using THistory::THistory;
    void RecordHistory(std::string_view) override {}
};

struct TButtonSpec {
    uint16_t Option;
    std::string_view Title;
    uint16_t Command;
};
// The order here is the order on screen from top to bottom, and the first button wanted becomes
// the default. With no button option set, that is Cancel.
constexpr TButtonSpec ButtonSpecs[] = {
    {fdOKButton, "O~K~", cmFileOpen},
    {fdOpenButton, "~O~pen", cmFileOpen},
    {fdReplaceButton, "~R~eplace", cmFileReplace},
    {fdClearButton, "~C~lear", cmFileClear},
    {0, "Cancel", cmCancel},  // always there
    {fdHelpButton, "Help", cmHelp},
};

void ShowError(std::string_view fmt, const std::string& arg) {
    MessageBox(fmt, {arg}, mfError | mfOKButton);
}

}  // namespace

TFileDialog::TFileDialog(std::string_view wildCard, std::string_view title,
                         std::string_view inputName, uint16_t options, uint8_t historyId)
    : TDialog(TRect(0, 0, DialogWidth, DialogHeight), title),
      Directory(CurrentDirectory()),
      WildCard(wildCard),
      HistoryId(historyId) {
    Options |= ofCentered;

    FileName = Insert(std::make_unique<TFileInputLine>(TRect(3, 3, 31, 4), NameMax));
    Insert(std::make_unique<TLabel>(TRect(2, 2, 3 + CStrLen(inputName), 3), inputName, FileName));
    Insert(std::make_unique<TChosenNameHistory>(TRect(31, 3, 34, 4), FileName, historyId));

    auto* bar = Insert(std::make_unique<TScrollBar>(TRect(3, 14, 34, 15)));
    FileList = Insert(std::make_unique<TFileList>(TRect(3, 6, 34, 14), bar));
    Insert(std::make_unique<TLabel>(TRect(2, 5, 8, 6), "~F~iles", FileList));

    std::vector<const TButtonSpec*> wanted;
    for (const auto& b : ButtonSpecs)
        if (b.Option == 0 || (options & b.Option)) wanted.push_back(&b);
    const int count = static_cast<int>(wanted.size());
    // Buttons are two rows high. Up to four fit with a blank row between them (4 * 3 = 12, at most
    // 14), the last one starting at row 12. A fifth would start at row 15 and run into the info
    // pane, so from five on they are stacked without gaps; six then end at row 15.
    const int step = count * 3 <= LastButtonRow - FirstButtonRow + 2 ? 3 : 2;
    for (int i = 0; i < count; ++i) {
        const int y = FirstButtonRow + i * step;
        Insert(std::make_unique<TButton>(
            TRect(ButtonLeft, y, ButtonRight, y + 2), wanted[static_cast<size_t>(i)]->Title,
            wanted[static_cast<size_t>(i)]->Command, i == 0 ? bfDefault : bfNormal));
    }

    InfoPane = Insert(std::make_unique<TFileInfoPane>(TRect(1, 16, DialogWidth - 1, 18)));

    FileName->Select();
    if (!(options & fdNoLoadDir)) ReadDirectory();
}

void TFileDialog::ReadDirectory() {
    const std::string dir = CurrentDirectory();
    TDirListing l = ListDirectory(dir, SplitWildCards(WildCard));
    // Even an unreadable start leaves a usable dialog: the user can type.
    Directory = dir;
    FileList->NewList(std::move(l.Entries));
    InfoPane->SetPath(Directory, WildCard);
    // Text already in the field stays, such as a proposal set before a late call under
    // fdNoLoadDir.
    if (FileName->Data.empty()) FileName->SetText(WildCard);
}

bool TFileDialog::ChangeTo(const std::string& dir, const std::string& wildCard, bool report) {
    TDirListing l = ListDirectory(dir, SplitWildCards(wildCard));
    // The listing is made before any member changes, so returning here leaves the dialog as it
    // was.
    if (l.Error) {
        if (report)
            ShowError(IsDirectory(dir) ? "Cannot read directory: %s" : "Invalid directory: %s",
                      dir);
        return false;
    }
    // Saved before it is overwritten, for the test below: going from /usr/lib to /usr puts the
    // focus on lib.
    const std::string left = Directory;
    Directory = dir;
    // wildCard may refer to this very member, as when Valid passes WildCard; the assignment then
    // changes nothing.
    WildCard = wildCard;
    FileList->NewList(std::move(l.Entries));
    // Going up lands on the directory just left, as file managers do.
    if (DirOfPath(left) == dir) FileList->FocusName(NameOfPath(left));
    InfoPane->SetPath(Directory, WildCard);
    return true;
}

std::string TFileDialog::GetFileName() const {
    return ExpandPath(FileName->Data, Directory);
}

void TFileDialog::HandleEvent(TEvent& event) {
    TDialog::HandleEvent(event);
    if (event.What == evCommand) {
        switch (event.Message.Command) {
            case cmFileOpen:
            case cmFileReplace:
            case cmFileClear:
                // The command becomes the dialog's result, which lets the caller tell open,
                // replace and clear apart.
                EndModal(event.Message.Command);
                ClearEvent(event);
                break;
        }
    } else if (event.What == evBroadcast && event.Message.Command == cmFileDoubleClicked) {
        // The field already holds the chosen entry: OK decides what it is.
        TEvent e;
        e.What = evCommand;
        e.Message.Command = cmFileOpen;
        // Posted as a new event instead of ending the dialog here, so a double click takes the
        // same route as the button.
        PutEvent(e);
        ClearEvent(event);
    }
}

bool TFileDialog::Valid(uint16_t command) {
    // These commands do not depend on the typed name, so an empty or wrong field cannot prevent
    // cancelling.
    if (command == cmValid || command == cmCancel || command == cmHelp)
        return TDialog::Valid(command);
    if (!TDialog::Valid(command)) return false;
    const std::string typed = FileName->Data;
    switch (ClassifyInput(typed, Directory)) {
        case TPathKind::Empty:
            FileName->Select();
            return false;
        case TPathKind::Pattern: {
            TPatternInput p = SplitPatternInput(typed, Directory);
            if (ChangeTo(p.Directory, p.WildCard)) FileName->SetText(WildCard);
            FileName->Select();
            return false;
        }
        case TPathKind::Directory: {
            const bool inField = (FileName->State & sfSelected) != 0;
            // In the field a name that stayed would lead one level deeper
            // on the next Enter; the list shows its own entry instead.
            if (ChangeTo(ExpandPath(typed, Directory), WildCard) && inField)
                FileName->SetText(WildCard);
            return false;
        }
        case TPathKind::File: {
            const std::string name = GetFileName();
            // Only the directory has to exist. The file itself may be new, as save-as needs.
            if (!IsDirectory(DirOfPath(name))) {
                ShowError("Invalid directory: %s", DirOfPath(name));
                FileName->Select();
                return false;
            }
            // The full path is stored, so the entry still means the same file when another
            // directory is listed.
            HistoryAdd(HistoryId, name);
            return true;
        }
    }
    return false;
}

void TFileDialog::GetData(void* rec) {
    const std::string name = GetFileName();
    // At most 255 bytes are copied, so the fill below writes at least one zero and the record ends
    // in NUL. A longer path is cut. rec must have room for RecordSize bytes.
    const size_t n = std::min(name.size(), static_cast<size_t>(NameMax));
    auto* out = static_cast<char*>(rec);
    std::memcpy(out, name.data(), n);
    std::memset(out + n, 0, RecordSize - n);
}

void TFileDialog::SetData(const void* rec) {
    const auto* in = static_cast<const char*>(rec);
    // The bounded length keeps the read within the record even when it holds no NUL.
    const std::string proposal(in, strnlen(in, NameMax));
    FileName->SetText(proposal);
    if (IsWildCard(proposal)) {
        // A proposal comes from the program, not from typing, so a failed listing raises no
        // message and leaves the proposal in the field.
        TPatternInput p = SplitPatternInput(proposal, Directory);
        if (ChangeTo(p.Directory, p.WildCard, false)) FileName->SetText(WildCard);
    } else if (proposal.find('/') != std::string::npos) {
        // Save-as proposes the current full name: show where it lives.
        const std::string dir = DirOfPath(ExpandPath(proposal, Directory));
        // A directory already listed is not read again. After a relisting the proposal is set once
        // more, so the field ends up with it whatever the new list did there.
        if (dir != Directory && ChangeTo(dir, WildCard, false)) FileName->SetText(proposal);
    }
    FileName->Select();
}
