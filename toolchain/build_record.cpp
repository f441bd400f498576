/*
 * Turns a build record into text and back, and uses it to tell whether an output file still
 * matches its program. Writing takes a snapshot with CurrentRecord, encodes it and swaps it in for
 * the old record file. Checking reads that file, takes a second snapshot through the same function
 * and compares the two, so both sides find and time inputs alike. The record file is the only
 * state kept between calls. It has to be written after the outputs, because it stores the times
 * they have at that moment.
 */
#include "toolchain/build_record.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>

#include "toolchain/build_plan.h"
#include "toolchain/output_lines.h"

namespace {

// The decoder compares this line whole, so a record with another number here counts as no record.
constexpr std::string_view Magic = "tolve-build 1";
// A record is a few lines per source; more is damage.
constexpr size_t MaxRecordBytes = 1024 * 1024;

// Indexed by the TBuildKind value on writing and searched on reading, so the order must follow the
// enum: "make" at index 2 is TBuildKind::Make.
constexpr std::array<std::string_view, 4> KindNames{"single", "all", "make", "project"};

// The dot stays, so callers add a bare extension: "dir/blink.c" gives "dir/blink.", while
// "dir/main.cpp" gives "dir/main.cpp." and so "dir/main.cpp.hex".
std::string Stem(const std::string& front) {
    return front.size() >= 2 && front.compare(front.size() - 2, 2, ".c") == 0
               ? front.substr(0, front.size() - 1)
               : front + ".";
}

// The whole text must be one number: "", "12x", " 12" and values beyond 64 bits give none. A minus
// sign is accepted, which the -1 of a missing output needs.
std::optional<int64_t> Number(std::string_view s) {
    int64_t v = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
    return v;
}

// "<time> <path>" of an output or input line.
std::optional<std::pair<std::string, TFileTime>> TimedFile(std::string_view rest) {
    // Only the first blank separates, so a path may hold blanks itself: "120 my dir/a.c" is time
    // 120 and path "my dir/a.c".
    const size_t blank = rest.find(' ');
    if (blank == std::string_view::npos || blank + 1 >= rest.size()) return std::nullopt;
    const auto time = Number(rest.substr(0, blank));
    if (!time) return std::nullopt;
    return std::pair{std::string(rest.substr(blank + 1)), *time};
}

std::string KindTitle(TBuildKind kind) {
    switch (kind) {
        case TBuildKind::Single:
            return "Compile-Build";
        case TBuildKind::All:
            return "Build all";
        case TBuildKind::Make:
            return "make";
        case TBuildKind::Project:
            return "the project build";
    }
    return "";
}

std::optional<TBuildRecord> ReadRecordFile(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    if (!f) return std::nullopt;
    // Room for one byte over the limit: a larger file fills it and is refused by the size check
    // below, without its full length being read.
    std::string text(MaxRecordBytes + 1, '\0');
    f.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<size_t>(f.gcount()));
    if (text.size() > MaxRecordBytes) return std::nullopt;
    return DecodeBuildRecord(text);
}

TTimedFiles Outputs(const std::string& front) {
    TTimedFiles outputs;
    // A missing file is listed with -1 rather than left out, so one that turns up later differs
    // from its record.
    for (const std::string& file : {HexOf(front), ElfOf(front)})
        outputs.emplace_back(file, FileTime(file).value_or(-1));
    return outputs;
}

}  // namespace

std::string EncodeBuildRecord(const TBuildRecord& record) {
    std::ostringstream out;
    out << Magic << "\n"
        << "mcu " << record.Mcu << "\n"
        << "linker " << record.Linker << "\n"
        << "kind " << KindNames[static_cast<size_t>(record.Kind)] << "\n";
    // Decoding leaves Flags empty when the line is absent, so leaving it out loses nothing.
    if (!record.Flags.empty()) out << "flags " << record.Flags << "\n";
    for (const auto& [path, time] : record.Outputs) out << "output " << time << " " << path << "\n";
    for (const auto& [path, time] : record.Inputs) out << "input " << time << " " << path << "\n";
    return out.str();
}

// Strict on purpose of the comparison that follows: one unknown key or malformed value voids the
// whole record. The magic line must come first; the others may come in any order. A repeated mcu,
// linker, kind or flags line replaces the earlier value, while output and input lines add up.
std::optional<TBuildRecord> DecodeBuildRecord(std::string_view text) {
    TBuildRecord record;
    bool first = true, hasMcu = false, hasKind = false, hasLinker = false;
    while (!text.empty()) {
        const size_t end = text.find('\n');
        // Every line ends with a newline: a cut record is no record.
        if (end == std::string_view::npos) return std::nullopt;
        const std::string_view line = text.substr(0, end);
        // This moves only the start of the view; line still points into the caller's text.
        text.remove_prefix(end + 1);
        if (first) {
            if (line != Magic) return std::nullopt;
            first = false;
            continue;
        }
        const size_t blank = line.find(' ');
        // An empty line has no blank either, so it voids the record too.
        if (blank == std::string_view::npos) return std::nullopt;
        const std::string_view key = line.substr(0, blank), rest = line.substr(blank + 1);
        if (key == "mcu") {
            record.Mcu = std::string(rest);
            hasMcu = !rest.empty();
        } else if (key == "linker") {
            const auto n = Number(rest);
            // The range check comes before the cast, so a large number cannot be cut down to a
            // valid one.
            if (!n || *n < 0 || *n > 2) return std::nullopt;
            record.Linker = static_cast<int32_t>(*n);
            hasLinker = true;
        } else if (key == "kind") {
            const auto it = std::find(KindNames.begin(), KindNames.end(), rest);
            if (it == KindNames.end()) return std::nullopt;
            record.Kind = static_cast<TBuildKind>(it - KindNames.begin());
            hasKind = true;
        } else if (key == "flags") {
            record.Flags = std::string(rest);
        } else if (key == "output" || key == "input") {
            const auto file = TimedFile(rest);
            if (!file) return std::nullopt;
            (key == "output" ? record.Outputs : record.Inputs).push_back(*file);
        } else {
            return std::nullopt;
        }
    }
    // For empty text the loop never runs and first is still true. Flags, outputs and inputs are
    // not required.
    if (first || !hasMcu || !hasKind || !hasLinker) return std::nullopt;
    return record;
}

