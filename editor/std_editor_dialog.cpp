// The standard dialog hook: message boxes, the save-as file dialog and the
// editor's small dialogs, run on the application's desktop.
#include <algorithm>
#include <cstring>
#include <string>

#include "editor/editor_dialog.h"
#include "editor/editor_dialogs.h"
#include "editor/editor_texts.h"
#include "tui/app/desktop.h"
#include "tui/app/file_dialog.h"
#include "tui/app/message_box.h"
#include "tui/app/path_utils.h"
#include "tui/app/program.h"
#include "tui/app/short_path.h"
#include "tui/widgets/dialog.h"
#include "tui/widgets/static_text.h"

namespace {

constexpr uint8_t hlSaveAs = 101;

uint16_t ErrorBox(const char* Text) {
    return MessageBox(Text, mfError | mfOKButton);
}

uint16_t FileErrorBox(const char* Text, void* Info) {
    const std::string Name = Info ? *static_cast<const std::string*>(Info) : std::string();
    return MessageBox(Text, {Name}, mfError | mfOKButton);
}

uint16_t Question(const char* Text, const std::vector<TMessageArg>& Args) {
    return MessageBox(Text, Args, mfInformation | mfYesNoCancel);
}

// Runs D with the record at Data; cmCancel when there is no application.
uint16_t Run(std::unique_ptr<TDialog> D, void* Data) {
    if (!TProgram::Application) return cmCancel;
    return TProgram::Application->ExecuteDialog(std::move(D), Data);
}

// A dialog over a char[N] record, exchanged with a std::string.
template <size_t N>
uint16_t RunWithText(std::unique_ptr<TDialog> D, std::string& Text) {
    char Rec[N] = {};
    std::memcpy(Rec, Text.data(), std::min(Text.size(), N - 1));
    const uint16_t Result = Run(std::move(D), Rec);
    if (Result != cmCancel) Text.assign(Rec, strnlen(Rec, N));
    return Result;
}

// The dialogs' controls exchange their values back to back (text lines,
// then two bytes of options); the records are laid out for C++. Copy across.
template <class TRec>
uint16_t RunSearchDialog(std::unique_ptr<TDialog> D, TRec& Rec) {
    uint8_t Data[sizeof Rec.Find * 2 + sizeof Rec.Options] = {};
    size_t At = 0;
    auto Text = [&](char* Field, size_t N, bool In) {
        if (In)
            std::memcpy(Data + At, Field, N);
        else
            std::memcpy(Field, Data + At, N);
        Field[N - 1] = 0;
        At += N;
    };
    auto Exchange = [&](bool In) {
        At = 0;
        Text(Rec.Find, sizeof Rec.Find, In);
        if constexpr (requires { Rec.Replace; }) Text(Rec.Replace, sizeof Rec.Replace, In);
        if (In)
            std::memcpy(Data + At, &Rec.Options, sizeof Rec.Options);
        else
            std::memcpy(&Rec.Options, Data + At, sizeof Rec.Options);
    };
    Exchange(true);
    const uint16_t Result = Run(std::move(D), Data);
    if (Result != cmCancel) Exchange(false);
    return Result;
}

uint16_t SaveAsDialog(std::string& FileName) {
    return RunWithText<TFileDialog::RecordSize>(
        std::make_unique<TFileDialog>("*.*", "~S~ave file as", "~N~ame", fdOKButton, hlSaveAs),
        FileName);
}

// A 40 x 7 box at the top of the desktop, or at its bottom when the found
// text at Cursor (screen coordinates) would lie under it.
uint16_t ReplacePrompt(const TPoint* Cursor) {
    TRect R(0, 1, 40, 8);
    TDeskTop* Desk = TProgram::DeskTop;
    if (Desk) {
        R.Move((Desk->Size.X - 40) / 2, 0);
        TPoint T = Desk->MakeGlobal(R.B);
        ++T.Y;
        if (Cursor && Cursor->Y <= T.Y) R.Move(0, Desk->Size.Y - R.B.Y - 2);
    }
    return MessageBoxRect(R, sReplaceThisOccurence, mfInformation | mfYesNoCancel);
}

// A box in the middle of the desktop that says how far long work got and
// that Esc stops it; it lives from the first call of the work to its last.
class TProgressBox : public TDialog {
public:
    TProgressBox() : TDialog(TRect(0, 0, 40, 7), "Please wait") {
        Options |= ofCentered;
        Line = Insert(std::make_unique<TStaticText>(TRect(2, 2, 38, 4), ""));
    }
    TStaticText* Line = nullptr;
    // An event that came while the box was up, for the program afterwards.
    TEvent Held{};
};

uint16_t ShowProgress(TEditorProgress& P) {
    TDeskTop* Desk = TProgram::DeskTop;
    TProgram* App = TProgram::Application;
    if (!Desk || !App) return cmOK;
    auto* Box = static_cast<TProgressBox*>(P.Display);
    if (P.Finished) {
        if (Box) {
            const TEvent Held = Box->Held;
            Desk->Destroy(Box);
            if (Held.What != evNothing) {
                TEvent E = Held;
                App->PutEvent(E);
            }
        }
        P.Display = nullptr;
        return cmOK;
    }
    if (!Box) {
        Box = Desk->Insert(std::make_unique<TProgressBox>());
        P.Display = Box;
    }
    const unsigned Percent =
        P.Total ? static_cast<unsigned>(std::min<uint64_t>(P.Done * 100 / P.Total, 100)) : 0;
    Box->Line->Text = "\x03" + std::string(P.What) + "... " + std::to_string(Percent) + " %\r\x03" +
                      "Esc or a click here stops it";
    Box->DrawView();
    App->Flush();
    // Esc or a click on the box stops. The first other key is kept for
    // afterwards; clicks elsewhere would land on what the box covered, so
    // they go, as do mouse moves and further keys.
    TEvent E;
    while (App->Term.GetEvent(E, 0)) {
        if ((E.What == evKeyDown && E.KeyDown.KeyCode == kbEsc) ||
            (E.What == evMouseDown && Box->MouseInView(E.Mouse.Where)))
            P.Stop = true;
        else if (Box->Held.What == evNothing && (E.What & (evKeyDown | evPaste)))
            Box->Held = E;
    }
    return cmOK;
}

}  // namespace

