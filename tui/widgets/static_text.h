// TStaticText: fixed text in a dialog. Character 3 at the start of a line
// centres that line, CR (13) starts a new line (a following LF belongs to
// it), long lines wrap at blanks; tildes are shown as they are.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "tui/core/view.h"

// One laid-out row: the text and the column it starts at.
struct TTextRow {
    int Indent = 0;
    std::string Text;
    friend bool operator==(const TTextRow&, const TTextRow&) = default;
};

// Lays text out into at most maxRows rows of width columns.
std::vector<TTextRow> LayoutStaticText(std::string_view text, int width, int maxRows);

class TStaticText : public TView {
public:
    TStaticText(const TRect& bounds, std::string_view text);

    void Draw() override;
    TPalette GetPalette() const override;
    // The text to show; a view with changing text overrides it.
    virtual std::string GetText() const { return Text; }

    std::string Text;
};
