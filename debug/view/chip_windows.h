// The windows that look inside the chip while the program is stopped:
// Registers, I/O registers (of the chosen controller, by name) and Memory.
// They show what the application hands them after each stop and hand back
// the edits the user makes; they know no debugger.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "debug/debugger.h"
#include "debug/model/io_rows.h"
#include "debug/model/memory_rows.h"
#include "debug/model/register_rows.h"
#include "debug/view/chip_grid_view.h"
#include "tui/widgets/window.h"

// What the windows ask of the application.
struct TChipWindowHooks {
    // A value typed into an input box (value comes filled in); false when
    // the user cancelled.
    std::function<bool(const std::string& title, const std::string& label, std::string& value)> Ask;
    // A short message (the status line).
    std::function<void(const std::string& text)> Say;
};

class TChipWindow : public TWindow {
public:
    TChipWindow(const TRect& bounds, std::string_view title, int headerRows);
    void ChangeBounds(const TRect& bounds) override;
    TChipWindowHooks Hooks;
    TChipGridView* Grid = nullptr;
    TChipGridView* Header = nullptr;  // null without header rows

protected:
    // Builds the rows anew (a new stop, an edit, a new width).
    virtual void Fill() = 0;
    int Width() const { return Grid ? Grid->Size.X - 1 : 0; }
    void Say(const std::string& text) const {
        if (Hooks.Say) Hooks.Say(text);
    }
};

class TRegistersWindow : public TChipWindow {
public:
    explicit TRegistersWindow(const TRect& bounds);
    // The registers at this stop; clockHz 0 when the program's clock is unknown.
    void Show(const TDebugRegisters& now, bool newStop, uint64_t clockHz);
    // An edit: TDebugger::SetRegister's number and value.
    std::function<void(int n, uint32_t value)> SetRegister;

protected:
    void Fill() override;

private:
    void Edit(int id);
    void Flip(char letter);
    TDebugRegisters Now, Before;
    uint64_t ClockHz = 0;
};

class TIoWindow : public TChipWindow {
public:
    TIoWindow(const TRect& bounds, const TChip& chip);
    TIoModel Model;
    void Show(const TDebugMemory& read, bool newStop);
    std::function<void(const std::vector<TMemoryWrite>&)> Write;

protected:
    void Fill() override;

private:
    bool Typed(int id, const TEvent& key);
    void Edit(int id);
    void Flip(int id);
};

class TMemoryWindow : public TChipWindow {
public:
    TMemoryWindow(const TRect& bounds, uint16_t ramStart, uint16_t ramEnd);
    TMemoryModel Model;
    void Show(const TDebugMemory& read, const TDebugRegisters& regs,
              std::optional<uint16_t> staticEnd, bool newStop);
    std::function<void(const std::vector<TMemoryWrite>&)> Write;
    // The model asks for other memory now (another address, space or the
    // stack): the application gives the debugger the new request.
    std::function<void()> RequestChanged;

    // The header's choices, also on keys: Tab the next space, G go to, S
    // the stack pointer.
    void NextSpace();
    void GoTo();
    void FollowStack();

protected:
    void Fill() override;

private:
    bool Typed(int id, const TEvent& key);
    void Edit(int id);
    void Changed();
    uint16_t RamStart, RamEnd;
    TDebugRegisters Regs;
    std::optional<uint16_t> StaticEnd;
};
