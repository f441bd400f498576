// What the application keeps for debugging: the breakpoints of every file
// (read from and written to the file of their project), which editors show
// them, and where a debugged program stands.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "debug/debugger.h"
#include "debug/model/breakpoint_list.h"
#include "debug/model/watchpoint_list.h"
#include "sim/board_state.h"
#include "tui/app/menu.h"
#include "tui/app/status_line.h"

// The status line's context while debugging (above every item's, below
// the framework's own).
inline constexpr uint16_t hcDebugging = 0xF000;

class TDebugListWindow;
class TBoardWindow;
class TRegistersWindow;
class TIoWindow;
class TMemoryWindow;
class TPortHandOver;

struct TDebugUi {
    TBreakpointList Breakpoints;
    // The breakpoint files read so far (a project's, or the one for no
    // project), and those whose breakpoints changed since written.
    std::set<std::string> LoadedFiles;
    std::set<std::string> DirtyFiles;
    // What each editor (by its AppTag) shows: its file and the text's
    // change count when its marks were last read back.
    struct TShown {
        std::string File;
        uint64_t Changes = 0;
    };
    std::map<uint64_t, TShown> Shown;
    // The debugging run: its state and where the program stopped.
    TDebugState State = TDebugState::Idle;
    TDebugLocation Where;
    std::string Reason;  // why it stopped there
    int SelectedFrame = 0;
    std::vector<std::string> Watches;  // the expressions, kept between runs
    // The session and the observer it reports to (made before it, gone
    // after it). Over: it ended, and goes at the next idle step, outside
    // its own call.
    std::unique_ptr<TDebugObserver> Relay;
    std::unique_ptr<TDebugger> Debugger;
    bool Over = false;
    // The windows on the desktop, or null (checked before use).
    TDebugListWindow* WatchesWindow = nullptr;
    TDebugListWindow* LocalsWindow = nullptr;
    TDebugListWindow* StackWindow = nullptr;
    TDebugListWindow* CodeWindow = nullptr;  // the disassembly
    // The debugged program's board, from the lines its simulator writes,
    // and its window (on the desktop or null).
    TBoardState Board;
    TBoardWindow* BoardWindow = nullptr;
    bool BoardStale = false;
    // Inside the chip: the data watchpoints (kept between runs, not in a
    // file), the session's controller and clock, and the windows that show
    // them (on the desktop or null) with the index of their memory request.
    TWatchpointList Watchpoints;
    std::string Mcu;
    uint64_t ClockHz = 0;
    TRegistersWindow* RegistersWindow = nullptr;
    TIoWindow* IoWindow = nullptr;
    TMemoryWindow* MemoryWindow = nullptr;
    int IoRequest = -1, MemoryRequest = -1;
    // What the windows showed last: a stop at another place or cycle is a
    // new one, against which changes are marked.
    struct TShownStop {
        uint32_t Pc = 0;
        uint64_t Cycles = 0;
        int Line = 0;
        friend bool operator==(const TShownStop&, const TShownStop&) = default;
    };
    TShownStop ChipStop;
    // A session on real hardware: the target in words for the status line
    // ("the gdb server at localhost:4242"; empty on the simulator), and the
    // monitor's hold on its serial port, let go for the whole session.
    std::string Target;
    std::shared_ptr<TPortHandOver> PortHandOver;
    // The commands a project's tolve.project starts before its server that
    // the user has let run in this run of TOLVE (a project from elsewhere
    // runs nothing unasked).
    std::set<std::string> AllowedStarts;
};
