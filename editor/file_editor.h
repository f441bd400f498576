// TFileEditor: the editor bound to one disk file. It reads the whole file
// when it is made, writes it back byte for byte on the save commands
// (keeping the previous version as name.bak when efBackupFiles is set) and
// asks before unsaved changes are lost. Every message goes through the
// dialog hook EditorDialog.
#pragma once

#include <string>
#include <string_view>

#include "editor/editor.h"
#include "editor/file_save.h"

class TFileEditor : public TEditor {
public:
    // An empty name makes an untitled editor; any other name is made
    // absolute and loaded. A failed load leaves the editor empty and not
    // valid, so the framework discards its window.
    TFileEditor(const TRect& bounds, TScrollBar* AHScrollBar, TScrollBar* AVScrollBar,
                TIndicator* AIndicator, std::string_view AFileName);

    // cmValid answers whether the editor was built and loaded; any other
    // command (closing, quitting) asks to save modified text first.
    bool Valid(uint16_t Command) override;
    void HandleEvent(TEvent& Event) override;
    void UpdateCommands() override;

    // Reads FileName into the buffer; false (with the editor empty) when
    // it cannot be read or does not fit. Never waits: a pipe or a socket is
    // refused with a message, a device opens as an empty text.
    bool LoadFile();
    // SaveAs for an untitled editor, else SaveFile.
    bool Save();
    // Asks for a name, then saves under it; the editor takes the new name
    // only when that save succeeded.
    bool SaveAs();
    // Writes the text to FileName (a link's target) so that a failure
    // leaves the old file and its backup as they were; the previous version
    // is kept as a backup when efBackupFiles is set. A failed save keeps
    // the text and Modified. A pipe or a device is never written to.
    bool SaveFile();

    std::string FileName;

private:
    // SaveFile under Name, which the messages show; FileName is not touched.
    bool SaveTo(std::string Name);
    // Reports a failed load (the name in the message, with "not a regular
    // file" when NotAFile) and leaves the editor empty; answers false.
    bool LoadFailed(int16_t Dialog, bool NotAFile);
};
