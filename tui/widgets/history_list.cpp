/*
 * Keeps one process-wide deque of remembered strings: additions go to the back, lookups count from
 * the back, and trimming takes from the front. Used must equal the summed text sizes of the
 * entries, so code that adds or removes one adjusts it as well. Ids are only compared when
 * searching.
 */
#include "tui/widgets/history_list.h"

#include <algorithm>
#include <deque>

namespace {
constexpr size_t MaxEntryLen = 255;

struct TEntry {
    uint8_t Id;
    std::string Text;
};

// Oldest first, all ids together, so that trimming the budget takes the
// oldest entry whatever its id.
struct THistoryStore {
    std::deque<TEntry> Entries;
    size_t Used = 0;
    size_t Budget = 4096;

    void Trim() {
        while (Used > Budget && !Entries.empty()) {
            Used -= Entries.front().Text.size();
            Entries.pop_front();
        }
    }
};

THistoryStore& Store() {
    static THistoryStore store;
    return store;
}
}  // namespace

void InitHistory(size_t budget) {
    THistoryStore& s = Store();
    s.Entries.clear();
    s.Used = 0;
    s.Budget = budget;
}

void HistoryAdd(uint8_t id, std::string_view str) {
    if (str.empty()) return;
    str = str.substr(0, MaxEntryLen);
    THistoryStore& s = Store();
    auto same = std::find_if(s.Entries.begin(), s.Entries.end(),
                             [&](const TEntry& e) { return e.Id == id && e.Text == str; });
    // The repeat is removed together with its size, so the push below moves it to the newest place
    // without counting it twice.
    if (same != s.Entries.end()) {
        s.Used -= same->Text.size();
        s.Entries.erase(same);
    }
    s.Entries.push_back({id, std::string(str)});
    s.Used += str.size();
    // When the new text alone exceeds the budget, the entry just added is dropped as well.
    s.Trim();
}

int HistoryCount(uint8_t id) {
    const THistoryStore& s = Store();
    return static_cast<int>(std::count_if(s.Entries.begin(), s.Entries.end(),
                                          [&](const TEntry& e) { return e.Id == id; }));
}

std::string HistoryStr(uint8_t id, int index) {
    if (index < 0) return {};
    const THistoryStore& s = Store();
    for (auto it = s.Entries.rbegin(); it != s.Entries.rend(); ++it) {
        if (it->Id != id) continue;
        // Only entries of this id use up the index.
        if (index-- == 0) return it->Text;
    }
    return {};
}
