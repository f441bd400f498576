// Inside the chip while the program is stopped: the Registers, I/O
// registers and Memory windows, fed by the debugging session after every
// stop and handing the user's edits back to it, and the data watchpoints.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "app/view/commands.h"
#include "app/view/message_status_line.h"
#include "app/view/output_window.h"
#include "app/view/tolve_app.h"
#include "debug/view/chip_windows.h"
#include "debug/view/watchpoint_dialog.h"
#include "editor/edit_window.h"
#include "editor/file_editor.h"
#include "project/chips/chips.h"
#include "tui/app/desktop.h"
#include "tui/app/message_box.h"

namespace {

// Messages go to the status line, not a box, so nothing has to be dismissed. With any other kind
// of status line in place the cast gives null and the text is dropped.
void Say(const std::string& text) {
    if (auto* status = dynamic_cast<TMessageStatusLine*>(TProgram::StatusLine))
        status->ShowMessage(text);
}

// Compares addresses and never looks inside v, so it can be asked about a window that has since
// been destroyed. The window pointers kept in Debug are tested this way before they are used.
bool OnDesk(TDeskTop* desk, TView* v) {
    return v && desk && desk->FirstThat([v](TView* w) { return w == v; });
}

// Edits reach a stopped program only; else the user hears why not.
bool CanEdit(const TDebugUi& debug) {
    // The edit callbacks call through Debug.Debugger right after this returns true, so the null
    // test has to stay.
    if (!debug.Debugger) {
        Say("No program is being debugged: its values cannot be changed");
        return false;
    }
    if (debug.State != TDebugState::Stopped) {
        Say("Pause the program to change a value");
        return false;
    }
    return true;
}

// The desk row to keep in sight: the cursor's line in the editor of the
// place the program stopped at, else in the frontmost editor; -1 for none.
int LineToKeep(TDeskTop* desk, const std::string& stoppedIn) {
    TEditWindow* editor = nullptr;
    // FirstThat serves as a loop here: false goes on to the next view. The first edit window met
    // is remembered as the fallback, and one holding stoppedIn replaces it and ends the walk.
    desk->FirstThat([&](TView* v) {
        auto* w = dynamic_cast<TEditWindow*>(v);
        if (!w || !w->Editor) return false;
        if (!editor) editor = w;
        if (w->Editor->FileName != stoppedIn) return false;
        editor = w;
        return true;
    });
    if (!editor) return -1;
    return editor->Origin.Y + 1 + editor->Editor->CurPos.Y - editor->Editor->Delta.Y;
}

TChipWindowHooks Hooks() {
    TChipWindowHooks h;
    h.Ask = [](const std::string& title, const std::string& label, std::string& value) {
        return InputBox(title, label, value, 120) == cmOK;
    };
    h.Say = Say;
    return h;
}

}  // namespace

// The result says whether the command was one of these four; false leaves it to the caller.
bool TTOLVE::ChipViewCommand(uint16_t command) {
    switch (command) {
        case cmDebugRegisters:
        case cmDebugIoRegisters:
        case cmDebugMemory:
            OpenChipWindow(command);
            return true;
        case cmDebugWatchpoint:
            AskWatchpoint("");
            return true;
        default:
            return false;
    }
}

// The size is a wish: it is cut to the desk, and the window goes against the right edge. On an
// 80x23 desk with the Output window at row 17, a 59x12 window and the cursor on row 5 first give y
// = 5. That would cover the line, so it moves to y = 6 and the result is (21, 6, 80, 18).
TRect TTOLVE::ChipWindowPlace(TPoint size) const {
    const TPoint desk = DeskTop->Size;
    // The editors fill the desk above the Output window.
    const int top = OutWindow ? OutWindow->Origin.Y : std::max(0, desk.Y - (OutHeight - 2));
    size.X = std::min(size.X, desk.X);
    size.Y = std::min(size.Y, desk.Y);
    const int cursorRow = LineToKeep(DeskTop, Debug.Where.File);
    // Below the cursor's line when it is in the upper half, else above it.
    int y = cursorRow >= 0 && cursorRow < top / 2 ? std::max(0, top - size.Y) : 0;
    // y is never negative, so a cursorRow of -1 (no editor) skips this block.
    if (cursorRow >= y && cursorRow < y + size.Y) {
        const int below = desk.Y - (cursorRow + 1), above = cursorRow;
        // On the side with more room, shorter when it must be (the grid
        // scrolls); covering the line only when neither side has room.
        constexpr int MinRows = 6;
        if (below >= size.Y) {
            y = cursorRow + 1;
        } else if (above >= size.Y) {
            y = cursorRow - size.Y;
        } else if (std::max(below, above) >= MinRows) {
            // On a 23-row desk, 16 rows wanted with the cursor on row 10 leave 12 below and 10
            // above. The window becomes 12 high and starts at row 11.
            size.Y = std::max(below, above);
            y = below >= above ? cursorRow + 1 : 0;
        }
    }
    const int x = desk.X - size.X;
    return TRect(x, y, x + size.X, y + size.Y);
}

