/*
 * Turns raw tool lines into display text, with tabs spread to stops of eight and the length cut at
 * MaxLineLength columns, and fills the shared Lines, LineKinds and LineCount from a report. The
 * PublishToolLines overloads all end in Publish, which clears the old lines, puts the preamble
 * first and gives the remaining slots to the end of the report.
 */
#include "toolchain/tool_output.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "toolchain/output_lines.h"
#include "toolchain/tool_message.h"
#include "toolchain/tool_report.h"

namespace {

// Nothing but ASCII and no tab: what almost every tool line is, kept as it
// stands. Eight bytes at a time: no high bit set, and no byte equal to TAB.
bool PlainAscii(std::string_view line) {
    constexpr uint64_t High = 0x8080808080808080ull, Ones = 0x0101010101010101ull;
    size_t i = 0;
    for (; i + 8 <= line.size(); i += 8) {
        uint64_t w;
        std::memcpy(&w, line.data() + i, 8);
        // A tab byte becomes zero here. Below, 0x00 - 0x01 borrows to 0xFF, whose high bit
        // survives the masks and gives the tab away.
        const uint64_t tabs = w ^ (Ones * '\t');
        if ((w & High) != 0 || ((tabs - Ones) & ~tabs & High) != 0) return false;
    }
    for (; i < line.size(); ++i)
        if (line[i] == '\t' || static_cast<uint8_t>(line[i]) >= 0x80) return false;
    return true;
}

}  // namespace

std::string ToolLineText(std::string_view line) {
    std::string out;
    ToolLineTextInto(line, out);
    return out;
}

// line must not view into out, which is cleared before line is read.
void ToolLineTextInto(std::string_view line, std::string& out) {
    if (line.size() <= MaxLineLength && PlainAscii(line)) {
        out.assign(line);
        return;
    }
    out.clear();
    out.reserve(std::min(line.size(), MaxLineLength));
    size_t column = 0;
    for (size_t i = 0; i < line.size() && column < MaxLineLength;) {
        if (line[i] == '\t') {
            // From column 3 the next stop is 8, so five blanks; from column 8 it is 16. The cap
            // keeps a tab near the end from passing the limit.
            const size_t next = std::min((column / 8 + 1) * 8, MaxLineLength);
            out.append(next - column, ' ');
            column = next;
            ++i;
            continue;
        }
        // Most of what tools print is ASCII, a byte a column: taken as a run.
        size_t end = i;
        // The run may take no more bytes than there are columns left.
        const size_t last = std::min(line.size(), i + (MaxLineLength - column));
        while (end < last && line[end] != '\t' && static_cast<uint8_t>(line[end]) < 0x80) ++end;
        if (end > i) {
            out.append(line.substr(i, end - i));
            column += end - i;
            i = end;
            continue;
        }
        // A character beyond ASCII takes one column whatever its byte count, so out can hold more
        // than MaxLineLength bytes.
        const size_t len = ToolCharAt(line, i).Length;
        out.append(line.substr(i, len));
        i += len;
        ++column;
    }
}

std::string LeftOutLine(size_t n) {
    return "... " + std::to_string(n) + (n == 1 ? " more line" : " more lines") + " left out";
}

namespace {

void Publish(const std::vector<std::string>& preamble, const std::vector<TReportLine>& lines) {
    Kill_Lines();
    const size_t slots = static_cast<size_t>(MaxLines);
    size_t n = 0;
    for (const std::string& line : preamble) {
        if (n == slots) break;
        Lines[n++] = ToolLineText(line);
    }
    // Were there more lines than slots, the first ones give way.
    const size_t room = slots - n;
    // With 100 slots, 3 preamble lines and 120 report lines, room is 97 and the copy starts at
    // index 23.
    const size_t first = lines.size() > room ? lines.size() - room : 0;
    for (size_t i = first; i < lines.size(); ++i, ++n) {
        Lines[n] = lines[i].Text;
        // A kind set on the line itself wins over the one read from its message.
        const TMessageKind kind = lines[i].Kind ? *lines[i].Kind : lines[i].Message.Kind;
        LineKinds[n] = static_cast<uint8_t>(kind);
    }
    LineCount = static_cast<int16_t>(n);
}

}  // namespace

void PublishToolLines(const std::vector<std::string>& report) {
    TToolReport bounded(static_cast<size_t>(MaxLines));
    for (const std::string& line : report) bounded.Add(line);
    PublishToolLines(bounded);
}

void PublishToolLines(const TToolReport& report) {
    Publish({}, report.Lines());
}

void PublishToolLines(const std::vector<std::string>& preamble, const TToolReport& report) {
    Publish(preamble, report.Lines());
}
