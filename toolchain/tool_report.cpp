#include "toolchain/tool_report.h"

#include <algorithm>

#include "toolchain/tool_output.h"

TToolReport::TToolReport(size_t capacity) : Capacity(std::max(capacity, HeadLines + 3)) {}

void TToolReport::Add(std::string_view line, std::optional<TMessageKind> kind) {
    ++Changes;
    TReportLine entry{ToolLineText(line), kind, Reader.Read(line)};
    Count(entry, true);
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
    for (size_t i = Tail.size() - fromTail; i < Tail.size(); ++i) Count(Tail[i], false);
    const size_t fromHead = Skipped == 0 ? std::min(n - fromTail, Head.size()) : 0;
    for (size_t i = Head.size() - fromHead; i < Head.size(); ++i) Count(Head[i], false);
    Tail.erase(Tail.end() - static_cast<std::ptrdiff_t>(fromTail), Tail.end());
    Head.resize(Head.size() - fromHead);
}

void TToolReport::Count(const TReportLine& line, bool added) {
    const TMessageKind kind = line.Kind ? *line.Kind : line.Message.Kind;
    size_t* counter = kind == TMessageKind::Error     ? &ErrorCount
                      : kind == TMessageKind::Warning ? &WarningCount
                                                      : nullptr;
    if (counter) *counter = added ? *counter + 1 : *counter - 1;
}

std::vector<TReportLine> TToolReport::Lines() const {
    std::vector<TReportLine> lines(Head.begin(), Head.end());
    if (Skipped > 0) lines.push_back({LeftOutLine(Skipped), TMessageKind::None, {}});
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
