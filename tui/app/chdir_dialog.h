// TChDirDialog: the change-directory dialog. It shows the directory tree
// from "/" down to a directory and that directory's sub-directories;
// choosing an entry (Enter, double click, Chdir) lists from there, Revert
// goes back to where the dialog started. OK changes the process's current
// directory to the typed path (relative to the listed directory), and
// refuses with a message when that is not possible.
#pragma once

#include <cstdint>
#include <string>

#include "tui/widgets/dialog.h"

class TInputLine;
class TDirListBox;

// Option bits of TChDirDialog.
enum : uint16_t {
    cdNormal = 0x0000,
    cdNoLoadDir = 0x0001,   // the caller fills it later (SetUpDialog)
    cdHelpButton = 0x0004,  // adds a "Help" button (cmHelp)
};

class TChDirDialog : public TDialog {
public:
    static constexpr int NameMax = 255;

    TChDirDialog(uint16_t options, uint8_t historyId);

    // Shows the directory the dialog started in.
    void SetUpDialog();

    void HandleEvent(TEvent& event) override;
    bool Valid(uint16_t command) override;

    // The dialog changes the directory itself; it has no data record.
    size_t DataSize() override { return 0; }
    void GetData(void*) override {}
    void SetData(const void*) override {}

    std::string StartDir;  // what Revert goes back to
    uint8_t HistoryId;

    TInputLine* DirInput = nullptr;
    TDirListBox* DirList = nullptr;

private:
    void ShowDirectory(const std::string& dir);
};
