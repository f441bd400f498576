// TInputLine: a one-row text field of at most MaxLen bytes of UTF-8. Its data
// record is char[MaxLen + 1], NUL-terminated. Positions are byte offsets at
// character starts; a character takes the cells the terminal gives it. It scrolls sideways (arrows
// at the edges show hidden text), selects with Shift+cursor keys and the
// mouse, and selects everything when it is selected, so typing replaces.
#pragma once

#include <string>

#include "tui/core/view.h"

class TInputLine : public TView {
public:
    TInputLine(const TRect& bounds, int maxLen);

    void Draw() override;
    TPalette GetPalette() const override;
    void HandleEvent(TEvent& event) override;
    void SetState(uint16_t aState, bool enable) override;

    size_t DataSize() override { return static_cast<size_t>(MaxLen) + 1; }
    void GetData(void* rec) override;
    void SetData(const void* rec) override;

    // Replaces the text (cut to MaxLen) and selects all of it.
    void SetText(std::string_view text);
    // Selects the whole text (enable) or nothing; the cursor goes to the end.
    void SelectAll(bool enable);
    // Puts pasted text in place of the selection, on this one line: line
    // breaks and tabs become blanks (those at the end are dropped), other
    // control characters are dropped, and what passes MaxLen is cut
    // between two characters.
    void InsertPaste(std::string_view text);

    std::string Data;
    int MaxLen;
    int CurPos = 0;
    int FirstPos = 0;
    int SelStart = 0;
    int SelEnd = 0;

private:
    bool CanScroll(int delta) const;
    int MouseDelta(const TEvent& event) const;
    int MousePos(const TEvent& event) const;
    void DeleteSelect();
    void HandleMouse(TEvent& event);
    // Handles an editing key; false when the key is not one of ours.
    bool HandleKey(const TEvent& event);
    void AdjustSelect(int anchor);
    void MakeCursorVisible();
    int CellsBetween(int from, int to) const;
    int Next(int pos) const;
    int Prev(int pos) const;
    int Len() const { return static_cast<int>(Data.size()); }
};
