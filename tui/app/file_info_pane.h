// TFileInfoPane: the two rows under the file list. The first shows the
// directory and wildcard being listed, the second the focused entry's
// name, size (or "Directory") and modification time. It follows the list
// through the cmFileFocused broadcast.
#pragma once

#include <optional>
#include <string>

#include "tui/app/path_utils.h"
#include "tui/core/view.h"

// The first row: dir joined with the wildcard, cut at the left (the end
// of a long path matters most) to fit width columns.
std::string FormatPathLine(const std::string& dir, const std::string& wildCard, int width);
// The second row: name at the left, size and "Mon dd, yyyy  hh:mm" in
// local time at the right, within width columns.
std::string FormatEntryLine(const TDirEntry& entry, int width);

class TFileInfoPane : public TView {
public:
    explicit TFileInfoPane(const TRect& bounds);

    void SetPath(const std::string& dir, const std::string& wildCard);
    void SetEntry(const TDirEntry* entry);

    void Draw() override;
    TPalette GetPalette() const override;
    void HandleEvent(TEvent& event) override;

    std::string Directory;
    std::string WildCard;
    std::optional<TDirEntry> Entry;
};
