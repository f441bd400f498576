/*
 * Turns variables, stack frames and plain lines into rows of text with two flags, and shows such
 * rows in a scrolling list. The row functions only build data; SetRows hands it to the list, Draw
 * colours it by the flags, and HandleEvent turns keys into calls of Chosen, Typed and Removed with
 * the row's index. Each of these callbacks may be unset.
 */
#include "debug/view/debug_list_window.h"

#include <algorithm>
#include <cstdio>
#include <memory>

#include "tui/core/draw_buffer.h"
#include "tui/widgets/scroll_bar.h"
#include "tui/widgets/utf8_cells.h"

namespace {

std::string PlaceOf(const TDebugLocation& at) {
    std::string name = at.Function.empty() ? "??" : at.Function;
    if (!at.File.empty()) {
        const size_t slash = at.File.rfind('/');
        name += " at " + (slash == std::string::npos ? at.File : at.File.substr(slash + 1)) + ":" +
                std::to_string(at.Line);
    } else {
        char pc[16];
        std::snprintf(pc, sizeof pc, "0x%04x", static_cast<unsigned>(at.Pc));
        name += std::string(" at ") + pc;
    }
    return name;
}

}  // namespace

std::vector<TDebugRow> VariableRows(const std::vector<TDebugVariable>& vars) {
    std::vector<TDebugRow> rows;
    // An error clears the changed mark, so a row carries at most one of the two flags.
    for (const TDebugVariable& v : vars)
        rows.push_back({v.Name + " = " + (v.Error ? "<" + v.Value + ">" : v.Value),
                        v.Changed && !v.Error, v.Error});
    return rows;
}

std::vector<TDebugRow> FrameRows(const std::vector<TDebugFrame>& stack, int selected) {
    std::vector<TDebugRow> rows;
    for (const TDebugFrame& f : stack)
        rows.push_back({std::string(f.Level == selected ? ">" : " ") + "#" +
                            std::to_string(f.Level) + " " + PlaceOf(f.Where),
                        false, false});
    return rows;
}

// A line is the current one when it begins with the PC in exactly this form: 0x1a4 is looked for
// as "0x000001a4", eight lowercase digits. Both prefixes are three characters wide, so the lines
// stay aligned.
std::vector<TDebugRow> TextRows(const std::vector<std::string>& lines, uint32_t pc) {
    char at[16];
    std::snprintf(at, sizeof at, "0x%08x", static_cast<unsigned>(pc));
    std::vector<TDebugRow> rows;
    for (const std::string& l : lines) {
        std::string text = l;
        std::replace(text.begin(), text.end(), '\t', ' ');
        const bool here = l.starts_with(at);
        rows.push_back({(here ? "=> " : "   ") + text, here, false});
    }
    return rows;
}

TDebugListView::TDebugListView(const TRect& bounds, TScrollBar* vScrollBar)
    : TListViewer(bounds, 1, nullptr, vScrollBar) {
    GrowMode = gfGrowHiX | gfGrowHiY;
}

std::string TDebugListView::GetText(int item, int maxLen) {
    if (item < 0 || item >= static_cast<int>(Items.size())) return {};
    return std::string(Utf8Cut(Items[static_cast<size_t>(item)].Text, static_cast<size_t>(maxLen)));
}

void TDebugListView::SelectItem(int item) {
    if (Chosen && item >= 0 && item < static_cast<int>(Items.size())) Chosen(item);
}

void TDebugListView::HandleEvent(TEvent& event) {
    // Enter chooses the focused row here; the list's own Enter only
    // broadcasts to a dialog.
    if (event.What == evKeyDown && event.KeyDown.KeyCode == kbEnter) {
        SelectItem(Focused);
        ClearEvent(event);
        return;
    }
    // Typed sees every key but Enter, arrows and Del included, and must return false for those it
    // doesn't use, or the list can't move and Removed isn't called.
    if (event.What == evKeyDown && Typed && Focused >= 0 &&
        Focused < static_cast<int>(Items.size()) && Typed(Focused, event)) {
        ClearEvent(event);
        return;
    }
    if (event.What == evKeyDown && event.KeyDown.KeyCode == kbDel && Removed) {
        if (Focused >= 0 && Focused < static_cast<int>(Items.size())) Removed(Focused);
        ClearEvent(event);
        return;
    }
    TListViewer::HandleEvent(event);
}

void TDebugListView::Draw() {
    TListViewer::Draw();
    // Changed values and errors in their colours (the focused row keeps
    // the focus colour so the cursor stays visible).
    for (int y = 0; y < Size.Y; ++y) {
        const int item = TopItem + y;
        if (item >= static_cast<int>(Items.size())) break;
        const TDebugRow& r = Items[static_cast<size_t>(item)];
        // Rows without a flag keep what the base class has just drawn. The focused row is skipped
        // only while the list has the focus; otherwise it gets its colour too.
        if ((!r.Changed && !r.Error) || (item == Focused && (State & sfFocused))) continue;
        TDrawBuffer b;
        const uint8_t attr = r.Error ? ErrorAttr : ChangedAttr;
        b.MoveChar(0, ' ', attr, Size.X);
        b.MoveStr(1, GetText(item, Size.X - 1), attr);
        WriteLine(0, y, Size.X, 1, b);
    }
}

void TDebugListView::SetRows(std::vector<TDebugRow> rows) {
    if (rows == Items) return;  // nothing to draw anew
    Items = std::move(rows);
    SetRange(static_cast<int>(Items.size()));
    // The focus is held inside the new range: with row 7 focused and 5 rows left it goes to row 4.
    if (!Items.empty()) FocusItemNum(std::min(Focused, static_cast<int>(Items.size()) - 1));
    DrawView();
}

TDebugListWindow::TDebugListWindow(const TRect& bounds, std::string_view title)
    : TWindow(bounds, title, wnNoNumber) {
    Options |= ofTileable;
    TRect r = GetExtent();
    r.Grow(-1, -1);
    List = Insert(
        std::make_unique<TDebugListView>(r, StandardScrollBar(sbVertical | sbHandleKeyboard)));
}
