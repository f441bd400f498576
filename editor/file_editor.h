// TFileEditor: the editor bound to one disk file. It reads the whole file
// when it is made, writes it back byte for byte on the save commands
// (keeping the previous version as name.bak when efBackupFiles is set) and
// asks before unsaved changes are lost. Every message goes through the
// dialog hook EditorDialog.
#pragma once

#include <memory>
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
    // Becoming active (the window came to the front) makes the next
    // CheckDiskWhenDue look at the file.
    void SetState(uint16_t AState, bool Enable) override;

    // When another program changed the file since it was read or saved, an
    // unmodified text is read again at once and a modified one asks
    // edChangedOnDisk. An outside version the user chose to keep away from
    // (Cancel) is not asked about again here, only on the next save; a file
    // deleted on disk is not mentioned.
    void CheckDisk();
    // CheckDisk, once after each time the editor became active. The
    // application calls this when it is idle, so that the question never
    // comes in the middle of a change of focus.
    void CheckDiskWhenDue();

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
    // When another program changed the file since it was read or saved,
    // edChangedOnDisk asks first (an unmodified text is read again without
    // asking); only Overwrite writes, and only a save that wrote answers true,
    // or the silent re-read, after which text and file agree.
    bool SaveFile();

    std::string FileName;

    // A large file shows its first screen at once and is read on in slices
    // from the idle loop (LoadMore). Until it is whole the text holds the
    // whole lines read so far: the cursor keys and the mouse move over
    // them, and every other key and command waits, in order, for the end.
    static constexpr uint64_t LoadInSlicesFrom = uint64_t{8} << 20;
    static constexpr uint32_t LoadSlice = uint32_t{16} << 20;
    bool Loading() const { return Load != nullptr; }
    // Reads the next slice; false once the text is whole (or the read
    // failed, which has been reported: the text keeps what was read).
    bool LoadMore();
    // How much of the file is read, 0..100.
    int LoadedPercent() const;
    ~TFileEditor() override;

protected:
    std::string LineEndNote() const override;

private:
    struct TLoad;
    std::unique_ptr<TLoad> Load;
    // Adopts what has been read: the whole lines of it, or all of it at the end.
    void AdoptLoaded();
    void FinishLoad();

    enum class TDiskAnswer { Unchanged, Overwrite, Reload, Cancel };
    // Compares the file on disk with OnDisk and asks when it changed;
    // OnSave asks again about a version declined before.
    TDiskAnswer AskAboutDisk(bool OnSave);
    // Reads the file again, keeping the cursor's line and column (as far as
    // the new text reaches); when that fails the text is put back as it was
    // (the failure has been reported).
    bool Reload();
    // SaveFile under Name, which the messages show; FileName is not touched.
    bool SaveTo(std::string Name);
    // Reports a failed load (the name in the message, with "not a regular
    // file" when NotAFile) and leaves the editor empty; answers false.
    bool LoadFailed(int16_t Dialog, bool NotAFile);

    // The file as it was when read or last saved (absent for a new name;
    // not compared at all for a device, whose times mean nothing here),
    // and the outside version the user last declined.
    TFileStamp OnDisk;
    bool WatchDisk = true;
    TFileStamp Declined;
    bool DiskCheckDue = false;
};
