/*
 * Keeps a list of breakpoints, at most one per file and line, and stores it as lines of
 * tab-separated fields. Whatever can bring two entries onto the same line (SetLines, Moved, Read)
 * ends in Merge, which restores that rule. LoadBreakpoints and SaveBreakpoints put Read and Write
 * on disk, with paths below the base directory stored relative to it. A missing file and an empty
 * list stand for each other.
 */
#include "debug/model/breakpoint_list.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

namespace {

namespace fs = std::filesystem;

// Paths are compared as plain text, so two spellings of one file count as two files.
bool Same(const TBreakpoint& b, const std::string& file, int line) {
    return b.Line == line && b.File == file;
}

// Empty fields are kept, so a line ending in a tab still yields its empty condition. The views
// point into line's text.
std::vector<std::string_view> Fields(std::string_view line) {
    std::vector<std::string_view> out;
    for (size_t at = 0;;) {
        const size_t tab = line.find('\t', at);
        out.push_back(line.substr(at, tab == std::string_view::npos ? tab : tab - at));
        if (tab == std::string_view::npos) return out;
        at = tab + 1;
    }
}

bool Number(std::string_view s, int& out) {
    const auto r = std::from_chars(s.data(), s.data() + s.size(), out);
    // The whole field must be used up, so "12x" and "" fail, as does a number too large for int.
    return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

// Tabs and line ends would break the file's lines; a condition never needs them.
std::string OneLine(std::string s) {
    std::replace_if(
        s.begin(), s.end(), [](char c) { return c == '\t' || c == '\n' || c == '\r'; }, ' ');
    return s;
}

std::string Relative(const std::string& file, const std::string& base) {
    if (base.empty()) return file;
    // The closing slash keeps base /w/app from matching /w/app2/a.c, while /w/app/src/a.c becomes
    // src/a.c.
    const std::string prefix = base.back() == '/' ? base : base + "/";
    return file.starts_with(prefix) ? file.substr(prefix.size()) : file;
}

std::string Absolute(std::string_view name, const std::string& base) {
    if (name.starts_with('/') || base.empty()) return std::string(name);
    // Normalising works on the text alone, so the file need not exist: "../lib/a.c" with base
    // /w/app gives /w/lib/a.c.
    return (fs::path(base) / fs::path(name)).lexically_normal().string();
}

}  // namespace

bool TBreakpointList::Toggle(const std::string& file, int line) {
    const auto at = std::find_if(Items.begin(), Items.end(),
                                 [&](const TBreakpoint& b) { return Same(b, file, line); });
    if (at != Items.end()) {
        Items.erase(at);
        return false;
    }
    TBreakpoint b;
    b.File = file;
    b.Line = line;
    Items.push_back(std::move(b));
    return true;
}

bool TBreakpointList::Has(const std::string& file, int line) const {
    return std::any_of(Items.begin(), Items.end(),
                       [&](const TBreakpoint& b) { return Same(b, file, line); });
}

void TBreakpointList::Remove(size_t index) {
    if (index < Items.size()) Items.erase(Items.begin() + static_cast<std::ptrdiff_t>(index));
}

// The pointers go into Items, so a change to the list can invalidate them. Their order is the one
// SetLines counts by.
std::vector<const TBreakpoint*> TBreakpointList::InFile(const std::string& file) const {
    std::vector<const TBreakpoint*> out;
    for (const TBreakpoint& b : Items)
        if (b.File == file) out.push_back(&b);
    return out;
}

std::vector<TBreakpointSpec> TBreakpointList::Specs() const {
    return {Items.begin(), Items.end()};
}

std::vector<std::string> TBreakpointList::Files() const {
    std::vector<std::string> out;
    for (const TBreakpoint& b : Items)
        if (std::find(out.begin(), out.end(), b.File) == out.end()) out.push_back(b.File);
    return out;
}

// lines[n] belongs to the file's nth breakpoint, counted from 0 in list order; a missing or
// non-positive entry leaves the line alone. With breakpoints at 10 and 20, {12, 0} gives 12 and
// 20. Merging waits for the end of the loop, as dropping items earlier would shift the count.
void TBreakpointList::SetLines(const std::string& file, const std::vector<int>& lines) {
    size_t n = 0;
    for (TBreakpoint& b : Items) {
        if (b.File != file) continue;
        if (n < lines.size() && lines[n] > 0) b.Line = lines[n];
        ++n;
    }
    Merge();
}

// If 10 becomes 12 and 12 already has a breakpoint, Merge leaves whichever comes first in the
// list.
void TBreakpointList::Moved(const std::string& file, int asked, int actual) {
    if (actual <= 0 || asked == actual) return;
    for (TBreakpoint& b : Items)
        if (Same(b, file, asked)) b.Line = actual;
    Merge();
}

void TBreakpointList::Hit(const std::string& file, int line) {
    for (TBreakpoint& b : Items)
        if (Same(b, file, line) && b.Enabled) ++b.Hits;
}

void TBreakpointList::ResetHits() {
    for (TBreakpoint& b : Items) b.Hits = 0;
}

// The earlier of two equals wins, with its own condition and hit count. Each b is compared before
// it is moved from, and later checks look at kept, not at the emptied items.
void TBreakpointList::Merge() {
    std::vector<TBreakpoint> kept;
    for (TBreakpoint& b : Items)
        if (std::none_of(kept.begin(), kept.end(),
                         [&](const TBreakpoint& k) { return Same(k, b.File, b.Line); }))
            kept.push_back(std::move(b));
    Items = std::move(kept);
}

std::string TBreakpointList::Write(const std::string& base) const {
    std::string out;
    for (const TBreakpoint& b : Items) {
        // Hits are not stored. OneLine keeps each line at the five fields Read insists on.
        out += OneLine(Relative(b.File, base)) + '\t' + std::to_string(b.Line) + '\t' +
               (b.Enabled ? "1" : "0") + '\t' + std::to_string(b.IgnoreCount) + '\t' +
               OneLine(b.Condition) + '\n';
    }
    return out;
}

// A malformed line is passed over and counted while the rest is still read; duplicates dropped by
// Merge are not in that count.
TBreakpointList TBreakpointList::Read(std::string_view text, const std::string& base,
                                      int* skipped) {
    TBreakpointList list;
    int bad = 0;
    while (!text.empty()) {
        const size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (line.ends_with('\r')) line.remove_suffix(1);
        if (line.empty()) continue;
        const std::vector<std::string_view> f = Fields(line);
        TBreakpoint b;
        if (f.size() != 5 || f[0].empty() || !Number(f[1], b.Line) || b.Line <= 0 ||
            (f[2] != "0" && f[2] != "1") || !Number(f[3], b.IgnoreCount) || b.IgnoreCount < 0) {
            ++bad;
            continue;
        }
        b.File = Absolute(f[0], base);
        b.Enabled = f[2] == "1";
        b.Condition = std::string(f[4]);
        list.Items.push_back(std::move(b));
    }
    list.Merge();
    if (skipped) *skipped = bad;
    return list;
}

std::string BreakpointsFileFor(const std::string& projectDir, const std::string& stateDir) {
    if (!projectDir.empty()) return (fs::path(projectDir) / "tolve.breakpoints").string();
    return (fs::path(stateDir) / "breakpoints").string();
}

bool LoadBreakpoints(const std::string& path, const std::string& base, TBreakpointList& list,
                     std::string& error) {
    std::error_code ec;
    if (!fs::exists(path, ec)) {
        list.Clear();
        return true;
    }
    // When an existing file cannot be opened, list is left as it was.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot read " + path + ": " + std::strerror(errno);
        return false;
    }
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    list = TBreakpointList::Read(text, base);
    return true;
}

bool SaveBreakpoints(const std::string& path, const std::string& base, const TBreakpointList& list,
                     std::string& error) {
    std::error_code ec;
    if (list.All().empty()) {
        // Removing a file that is not there sets no error, so saving an empty list twice succeeds.
        fs::remove(path, ec);
        if (ec) error = "cannot remove " + path + ": " + ec.message();
        return !ec;
    }
    // The text is written beside the target and then renamed over it, so a failed write leaves the
    // previous file whole. The inner block closes the stream before the rename.
    const std::string tmp = path + ".new";
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out << list.Write(base);
        // Output may still sit in the buffer; flushing first lets the test below see a write
        // error.
        out.flush();
        if (!out) {
            error = "cannot write " + tmp + ": " + std::strerror(errno);
            fs::remove(tmp, ec);
            return false;
        }
    }
    fs::rename(tmp, path, ec);
    if (ec) {
        error = "cannot write " + path + ": " + ec.message();
        fs::remove(tmp, ec);
        return false;
    }
    return true;
}
