// TListViewer: a list of Range items in one or more columns with one
// focused item. Derived classes supply the text (GetText) and what
// choosing an item means (SelectItem). The vertical scroll bar follows the
// focused item and moves it when the user works the bar.
#pragma once

#include <string>
#include <string_view>

#include "tui/core/view.h"

class TScrollBar;

class TListViewer : public TView {
public:
    TListViewer(const TRect& bounds, int numCols, TScrollBar* hScrollBar, TScrollBar* vScrollBar);

    TScrollBar* HScrollBar;
    TScrollBar* VScrollBar;
    int NumCols;
    int TopItem = 0;
    int Focused = 0;
    int Range = 0;

    // Text of an item, at most maxLen characters.
    virtual std::string GetText(int item, int maxLen);
    // True when the item is drawn in the selected colour (the focused one
    // when the list is not active).
    virtual bool IsSelected(int item);
    // Chooses the item: the owner hears cmListItemSelected (InfoPtr = this).
    virtual void SelectItem(int item);
    // Focuses the item and scrolls it into view (item must be in range).
    virtual void FocusItem(int item);
    // Focuses the item clamped into the range; nothing when the list is empty.
    void FocusItemNum(int item);
    void SetRange(int range);
    // The item under a view-local cell (may be out of range).
    int ItemAt(TPoint local) const;

    void ChangeBounds(const TRect& bounds) override;
    void Draw() override;
    TPalette GetPalette() const override;
    void HandleEvent(TEvent& event) override;
    void SetState(uint16_t aState, bool enable) override;

    static constexpr std::string_view EmptyText = "<empty>";

private:
    int ColWidth() const { return Size.X / NumCols + 1; }
    // Items that fit on the screen at once.
    int PageItems() const { return Size.Y * NumCols; }
    void HandleMouse(TEvent& event);
    void HandleKey(TEvent& event);
    void ShowSBar(TScrollBar* bar);
};
