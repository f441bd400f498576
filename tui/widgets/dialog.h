// TDialog: a window for controls, usually run modally. Esc cancels, Enter
// presses the default button (broadcast cmDefault), and cmOK, cmCancel,
// cmYes and cmNo end a modal run with that command.
#pragma once

#include <string_view>

#include "tui/widgets/window.h"

class TDialog : public TWindow {
public:
    TDialog(const TRect& bounds, std::string_view title);

    // Palette is dpGrayDialog (default), dpBlueDialog or dpCyanDialog.
    TPalette GetPalette() const override;
    void HandleEvent(TEvent& event) override;
    // Cancelling is always allowed; anything else asks the controls.
    bool Valid(uint16_t command) override;
};
