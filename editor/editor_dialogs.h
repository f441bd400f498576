// The editor's small dialogs and the records they exchange, and the
// standard dialog hook that shows every editor message and dialog.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "editor/editor_core.h"

class TDialog;

// Data of the find dialog: the text and the option bits (ef*).
struct TFindDialogRec {
    char Find[80 + 1] = {};
    uint16_t Options = 0;
};

// Data of the replace dialog.
struct TReplaceDialogRec {
    char Find[80 + 1] = {};
    char Replace[80 + 1] = {};
    uint16_t Options = 0;
};

// Data of the right-margin dialog: the input line's text.
struct TRightMarginRec {
    char Margin_Position[3 + 1] = {};
};

// Data of the tab-settings dialog: the input line's text.
struct TTabStopRec {
    char Tab_String[Tab_Stop_Length + 1] = {};
};

// Longest line number the go-to-line dialog takes: any line a text can
// have (a 32-bit count has 10 digits).
inline constexpr int JumpLineDigits = 10;

// New modal dialogs, centred, not yet run. The go-to-line dialog exchanges
// a char[JumpLineDigits + 1], the reformat dialog a uint16_t (0 current
// line, 1 entire document).
std::unique_ptr<TDialog> CreateFindDialog();
std::unique_ptr<TDialog> CreateReplaceDialog();
std::unique_ptr<TDialog> JumpLineDialog();
std::unique_ptr<TDialog> ReformDocDialog();
std::unique_ptr<TDialog> RightMarginDialog();
std::unique_ptr<TDialog> TabStopDialog();
// The question about a file changed on disk: Text above the buttons
// Overwrite (cmYes), Reload (cmNo) and Cancel, which is the default.
std::unique_ptr<TDialog> ChangedOnDiskDialog(std::string_view Text);

// Shows what an editor asks for with message boxes, the save-as file
// dialog and the dialogs above, on the application's desktop. Info is, by
// code: a TFindDialogRec* or TReplaceDialogRec*, a std::string* file name
// (read, write, create errors, edSaveModify, edChangedOnDisk, edSaveAs: the
// proposal in, the chosen name out), a TPoint* cursor in screen coordinates
// (edReplacePrompt), the editor's Line_Number as a std::string*
// (edJumpToLine), a uint16_t* (edReformatDocument), a TRightMarginRec* or a
// TTabStopRec*.
uint16_t StdEditorDialog(int16_t Dialog, void* Info);
