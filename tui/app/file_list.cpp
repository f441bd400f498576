/*
 * Keeps one directory's entries in a vector and reports focus and choice to the owner as
 * broadcasts that point into that vector. Type-ahead search, FocusName and a non-empty new
 * directory all go through FocusItem, which moves the focus and then announces the entry. Search
 * collects typed letters until the list loses the focus, gets new entries or sees a key that is
 * not part of a search.
 */
#include "tui/app/file_list.h"

#include <strings.h>

#include <algorithm>

#include "tui/core/group.h"

TFileList::TFileList(const TRect& bounds, TScrollBar* scrollBar)
    : TListViewer(bounds, 2, nullptr, scrollBar) {}

bool TFileList::FocusName(const std::string& name) {
    for (size_t i = 0; i < List.size(); ++i) {
        if (List[i].Name == name) {
            FocusItem(static_cast<int>(i));
            return true;
        }
    }
    return false;
}

void TFileList::NewList(std::vector<TDirEntry> entries) {
    List = std::move(entries);
    Search.clear();
    TopItem = 0;
    Focused = 0;
    SetRange(static_cast<int>(List.size()));
    // An empty list broadcasts too, with null, so listeners learn that no entry has the focus.
    if (Range > 0)
        FocusItem(0);
    else
        Message(Owner, evBroadcast, cmFileFocused, nullptr);
    DrawView();
}

const TDirEntry* TFileList::FocusedEntry() const {
    if (Focused < 0 || Focused >= static_cast<int>(List.size())) return nullptr;
    return &List[static_cast<size_t>(Focused)];
}

std::string TFileList::GetText(int item, int maxLen) {
    if (item < 0 || item >= static_cast<int>(List.size())) return {};
    const TDirEntry& e = List[static_cast<size_t>(item)];
    std::string s = e.IsDir ? e.Name + "/" : e.Name;
    // The clamp keeps a negative maxLen from becoming a huge size in the cast.
    if (static_cast<int>(s.size()) > maxLen) s.resize(static_cast<size_t>(std::max(maxLen, 0)));
    return s;
}

void TFileList::FocusItem(int item) {
    TListViewer::FocusItem(item);
    // FocusedEntry reads Focused, so the base class must move it first. The pointer is good only
    // until NewList replaces List.
    Message(Owner, evBroadcast, cmFileFocused, const_cast<TDirEntry*>(FocusedEntry()));
}

void TFileList::SelectItem(int item) {
    if (item < 0 || item >= Range) return;
    Message(Owner, evBroadcast, cmFileDoubleClicked, &List[static_cast<size_t>(item)]);
}

bool TFileList::SearchFor(const std::string& prefix) {
    for (size_t i = 0; i < List.size(); ++i) {
        if (strncasecmp(List[i].Name.c_str(), prefix.c_str(), prefix.size()) == 0) {
            FocusItem(static_cast<int>(i));
            return true;
        }
    }
    return false;
}

void TFileList::HandleEvent(TEvent& event) {
    if (event.What == evKeyDown && (State & sfFocused)) {
        const uint8_t c = event.KeyDown.CharCode();
        const uint16_t k = event.KeyDown.KeyCode;
        // Space chooses the entry; printable letters search instead.
        if (c > ' ' && c < 0x7F && !(event.KeyDown.ShiftState & (kbCtrlShift | kbAltShift))) {
            // With "re" typed, "x" tries "rex", then "x" alone as a new search. If neither
            // matches, Search and the focus stay, but the key is still consumed.
            std::string next = Search + static_cast<char>(c);
            if (SearchFor(next))
                Search = std::move(next);
            else if (SearchFor(std::string(1, static_cast<char>(c))))
                Search = std::string(1, static_cast<char>(c));
            ClearEvent(event);
            return;
        }
        if (k == kbBack && !Search.empty()) {
            Search.pop_back();
            // Erasing the last letter leaves the focus where it is.
            if (!Search.empty()) SearchFor(Search);
            ClearEvent(event);
            return;
        }
        Search.clear();
    }
    TListViewer::HandleEvent(event);
}

void TFileList::SetState(uint16_t aState, bool enable) {
    TListViewer::SetState(aState, enable);
    if ((aState & sfFocused) && !enable) Search.clear();
    // Coming back to the list shows its entry in the dialog again.
    if ((aState & sfFocused) && enable)
        Message(Owner, evBroadcast, cmFileFocused, const_cast<TDirEntry*>(FocusedEntry()));
}