// A window still on the desk is reused, otherwise a new one is made and its pointer kept in Debug.
// Any command but the first two opens the Memory window.
void TTOLVE::OpenChipWindow(uint16_t command) {
    if (!Debug.Debugger || Debug.Mcu.empty()) {
        Say("The chip's windows show a program being debugged: Ctrl+F7 starts it");
        return;
    }
    const TChip* chip = FindChip(Debug.Mcu);
    TWindow* shown = nullptr;
    switch (command) {
        case cmDebugRegisters:
            if (!OnDesk(DeskTop, Debug.RegistersWindow)) {
                auto w = std::make_unique<TRegistersWindow>(ChipWindowPlace({59, 12}));
                w->Hooks = Hooks();
                // Checked at the moment of the edit, since the window can outlive the session or
                // the program may be running again by then.
                w->SetRegister = [this](int n, uint32_t value) {
                    if (CanEdit(Debug)) Debug.Debugger->SetRegister(n, value);
                };
                Debug.RegistersWindow = DeskTop->Insert(std::move(w));
            }
            shown = Debug.RegistersWindow;
            break;
        case cmDebugIoRegisters:
            // The I/O window is built from *chip, so an unknown controller must stop here. The
            // Memory window needs no chip and falls back on a fixed range.
            if (!chip || chip->RegisterCount == 0) {
                Say("No I/O registers are known for " + Debug.Mcu);
                return;
            }
            if (!OnDesk(DeskTop, Debug.IoWindow)) {
                auto w = std::make_unique<TIoWindow>(ChipWindowPlace({62, 16}), *chip);
                w->Hooks = Hooks();
                w->Write = [this](const std::vector<TMemoryWrite>& writes) {
                    if (!CanEdit(Debug)) return;
                    for (const TMemoryWrite& m : writes)
                        Debug.Debugger->WriteMemory(m.Address, m.Bytes);
                };
                Debug.IoWindow = DeskTop->Insert(std::move(w));
            }
            shown = Debug.IoWindow;
            break;
        default:
            if (!OnDesk(DeskTop, Debug.MemoryWindow)) {
                auto w = std::make_unique<TMemoryWindow>(ChipWindowPlace({76, 14}),
                                                         chip ? chip->RamStart : 0x100,
                                                         chip ? chip->RamEnd : 0x8FF);
                w->Hooks = Hooks();
                w->Write = [this](const std::vector<TMemoryWrite>& writes) {
                    if (!CanEdit(Debug)) return;
                    for (const TMemoryWrite& m : writes)
                        Debug.Debugger->WriteMemory(m.Address, m.Bytes);
                };
                // A changed request sends the whole list again, because the debugger is handed the
                // requests of both windows together.
                w->RequestChanged = [this] { GiveMemoryRequests(); };
                Debug.MemoryWindow = DeskTop->Insert(std::move(w));
            }
            shown = Debug.MemoryWindow;
            break;
    }
    shown->Select();
    // Must come before UpdateChipWindows, which finds each window's memory by the positions set
    // here.
    GiveMemoryRequests();
    UpdateChipWindows();
}

// Besides building the list, this records where each window's request stands in it, -1 for none.
// With both windows open I/O is 0 and Memory is 1; with Memory alone it is 0. Chips are compared
// by address, so a controller FindChip does not know closes the I/O window too.
std::vector<TDebugMemoryRequest> TTOLVE::ChipMemoryRequests() {
    // The registers of an earlier session's other controller mean nothing now.
    if (OnDesk(DeskTop, Debug.IoWindow) && FindChip(Debug.Mcu) != &Debug.IoWindow->Model.Chip()) {
        Debug.IoWindow->Close();
        Debug.IoWindow = nullptr;
    }
    std::vector<TDebugMemoryRequest> all;
    Debug.IoRequest = Debug.MemoryRequest = -1;
    if (OnDesk(DeskTop, Debug.IoWindow)) {
        Debug.IoRequest = static_cast<int>(all.size());
        all.push_back(Debug.IoWindow->Model.Request());
    }
    if (OnDesk(DeskTop, Debug.MemoryWindow)) {
        Debug.MemoryRequest = static_cast<int>(all.size());
        all.push_back(Debug.MemoryWindow->Model.Request());
    }
    return all;
}

