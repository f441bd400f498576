/*
 * Turns typed text into absolute paths and wildcard lists, and reads directories into sorted
 * listings. Path handling works on the characters alone; the disk is consulted only to classify a
 * name, to find the current directory and to list one. Typed input is trimmed first, then expanded
 * against a base directory by ExpandPath, whose result the listing functions can take. Failures
 * come back as ordinary values, such as "/", an empty string or the Error mark.
 */
#include "tui/app/path_utils.h"

#include <dirent.h>
#include <fnmatch.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>

namespace {

// Only blanks and tabs are cut. The result points into the caller's characters, so it must not
// outlive them.
std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// This also catches the "." and ".." that readdir reports, which is why ListDirectory adds ".." by
// itself.
bool IsHidden(const std::string& name) {
    return !name.empty() && name[0] == '.';
}

}  // namespace

std::vector<std::string> SplitWildCards(std::string_view list) {
    std::vector<std::string> out;
    while (true) {
        size_t p = list.find(';');
        // When no ";" is left, p is npos and substr takes the whole rest, so the last piece is
        // handled before the loop ends. "*.c; ;*.h" gives two patterns.
        std::string_view piece = Trim(list.substr(0, p));
        if (!piece.empty()) out.emplace_back(piece);
        if (p == std::string_view::npos) break;
        list.remove_prefix(p + 1);
    }
    return out;
}

// An empty pattern list matches nothing. The name is copied because fnmatch needs a terminated
// string, which a view does not promise.
bool MatchesWildCards(std::string_view name, const std::vector<std::string>& patterns) {
    const std::string n(name);
    for (const auto& p : patterns) {
        if (p == "*.*" || fnmatch(p.c_str(), n.c_str(), 0) == 0) return true;
    }
    return false;
}

bool IsWildCard(std::string_view s) {
    return s.find_first_of("*?") != std::string_view::npos;
}

std::string CurrentDirectory() {
    std::vector<char> buf(4096);
    while (true) {
        if (getcwd(buf.data(), buf.size())) return buf.data();
        // ERANGE means the buffer was too small, so it is doubled and tried again. Any other
        // error, or a buffer already beyond 1 MiB, ends the search with "/".
        if (errno != ERANGE || buf.size() > (1u << 20)) return "/";
        buf.resize(buf.size() * 2);
    }
}

std::string HomeDirectory() {
    const passwd* pw = getpwuid(getuid());
    // getpwuid hands out storage that a later call may overwrite, so the directory is copied into
    // the returned string at once.
    return pw && pw->pw_dir ? pw->pw_dir : "";
}

