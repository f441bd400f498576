#include "editor/file_editor.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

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

// The end of the whole lines in Text[0, N): after its last line break that
// cannot be the first half of a CR LF still to come. 0 when there is none.
uint32_t WholeLinesEnd(const uint8_t* Text, uint32_t N) {
    for (uint32_t P = N; P-- > 0;) {
        if (Text[P] == '\n') return P + 1;
        if (Text[P] == '\r' && P + 1 < N) return P + 1;  // the next byte is known, and no LF
    }
    return 0;
}

}  // namespace

struct TFileEditor::TLoad {
    int Fd = -1;
    uint32_t Size = 0;  // the whole file
    uint32_t Read = 0;  // bytes read so far
    std::vector<TEvent> Waiting;
    ~TLoad() {
        if (Fd >= 0) close(Fd);
    }
};

TFileEditor::~TFileEditor() = default;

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
    Load.reset();
    if (S_ISREG(St.st_mode) && Size >= LoadInSlicesFrom) {
        // The first slice now, for the first screen; the rest in the idle loop.
        Load = std::make_unique<TLoad>();
        Load->Fd = Fd;
        Load->Size = static_cast<uint32_t>(Size);
        const uint32_t First = std::min<uint32_t>(Load->Size, uint32_t{1} << 20);
        if (!ReadAll(Fd, Buffer.Data() + BufSize - Size, First)) {
            Load.reset();
            return LoadFailed(edReadError, false);
        }
        Load->Read = First;
        const uint8_t* Text = Buffer.Data() + BufSize - Size;
        SetPartialText(WholeLinesEnd(Text, First), Load->Size);
    } else {
        const bool Read = ReadAll(Fd, Buffer.Data() + BufSize - Size, Size);
        close(Fd);
        if (!Read) return LoadFailed(edReadError, false);
        SetBufLen(static_cast<uint32_t>(Size));
    }
    // What was read is what later saves compare the disk with.
    WatchDisk = S_ISREG(St.st_mode);
    OnDisk = WatchDisk ? StampOf(St) : TFileStamp{};
    Declined = {};
    return true;
}

bool TFileEditor::LoadMore() {
    if (!Load) return false;
    const uint32_t Want = std::min(LoadSlice, Load->Size - Load->Read);
    uint8_t* To = Buffer.Data() + (BufSize - Load->Size) + Load->Read;
    uint32_t Got = 0;
    while (Got < Want) {
        const ssize_t N = read(Load->Fd, To + Got, Want - Got);
        if (N < 0 && errno == EINTR) continue;
        if (N <= 0) break;
        Got += static_cast<uint32_t>(N);
    }
    Load->Read += Got;
    if (Got < Want) {
        // Cut short (the file shrank, or the disk failed): the text keeps
        // what was read, and the user is told.
        std::string Name = FileName;
        FinishLoad();
        EditorDialog(edReadError, &Name);
        return false;
    }
    if (Load->Read < Load->Size) {
        AdoptLoaded();
        return true;
    }
    FinishLoad();
    return false;
}

void TFileEditor::AdoptLoaded() {
    // Positions in the text map to the buffer past the gap, where the file
    // went: its byte P is at BufSize - Size + P, whatever the gap does.
    const uint8_t* File = Buffer.Data() + BufSize - Load->Size;
    GrowText(WholeLinesEnd(File, Load->Read));
}

void TFileEditor::FinishLoad() {
    const uint32_t Read = Load->Read, Size = Load->Size;
    std::vector<TEvent> Waiting = std::move(Load->Waiting);
    Load.reset();
    if (Read < Size) {
        // A short read: what was read moves up to the buffer's end, where
        // a whole text ends, and the gap takes the rest.
        uint8_t* D = Buffer.Data();
        const uint32_t Delta = Size - Read;
        const uint32_t From = CurPtr + GapLen;
        std::memmove(D + From + Delta, D + From, GapLen + Read - From);
        GapLen += Delta;
    }
    GrowText(Read);
    DoUpdate();
    for (TEvent& E : Waiting) {
        if (Load) break;  // a waiting command read the file again
        HandleEvent(E);
    }
}

int TFileEditor::LoadedPercent() const {
    if (!Load || Load->Size == 0) return 100;
    return static_cast<int>(uint64_t{Load->Read} * 100 / Load->Size);
}

std::string TFileEditor::LineEndNote() const {
    if (!Load) return TEditor::LineEndNote();
    std::string Note = TEditor::LineEndNote();
    if (!Note.empty()) Note += " ";
    return Note + "loading " + std::to_string(LoadedPercent()) + "%";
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

namespace {

// What moves over a text that is still being read without needing its end.
bool MovesOnly(const TEvent& E) {
    if (E.What & evMouse) return true;
    if (E.What != evKeyDown) return false;
    switch (E.KeyDown.KeyCode) {
        case kbUp:
        case kbDown:
        case kbLeft:
        case kbRight:
        case kbPgUp:
        case kbPgDn:
        case kbHome:
        case kbEnd:
        case kbCtrlLeft:
        case kbCtrlRight:
            return true;
        default:
            return false;
    }
}

// The commands the editor carries out on its text, which wait while it is
// still being read.
bool IsEditorCommand(uint16_t C) {
    switch (C) {
        case cmSave:
        case cmSaveAs:
        case cmSaveAndClose:
        case cmFind:
        case cmReplace:
        case cmSearchAgain:
        case cmCut:
        case cmCopy:
        case cmPaste:
        case cmClear:
        case cmUndo:
        case cmRedo:
        case cmJumpLine:
        case cmTextEnd:
        case cmTextStart:
        case cmReformDoc:
        case cmReformPara:
        case cmCenterText:
        case cmSelectWord:
        case cmMatchPair:
        case cmMatchPairBack:
            return true;
        default:
            return false;
    }
}

}  // namespace

void TFileEditor::HandleEvent(TEvent& Event) {
    if (Load && (Event.What & (evKeyDown | evCommand | evMouse))) {
        // Keys wait in order once one has had to: a move typed after a
        // waiting command happens after it.
        if (!Load->Waiting.empty() || !MovesOnly(Event)) {
            if (Event.What != evCommand || IsEditorCommand(Event.Message.Command)) {
                if (!(Event.What & evMouse)) Load->Waiting.push_back(Event);
                ClearEvent(Event);
                return;
            }
        }
    }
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
