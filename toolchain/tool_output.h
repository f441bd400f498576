// Moving a tool command's report into the output line buffer, with each
// line's message kind. The buffer gets at most MaxLines lines: when there
// are more, the first and the last ones with, between them, one line that
// says how many were left out (the policy of TToolReport). Every line is
// cut to MaxLineLength characters.
//
// The tools write UTF-8 when the locale says so (GCC quotes names in
// typographic quotes), and file names are UTF-8 whatever the locale: the
// buffer keeps it, so that a name read back from a line names the file.
// Only drawing turns it into what the screen shows (tool_text.h).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "toolchain/tool_text.h"

inline constexpr size_t MaxLineLength = 255;

class TToolReport;
struct TReportLine;

// Kill_Lines, then the report into Lines[0..] and LineKinds[0..],
// LineCount set. Lines without a known kind get their message's. The
// caller announces the change (SendOutputUpdate).
void PublishToolLines(const std::vector<std::string>& report);
void PublishToolLines(const TToolReport& report);
// preamble first (a notice shown while the tool runs), then as many of the
// report's lines as fit, its last ones kept.
void PublishToolLines(const std::vector<std::string>& preamble, const TToolReport& report);

// A line as the buffer keeps it: tabs expanded to the next multiple of 8
// columns, cut to MaxLineLength characters (never inside one), UTF-8 kept.
std::string ToolLineText(std::string_view line);
// The same into a string kept from before, reusing its memory.
void ToolLineTextInto(std::string_view line, std::string& out);

// The line in place of n lines that were left out.
std::string LeftOutLine(size_t n);
