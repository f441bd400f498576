#include "editor/undo_history.h"

void TUndoHistory::Record(uint32_t Pos, const uint8_t* Removed, uint32_t RemovedLen,
                          uint32_t Inserted) {
    if (RemovedLen == 0 && Inserted == 0) return;
    if (!Open || Applied == 0 || Applied != Steps.size()) {
        // A new step: what could have been redone is gone for good.
        while (Steps.size() > Applied) {
            Held -= Steps.back().Cost();
            Steps.pop_back();
        }
        Steps.emplace_back().Id = NextId++;
        Held += Steps.back().Cost();
        ++Applied;
        Open = true;
    }
    TUndoStep& S = Steps.back();
    const size_t OldCost = S.Cost();
    TUndoEdit* Last = S.Edits.empty() ? nullptr : &S.Edits.back();
    const uint64_t LastEnd = Last ? uint64_t(Last->Pos) + Last->Present : 0;
    if (Last && RemovedLen == 0 && Pos == LastEnd) {
        // Typing on at the end of what this edit inserted.
        Last->Present += Inserted;
    } else if (Last && Inserted == 0 && Pos >= Last->Pos && uint64_t(Pos) + RemovedLen == LastEnd) {
        // Backspace over text the edit inserted: it simply inserted less.
        Last->Present -= RemovedLen;
        if (Last->Present == 0 && Last->Absent == 0) S.Edits.pop_back();
    } else {
        S.Edits.push_back({Pos, Inserted, RemovedLen});
        if (RemovedLen) S.Bytes.append(reinterpret_cast<const char*>(Removed), RemovedLen);
    }
    Held += S.Cost() - OldCost;
    Trim();
}

void TUndoHistory::SetAfter(uint32_t SelStart, uint32_t SelEnd, uint32_t Cur) {
    if (!Open || Steps.empty()) return;
    TUndoStep& S = Steps.back();
    S.AfterStart = SelStart;
    S.AfterEnd = SelEnd;
    S.AfterCur = Cur;
}

void TUndoHistory::Trim() {
    while (Steps.size() > 1 && (Steps.size() > MaxSteps || Held > MaxBytes)) {
        BaseId = Steps.front().Id;
        Held -= Steps.front().Cost();
        Steps.pop_front();
        --Applied;
    }
}

void TUndoHistory::Undone(size_t OldCost) {
    Held += UndoStep().Cost() - OldCost;
    --Applied;
    Open = false;
}

void TUndoHistory::Redone(size_t OldCost) {
    Held += RedoStep().Cost() - OldCost;
    ++Applied;
    Open = false;
}

void TUndoHistory::MarkSaved() {
    // Typing on after a save is a step of its own, so that undo can stop
    // at the saved text.
    Open = false;
    SavedId = CurrentId();
}

void TUndoHistory::Clear(bool Saved) {
    Steps.clear();
    Applied = 0;
    Held = 0;
    Open = false;
    BaseId = NextId++;
    SavedId = Saved ? BaseId : NoState;
}
