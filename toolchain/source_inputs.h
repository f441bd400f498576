// What a C source's object depends on: the source and every file it pulls
// in with #include "...", followed through the headers it reaches. Only the
// quoted form counts (the controller's own headers do not change between
// builds); each name is looked for next to the file that includes it, as the
// compiler does first.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Nanoseconds since the epoch, as a file's modification time.
using TFileTime = int64_t;

// The names of the #include "..." lines of a text, in order. A line counts
// whatever surrounds it (#if 0, a comment): an extra dependency costs at
// most a compile, a missed one a stale object.
std::vector<std::string> QuotedIncludes(std::string_view text);

// The modification time of a file, or none when it cannot be looked at.
std::optional<TFileTime> FileTime(const std::string& path);

// Answers for several sources of one folder, reading each file once.
class TSourceInputs {
public:
    // The newest modification time of path and of every file it includes
    // (transitively; cycles end where a file comes round again). Includes
    // that do not exist are skipped, as the compiler will report them. None
    // when path itself cannot be read.
    std::optional<TFileTime> Newest(const std::string& path);
    // path and every file it includes that could be read, each once, with
    // its modification time; path first. Empty when path cannot be read.
    std::vector<std::pair<std::string, TFileTime>> Reached(const std::string& path);

private:
    struct TFile {
        bool Readable = false;
        TFileTime Time = 0;
        uint64_t Device = 0, Inode = 0;
        std::vector<std::string> Includes;  // resolved paths
    };
    const TFile& Look(const std::string& path);

    std::map<std::string, TFile> Files;
};
