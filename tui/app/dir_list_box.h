// TDirListBox: the change-directory dialog's tree. It shows the path from
// "/" down to one directory, each level indented under the one above, and
// that directory's sub-directories one level further in. Choosing an
// entry (Enter, Space, double click) sends the command cmChangeDir to the
// owner with InfoPtr = the list; the owner reads FocusedPath().
#pragma once

#include <string>
#include <vector>

#include "tui/widgets/list_viewer.h"

struct TDirTreeEntry {
    std::string Text;  // indentation, tree lines (code page 437) and name
    std::string Path;  // absolute directory
};

// The tree for dir (absolute, expanded) with its sub-directory names.
// The entry of dir itself is at index CurrentIndexOf(dir) = the number of
// parts of dir (0 for "/").
std::vector<TDirTreeEntry> BuildDirTree(const std::string& dir,
                                        const std::vector<std::string>& subDirs);

class TDirListBox : public TListViewer {
public:
    TDirListBox(const TRect& bounds, TScrollBar* vScrollBar);

    // Lists dir from the disk and focuses its entry.
    void NewDirectory(const std::string& dir);
    // The same with given sub-directories (no disk access).
    void NewTree(const std::string& dir, const std::vector<std::string>& subDirs);

    const std::string& Directory() const { return Dir; }
    const std::vector<TDirTreeEntry>& Entries() const { return List; }
    // Path of the focused entry; "" when the list is empty.
    std::string FocusedPath() const;

    std::string GetText(int item, int maxLen) override;
    void SelectItem(int item) override;

private:
    std::string Dir;
    std::vector<TDirTreeEntry> List;
};