std::string ExpandPath(std::string_view path, std::string_view base) {
    path = Trim(path);
    std::string full;
    if (path == "~" || path.starts_with("~/")) {
        std::string home = HomeDirectory();
        // "~/x" leaves "/x" after the "~", which makes a double "/" here; the loop below drops the
        // empty part.
        full = (home.empty() ? std::string("/") : home) + "/" + std::string(path.substr(1));
    } else if (path.starts_with("/")) {
        full = path;
    } else {
        full = std::string(base) + "/" + std::string(path);
    }
    // The parts are views into full, which must stay unchanged until out is built. "../c//./d"
    // from "/a/b" pushes a and b, pops b, then pushes c and d, giving "/a/c/d".
    std::vector<std::string_view> parts;
    std::string_view rest(full);
    while (!rest.empty()) {
        size_t p = rest.find('/');
        std::string_view part = rest.substr(0, p);
        if (part == "..") {
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        if (p == std::string_view::npos) break;
        rest.remove_prefix(p + 1);
    }
    std::string out;
    for (auto part : parts) {
        out += '/';
        out += part;
    }
    return out.empty() ? "/" : out;
}

std::string JoinPath(std::string_view dir, std::string_view name) {
    std::string out(dir);
    // An empty dir gets the "/" as well, so joining "" and "x" gives "/x", not a relative name.
    if (out.empty() || out.back() != '/') out += '/';
    out += name;
    return out;
}

std::string DirOfPath(std::string_view path) {
    size_t p = path.rfind('/');
    if (p == std::string_view::npos) return "";
    if (p == 0) return "/";
    return std::string(path.substr(0, p));
}

std::string NameOfPath(std::string_view path) {
    size_t p = path.rfind('/');
    return std::string(p == std::string_view::npos ? path : path.substr(p + 1));
}

bool IsDirectory(const std::string& path) {
    // stat follows symbolic links, so a link to a directory counts as one. Any failure, such as a
    // missing name, answers false.
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

TPathKind ClassifyInput(std::string_view typed, std::string_view base) {
    typed = Trim(typed);
    if (typed.empty()) return TPathKind::Empty;
    // Wildcards are tested before the disk is asked, so a directory whose real name holds a "*"
    // still counts as a pattern.
    if (IsWildCard(typed)) return TPathKind::Pattern;
    return IsDirectory(ExpandPath(typed, base)) ? TPathKind::Directory : TPathKind::File;
}

TPatternInput SplitPatternInput(std::string_view typed, std::string_view base) {
    typed = Trim(typed);
    size_t p = typed.rfind('/');
    if (p == std::string_view::npos) return {ExpandPath("", base), std::string(typed)};
    // "/*.c" lives in "/", which the empty part before the "/" would lose.
    std::string_view dir = p == 0 ? std::string_view("/") : typed.substr(0, p);
    return {ExpandPath(dir, base), std::string(typed.substr(p + 1))};
}

namespace {

// Lets a unique_ptr close the directory stream on every way out of ReadNames.
struct TDirCloser {
    void operator()(DIR* d) const { closedir(d); }
};

// Reads the visible names of dir; false when it cannot be opened.
bool ReadNames(const std::string& dir, std::vector<std::string>& names) {
    std::unique_ptr<DIR, TDirCloser> d(opendir(dir.c_str()));
    if (!d) return false;
    while (const dirent* e = readdir(d.get())) {
        // The entry's storage may be reused by the next readdir, so the name is copied.
        std::string name = e->d_name;
        if (!IsHidden(name)) names.push_back(std::move(name));
    }
    // readdir gives no useful order. The comparison is by bytes, so "Zoo" comes before "apple".
    std::sort(names.begin(), names.end());
    return true;
}

}  // namespace

TDirListing ListDirectory(const std::string& dir, const std::vector<std::string>& patterns) {
    TDirListing out;
    std::vector<std::string> names;
    if (!ReadNames(dir, names)) {
        out.Error = true;
        return out;
    }
    std::vector<TDirEntry> files;
    auto statEntry = [&](const std::string& name) {
        TDirEntry e;
        e.Name = name;
        struct stat st {};
        // A dangling link still shows, as a file of no size.
        if (stat(JoinPath(dir, name).c_str(), &st) == 0) {
            e.IsDir = S_ISDIR(st.st_mode);
            e.Size = e.IsDir ? 0 : static_cast<uint64_t>(st.st_size);
            e.Time = st.st_mtime;
        }
        return e;
    };
    if (dir != "/") out.Entries.push_back(statEntry(".."));
    for (const auto& name : names) {
        TDirEntry e = statEntry(name);
        // Directories skip the patterns, so the user can still move through the tree while "*.c"
        // is set. Files wait in their own list and are appended afterwards; names is sorted
        // already, so both groups stay in order.
        if (e.IsDir)
            out.Entries.push_back(std::move(e));
        else if (MatchesWildCards(name, patterns))
            files.push_back(std::move(e));
    }
    out.Entries.insert(out.Entries.end(), std::make_move_iterator(files.begin()),
                       std::make_move_iterator(files.end()));
    return out;
}

// An unreadable directory gives the same empty list as one without sub-directories. Links to
// directories are included.
std::vector<std::string> ListSubDirectories(const std::string& dir) {
    std::vector<std::string> names, dirs;
    if (!ReadNames(dir, names)) return dirs;
    for (auto& name : names)
        if (IsDirectory(JoinPath(dir, name))) dirs.push_back(std::move(name));
    return dirs;
}
