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

TBreakpointsDialog::TBreakpointsDialog(TBreakpointList& list, TAsk ask)
    : TDialog(TRect(0, 0, 66, 16), "Breakpoints"), List(list), Ask(std::move(ask)) {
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
    Insert(std::make_unique<TButton>(TRect(bx, 12, bx + 16, 14), "Close", cmCancel, bfDefault));
    auto* bar = Insert(std::make_unique<TScrollBar>(TRect(45, 2, 46, 14)));
    View = Insert(std::make_unique<TDebugListView>(TRect(2, 2, 45, 14), bar));
    View->GrowMode = 0;
    // Enter or a double click on a row goes there.
    View->Chosen = [this](int) { EndModal(cmBreakpointGoTo); };
    Insert(std::make_unique<TLabel>(TRect(1, 1, 20, 2), "~B~reakpoints", View));
    Fill();
}

void TBreakpointsDialog::Fill() {
    std::vector<TDebugRow> rows;
    for (const TBreakpoint& b : List.All()) rows.push_back({BreakpointRow(b), false, !b.Enabled});
    View->SetRows(std::move(rows));
}

int TBreakpointsDialog::Chosen() const {
    return List.All().empty() ? -1 : View->Focused;
}

void TBreakpointsDialog::HandleEvent(TEvent& event) {
    TDialog::HandleEvent(event);
    if (event.What != evBroadcast && event.What != evCommand) return;
    const int at = Chosen();
    if (at < 0 || at >= static_cast<int>(List.All().size())) return;
    TBreakpoint& b = List.All()[static_cast<size_t>(at)];
    switch (event.Message.Command) {
        case cmBreakpointCondition: {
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
            List.Remove(static_cast<size_t>(at));
            Changed = true;
            break;
        default:
            return;
    }
    ClearEvent(event);
    Fill();
}
