// What the application keeps for the recovery files of its editors (see
// app/core/recovery_file.h): one record per edit window, the run's session
// in the state folder and the write going on. The work itself is done by
// TTOLVE's idle routine (tolve_recovery.cpp).
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "app/core/recovery_file.h"
#include "app/core/recovery_timer.h"

class TFileEditor;

struct TRecoveryText {
    uint64_t Tag = 0;               // the editor's AppTag
    TFileEditor* Editor = nullptr;  // valid only during the idle pass that set it
    uint64_t SeenChanges = 0;       // the editor's Changes at the last look
    TRecoveryTimer Timer;
    std::string Name;      // its recovery file in the folder; empty while none is there
    std::string FileName;  // whose text that file holds
    bool Present = false;  // found on the desktop in this pass
};

struct TRecoveryWork {
    // A normal end: every text was saved or deliberately given up, so
    // nothing of this run is left to recover.
    ~TRecoveryWork();

    TRecoverySession Session;
    TRecoveryWriter Writer;
    std::vector<TRecoveryText> Texts;
    uint64_t NextTag = 1;
    unsigned NextSerial = 1;
    // The write going on: for which text, under which name and file name.
    uint64_t WritingTag = 0;
    std::string WritingName;
    std::string WritingFileName;
    // After a failure, no new try before this.
    std::chrono::steady_clock::time_point RetryAfter{};
    // Said on the status line once until a write succeeds again.
    bool FailureShown = false;
};
