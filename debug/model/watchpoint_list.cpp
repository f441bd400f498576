/*
 * Keeps at most one watchpoint per expression, in the order they were added, and words each one
 * for display; callers name an entry by its index, which shifts down when an earlier one is
 * removed.
 */
#include "debug/model/watchpoint_list.h"

#include <algorithm>

namespace {

std::string Trimmed(std::string s) {
    const size_t a = s.find_first_not_of(" \t");
    if (a == std::string::npos) return {};
    return s.substr(a, s.find_last_not_of(" \t") - a + 1);
}

}  // namespace

std::string_view WatchKindName(TWatchpointSpec::TKind kind) {
    switch (kind) {
        case TWatchpointSpec::TKind::Read:
            return "read";
        case TWatchpointSpec::TKind::Access:
            return "read or written";
        case TWatchpointSpec::TKind::Write:
            break;
    }
    return "written";
}

std::string WatchpointRow(const TWatchpointSpec& w) {
    return w.Expression + "  when " + std::string(WatchKindName(w.Kind)) +
           (w.Enabled ? "" : ", off");
}

bool TWatchpointList::Add(std::string expression, TWatchpointSpec::TKind kind) {
    expression = Trimmed(std::move(expression));
    if (expression.empty()) return false;
    // Expressions are compared as text after trimming, so "buf[0]" and "buf [0]" count as two. A
    // match takes the new kind and is switched on; only one that is already on with that kind
    // returns false.
    for (TWatchpointSpec& w : Items)
        if (w.Expression == expression) {
            if (w.Kind == kind && w.Enabled) return false;
            w.Kind = kind;
            w.Enabled = true;
            return true;
        }
    Items.push_back({expression, kind, true});
    return true;
}

void TWatchpointList::Remove(size_t index) {
    // An index past the end is ignored.
    if (index < Items.size()) Items.erase(Items.begin() + static_cast<std::ptrdiff_t>(index));
}

void TWatchpointList::Toggle(size_t index) {
    if (index < Items.size()) Items[index].Enabled = !Items[index].Enabled;
}