uint16_t StdEditorDialog(int16_t Dialog, void* Info) {
    switch (Dialog) {
        case edOutOfMemory: return ErrorBox(sOutOfMemory);
        case edReadError: return FileErrorBox(sFileReadError, Info);
        case edWriteError: return FileErrorBox(sFileWriteError, Info);
        case edCreateError: return FileErrorBox(sFileCreateError, Info);
        case edSaveModify: {
            const std::string Name = Info ? *static_cast<const std::string*>(Info) : std::string();
            // On a row of its own: a long path would push the question out
            // of the box.
            return Question(sModified, {ShortenPath(Name, MessageBoxTextWidth)});
        }
        case edSaveUntitled: return Question(sFileUntitled, {});
        case edChangedOnDisk: {
            const std::string Name = Info ? *static_cast<const std::string*>(Info) : std::string();
            const std::string Text =
                FormatMessage(sChangedOnDisk, {ShortenPath(NameOfPath(Name), 44)});
            return Run(ChangedOnDiskDialog(Text), nullptr);
        }
        case edSaveAs:
            if (!Info) return cmCancel;
            return SaveAsDialog(*static_cast<std::string*>(Info));
        case edFind:
            if (!Info) return cmCancel;
            return RunSearchDialog(CreateFindDialog(), *static_cast<TFindDialogRec*>(Info));
        case edReplace:
            if (!Info) return cmCancel;
            return RunSearchDialog(CreateReplaceDialog(), *static_cast<TReplaceDialogRec*>(Info));
        case edSearchFailed: return ErrorBox(sSearchStringNotFound);
        case edReplacePrompt: return ReplacePrompt(static_cast<const TPoint*>(Info));
        case edJumpToLine:
            if (!Info) return cmCancel;
            return RunWithText<JumpLineDigits + 1>(JumpLineDialog(),
                                                   *static_cast<std::string*>(Info));
        case edPasteNotPossible: return ErrorBox(sPasteNotPossible);
        case edReformatDocument: return Run(ReformDocDialog(), Info);
        case edReformatNotAllowed: return ErrorBox(sWordWrapOff);
        case edReformNotPossible: return ErrorBox(sReformatNotPossible);
        case edReplaceNotPossible: return ErrorBox(sReplaceNotPossible);
        case edRightMargin: return Run(RightMarginDialog(), Info);
        case edSetTabStops: return Run(TabStopDialog(), Info);
        case edWrapNotPossible: return ErrorBox(sWordWrapNotPossible);
        case edProgress:
            if (!Info) return cmCancel;
            return ShowProgress(*static_cast<TEditorProgress*>(Info));
        default: return ErrorBox(sUnknownDialog);
    }
}
