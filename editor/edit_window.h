// TEditWindow: the desktop window around one file editor, with its scroll
// bars and line:column indicator on the frame. One hidden edit window holds
// the editor that serves as everybody's clipboard.
#pragma once

#include <string>
#include <string_view>

#include "tui/widgets/window.h"

class TFileEditor;

// The column left of the text that shows the editor's line marks (a dot
// for a breakpoint, an arrow where the program stands); a click on a row
// puts the cursor on its line and cmMarginClick.
class TLineMargin : public TView {
public:
    static constexpr int Width = 2;
    TLineMargin(const TRect& bounds, TFileEditor* AEditor);
    void Draw() override;
    void HandleEvent(TEvent& Event) override;
    // Redraws when the text scrolled or changed since the last drawing.
    void Follow();
    TFileEditor* Editor;

private:
    int32_t DrawnTop = -1;
    uint64_t DrawnChanges = 0;
};

enum : uint16_t {
    // Broadcast: the front edit window puts its title into FocusedTitle.
    cmSetFocusedTitle = 1200,
    // Put by a click in an edit window's line margin, after the editor's
    // cursor went to the clicked line: toggle a breakpoint there.
    cmMarginClick = 1201,
};

// The file name of the front edit window ("Untitled" for an untitled one),
// as the last cmSetFocusedTitle broadcast found it.
extern std::string FocusedTitle;

class TEditWindow : public TWindow {
public:
    // Longest title shown.
    static constexpr size_t TitleMax = 80;

    // An empty file name gives an untitled editor. When the file cannot be
    // loaded the window is not valid and is discarded on insertion.
    TEditWindow(const TRect& bounds, std::string_view FileName, int ANumber);

    // The clipboard's window only hides.
    void Close() override;
    // "Clipboard", "Untitled" or the file name cut to TitleMax characters.
    std::string GetTitle(int MaxSize) override;
    void HandleEvent(TEvent& Event) override;
    // At least 23 columns, so that the indicator and a scroll bar fit.
    void SizeLimits(TPoint& Min, TPoint& Max) override;
    // Whether the text has changes that are not saved.
    bool TextModified() const;
    // The editor's CheckDisk: an unchanged text takes a newer file from disk.
    void CheckDisk();

    // The line margin on or off (and drawn anew); the text narrows to make
    // room for it.
    void ShowMargin(bool On);
    bool MarginShown() const { return Margin != nullptr && (Margin->State & sfVisible); }

    TFileEditor* Editor = nullptr;
    TLineMargin* Margin = nullptr;
};
