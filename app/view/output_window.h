// The fixed "Output" window below the editors and the scroller that shows
// the output line buffer in it. Errors and warnings have colours of their
// own, the title counts them, and a message line leads to its source: Enter
// or a double click on it asks the application to go there. The lines come
// with cmOutputUpdate, whose info pointer is the tool report they are of
// (its counts include the lines left out), or null for other lines.
#pragma once

#include <string>
#include <string_view>

#include "tui/widgets/scroller.h"
#include "tui/widgets/window.h"

class TOutInterior : public TScroller {
public:
    TOutInterior(const TRect& bounds, TScrollBar* hScrollBar, TScrollBar* vScrollBar);
    void Draw() override;
    void HandleEvent(TEvent& event) override;

    // Marks line n (-1: none) and scrolls it into view.
    void SetCurrent(int n);
    int Current = -1;

private:
    void GoToCurrent();
};

class TOutputWindow : public TWindow {
public:
    TOutputWindow(const TRect& bounds, std::string_view title);
    void MakeInterior(const TRect& bounds);
    void HandleEvent(TEvent& event) override;
    // "Output - 2 errors, 1 warning", or what runs; "(300 lines kept)"
    // after it when lines of a long report were left out.
    std::string GetTitle(int maxSize) override;

    // What the frame says while a tool runs ("avr-gcc running - Esc
    // cancels"); empty when nothing runs.
    void SetActivity(const std::string& text);
    // How the run whose lines are shown ended, when not well ("flash
    // failed"); the next change of the lines takes it away.
    void SetOutcome(const std::string& text);
    const std::string& Outcome() const { return RunOutcome; }

    TOutInterior* Interior = nullptr;
    int Errors = 0;
    int Warnings = 0;

private:
    size_t LeftOutLines = 0;  // lines left out of the report shown
    std::string Activity;
    std::string RunOutcome;
};

// Colours of the lines, on the window's cyan.
inline constexpr uint8_t OutputAttr = 0x30;
inline constexpr uint8_t OutputErrorAttr = 0x34;
inline constexpr uint8_t OutputWarningAttr = 0x31;
inline constexpr uint8_t OutputCurrentAttr = 0x1F;
