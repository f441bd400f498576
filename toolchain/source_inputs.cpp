/*
 * Finds the files a source reads through quoted includes and the newest modification time among
 * them. Newest asks Reached, which walks from the source through its headers and uses Look to read
 * each path once and remember the result. A later change on disk is therefore not noticed by the
 * same TSourceInputs. Conditions and comments are not evaluated, so the walk may take in a header
 * the compiler would skip, and includes in angle brackets are not followed.
 */
#include "toolchain/source_inputs.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <set>
#include <utility>

namespace {

TFileTime TimeOf(const struct stat& st) {
    // Whole nanoseconds, so that files written within one second can still be ordered: 2 s and 5
    // ns give 2000000005.
    return static_cast<TFileTime>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

// Reads a regular file whole; false for anything else. Never waits: a FIFO
// named in an include is opened without blocking and then refused.
bool ReadFile(const std::string& path, struct stat& st, std::string& text) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return false;
    // Asks the open descriptor and not the path, so the time and the text belong to the same file
    // even if the path is replaced meanwhile.
    bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    if (ok) {
        text.resize(static_cast<size_t>(st.st_size));
        size_t got = 0;
        while (got < text.size()) {
            const ssize_t n = read(fd, text.data() + got, text.size() - got);
            if (n <= 0) break;
            got += static_cast<size_t>(n);
        }
        // A file that became shorter after fstat is cut to the bytes really read.
        text.resize(got);
    }
    close(fd);
    return ok;
}

// "dir/name" for a name found in the file at includer; an absolute name
// stays as it is.
std::string Beside(const std::string& includer, const std::string& name) {
    // Needs a name that is not empty; QuotedIncludes drops empty ones.
    if (name.front() == '/') return name;
    const size_t slash = includer.rfind('/');
    return slash == std::string::npos ? name : includer.substr(0, slash + 1) + name;
}

}  // namespace

std::vector<std::string> QuotedIncludes(std::string_view text) {
    std::vector<std::string> names;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        pos = end + 1;
        size_t i = 0;
        auto skipBlanks = [&] {
            while (i < line.size() && IsBlank(line[i])) ++i;
        };
        skipBlanks();
        if (i >= line.size() || line[i] != '#') continue;
        ++i;
        skipBlanks();
        // i is at most the line's length here, so substr cannot throw; a short line just fails the
        // comparison.
        if (line.substr(i, 7) != "include") continue;
        i += 7;
        skipBlanks();
        if (i >= line.size() || line[i] != '"') continue;
        const size_t close = line.find('"', i + 1);
        // In #include "ab.h" the quotes are at 9 and 14, so the name is the 4 characters from 10.
        // An unclosed or empty name is dropped.
        if (close == std::string_view::npos || close == i + 1) continue;
        names.emplace_back(line.substr(i + 1, close - i - 1));
    }
    return names;
}

std::optional<TFileTime> FileTime(const std::string& path) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0) return std::nullopt;
    return TimeOf(st);
}

const TSourceInputs::TFile& TSourceInputs::Look(const std::string& path) {
    // The entry is made before the file is read, so a path that cannot be read is remembered as
    // well and not tried again.
    auto [it, fresh] = Files.try_emplace(path);
    TFile& file = it->second;
    if (!fresh) return file;
    struct stat st;
    std::string text;
    if (!ReadFile(path, st, text)) return file;
    file.Readable = true;
    file.Time = TimeOf(st);
    file.Device = st.st_dev;
    file.Inode = st.st_ino;
    for (const std::string& name : QuotedIncludes(text))
        file.Includes.push_back(Beside(path, name));
    return file;
}

std::optional<TFileTime> TSourceInputs::Newest(const std::string& path) {
    const auto reached = Reached(path);
    // Empty only when the source itself is unreadable; unreadable headers are just left out.
    if (reached.empty()) return std::nullopt;
    TFileTime newest = reached.front().second;
    for (const auto& [name, time] : reached) newest = std::max(newest, time);
    return newest;
}

std::vector<std::pair<std::string, TFileTime>> TSourceInputs::Reached(const std::string& path) {
    const TFile& source = Look(path);
    if (!source.Readable) return {};
    // Files are told apart by device and inode, so a header reached under
    // two names (a link, "sub/../x.h") is read once and a cycle ends.
    std::set<std::pair<uint64_t, uint64_t>> seen{{source.Device, source.Inode}};
    // These pointers refer into Files while Look adds more entries, so Files must be a container
    // that does not move its elements when it grows.
    std::vector<const TFile*> todo{&source};
    std::vector<std::pair<std::string, TFileTime>> reached{{path, source.Time}};
    while (!todo.empty()) {
        const TFile* file = todo.back();
        todo.pop_back();
        for (const std::string& include : file->Includes) {
            const TFile& header = Look(include);
            if (!header.Readable || !seen.insert({header.Device, header.Inode}).second) continue;
            reached.emplace_back(include, header.Time);
            todo.push_back(&header);
        }
    }
    return reached;
}
