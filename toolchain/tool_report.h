// The report of one tool command as it grows: header, the tools' lines,
// progress lines. Its memory stays bounded however much the tools print:
// it keeps the first HeadLines lines and the last lines up to its
// capacity, and counts what lies between; Lines() puts one line in their
// place that says how many were left out. Every line keeps the UTF-8 the
// tools wrote, its tabs expanded, cut to MaxLineLength characters when it
// is added; its message is read then, in the order the tools printed, and
// counted however many lines are left out later.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "toolchain/tool_command.h"
#include "toolchain/tool_message.h"

struct TReportLine {
    std::string Text;
    // Set for lines whose kind is known from where they come from (the
    // memory bar); the others are read by ParseToolLine when shown.
    std::optional<TMessageKind> Kind;
    // What the line says as a message, names joined to the folder make was
    // in (see TMessageReader); Kind None for the other lines.
    TToolMessage Message;

    friend bool operator==(const TReportLine&, const TReportLine&) = default;
};

class TToolReport {
public:
    static constexpr size_t HeadLines = 100;

    // capacity: the most lines Lines() gives (left-out line included);
    // at least HeadLines + 3.
    explicit TToolReport(size_t capacity);

    void Add(std::string_view line, std::optional<TMessageKind> kind = std::nullopt);
    // Takes back the last n lines (at most those still held after the
    // left-out ones).
    void DropLast(size_t n);

    // Head, the left-out line when lines were left out, tail.
    std::vector<TReportLine> Lines() const;
    std::vector<std::string> Texts() const;
    size_t LeftOut() const { return Skipped; }
    // Each tool's command line is added before the tool runs.
    bool ShowCommands = false;
    // Adds command's text when ShowCommands is on.
    void AddCommand(const TToolCommand& command);
    // Every error and warning added (a given kind counts as given),
    // whether its line is still held or not.
    size_t Errors() const { return ErrorCount; }
    size_t Warnings() const { return WarningCount; }
    // Changes with every Add and DropLast: a view redraws when it moved.
    uint64_t Version() const { return Changes; }

private:
    size_t Capacity;
    std::vector<TReportLine> Head;
    // The tail as a ring: once full, the oldest slot takes the next line,
    // its strings' memory reused, so a long run allocates nothing per line.
    std::vector<TReportLine> Ring;
    size_t TailStart = 0;  // the oldest line held in Ring
    size_t TailCount = 0;
    size_t Skipped = 0;
    uint64_t Changes = 0;
    TMessageReader Reader;
    size_t ErrorCount = 0;
    size_t WarningCount = 0;

    void Count(const TReportLine& line, bool added);
    TReportLine& NextSlot();
    const TReportLine& TailAt(size_t i) const { return Ring[(TailStart + i) % Ring.size()]; }
};
