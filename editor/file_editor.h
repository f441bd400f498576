// TFileEditor: the editor bound to one disk file. It reads the whole file
// when it is made, writes it back byte for byte on the save commands
// (keeping the previous version as name.bak when efBackupFiles is set) and
// asks before unsaved changes are lost. Every message goes through the
// dialog hook EditorDialog.
#pragma once

#include <string>
#include <string_view>

#include "editor/editor.h"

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
    // it cannot be read or does not fit.
    bool LoadFile();
    // SaveAs for an untitled editor, else SaveFile.
    bool Save();
    // Asks for a name, then saves under it.
    bool SaveAs();
    // Writes the text to FileName, first keeping the old file as a backup
    // when efBackupFiles is set. A failed write keeps Modified.
    bool SaveFile();

    std::string FileName;
};

// The name of the backup file of FileName: its extension replaced by
// ".bak" ("/x/prog.c" -> "/x/prog.bak", "/x/Makefile" -> "/x/Makefile.bak").
std::string BackupFileName(std::string_view FileName);
