// The output line buffer that the tool chain fills and the output window
// shows. Writers: Kill_Lines, put lines into Lines[0], Lines[1], ... (each
// at most 255 characters, at most MaxLines of them), set LineCount, then
// announce the change with the application's SendOutputUpdate.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

inline constexpr int MaxLines = 300;

// The buffer owns its strings; an empty string is an empty entry, shown as a
// blank row. Tool lines are UTF-8 (see tool_output.h); the program's own
// lines are plain ASCII.
extern std::array<std::string, MaxLines> Lines;
// Lines[0] .. Lines[LineCount - 1] are shown; always 0..MaxLines.
extern int16_t LineCount;
// What the tool chain made of each line: the value of its message kind
// (0 = a plain line, 1 = error, 2 = warning, 3 = note, 4 = context). The
// output window colours by it, and counts by it lines that come with no
// report (a report counts its own, left-out lines included).
extern std::array<uint8_t, MaxLines> LineKinds;

// Empties every entry and frees its memory, and makes every line plain;
// LineCount is left as it is.
void Kill_Lines();

// The start-up content: "Systeminformations" and 298 single blanks,
// LineCount 299.
void ResetStartupLines();

// The part of S after its last "/": all of S without one, empty when S
// ends with "/".
std::string GetRawFileName(std::string_view S);
