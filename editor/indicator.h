// TIndicator: the strip in an edit window's bottom frame line that shows
// the cursor's line and column and the editor's mode flags ("I" auto-indent,
// "M" modified, "W" word wrap). It draws in the frame's own line style, so
// it follows the frame while the window is being dragged.
#pragma once

#include "tui/core/view.h"

// Normal colour, colour while dragged (entries of the owner's palette).
inline constexpr TPalette CIndicator{"\x02\x03", 2};

class TIndicator : public TView {
public:
    explicit TIndicator(const TRect& bounds);

    // Stores the cursor position (column X, line Y, both from 0) and the
    // flags, and redraws when any of them changed.
    void SetValue(TPoint ALocation, bool IsAutoIndent, bool IsModified, bool IsWordWrap);

    void Draw() override;
    TPalette GetPalette() const override { return CIndicator; }
    void SetState(uint16_t AState, bool Enable) override;

    TPoint Location;
    bool Modified = false;
    bool AutoIndent = false;
    bool WordWrap = false;
};
