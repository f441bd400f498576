// TButton: a one-row push button with a shadow. Pressing it (Space or
// Enter while focused, a click, its hot letter, or Enter in the dialog for
// the default button) sends its command, as a command event or, with
// bfBroadcast, as a broadcast to its owner. It is disabled while its
// command is.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "tui/core/view.h"

// Button flags (TButton::Flags).
enum : uint8_t {
    bfNormal = 0x00,
    bfDefault = 0x01,    // answers Enter in the dialog (cmDefault)
    bfLeftJust = 0x02,   // title at the left instead of centred
    bfBroadcast = 0x04,  // Press broadcasts the command to the owner
    bfGrabFocus = 0x08,  // a click also focuses the button
};

// Broadcasts between buttons: a focused ordinary button takes the default
// look away from the default button and gives it back when it loses focus.
enum : uint16_t { cmGrabDefault = 64, cmReleaseDefault = 65 };

class TButton : public TView {
public:
    TButton(const TRect& bounds, std::string_view title, uint16_t command, uint8_t flags);

    void Draw() override;
    TPalette GetPalette() const override;
    void HandleEvent(TEvent& event) override;
    void SetState(uint16_t aState, bool enable) override;

    // Takes (enable) or gives back the default look from the default button.
    void MakeDefault(bool enable);
    // What a press does; see the class comment.
    virtual void Press();

    std::string Title;
    uint16_t Command;
    uint8_t Flags;
    bool AmDefault;

protected:
    // Draws the button up, or pressed in (shifted right, no shadow).
    void DrawState(bool down);
};
