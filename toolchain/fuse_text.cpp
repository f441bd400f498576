/*
 * Turns fuse values into text for showing a reading, previewing a write and reporting the check
 * after it. The preview takes the field differences from FuseChanges and the clocks from
 * DecodeClock, and has Wrap break each paragraph to the width before Append adds it to the result.
 * The check compares only the bits in use: FusesHold decides, and FuseVerifyLine repeats the same
 * masked test to name the bytes that differ.
 */
#include "toolchain/fuse_text.h"

namespace {

// Words joined by sep, broken into lines of at most width; lines after the
// first start with indent blanks.
std::vector<std::string> Wrap(const std::string& first, const std::vector<std::string>& words,
                              const std::string& sep, size_t indent, size_t width) {
    std::vector<std::string> lines{first};
    for (size_t i = 0; i < words.size(); ++i) {
        // The separator belongs to the piece before it, so a broken line ends with its comma and
        // the next one starts with a word.
        const std::string piece = words[i] + (i + 1 < words.size() ? sep : "");
        std::string& line = lines.back();
        // A line no longer than its indent has no word yet, and breaking there would only leave a
        // blank line behind. Callers that pass a first text as long as the indent, such as "New
        // values: " with 12, get the same treatment for the first line.
        const bool fresh = line.size() <= indent;
        // The piece counts with its trailing blank: at width 40, a line of 30 characters takes a
        // piece of 10 and breaks before one of 11.
        if (!fresh && line.size() + piece.size() > width) {
            // The separator's blank at the end of the full line goes.
            while (!line.empty() && line.back() == ' ') line.pop_back();
            lines.push_back(std::string(indent, ' '));
        }
        // The last line is fetched anew, because push_back may have moved the strings and left the
        // reference line dangling.
        lines.back() += piece;
    }
    while (!lines.back().empty() && lines.back().back() == ' ') lines.back().pop_back();
    return lines;
}

std::vector<std::string> SplitWords(const std::string& text) {
    std::vector<std::string> words;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find(' ', start);
        // The last word has no blank after it. Ending it at the text's end puts start past the
        // size, which stops the loop.
        if (end == std::string::npos) end = text.size();
        if (end > start) words.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return words;
}

void Append(std::vector<std::string>& to, const std::vector<std::string>& lines) {
    to.insert(to.end(), lines.begin(), lines.end());
}

std::string ChangeLead(const char* memory, uint8_t from, uint8_t to) {
    return std::string(memory) + " " + FuseHex(from) + " -> " + FuseHex(to) + ": ";
}

}  // namespace

std::vector<std::string> FuseReport(const TFuseLayout& layout, const TFuseValues& values) {
    std::vector<std::string> lines;
    for (size_t b = 0; b < FuseByteCount; ++b) {
        const TFuseByteLayout& byte = layout.Bytes[b];
        if (!byte.Memory || !values.Byte[b]) continue;
        std::string line = std::string(byte.Memory) + " " + FuseHex(*values.Byte[b]) + " ";
        for (const TFuseField& f : byte.Fields) {
            if (!f.Name) break;
            line += std::string(" ") + f.Name + "=" + f.Digits(*values.Byte[b]);
        }
        lines.push_back(line);
    }
    lines.push_back("            (0 = programmed, 1 = unprogrammed)");
    if (const auto clock = DecodeClock(layout, values))
        lines.push_back("Clock source: " + clock->Words);
    return lines;
}