void TTOLVE::GiveMemoryRequests() {
    // Collected even without a debugger, because that also resets the positions and closes an
    // outdated I/O window.
    const std::vector<TDebugMemoryRequest> all = ChipMemoryRequests();
    if (Debug.Debugger) Debug.Debugger->SetMemoryRequests(all);
}

void TTOLVE::UpdateChipWindows() {
    // Windows the user closed are gone, and so are their requests.
    bool closed = false;
    // Takes the pointer by reference, so the member of Debug itself is cleared and the tests for
    // null further down hold.
    auto gone = [&](auto*& w) {
        if (w && !OnDesk(DeskTop, w)) {
            w = nullptr;
            closed = true;
        }
    };
    gone(Debug.RegistersWindow);
    gone(Debug.IoWindow);
    gone(Debug.MemoryWindow);
    if (closed) GiveMemoryRequests();
    TDebugger* d = Debug.Debugger.get();
    if (!d || Debug.State != TDebugState::Stopped) return;
    const TDebugRegisters& regs = d->Registers();
    // A stop is told from the last one by program counter, cycle count (0 when unknown) and line.
    // Refreshing during the same stop, as when another window opens, therefore gives newStop
    // false.
    const TDebugUi::TShownStop stop{regs.Pc, regs.Cycles.value_or(0), Debug.Where.Line};
    const bool newStop = stop != Debug.ChipStop;
    Debug.ChipStop = stop;
    if (Debug.RegistersWindow) Debug.RegistersWindow->Show(regs, newStop, Debug.ClockHz);
    const std::vector<TDebugMemory>& memory = d->Memory();
    // A position of -1, or one past what the debugger has delivered, gives an empty piece instead
    // of reading outside the list.
    auto piece = [&](int i) {
        return i >= 0 && i < static_cast<int>(memory.size()) ? memory[static_cast<size_t>(i)]
                                                             : TDebugMemory{};
    };
    if (Debug.IoWindow) Debug.IoWindow->Show(piece(Debug.IoRequest), newStop);
    if (Debug.MemoryWindow)
        Debug.MemoryWindow->Show(piece(Debug.MemoryRequest), regs, d->StaticDataEnd(), newStop);
}

void TTOLVE::KeepChipWindowInFront(TView* front) {
    if (!front || DeskTop->Current == front || Debug.Where.File.empty()) return;
    // front is not null by now, so a window that is not open cannot match. Only addresses are
    // compared until OnDesk has confirmed the window still exists; GetBounds comes after that.
    if (front != Debug.RegistersWindow && front != Debug.IoWindow && front != Debug.MemoryWindow)
        return;
    if (!OnDesk(DeskTop, front)) return;
    // Over the line the program now stands on: out of its way first.
    const TRect now = front->GetBounds();
    const int row = LineToKeep(DeskTop, Debug.Where.File);
    // B.Y is the first row below the window. The present size is passed on, so the window may come
    // back shorter but not taller.
    if (row >= now.A.Y && row < now.B.Y) front->Locate(ChipWindowPlace(front->Size));
    front->Select();
}

void TTOLVE::AskWatchpoint(const std::string& expression) {
    TWatchpointDialog dialog({expression, TWatchpointSpec::TKind::Write, true});
    if (DeskTop->ExecView(&dialog) != cmOK) return;
    const TWatchpointSpec spec = dialog.Spec();
    // An expression that is empty or only spaces is refused before it reaches the list.
    if (spec.Expression.find_first_not_of(' ') == std::string::npos) {
        Say("A watchpoint needs an expression: a variable, buffer[3], *(uint8_t *)0x800100");
        return;
    }
    if (!Debug.Watchpoints.Add(spec.Expression, spec.Kind)) {
        Say(spec.Expression + " is watched so already");
        return;
    }
    // The debugger gets the complete list, not just the new entry. Without a session the
    // watchpoint simply stays in Debug.Watchpoints.
    if (Debug.Debugger) Debug.Debugger->SetWatchpoints(Debug.Watchpoints.Specs());
    Say("Stops when " + spec.Expression + " is " + std::string(WatchKindName(spec.Kind)));
}

void TTOLVE::OnDebugWatchpointPlaced(const TWatchpointSpec& asked, const std::string& message) {
    if (message.empty()) return;
    // One that went out of scope is gone in gdb (the stop says so): off
    // here, so that it is not asked for where it means nothing.
    if (message.find("out of scope") != std::string::npos) {
        // Matches by expression alone, whatever the kind. Toggle flips the state, so the Enabled
        // test keeps an entry already off from being switched on again.
        for (size_t i = 0; i < Debug.Watchpoints.All().size(); ++i)
            if (Debug.Watchpoints.All()[i].Expression == asked.Expression &&
                Debug.Watchpoints.All()[i].Enabled)
                Debug.Watchpoints.Toggle(i);
        return;
    }
    Say(message);
}
