/*
 * Mirrors the list's focused entry into an input line by listening for broadcasts.
 */
#include "tui/app/file_input_line.h"

#include "tui/app/path_utils.h"

TFileInputLine::TFileInputLine(const TRect& bounds, int maxLen) : TInputLine(bounds, maxLen) {
    EventMask |= evBroadcast;
}

void TFileInputLine::HandleEvent(TEvent& event) {
    TInputLine::HandleEvent(event);
    // An empty list sends a null InfoPtr; the old text then stays.
    if (event.What == evBroadcast && event.Message.Command == cmFileFocused &&
        !(State & sfSelected) && event.Message.InfoPtr) {
        const auto* e = static_cast<const TDirEntry*>(event.Message.InfoPtr);
        SetText(e->IsDir ? e->Name + "/" : e->Name);
        DrawView();
    }
}
