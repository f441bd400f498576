// The Breakpoints dialog: every breakpoint with its place, condition,
// ignore count, whether it is on and how often it stopped this run, and
// under them the data watchpoints with their kind. The buttons change the
// one in focus in place; Go to closes the dialog with cmBreakpointGoTo and
// Chosen() naming it; Watchpoint... adds a data watchpoint.
#pragma once

#include <functional>
#include <string>

#include "debug/model/breakpoint_list.h"
#include "debug/model/watchpoint_list.h"
#include "debug/view/debug_list_window.h"
#include "tui/widgets/dialog.h"

enum : uint16_t {
    cmBreakpointCondition = 1320,
    cmBreakpointIgnore = 1321,
    cmBreakpointEnable = 1322,
    cmBreakpointDelete = 1323,
    cmBreakpointGoTo = 1324,
    cmBreakpointWatchpoint = 1100,
};

// "blink.c:12  if n > 3, pass 2, off, 4 hits"
std::string BreakpointRow(const TBreakpoint& b);

class TBreakpointsDialog : public TDialog {
public:
    // Asks for a text (the condition, the count); false when cancelled.
    using TAsk = std::function<bool(const std::string& title, std::string& value)>;
    // Asks for a watchpoint's expression and kind; false when cancelled.
    using TAskWatchpoint = std::function<bool(TWatchpointSpec& spec)>;

    TBreakpointsDialog(TBreakpointList& list, TAsk ask, TWatchpointList* watchpoints = nullptr,
                       TAskWatchpoint askWatchpoint = {});
    void HandleEvent(TEvent& event) override;
    // The breakpoint in focus; -1 when the list is empty or the focus is
    // on a watchpoint.
    int Chosen() const;
    bool Changed = false;  // something was changed, deleted or switched
    bool WatchpointsChanged = false;

private:
    void Fill();
    void HandleWatchpoint(TEvent& event, size_t index);
    TBreakpointList& List;
    TAsk Ask;
    TWatchpointList* Watchpoints;
    TAskWatchpoint AskWatchpoint;
    TDebugListView* View = nullptr;
};
