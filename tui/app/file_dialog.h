// TFileDialog: the file-open and save-as dialog. The user types a name
// (with a history list) or picks one from the list of the directory it
// shows; typing a directory or a wildcard pattern relists, ".." goes up.
// The dialog ends with cmFileOpen (OK, Open, Enter or a double click on a
// file), cmFileReplace, cmFileClear or cmCancel.
//
// Its data record is the file name, char[256] NUL-terminated: SetData puts
// the proposal in the name field (a pattern such as "*.c;*.h" is listed at
// once), GetData gives the full absolute path that was chosen.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "tui/widgets/dialog.h"

class TFileInputLine;
class TFileList;
class TFileInfoPane;

// Option bits of TFileDialog.
enum : uint16_t {
    fdOKButton = 0x0001,       // "O~K~", cmFileOpen, the default button
    fdOpenButton = 0x0002,     // "~O~pen", cmFileOpen
    fdReplaceButton = 0x0004,  // "~R~eplace", cmFileReplace
    fdClearButton = 0x0008,    // "~C~lear", cmFileClear
    fdHelpButton = 0x0010,     // "Help", cmHelp
    fdNoLoadDir = 0x0100,      // the caller lists the directory (ReadDirectory)
};

class TFileDialog : public TDialog {
public:
    static constexpr int NameMax = 255;  // longest name the field holds
    static constexpr size_t RecordSize = NameMax + 1;

    TFileDialog(std::string_view wildCard, std::string_view title, std::string_view inputName,
                uint16_t options, uint8_t historyId);

    // Lists the process's current directory with the current wildcard.
    void ReadDirectory();
    // The name in the field, made absolute against the listed directory.
    std::string GetFileName() const;

    void HandleEvent(TEvent& event) override;
    // For the ending commands: a pattern or a directory relists and keeps
    // the dialog open; a file name (existing or not) in an existing
    // directory is accepted and remembered in the history.
    bool Valid(uint16_t command) override;

    size_t DataSize() override { return RecordSize; }
    void GetData(void* rec) override;
    void SetData(const void* rec) override;

    std::string Directory;  // listed directory, absolute
    std::string WildCard;   // its wildcard list ("*.c;*.h")
    uint8_t HistoryId;

    TFileInputLine* FileName = nullptr;
    TFileList* FileList = nullptr;
    TFileInfoPane* InfoPane = nullptr;

private:
    // Lists dir with wildCard; on failure keeps the old listing and, when
    // report is set, tells the user.
    bool ChangeTo(const std::string& dir, const std::string& wildCard, bool report = true);
};
