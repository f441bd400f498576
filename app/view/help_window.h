// The Help window: one topic of the help text at a time, scrolled like any
// text, with links to other topics. Tab and Shift+Tab pick a link, Enter or
// a click follows it, Backspace (or Alt+F1) goes back; Ctrl+Q F finds a
// text in the whole help and Ctrl+L finds it again; Esc closes the window.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/core/help_text.h"
#include "tui/widgets/scroller.h"
#include "tui/widgets/window.h"

class THelpViewer : public TScroller {
public:
    // help must outlive the viewer.
    THelpViewer(const TRect& bounds, TScrollBar* hScrollBar, TScrollBar* vScrollBar,
                const THelpText& help);

    void Draw() override;
    void HandleEvent(TEvent& event) override;

    // Shows the topic (the contents when id names none); with remember, Back
    // returns to the one shown before.
    void ShowTopic(std::string_view id, bool remember = true);
    // To the topic shown before the last link was followed; false when none.
    bool Back();
    // The next place of text after the current one (in this topic's lines,
    // then in the following topics, round to the start); false when the
    // help holds it nowhere. Letters compare without case.
    bool Find(const std::string& text);

    const THelpTopic* Topic = nullptr;
    int Selected = -1;  // the chosen link of the topic, or -1
    std::string LastFind;

private:
    void SelectLink(int n);
    void FollowSelected();
    int LinkAt(TPoint local) const;
    const THelpText& Help;
    std::vector<std::string> History;
    bool QuickPrefix = false;  // Ctrl+Q was typed: F finds
    TPoint Found{-1, -1};      // column and line of the last find in Topic
    int FoundLen = 0;
};

class THelpWindow : public TWindow {
public:
    THelpWindow(const TRect& bounds, const THelpText& help, std::string_view topic);
    void HandleEvent(TEvent& event) override;
    std::string GetTitle(int maxSize) override;

    THelpViewer* Viewer = nullptr;
};

// Colours of the help text on the cyan window.
inline constexpr uint8_t HelpTextAttr = 0x30;
inline constexpr uint8_t HelpLinkAttr = 0x3E;
inline constexpr uint8_t HelpSelectedAttr = 0x1E;
inline constexpr uint8_t HelpFoundAttr = 0x2F;
