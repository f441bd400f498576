#include "toolchain/tool_output.h"

#include "app/core/output_lines.h"

std::string LeftOutLine(size_t n) {
    return "... " + std::to_string(n) + (n == 1 ? " more line" : " more lines") +
           " left out (the output holds " + std::to_string(MaxLines) + ")";
}

void PublishToolLines(const std::vector<std::string>& report) {
    Kill_Lines();
    const size_t slots = static_cast<size_t>(MaxLines);
    const size_t shown = report.size() <= slots ? report.size() : slots - 1;
    for (size_t i = 0; i < shown; ++i) Lines[i] = report[i].substr(0, MaxLineLength);
    if (shown < report.size()) Lines[shown] = LeftOutLine(report.size() - shown);
    LineCount = static_cast<int16_t>(report.size() <= slots ? report.size() : slots);
}
