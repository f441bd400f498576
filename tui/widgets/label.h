// TLabel: the caption of a control. Its hot letter (Alt+letter anywhere in
// the dialog, the plain letter when the focused control leaves it) or a
// click on it focuses the linked control; it lights up while the linked
// control has the focus.
#pragma once

#include <string_view>

#include "tui/widgets/static_text.h"

class TLabel : public TStaticText {
public:
    // link may be null (a caption that leads nowhere).
    TLabel(const TRect& bounds, std::string_view text, TView* link);

    void Draw() override;
    TPalette GetPalette() const override;
    void HandleEvent(TEvent& event) override;

    TView* Link;
    bool Light = false;

private:
    void FocusLink(TEvent& event);
};
