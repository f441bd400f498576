/*
 * Holds the shared output lines with a kind for each, empties or refills them, and cuts a path
 * down to its file name.
 */
#include "toolchain/output_lines.h"

std::array<std::string, MaxLines> Lines;
int16_t LineCount = 0;
std::array<uint8_t, MaxLines> LineKinds{};

void Kill_Lines() {
    // Swap with a fresh string: clear() alone would keep the capacity.
    for (std::string& line : Lines) std::string().swap(line);
    LineKinds.fill(0);
}

void ResetStartupLines() {
    Kill_Lines();
    // Kill_Lines leaves LineCount alone, so it is set here, to the last index.
    LineCount = MaxLines - 1;
    Lines[0] = "Systeminformations";
    for (std::size_t i = 1; i < Lines.size(); ++i) Lines[i] = " ";
}

std::string GetRawFileName(std::string_view S) {
    const std::size_t slash = S.rfind('/');
    return std::string(slash == std::string_view::npos ? S : S.substr(slash + 1));
}
