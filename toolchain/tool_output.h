// Moving a tool command's report into the output line buffer, with each
// line's message kind. The buffer gets at most MaxLines lines: when there
// are more, the first and the last ones with, between them, one line that
// says how many were left out (the policy of TToolReport). Every line is
// cut to MaxLineLength characters.
//
// The tools write UTF-8 when the locale says so (GCC quotes names in
// typographic quotes); the output window shows code page 437. Characters
// are turned into their code page 437 byte, typographic quotes and dashes
// into their ASCII look-alikes, anything else into "?". Bytes that are not
// UTF-8 are kept as they are.
#pragma once

#include <string>
#include <string_view>
#include <vector>

inline constexpr size_t MaxLineLength = 255;

class TToolReport;
struct TReportLine;

// Kill_Lines, then the report into Lines[0..] and LineKinds[0..],
// LineCount set. Lines without a known kind get ParseToolLine's. The
// caller announces the change (SendOutputUpdate).
void PublishToolLines(const std::vector<std::string>& report);
void PublishToolLines(const TToolReport& report);
// preamble first (a notice shown while the tool runs), then as many of the
// report's lines as fit, its last ones kept.
void PublishToolLines(const std::vector<std::string>& preamble, const TToolReport& report);

std::string ToolTextForScreen(std::string_view text);

// The line in place of n lines that were left out.
std::string LeftOutLine(size_t n);
