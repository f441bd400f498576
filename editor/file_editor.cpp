#include "editor/file_editor.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "editor/editor_commands.h"
#include "editor/editor_dialog.h"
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

bool WriteAll(int Fd, const uint8_t* From, size_t N) {
    while (N > 0) {
        const ssize_t Put = write(Fd, From, std::min(N, IoChunk));
        if (Put < 0 && errno == EINTR) continue;
        if (Put <= 0) return false;
        From += Put;
        N -= static_cast<size_t>(Put);
    }
    return true;
}

}  // namespace

std::string BackupFileName(std::string_view FileName) {
    const size_t Slash = FileName.rfind('/');
    const size_t NameStart = Slash == std::string_view::npos ? 0 : Slash + 1;
    size_t Dot = FileName.rfind('.');
    if (Dot == std::string_view::npos || Dot < NameStart) Dot = FileName.size();
    return std::string(FileName.substr(0, Dot)) + ".bak";
}

TFileEditor::TFileEditor(const TRect& bounds, TScrollBar* AHScrollBar, TScrollBar* AVScrollBar,
                         TIndicator* AIndicator, std::string_view AFileName)
    : TEditor(bounds, AHScrollBar, AVScrollBar, AIndicator, 0) {
    if (!AFileName.empty()) {
        FileName = Expanded(AFileName);
        if (IsValid) IsValid = LoadFile();
    }
}

bool TFileEditor::LoadFile() {
    const int Fd = open(FileName.c_str(), O_RDONLY | O_CLOEXEC);
    if (Fd < 0) {
        EditorDialog(edReadError, &FileName);
        SetBufLen(0);
        return false;
    }
    struct stat St {};
    if (fstat(Fd, &St) != 0 || S_ISDIR(St.st_mode)) {
        close(Fd);
        EditorDialog(edReadError, &FileName);
        SetBufLen(0);
        return false;
    }
    // Anything else that is not a regular file (a device, a pipe) has no
    // size worth trusting and is not read: it opens as an empty text.
    const uint64_t Size = S_ISREG(St.st_mode) ? static_cast<uint64_t>(St.st_size) : 0;
    if (Size > MaxBufLength || !SetBufSize(static_cast<uint32_t>(Size))) {
        close(Fd);
        EditorDialog(edOutOfMemory, nullptr);
        SetBufLen(0);
        return false;
    }
    const bool Read = ReadAll(Fd, Buffer.Data() + BufSize - Size, Size);
    close(Fd);
    if (!Read) {
        EditorDialog(edReadError, &FileName);
        SetBufLen(0);
        return false;
    }
    SetBufLen(static_cast<uint32_t>(Size));
    return true;
}

bool TFileEditor::SaveFile() {
    // The new file gets the old one's permissions.
    mode_t Mode = 0666;
    struct stat St {};
    const bool Exists = stat(FileName.c_str(), &St) == 0;
    if (Exists) Mode = St.st_mode & 07777;

    // Only a regular file is moved aside: never a directory or a device
    // that happens to carry the name. A file that is its own backup name
    // (x.bak) keeps its old content where it is until the new one is written.
    if ((Flags & efBackupFiles) && Exists && S_ISREG(St.st_mode)) {
        const std::string Backup = BackupFileName(FileName);
        if (Backup != FileName) {
            (void)unlink(Backup.c_str());
            (void)rename(FileName.c_str(), Backup.c_str());
        }
    }
    const int Fd = open(FileName.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, Mode);
    if (Fd < 0) {
        EditorDialog(edCreateError, &FileName);
        return false;
    }
    const uint8_t* D = Buffer.Data();
    bool Written = WriteAll(Fd, D, CurPtr) && WriteAll(Fd, D + CurPtr + GapLen, BufLen - CurPtr);
    // Some file systems report a failed write only when the file is closed.
    if (close(Fd) != 0) Written = false;
    if (!Written) {
        EditorDialog(edWriteError, &FileName);
        return false;
    }
    Modified = false;
    Update(ufUpdate);
    return true;
}

bool TFileEditor::Save() {
    return FileName.empty() ? SaveAs() : SaveFile();
}

bool TFileEditor::SaveAs() {
    if (EditorDialog(edSaveAs, &FileName) == cmCancel) return false;
    FileName = Expanded(FileName);
    if (Owner) Message(Owner, evBroadcast, cmUpdateTitle, nullptr);
    const bool Result = SaveFile();
    // The clipboard can be written to a file but stays untitled.
    if (IsClipboard()) FileName.clear();
    return Result;
}

bool TFileEditor::Valid(uint16_t Command) {
    if (Command == cmValid) return IsValid;
    if (!Modified) return true;
    const uint16_t Answer = FileName.empty() ? EditorDialog(edSaveUntitled, nullptr)
                                             : EditorDialog(edSaveModify, &FileName);
    switch (Answer) {
        case cmYes: return Save();
        case cmNo: Modified = false; return true;
        case cmCancel: return false;
        default: return true;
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
        default: break;
    }
}

void TFileEditor::UpdateCommands() {
    TEditor::UpdateCommands();
    SetCmdState(cmSave, true);
    SetCmdState(cmSaveAs, true);
    SetCmdState(cmSaveAndClose, true);
}
