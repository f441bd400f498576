// TUndoHistory: the undo and redo steps of one text. It knows nothing of
// the buffer: the editor tells it each replacement it makes, and undoing
// or redoing a step is the editor's work with the edits it hands out.
//
// A step keeps only what the text does not hold: for a step that is done,
// the bytes its edits removed (what they inserted is in the text); for an
// undone one, the bytes they inserted. Undoing a large paste therefore
// costs nothing until it is undone, and then the pasted bytes, once.
//
// The steps are identified by serial numbers, so that the saved state of
// the text can be recognised again when undo or redo comes back to it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

// One replacement within a step: at Pos the text on the step's current
// side holds Present bytes, where the other side holds the Absent bytes
// kept in the step.
struct TUndoEdit {
    uint32_t Pos = 0;
    uint32_t Present = 0;
    uint32_t Absent = 0;
};

struct TUndoStep {
    std::vector<TUndoEdit> Edits;
    // The Absent bytes of the edits, one after the other in edit order.
    std::string Bytes;
    // Selection and cursor once the step was done, for redo.
    uint32_t AfterStart = 0;
    uint32_t AfterEnd = 0;
    uint32_t AfterCur = 0;
    uint64_t Id = 0;

    // Memory the step holds, as the limits count it.
    size_t Cost() const {
        return sizeof(TUndoStep) + Bytes.size() + Edits.size() * sizeof(TUndoEdit);
    }
};

class TUndoHistory {
public:
    // Steps and bytes kept at most; the oldest steps go first, the newest
    // one always stays.
    static constexpr size_t MaxSteps = 10000;
    static constexpr size_t MaxBytes = size_t(64) << 20;

    // Records that the Removed bytes at Pos were replaced by Inserted
    // bytes. It joins the open step, or opens a new one (dropping the steps
    // that could have been redone). Consecutive typing and backspacing at
    // one place stay one edit.
    void Record(uint32_t Pos, const uint8_t* Removed, uint32_t RemovedLen, uint32_t Inserted);
    // Where selection and cursor stand after the open step, if any.
    void SetAfter(uint32_t SelStart, uint32_t SelEnd, uint32_t Cur);
    // Ends the open step: the next Record starts a new one.
    void Close() { Open = false; }
    bool IsOpen() const { return Open; }

    bool CanUndo() const { return Applied > 0; }
    bool CanRedo() const { return Applied < Steps.size(); }
    // The step Undo would take back, and the one Redo would do again.
    TUndoStep& UndoStep() { return Steps[Applied - 1]; }
    TUndoStep& RedoStep() { return Steps[Applied]; }
    // The editor has undone UndoStep, or redone RedoStep, and swapped the
    // edits' sides; Bytes may have changed size.
    void Undone(size_t OldCost);
    void Redone(size_t OldCost);

    // The text as it stands is the saved one (it was just saved or loaded).
    void MarkSaved();
    // The saved text can no longer be reached by undo or redo.
    void LoseSaved() { SavedId = NoState; }
    bool AtSaved() const { return SavedId == CurrentId(); }

    // Forgets every step; the text as it stands is the saved one when
    // Saved holds.
    void Clear(bool Saved);

    size_t StepCount() const { return Steps.size(); }
    size_t UndoSteps() const { return Applied; }
    size_t HeldBytes() const { return Held; }

private:
    static constexpr uint64_t NoState = UINT64_MAX;

    uint64_t CurrentId() const { return Applied ? Steps[Applied - 1].Id : BaseId; }
    void Trim();

    std::deque<TUndoStep> Steps;
    size_t Applied = 0;  // steps done; those after them can be redone
    size_t Held = 0;     // Cost of all steps
    bool Open = false;
    uint64_t NextId = 1;
    uint64_t BaseId = 0;  // the state before the oldest step kept
    uint64_t SavedId = 0;
};
