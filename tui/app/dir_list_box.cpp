/*
 * Turns a path and its sub-directory names into the lines of a tree and shows them as a list.
 * BuildDirTree makes the text and the full path of a line together, so a row's index is enough to
 * find its directory. NewDirectory reads the names from disk and hands them to NewTree, which
 * replaces the content and moves the focus. Choosing a row only informs the owner, which decides
 * whether to list again.
 */
#include "tui/app/dir_list_box.h"

#include "tui/app/path_utils.h"
#include "tui/core/group.h"

namespace {
// Code page 437 box pieces.
constexpr char Horiz = '\xC4';    // ─
constexpr char Corner = '\xC0';   // └
constexpr char Tee = '\xC3';      // ├
constexpr char DownTee = '\xC2';  // ┬

// Empty parts are skipped: "/usr//lib/" gives usr and lib, and "/" gives none.
std::vector<std::string> PartsOf(const std::string& dir) {
    std::vector<std::string> parts;
    size_t p = 0;
    while (p < dir.size()) {
        size_t q = dir.find('/', p);
        if (q == std::string::npos) q = dir.size();
        if (q > p) parts.push_back(dir.substr(p, q - p));
        p = q + 1;
    }
    return parts;
}
}  // namespace

std::vector<TDirTreeEntry> BuildDirTree(const std::string& dir,
                                        const std::vector<std::string>& subDirs) {
    std::vector<TDirTreeEntry> out;
    out.push_back({"/", "/"});
    const std::vector<std::string> parts = PartsOf(dir);
    std::string path;
    for (size_t i = 0; i < parts.size(); ++i) {
        path += "/" + parts[i];
        // The last part branches only when something hangs below it.
        const bool branches = i + 1 < parts.size() || !subDirs.empty();
        // Each level starts two columns further in, which puts its corner right under the DownTee
        // of the level above.
        std::string text(2 * i, ' ');
        text += {Corner, Horiz, branches ? DownTee : Horiz};
        out.push_back({text + parts[i], path});
    }
    const std::string indent(2 * parts.size(), ' ');
    for (size_t i = 0; i < subDirs.size(); ++i) {
        const bool last = i + 1 == subDirs.size();
        std::string text = indent;
        text += {last ? Corner : Tee, Horiz, Horiz};
        out.push_back({text + subDirs[i], JoinPath(dir, subDirs[i])});
    }
    return out;
}

TDirListBox::TDirListBox(const TRect& bounds, TScrollBar* vScrollBar)
    : TListViewer(bounds, 1, nullptr, vScrollBar) {}

void TDirListBox::NewDirectory(const std::string& dir) {
    NewTree(dir, ListSubDirectories(dir));
}

void TDirListBox::NewTree(const std::string& dir, const std::vector<std::string>& subDirs) {
    Dir = dir;
    List = BuildDirTree(dir, subDirs);
    // The old position may lie beyond the end of a shorter new list, so it is reset before the
    // range changes.
    TopItem = 0;
    Focused = 0;
    SetRange(static_cast<int>(List.size()));
    // The root takes row 0 and each part one row more, so /usr/lib, with two parts, is at index 2.
    FocusItemNum(static_cast<int>(PartsOf(dir).size()));
    DrawView();
}

std::string TDirListBox::FocusedPath() const {
    if (Focused < 0 || Focused >= static_cast<int>(List.size())) return {};
    return List[static_cast<size_t>(Focused)].Path;
}

std::string TDirListBox::GetText(int item, int maxLen) {
    if (item < 0 || item >= static_cast<int>(List.size())) return {};
    std::string s = List[static_cast<size_t>(item)].Text;
    if (maxLen >= 0 && static_cast<int>(s.size()) > maxLen) s.resize(static_cast<size_t>(maxLen));
    return s;
}

void TDirListBox::SelectItem(int item) {
    if (item < 0 || item >= Range) return;
    Message(Owner, evCommand, cmChangeDir, this);
}
