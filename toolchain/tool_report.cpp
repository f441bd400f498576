#include "toolchain/tool_report.h"

#include <algorithm>

#include "toolchain/tool_output.h"

TToolReport::TToolReport(size_t capacity) : Capacity(std::max(capacity, HeadLines + 3)) {}

void TToolReport::Add(std::string_view line, std::optional<TMessageKind> kind) {
    ++Changes;
    TReportLine& entry = NextSlot();
    ToolLineTextInto(line, entry.Text);
    entry.Kind = kind;
    Reader.ReadInto(line, entry.Message);
    Count(entry, true);
}

TReportLine& TToolReport::NextSlot() {
    if (Head.size() < HeadLines) return Head.emplace_back();
    // The head, one left-out line and the tail share the capacity. Without
    // anything left out yet, the tail may use the slot that the left-out
    // line needs later; the first overflow costs two.
    const size_t tailRoom = Capacity - HeadLines - 1;
    if (TailCount >= tailRoom + (Skipped == 0 ? 1 : 0)) {
        const size_t drop = TailCount + 1 - tailRoom;
        TailStart = (TailStart + drop) % Ring.size();
        TailCount -= drop;
        Skipped += drop;
    }
    // The ring grows until it first fills; nothing is dropped before, so
    // it starts at its first slot while it grows.
    if (TailCount == Ring.size()) {
        ++TailCount;
        return Ring.emplace_back();
    }
    return Ring[(TailStart + TailCount++) % Ring.size()];
}

void TToolReport::DropLast(size_t n) {
    ++Changes;
    const size_t fromTail = std::min(n, TailCount);
    for (size_t i = TailCount - fromTail; i < TailCount; ++i) Count(TailAt(i), false);
    const size_t fromHead = Skipped == 0 ? std::min(n - fromTail, Head.size()) : 0;
    for (size_t i = Head.size() - fromHead; i < Head.size(); ++i) Count(Head[i], false);
    TailCount -= fromTail;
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
    for (size_t i = 0; i < TailCount; ++i) lines.push_back(TailAt(i));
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
