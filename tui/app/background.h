// TBackground: the desktop's pattern behind every window.
#pragma once

#include "tui/core/view.h"

class TBackground : public TView {
public:
    TBackground(const TRect& bounds, char pattern);

    char Pattern;

    void Draw() override;
    TPalette GetPalette() const override;
};
