// The debugger's windows: Watches, Locals and Call stack (and the
// disassembly of a stop without source) are each a window around one list
// of rows, filled anew after every stop. A value that changed since the
// last stop is drawn highlighted; Enter (or a double click) on a row calls
// Chosen with its index, Del calls Removed.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "debug/debugger.h"
#include "tui/widgets/list_viewer.h"
#include "tui/widgets/window.h"

struct TDebugRow {
    std::string Text;
    bool Changed = false;  // drawn in ChangedAttr
    bool Error = false;    // drawn in ErrorAttr

    friend bool operator==(const TDebugRow&, const TDebugRow&) = default;
};

// "name = value" rows; an expression gdb could not evaluate shows its
// error in angle brackets.
std::vector<TDebugRow> VariableRows(const std::vector<TDebugVariable>& vars);
// "#0 main at blink.c:12" rows, the selected frame marked with ">".
std::vector<TDebugRow> FrameRows(const std::vector<TDebugFrame>& stack, int selected);
// Plain rows (the disassembly); the line at the PC marked.
std::vector<TDebugRow> TextRows(const std::vector<std::string>& lines, uint32_t pc);

class TDebugListView : public TListViewer {
public:
    static constexpr uint8_t ChangedAttr = 0x1E;  // yellow on blue
    static constexpr uint8_t ErrorAttr = 0x1C;    // red on blue

    TDebugListView(const TRect& bounds, TScrollBar* vScrollBar);
    std::string GetText(int item, int maxLen) override;
    void SelectItem(int item) override;
    void HandleEvent(TEvent& event) override;
    void Draw() override;
    // New rows; the focus stays on its row where there still is one.
    void SetRows(std::vector<TDebugRow> rows);
    const std::vector<TDebugRow>& Rows() const { return Items; }

    std::function<void(int)> Chosen;
    // Del on a row (a watch taken away); none: Del does nothing here.
    std::function<void(int)> Removed;
    // Any other key on a row; true when it was taken.
    std::function<bool(int, const TEvent&)> Typed;

private:
    std::vector<TDebugRow> Items;
};

class TDebugListWindow : public TWindow {
public:
    TDebugListWindow(const TRect& bounds, std::string_view title);
    TDebugListView* List = nullptr;
};
