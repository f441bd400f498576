// TIndicator: the strip in an edit window's bottom frame line that shows
// the cursor's line and column and the editor's mode flags ("I" auto-indent,
// "M" modified, "W" word wrap). It draws in the frame's own line style, so
// it follows the frame while the window is being dragged. A text whose lines
// end in CR LF (or CR) shows that after the position. When the position
// needs more cells than the strip has, the strip grows along the frame line
// (up to the window's corner); the flags always keep their cells.
#pragma once

#include <string>
#include <string_view>

#include "tui/core/view.h"

// Normal colour, colour while dragged (entries of the owner's palette).
inline constexpr TPalette CIndicator{"\x02\x03", 2};

class TIndicator : public TView {
public:
    explicit TIndicator(const TRect& bounds);

    // Stores the cursor position (column X, line Y, both from 0) and the
    // flags, and redraws when any of them changed.
    void SetValue(TPoint ALocation, bool IsAutoIndent, bool IsModified, bool IsWordWrap);

    // Stores the name of the text's line end shown after the position ("" for
    // LF, which is not shown) and redraws when it changed.
    void SetLineEnd(std::string_view Name);

    // The position text as drawn from cell Start on: " line:column " and the
    // line end's name. Cells is what the strip needs for it.
    static constexpr int FirstTextCell = 3;
    std::string Text(int& Start) const;

    void Draw() override;
    TPalette GetPalette() const override { return CIndicator; }
    void SetState(uint16_t AState, bool Enable) override;

    TPoint Location;
    bool Modified = false;
    bool AutoIndent = false;
    bool WordWrap = false;
    std::string LineEnd;

private:
    // Widens or narrows the strip to what Text needs, never below the width
    // it was made with.
    void Fit();
    int BaseWidth = 0;
};
