#include "editor/file_editor.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "editor/editor_commands.h"
#include "editor/editor_dialog.h"
#include "editor/editor_texts.h"
#include "editor/file_save.h"
#include "tui/app/path_utils.h"
#include "tui/core/group.h"

namespace {

// Largest block one read or write call is asked to move.
constexpr size_t IoChunk = size_t{1} << 30;

// The name as an absolute path. It is kept whole, however long: a name cut
// short would name another file.
std::string Expanded(std::string_view Name) {
    return ExpandPath(Name);
}

// Reads exactly N bytes; false on an error or an early end of file.
bool ReadAll(int Fd, uint8_t* To, size_t N) {
    while (N > 0) {
        const ssize_t Got = read(Fd, To, std::min(N, IoChunk));
        if (Got < 0 && errno == EINTR) continue;
        if (Got <= 0) return false;
        To += Got;
        N -= static_cast<size_t>(Got);
    }
    return true;
}

// The file name with why it cannot be used, for the file messages:
// "Error reading file /x/fifo (not a regular file)".
std::string NotAFileName(const std::string& Name) {
    return Name + " (" + sNotRegularFile + ")";
}

}  // namespace

TFileEditor::TFileEditor(const TRect& bounds, TScrollBar* AHScrollBar, TScrollBar* AVScrollBar,
                         TIndicator* AIndicator, std::string_view AFileName)
    : TEditor(bounds, AHScrollBar, AVScrollBar, AIndicator, 0) {
    if (!AFileName.empty()) {
        FileName = Expanded(AFileName);
        SetCSource(IsCSourceName(FileName));
        if (IsValid) IsValid = LoadFile();
    }
}

