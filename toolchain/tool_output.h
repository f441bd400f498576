// Moving a tool command's report into the output line buffer. The report is
// gathered whole first; the buffer gets at most MaxLines of it: when there
// are more, the first MaxLines - 1 and, in the last slot, how many were left
// out. Every line is cut to MaxLineLength characters.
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

// Kill_Lines, then the report into Lines[0..], LineCount set. The caller
// announces the change (SendOutputUpdate).
void PublishToolLines(const std::vector<std::string>& report);

std::string ToolTextForScreen(std::string_view text);

// What the last slot says when n lines did not fit.
std::string LeftOutLine(size_t n);
