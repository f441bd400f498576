// When a text's recovery file is due: once typing has paused for two
// seconds, and at the latest thirty seconds after the first change not yet
// written, however long the typing goes on. The clock is the caller's, so
// the rule can be checked without waiting.
#pragma once

#include <algorithm>
#include <chrono>

class TRecoveryTimer {
public:
    using TTime = std::chrono::steady_clock::time_point;
    static constexpr std::chrono::milliseconds Pause{2000};
    static constexpr std::chrono::milliseconds MaxDelay{30000};

    // The text changed (seen at now).
    void Changed(TTime now) {
        if (!Pending) First = now;
        Pending = true;
        Last = now;
    }
    // Whether the changes not yet written should be written now.
    bool Due(TTime now) const {
        return Pending && (now - Last >= Pause || now - First >= MaxDelay);
    }
    // A write took the text as it is now; later changes count anew.
    void Taken() { Pending = false; }
    bool IsPending() const { return Pending; }
    // When Due next becomes true, for pending changes.
    TTime DueAt() const { return std::min(Last + Pause, First + MaxDelay); }

private:
    bool Pending = false;
    TTime First{};
    TTime Last{};
};
