/*
 * Lists the breakpoints and, when given, the watchpoints in one view, and applies button commands
 * to the row in focus. Breakpoints come first in list order and watchpoints follow, so a row
 * number is an index into one list or, less the number of breakpoints, into the other. HandleEvent
 * makes that split and passes watchpoint rows to HandleWatchpoint. Edits go straight into the
 * caller's lists, which must outlive the dialog; Fill then rebuilds the rows, and Changed and
 * WatchpointsChanged tell the caller what to act on.
 */
#include "debug/view/breakpoints_dialog.h"

#include <charconv>
#include <memory>

#include "tui/widgets/button.h"
#include "tui/widgets/label.h"
#include "tui/widgets/scroll_bar.h"

std::string BreakpointRow(const TBreakpoint& b) {
    const size_t slash = b.File.rfind('/');
    std::string row = (slash == std::string::npos ? b.File : b.File.substr(slash + 1)) + ":" +
                      std::to_string(b.Line);
    if (!b.Condition.empty()) row += "  if " + b.Condition;
    if (b.IgnoreCount > 0) row += ", pass " + std::to_string(b.IgnoreCount);
    if (!b.Enabled) row += ", off";
    if (b.Hits > 0) row += ", " + std::to_string(b.Hits) + (b.Hits == 1 ? " hit" : " hits");
    return row;
}

TBreakpointsDialog::TBreakpointsDialog(TBreakpointList& list, TAsk ask,
                                       TWatchpointList* watchpoints, TAskWatchpoint askWatchpoint)
    : TDialog(TRect(0, 0, 66, watchpoints ? 18 : 16), "Breakpoints"),
      List(list),
      Ask(std::move(ask)),
      Watchpoints(watchpoints),
      AskWatchpoint(std::move(askWatchpoint)) {
    // Close and the list hang from bottom. With watchpoints the height is 18 and bottom 16, so
    // Close takes 14 to 16, under the Watchpoint button at 12 to 14; without them everything ends
    // two rows higher.
    const int bottom = Size.Y - 2;
    Options |= ofCentered;
    const int bx = 48;
    Insert(std::make_unique<TButton>(TRect(bx, 2, bx + 16, 4), "~C~ondition...",
                                     cmBreakpointCondition, bfBroadcast));
    Insert(std::make_unique<TButton>(TRect(bx, 4, bx + 16, 6), "~I~gnore...", cmBreakpointIgnore,
                                     bfBroadcast));
    Insert(std::make_unique<TButton>(TRect(bx, 6, bx + 16, 8), "~E~nable/off", cmBreakpointEnable,
                                     bfBroadcast));
    Insert(std::make_unique<TButton>(TRect(bx, 8, bx + 16, 10), "~D~elete", cmBreakpointDelete,
                                     bfBroadcast));
    Insert(std::make_unique<TButton>(TRect(bx, 10, bx + 16, 12), "~G~o to", cmBreakpointGoTo,
                                     bfNormal));
    if (Watchpoints)
        Insert(std::make_unique<TButton>(TRect(bx, 12, bx + 16, 14), "~W~atchpoint...",
                                         cmBreakpointWatchpoint, bfBroadcast));
    Insert(std::make_unique<TButton>(TRect(bx, bottom - 2, bx + 16, bottom), "Close", cmCancel,
                                     bfDefault));
    auto* bar = Insert(std::make_unique<TScrollBar>(TRect(45, 2, 46, bottom)));
    // The label and Fill below both use View, so it has to be inserted before them.
    View = Insert(std::make_unique<TDebugListView>(TRect(2, 2, 45, bottom), bar));
    View->GrowMode = 0;
    // Enter or a double click on a row goes there.
    View->Chosen = [this](int i) {
        // Rows from this count on are watchpoints, which have no source line to go to.
        if (i < static_cast<int>(List.All().size())) EndModal(cmBreakpointGoTo);
    };
    Insert(std::make_unique<TLabel>(TRect(1, 1, 20, 2), "~B~reakpoints", View));
    Fill();
}

