// The editor's one way to talk to the user: every message, question and
// dialog an editor needs is a call of the hook EditorDialog with a dialog
// code and the request's data. The editors never draw a message box
// themselves, so they run headless when the hook is left at its default.
#pragma once

#include <cstdint>

using TEditorDialog = uint16_t (*)(int16_t Dialog, void* Info);

// Dialog codes.
enum : int16_t {
    edOutOfMemory = 0,
    edReadError = 1,
    edWriteError = 2,
    edCreateError = 3,
    edSaveModify = 4,
    edSaveUntitled = 5,
    edSaveAs = 6,
    edFind = 7,
    edSearchFailed = 8,
    edReplace = 9,
    edReplacePrompt = 10,
    edJumpToLine = 11,
    edPasteNotPossible = 12,
    edReformatDocument = 13,
    edReformatNotAllowed = 14,
    edReformNotPossible = 15,
    edReplaceNotPossible = 16,
    edRightMargin = 17,
    edSetTabStops = 18,
    edWrapNotPossible = 19,
    // Info: the file name. The file changed on disk since the editor read or
    // saved it; the answer is cmYes to overwrite it, cmNo to read it again
    // (the edits are dropped), anything else to leave both as they are.
    edChangedOnDisk = 20,
    // Info: a TEditorProgress. Long work tells now and then how far it got;
    // the hook shows that and sets Stop when the user asked to stop (Esc).
    // A last call with Finished set takes the display away again.
    edProgress = 21,
};

struct TEditorProgress {
    const char* What = "";  // what is being done, for the display
    uint64_t Done = 0;
    uint64_t Total = 0;
    bool Finished = false;
    bool Stop = false;  // set by the hook
    void* Display = nullptr;  // the hook's own, from one call to the next
};

// Answers every request with cmCancel: nothing is shown and nothing is
// confirmed. The hook in place until the application installs its own.
uint16_t DefEditorDialog(int16_t Dialog, void* Info);

extern TEditorDialog EditorDialog;