std::vector<std::string> FuseChangeLines(const TFuseLayout& layout,
                                         const std::optional<TFuseValues>& from,
                                         const TFuseValues& to, size_t width) {
    std::vector<std::string> lines;
    // Without a reading there is nothing to compare, so just the new bytes are listed, later lines
    // aligned under the first value.
    if (!from) {
        lines.push_back("The current fuse values are unknown.");
        std::vector<std::string> bytes;
        for (size_t b = 0; b < FuseByteCount; ++b)
            if (layout.Bytes[b].Memory && to.Byte[b])
                bytes.push_back(std::string(layout.Bytes[b].Memory) + " " + FuseHex(*to.Byte[b]));
        Append(lines, Wrap("New values: ", bytes, ", ", 12, width));
    } else {
        for (size_t b = 0; b < FuseByteCount; ++b) {
            const TFuseByteLayout& byte = layout.Bytes[b];
            if (!byte.Memory || !to.Byte[b]) continue;
            const uint8_t old = from->Byte[b].value_or(*to.Byte[b]);
            // The lead "lfuse 0x62 -> 0xcf: " has 20 characters, so a width of 40 still aligns
            // later lines under the changes, while 39 falls back to an indent of 2.
            const std::string lead = ChangeLead(byte.Memory, old, *to.Byte[b]);
            // Under the changes when there is room, else just in from the edge.
            const size_t indent = lead.size() <= width / 2 ? lead.size() : 2;
            std::vector<std::string> changes;
            for (const TFieldChange& c : FuseChanges(byte, old, *to.Byte[b]))
                changes.push_back(c.Name + " " + c.Old + "->" + c.New);
            if (!changes.empty()) {
                Append(lines, Wrap(lead, changes, ", ", indent, width));
            } else {
                // No named field changed, but the bytes can still differ in bits outside the
                // fields; the wording tells the two cases apart.
                const char* same =
                    old == *to.Byte[b] ? "unchanged" : "unchanged (only unused bits differ)";
                Append(lines, Wrap(lead, SplitWords(same), " ", indent, width));
            }
        }
    }
    // Either clock can be missing, for want of a reading or of a low byte. Without a new clock
    // nothing is said about clocks, even when the old one is known.
    const auto oldClock = from ? DecodeClock(layout, *from) : std::nullopt;
    const auto newClock = DecodeClock(layout, to);
    if (newClock) {
        // Clocks are compared by their description, so different bytes that read the same in words
        // count as unchanged.
        if (oldClock && oldClock->Words == newClock->Words) {
            Append(lines,
                   Wrap("Clock: ", SplitWords(newClock->Words + " (unchanged)"), " ", 7, width));
        } else {
            if (oldClock)
                Append(lines, Wrap("Clock now: ", SplitWords(oldClock->Words), " ", 11, width));
            Append(lines, Wrap("Clock new: ", SplitWords(newClock->Words), " ", 11, width));
        }
        // This stands outside the choice above, so the warning also appears when the clock stays
        // as it was.
        if (newClock->NeedsExternalParts())
            Append(lines, Wrap("", SplitWords(ExternalClockWarning), " ", 0, width));
    }
    return lines;
}

bool FusesHold(const TFuseLayout& layout, const TFuseValues& written, const TFuseValues& read) {
    for (size_t b = 0; b < FuseByteCount; ++b) {
        if (!written.Byte[b]) continue;
        const uint8_t used = layout.Bytes[b].Used();
        // With 0x07 as the bits in use, a written 0xf9 matches a read 0x01, since both leave 1. A
        // written byte that was not read counts as not held.
        if (!read.Byte[b] || (*read.Byte[b] & used) != (*written.Byte[b] & used)) return false;
    }
    return true;
}

std::string FuseVerifyLine(const TFuseLayout& layout, const TFuseValues& written,
                           const std::optional<TFuseValues>& readBack) {
    // A failed read-back is an outcome of its own: it says nothing about whether the write worked.
    if (!readBack) return "Fuses not verified: reading them back failed.";
    if (FusesHold(layout, written, *readBack))
        return "Fuses verified: the chip holds the new values.";
    std::string line = "Fuses NOT as written:";
    const char* sep = " ";
    for (size_t b = 0; b < FuseByteCount; ++b) {
        if (!written.Byte[b] || !layout.Bytes[b].Memory) continue;
        const uint8_t used = layout.Bytes[b].Used();
        const auto read = readBack->Byte[b];
        if (read && (*read & used) == (*written.Byte[b] & used)) continue;
        line += sep + std::string(layout.Bytes[b].Memory) + " reads " +
                (read ? FuseHex(*read) : std::string("nothing")) + ", " +
                FuseHex(*written.Byte[b]) + " was written";
        sep = "; ";
    }
    return line + ".";
}
