// Path and directory helpers of the file dialogs: wildcard lists, path
// expansion, classifying what the user typed and listing a directory.
// None of them runs a shell; none of them throws.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

// Splits a wildcard list at ";" ("*.c;*.h" -> "*.c", "*.h"); blanks around
// a piece and empty pieces are dropped.
std::vector<std::string> SplitWildCards(std::string_view list);

// True when name matches one of the patterns (shell-style globbing on the
// name alone). "*.*" matches every name, dotted or not, as users of file
// dialogs expect.
bool MatchesWildCards(std::string_view name, const std::vector<std::string>& patterns);

// True when s holds a "*" or a "?".
bool IsWildCard(std::string_view s);

// The process's current directory, or "/" when it cannot be found (it was
// removed under us).
std::string CurrentDirectory();

// The user's home directory from the password database, "" when unknown.
std::string HomeDirectory();

// Turns a typed path into an absolute one: a relative path is taken from
// base (itself absolute), "~" and "~/x" start at the home directory,
// repeated "/" and "." collapse and ".." removes the part before it (never
// above "/"). Purely textual: symbolic links are not followed. No trailing
// "/" except for "/" itself.
std::string ExpandPath(std::string_view path, std::string_view base);
inline std::string ExpandPath(std::string_view path) {
    return ExpandPath(path, CurrentDirectory());
}

// "dir" + "/" + name without doubling the "/" after "/".
std::string JoinPath(std::string_view dir, std::string_view name);
// Everything before the last "/" ("/" for "/x"); "" when there is no "/".
std::string DirOfPath(std::string_view path);
// Everything after the last "/".
std::string NameOfPath(std::string_view path);

bool IsDirectory(const std::string& path);

// What a typed name stands for.
enum class TPathKind {
    Empty,      // nothing but blanks
    Pattern,    // holds a wildcard: relist with it
    Directory,  // an existing directory: change into it
    File,       // anything else, existing or not
};
TPathKind ClassifyInput(std::string_view typed, std::string_view base);

// A typed pattern taken apart: the directory it lives in (absolute) and the
// wildcard list after its last "/".
struct TPatternInput {
    std::string Directory;
    std::string WildCard;
};
TPatternInput SplitPatternInput(std::string_view typed, std::string_view base);

struct TDirEntry {
    std::string Name;
    bool IsDir = false;
    uint64_t Size = 0;
    std::time_t Time = 0;  // last modification
};

struct TDirListing {
    std::vector<TDirEntry> Entries;
    bool Error = false;  // the directory could not be read
};

// Lists dir: its sub-directories first (".." leading them unless dir is
// "/"), then the files that match the patterns, each group sorted by name.
// Hidden names (a leading ".") are left out. A directory that cannot be
// read gives no entries and Error set.
TDirListing ListDirectory(const std::string& dir, const std::vector<std::string>& patterns);

// The sub-directories of dir alone, sorted, hidden ones left out.
std::vector<std::string> ListSubDirectories(const std::string& dir);
