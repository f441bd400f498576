// The ASCII chart: TTable shows the 256 codes as 32 columns by 8 rows with
// a cursor, TReport names the code under it. The two talk only through the
// AsciiTableCommandBase broadcast, which the window passes to its views.
#pragma once

#include <cstdint>

#include "tools/ascii_report.h"
#include "tui/widgets/window.h"

class TTable : public TView {
public:
    explicit TTable(const TRect& bounds);
    void Draw() override;
    // Moves the cursor by keys (arrows stop at the edges, other keys jump
    // to their code) or by mouse drag, and announces the new cell.
    void HandleEvent(TEvent& event) override;

private:
    // Sends the code under the cursor to the owner's views.
    void CharFocused();
};

class TReport : public TView {
public:
    explicit TReport(const TRect& bounds);
    int32_t ReportedCode = 0;
    void Draw() override;
    void HandleEvent(TEvent& event) override;
};

class TASCIIChart : public TWindow {
public:
    TASCIIChart();
};