void TBreakpointsDialog::Fill() {
    std::vector<TDebugRow> rows;
    // Breakpoints must stay first and in list order: Chosen and HandleEvent use the row number as
    // the index.
    for (const TBreakpoint& b : List.All()) rows.push_back({BreakpointRow(b), false, !b.Enabled});
    if (Watchpoints)
        for (const TWatchpointSpec& w : Watchpoints->All())
            rows.push_back({"watch " + WatchpointRow(w), false, !w.Enabled});
    View->SetRows(std::move(rows));
}

int TBreakpointsDialog::Chosen() const {
    return View->Focused < static_cast<int>(List.All().size()) ? View->Focused : -1;
}

void TBreakpointsDialog::HandleWatchpoint(TEvent& event, size_t index) {
    switch (event.Message.Command) {
        case cmBreakpointEnable:
            Watchpoints->Toggle(index);
            break;
        case cmBreakpointDelete:
            Watchpoints->Remove(index);
            break;
        case cmBreakpointCondition:
        case cmBreakpointIgnore:
            break;  // a watchpoint has neither
        // Leaves other commands uncleared and the rows as they are.
        default:
            return;
    }
    WatchpointsChanged = true;
    ClearEvent(event);
    Fill();
}

void TBreakpointsDialog::HandleEvent(TEvent& event) {
    TDialog::HandleEvent(event);
    // Message is read below, and it holds a command only for these two kinds of event.
    if (event.What != evBroadcast && event.What != evCommand) return;
    if (event.Message.Command == cmBreakpointWatchpoint && Watchpoints) {
        ClearEvent(event);
        TWatchpointSpec spec;
        // Add refuses an empty expression or one already watched the same way, and then neither
        // the flag nor the rows change.
        if (AskWatchpoint && AskWatchpoint(spec) && Watchpoints->Add(spec.Expression, spec.Kind)) {
            WatchpointsChanged = true;
            Fill();
        }
        return;
    }
    const int at = View->Focused;
    const int breakpoints = static_cast<int>(List.All().size());
    // With 3 breakpoints and 2 watchpoints, rows 3 and 4 are watchpoints 0 and 1.
    if (Watchpoints && at >= breakpoints &&
        at < breakpoints + static_cast<int>(Watchpoints->All().size())) {
        if (event.Message.Command != cmBreakpointGoTo)
            HandleWatchpoint(event, static_cast<size_t>(at - breakpoints));
        return;
    }
    if (at < 0 || at >= breakpoints) return;
    TBreakpoint& b = List.All()[static_cast<size_t>(at)];
    switch (event.Message.Command) {
        case cmBreakpointCondition: {
            // Ask works on a copy, so cancelling leaves the breakpoint's condition as it was.
            std::string value = b.Condition;
            if (Ask && Ask("Condition (empty: always)", value)) {
                b.Condition = value;
                Changed = true;
            }
            break;
        }
        case cmBreakpointIgnore: {
            std::string value = std::to_string(b.IgnoreCount);
            if (!Ask || !Ask("Hits to pass over", value)) break;
            int n = 0;
            const auto r = std::from_chars(value.data(), value.data() + value.size(), n);
            // The whole text must be a number from 0 up that fits an int: "12" is taken, while "",
            // "12x" and "-1" leave the count unchanged.
            if (r.ec == std::errc() && r.ptr == value.data() + value.size() && n >= 0) {
                b.IgnoreCount = n;
                Changed = true;
            }
            break;
        }
        case cmBreakpointEnable:
            b.Enabled = !b.Enabled;
            Changed = true;
            break;
        case cmBreakpointDelete:
            // b refers into the list and must not be used after this.
            List.Remove(static_cast<size_t>(at));
            Changed = true;
            break;
        // Other broadcasts pass through here too; returning keeps them from being cleared and the
        // rows from being rebuilt each time.
        default:
            return;
    }
    ClearEvent(event);
    Fill();
}