bool TFileEditor::LoadFile() {
    // Without O_NONBLOCK opening a pipe waits for a writer, and a serial
    // line for its carrier: the program would hang before the check below.
    const int Fd = open(FileName.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (Fd < 0) {
        // A socket cannot be opened at all; say why rather than just "error".
        struct stat St {};
        const bool Socket = stat(FileName.c_str(), &St) == 0 && S_ISSOCK(St.st_mode);
        return LoadFailed(edReadError, Socket);
    }
    struct stat St {};
    if (fstat(Fd, &St) != 0 || S_ISDIR(St.st_mode)) {
        close(Fd);
        return LoadFailed(edReadError, false);
    }
    // A pipe has no end to read up to: its text would be whatever another
    // program happens to send, and waiting for that hangs the program.
    if (S_ISFIFO(St.st_mode) || S_ISSOCK(St.st_mode)) {
        close(Fd);
        return LoadFailed(edReadError, true);
    }
    // A device has no size worth trusting and is not read: it opens as an
    // empty text.
    const uint64_t Size = S_ISREG(St.st_mode) ? static_cast<uint64_t>(St.st_size) : 0;
    if (Size > MaxBufLength || !SetBufSize(static_cast<uint32_t>(Size))) {
        close(Fd);
        return LoadFailed(edOutOfMemory, false);
    }
    const bool Read = ReadAll(Fd, Buffer.Data() + BufSize - Size, Size);
    close(Fd);
    if (!Read) return LoadFailed(edReadError, false);
    SetBufLen(static_cast<uint32_t>(Size));
    // What was read is what later saves compare the disk with.
    WatchDisk = S_ISREG(St.st_mode);
    OnDisk = WatchDisk ? StampOf(St) : TFileStamp{};
    Declined = {};
    return true;
}

bool TFileEditor::LoadFailed(int16_t Dialog, bool NotAFile) {
    if (Dialog == edOutOfMemory) {
        EditorDialog(edOutOfMemory, nullptr);
    } else {
        std::string Name = NotAFile ? NotAFileName(FileName) : FileName;
        EditorDialog(Dialog, &Name);
    }
    SetBufLen(0);
    return false;
}

bool TFileEditor::SaveFile() {
    const bool WasModified = Modified;
    switch (AskAboutDisk(true)) {
        case TDiskAnswer::Cancel:
            return false;
        case TDiskAnswer::Reload:
            // Unasked, the text had nothing of its own: it now holds what is
            // on disk, which is all a save could have achieved. Asked, the
            // user dropped the edits, and nothing was saved.
            return Reload() && !WasModified;
        case TDiskAnswer::Unchanged:
        case TDiskAnswer::Overwrite:
            break;
    }
    return SaveTo(FileName);
}

TFileEditor::TDiskAnswer TFileEditor::AskAboutDisk(bool OnSave) {
    if (FileName.empty() || IsClipboard() || !WatchDisk) return TDiskAnswer::Unchanged;
    const TFileStamp Now = StampOfFile(FileName);
    // A file deleted on disk costs nothing when it is written again.
    if (!Now.Exists || Now == OnDisk) return TDiskAnswer::Unchanged;
    if (!OnSave && Now == Declined) return TDiskAnswer::Unchanged;
    if (!Modified) return TDiskAnswer::Reload;
    std::string Name = FileName;
    switch (EditorDialog(edChangedOnDisk, &Name)) {
        case cmYes:
            return TDiskAnswer::Overwrite;
        case cmNo:
            return TDiskAnswer::Reload;
        default:
            Declined = Now;
            return TDiskAnswer::Cancel;
    }
}

bool TFileEditor::Reload() {
    const uint8_t* D = Buffer.Data();
    std::string Old(reinterpret_cast<const char*>(D), CurPtr);
    Old.append(reinterpret_cast<const char*>(D + CurPtr + GapLen), BufLen - CurPtr);
    const bool WasModified = Modified;
    const int32_t Line = CurPos.Y;
    const uint32_t Column = CurPtr - LineStart(CurPtr);
    // Emptied first: the buffer may shrink to the new file's size, and the
    // old text must not be moved around in it.
    SetBufLen(0);
    const bool Loaded = LoadFile();
    if (!Loaded) {
        // The file could not be read (and the user has been told): keep
        // what the window showed rather than leave it empty.
        Declined = StampOfFile(FileName);
        if (SetBufSize(static_cast<uint32_t>(Old.size()))) {
            std::copy(Old.begin(), Old.end(), Buffer.Data() + BufSize - Old.size());
            SetBufLen(static_cast<uint32_t>(Old.size()));
        }
        Modified = WasModified;
    }
    Lock();
    const uint32_t Start = LineMove(0, Line);
    SetCurPtr(std::min(Start + Column, LineEnd(Start)), 0);
    TrackCursor(false);
    Unlock();
    Update(ufUpdate);
    return Loaded;
}

bool TFileEditor::SaveTo(std::string Name) {
    const uint8_t* D = Buffer.Data();
    const TSaveResult Result = WriteFileSafely(
        Name, {std::span(D, CurPtr), std::span(D + CurPtr + GapLen, BufLen - CurPtr)},
        (Flags & efBackupFiles) != 0);
    switch (Result) {
        case TSaveResult::Saved:
            // The clipboard's name stays empty whatever it was written to.
            if (!IsClipboard()) {
                OnDisk = StampOfFile(Name);
                WatchDisk = true;
                Declined = {};
            }
            Modified = false;
            Update(ufUpdate);
            return true;
        case TSaveResult::NotAFile: {
            Name = NotAFileName(Name);
            EditorDialog(edCreateError, &Name);
            return false;
        }
        case TSaveResult::CreateError:
            EditorDialog(edCreateError, &Name);
            return false;
        case TSaveResult::WriteError:
            EditorDialog(edWriteError, &Name);
            return false;
    }
    return false;
}

bool TFileEditor::Save() {
    return FileName.empty() ? SaveAs() : SaveFile();
}

bool TFileEditor::SaveAs() {
    std::string Name = FileName;
    if (EditorDialog(edSaveAs, &Name) == cmCancel) return false;
    Name = Expanded(Name);
    // The window takes the new name only once the text is really there:
    // otherwise it would show, and later save to, a file that does not hold
    // it. The clipboard can be written to a file but stays untitled.
    if (!SaveTo(Name)) return false;
    if (!IsClipboard() && Name != FileName) {
        FileName = Name;
        SetCSource(IsCSourceName(FileName));
        if (Owner) Message(Owner, evBroadcast, cmUpdateTitle, nullptr);
    }
    return true;
}

bool TFileEditor::Valid(uint16_t Command) {
    if (Command == cmValid) return IsValid;
    if (!Modified) return true;
    const uint16_t Answer = FileName.empty() ? EditorDialog(edSaveUntitled, nullptr)
                                             : EditorDialog(edSaveModify, &FileName);
    switch (Answer) {
        case cmYes:
            return Save();
        case cmNo:
            Modified = false;
            return true;
        case cmCancel:
            return false;
        default:
            return true;
    }
}

void TFileEditor::HandleEvent(TEvent& Event) {
    TEditor::HandleEvent(Event);
    if (Event.What != evCommand) return;
    switch (Event.Message.Command) {
        case cmSave:
            Save();
            ClearEvent(Event);
            break;
        case cmSaveAs:
            SaveAs();
            ClearEvent(Event);
            break;
        case cmSaveAndClose:
            ClearEvent(Event);
            if (Save() && Owner) {
                // Queued, not sent: closing destroys this editor, which is
                // still inside its own event handling here.
                TEvent Close;
                Close.What = evCommand;
                Close.Message.Command = cmClose;
                Close.Message.InfoPtr = Owner;
                PutEvent(Close);
            }
            break;
        default:
            break;
    }
}

void TFileEditor::SetState(uint16_t AState, bool Enable) {
    TEditor::SetState(AState, Enable);
    if ((AState & sfActive) && Enable) DiskCheckDue = true;
}

void TFileEditor::CheckDiskWhenDue() {
    if (!DiskCheckDue) return;
    DiskCheckDue = false;
    CheckDisk();
}

void TFileEditor::CheckDisk() {
    switch (AskAboutDisk(false)) {
        case TDiskAnswer::Overwrite:
            SaveTo(FileName);
            break;
        case TDiskAnswer::Reload:
            Reload();
            break;
        case TDiskAnswer::Unchanged:
        case TDiskAnswer::Cancel:
            break;
    }
}

void TFileEditor::UpdateCommands() {
    TEditor::UpdateCommands();
    SetCmdState(cmSave, true);
    SetCmdState(cmSaveAs, true);
    SetCmdState(cmSaveAndClose, true);
}
