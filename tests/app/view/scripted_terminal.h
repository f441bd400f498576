// An in-memory terminal that plays a script against the whole application:
// when the queued input runs out, the next step looks at the screen and
// queues more. When the script is over it quits the program, so no test
// can hang in an event loop.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <functional>

#include "tui/terminal/memory_terminal.h"

class TScriptedTerminal : public TMemoryTerminal {
public:
    using TStep = std::function<void(TScriptedTerminal&)>;

    TScriptedTerminal(int w = 80, int h = 25) : TMemoryTerminal(w, h) {}

    bool GetEvent(TEvent& ev, int timeoutMs) override {
        if (TMemoryTerminal::GetEvent(ev, timeoutMs)) return true;
        if (!Steps.empty()) {
            TStep step = std::move(Steps.front());
            Steps.pop_front();
            step(*this);
            return TMemoryTerminal::GetEvent(ev, timeoutMs);
        }
        // Script over: quit, and if nobody listens give up loudly.
        if (++DryRuns > 200) {
            ADD_FAILURE() << "the program does not end";
            std::abort();
        }
        if (DryRuns % 20 == 1) {
            PushKey(kbEsc);
            PushKey(kbAltX);
        }
        return false;
    }

    void Then(TStep step) { Steps.push_back(std::move(step)); }

    std::deque<TStep> Steps;
    int DryRuns = 0;
};

// While a tool runs, the program reads input without waiting: that takes
// only what is queued, since the script's steps belong to what comes after
// the run (a script that is over would press Esc and cancel it). DuringRun,
// when set, is called at each of those reads first.
class TRunTerminal : public TScriptedTerminal {
public:
    using TScriptedTerminal::TScriptedTerminal;
    bool GetEvent(TEvent& ev, int timeoutMs) override {
        if (timeoutMs != 0) return TScriptedTerminal::GetEvent(ev, timeoutMs);
        if (DuringRun) DuringRun(*this);
        return TMemoryTerminal::GetEvent(ev, 0);
    }
    std::function<void(TRunTerminal&)> DuringRun;
};
