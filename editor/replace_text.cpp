// A range of the text replaced by what a tool made of it, in one undo step.
#include <algorithm>
#include <string>

#include "editor/editor.h"

std::string TEditor::RangeText(uint32_t From, uint32_t To) const {
    To = std::min(To, BufLen);
    From = std::min(From, To);
    std::string Text;
    Text.reserve(To - From);
    // The part before the gap, then the part after it, each in one piece.
    if (From < CurPtr) {
        const uint32_t End = std::min(To, CurPtr);
        Text.append(reinterpret_cast<const char*>(Buffer.Data()) + From, End - From);
    }
    if (To > CurPtr) {
        const uint32_t Start = std::max(From, CurPtr);
        Text.append(reinterpret_cast<const char*>(Buffer.Data()) + BufPtr(Start), To - Start);
    }
    return Text;
}

bool TEditor::ReplaceKeepingLine(uint32_t From, uint32_t To, std::string_view Text) {
    if (ReadOnly) {
        RefuseEdit();
        return false;
    }
    To = std::min(To, BufLen);
    From = std::min(From, To);
    const int32_t Line = LineOfPtr(CurPtr) - 1;
    const uint32_t Column = CurPtr - LineStart(CurPtr);
    // Nothing changed: no step, and the text stays unmodified.
    if (To - From == Text.size() && RangeText(From, To) == Text) return true;

    Lock();
    BeginUndoStep();
    SetSelect(From, To, true);
    const bool Done = InsertBuffer(reinterpret_cast<const uint8_t*>(Text.data()), 0,
                                   static_cast<uint32_t>(Text.size()), CanUndo, false);
    if (Done) {
        const uint32_t Start = LineMove(0, Line);
        uint32_t P = std::min(Start + Column, LineEnd(Start));
        // Never inside a character: back to its first byte.
        while (P > Start && (BufChar(P) & 0xC0) == 0x80) --P;
        SetCurPtr(P, 0);
        TrackCursor(false);
    }
    EndUndoStep();
    Unlock();
    return Done;
}
