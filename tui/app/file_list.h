// TFileList: the file dialog's list of one directory, sub-directories
// first, in columns. Moving the focus tells the dialog which entry it is
// on (broadcast cmFileFocused, InfoPtr = the TDirEntry); choosing an entry
// (Enter, Space, double click) broadcasts cmFileDoubleClicked. Typing
// letters jumps to the first entry whose name starts with them.
#pragma once

#include <string>
#include <vector>

#include "tui/app/path_utils.h"
#include "tui/widgets/list_viewer.h"

class TFileList : public TListViewer {
public:
    // The bar walks through the entries (it may lie horizontally).
    TFileList(const TRect& bounds, TScrollBar* scrollBar);

    // Shows a directory's entries (see ListDirectory), focusing the first.
    void NewList(std::vector<TDirEntry> entries);
    // Focuses the entry called name; false when there is none.
    bool FocusName(const std::string& name);

    const std::vector<TDirEntry>& Entries() const { return List; }
    // The focused entry, or null when the list is empty.
    const TDirEntry* FocusedEntry() const;

    std::string GetText(int item, int maxLen) override;
    void FocusItem(int item) override;
    void SelectItem(int item) override;
    void HandleEvent(TEvent& event) override;
    void SetState(uint16_t aState, bool enable) override;

private:
    // Focuses the first entry starting with Search; false when none does.
    bool SearchFor(const std::string& prefix);

    std::vector<TDirEntry> List;
    std::string Search;  // letters typed so far
};
