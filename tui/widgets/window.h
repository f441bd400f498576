// TWindow: a framed group that the user can move, resize, zoom and close.
// Windows live on the desktop (or run modally, as dialogs do); the frame
// sits at the back of the window, the interior views in front of it.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "tui/core/group.h"

class TFrame;
class TScrollBar;

// Window flags (TWindow::Flags): what the user may do with the window.
enum : uint8_t {
    wfMove = 0x01,
    wfGrow = 0x02,
    wfClose = 0x04,
    wfZoom = 0x08,
};

// Window number meaning "no number".
enum : int { wnNoNumber = 0 };

class TWindow : public TGroup {
public:
    // number 1..9 shows in the frame and answers Alt+number; 0 is none.
    TWindow(const TRect& bounds, std::string_view title, int number);
    ~TWindow() override;

    uint8_t Flags = wfMove | wfGrow | wfClose | wfZoom;
    TRect ZoomRect;  // bounds to go back to when zoomed out
    int Number;
    int Palette = 0;  // wpBlueWindow, wpCyanWindow or wpGrayWindow
    std::string Title;
    TFrame* Frame = nullptr;

    // Smallest size a window may get (the frame's icons and a little room).
    inline static TPoint MinWinSize{16, 6};

    // Asks Valid(cmClose), then removes the window from its owner and
    // destroys it. Nothing may touch the window after Close returns.
    virtual void Close();
    // Toggles between the largest size the owner allows and ZoomRect.
    virtual void Zoom();
    // The frame's title; maxSize is how many characters fit.
    virtual std::string GetTitle(int maxSize);
    // The constructor builds the frame through this (the base version:
    // a derived override is not yet active while the base is built).
    virtual std::unique_ptr<TFrame> InitFrame(const TRect& bounds);
    // A scroll bar on the right frame edge (sbVertical) or the bottom one
    // (sbHorizontal); with sbHandleKeyboard it also answers scroll keys.
    TScrollBar* StandardScrollBar(uint16_t options);

    TPalette GetPalette() const override;
    void HandleEvent(TEvent& event) override;
    void SetState(uint16_t aState, bool enable) override;
    void SizeLimits(TPoint& min, TPoint& max) override;

private:
    // The scroll bar that wheel turns over the window scroll.
    TScrollBar* WheelScrollBar() const;
};