std::string BuildRecordPath(const std::string& front) {
    const std::string name = GetRawFileName(front);
    const std::string stem = name.size() >= 2 ? name.substr(0, name.size() - 1) : name + ".";
    return ObjectFolderOf(front) + "/" + stem + "build";
}

std::string HexOf(const std::string& front) {
    return Stem(front) + "hex";
}

std::string ElfOf(const std::string& front) {
    return Stem(front) + "elf";
}

// Tells only what the record says; whether the files still match it is not checked here.
std::optional<TBuildKind> RecordedKind(const std::string& front) {
    const auto record = ReadRecordFile(BuildRecordPath(front));
    if (!record) return std::nullopt;
    return record->Kind;
}

TBuildRecord CurrentRecord(const TProgramBuild& program, const std::string& mcu) {
    TBuildRecord record;
    record.Mcu = mcu;
    record.Linker = program.Linker;
    record.Kind = program.Kind;
    record.Flags = program.Flags;
    record.Outputs = Outputs(program.Front);
    TSourceInputs inputs;
    // A header reached from several sources is listed once, at its first place. A second copy
    // would look new to WhyNotCurrent, which erases each recorded path once it is matched.
    std::map<std::string, TFileTime> seen;
    for (const std::string& source : program.Sources)
        for (const auto& [path, time] : inputs.Reached(source))
            if (seen.emplace(path, time).second) record.Inputs.emplace_back(path, time);
    return record;
}

void WriteBuildRecord(const TProgramBuild& program, const std::string& mcu) {
    std::string problem;
    if (!MakeObjectFolder(ObjectFolderOf(program.Front), problem)) return;
    const std::string path = BuildRecordPath(program.Front);
    // The new text goes to a file in the same folder, so the rename stays within one file system
    // and can replace the old record in one step.
    const std::string part = path + ".part";
    {
        std::ofstream f(part, std::ios::binary | std::ios::trunc);
        f << EncodeBuildRecord(CurrentRecord(program, mcu));
        // Flushing here shows a write error, such as a full disk, before the rename, and the old
        // record then stays in place.
        if (!f.flush()) return;
    }
    // A whole record or the old one, never half of one.
    std::rename(part.c_str(), path.c_str());
}

// The checks run from settings to files, and the first difference found is the one reported. The
// walk through the sources comes last.
std::string WhyNotCurrent(const TProgramBuild& program, const std::string& output) {
    const std::string name = GetRawFileName(output);
    const auto outputTime = FileTime(output);
    if (!outputTime) return "there is no " + name + " yet";
    const auto record = ReadRecordFile(BuildRecordPath(program.Front));
    if (!record) return name + " has no record of how it was built";
    if (record->Mcu != program.Mcu)
        return name + " was built for " + record->Mcu + ", not for " + program.Mcu;
    if (record->Kind != program.Kind)
        return name + " was built by " + KindTitle(record->Kind) + ", not by " +
               KindTitle(program.Kind);
    if (record->Linker != program.Linker) return name + " was built with other linker options";
    if (record->Flags != program.Flags) return name + " was built with other flags";
    const auto recorded = std::find_if(record->Outputs.begin(), record->Outputs.end(),
                                       [&](const auto& f) { return f.first == output; });
    // The times must be equal, so an older copy put back in place is refused as well.
    if (recorded == record->Outputs.end() || recorded->second != *outputTime)
        return name + " was written since its build";
    const TBuildRecord now = CurrentRecord(program, program.Mcu);
    // Each input found today is erased from this map, so what remains at the end was recorded but
    // is no longer listed.
    std::map<std::string, TFileTime> then(record->Inputs.begin(), record->Inputs.end());
    for (const auto& [path, time] : now.Inputs) {
        const auto it = then.find(path);
        const std::string input = GetRawFileName(path);
        if (it == then.end()) return input + " is new since " + name + " was built";
        // Any other time counts, even an earlier one. With an input recorded at 100 and a HEX of
        // 150, an input time of 200 reports the HEX as older, while 120 or 90 reports the input as
        // changed.
        if (it->second != time)
            return time > *outputTime ? name + " is older than " + input
                                      : input + " has changed since " + name + " was built";
        then.erase(it);
    }
    if (!then.empty())
        return GetRawFileName(then.begin()->first) + " is gone since " + name + " was built";
    return "";
}
