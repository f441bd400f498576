#include "toolchain/tool_report.h"

#include <algorithm>

#include "toolchain/tool_output.h"

namespace {

std::string ScreenLine(std::string_view line) {
    // Plain ASCII, the usual case, needs no conversion.
    const bool ascii = std::all_of(line.begin(), line.end(),
                                   [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    std::string text = ascii ? std::string(line.substr(0, MaxLineLength)) : ToolTextForScreen(line);
    if (text.size() > MaxLineLength) text.resize(MaxLineLength);
    return text;
}

}  // namespace

TToolReport::TToolReport(size_t capacity) : Capacity(std::max(capacity, HeadLines + 3)) {}

void TToolReport::Add(std::string_view line, std::optional<TMessageKind> kind) {
    ++Changes;
    TReportLine entry{ScreenLine(line), kind};
    if (Head.size() < HeadLines) {
        Head.push_back(std::move(entry));
        return;
    }
    Tail.push_back(std::move(entry));
    // The head, one left-out line and the tail share the capacity.
    const size_t tailRoom = Capacity - HeadLines - 1;
    if (Tail.size() > tailRoom + (Skipped == 0 ? 1 : 0)) {
        // Without anything left out yet, the tail may use the slot that
        // the left-out line needs later; the first overflow costs two.
        const size_t drop = Tail.size() - tailRoom;
        Tail.erase(Tail.begin(), Tail.begin() + static_cast<std::ptrdiff_t>(drop));
        Skipped += drop;
    }
}

void TToolReport::DropLast(size_t n) {
    ++Changes;
    const size_t fromTail = std::min(n, Tail.size());
    Tail.erase(Tail.end() - static_cast<std::ptrdiff_t>(fromTail), Tail.end());
    if (Skipped == 0) Head.resize(Head.size() - std::min(n - fromTail, Head.size()));
}

std::vector<TReportLine> TToolReport::Lines() const {
    std::vector<TReportLine> lines(Head.begin(), Head.end());
    if (Skipped > 0) lines.push_back({LeftOutLine(Skipped), TMessageKind::None});
    lines.insert(lines.end(), Tail.begin(), Tail.end());
    return lines;
}

std::vector<std::string> TToolReport::Texts() const {
    std::vector<std::string> texts;
    for (TReportLine& line : Lines()) texts.push_back(std::move(line.Text));
    return texts;
}

void TToolReport::AddCommand(const TToolCommand& command) {
    // Known to be no message: a file name in it must not read as one.
    if (ShowCommands) Add(command.Text(), TMessageKind::None);
}
