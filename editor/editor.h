// TEditor: the editor view. It draws the visible lines of its text with the
// selection highlighted, scrolls, places the text cursor, maps mouse cells
// to text positions, and keeps its scroll bars, its indicator and the edit
// commands' states in step with the text through the deferred redraw of
// the core (Lock, Unlock, Update, DoUpdate).
#pragma once

#include <cstdint>

#include "editor/editor_core.h"
#include "tui/core/view.h"

class TScrollBar;
class TIndicator;

// Select modes of SetCurPtr.
enum : uint8_t {
    smExtend = 1,  // extend the selection from its anchor
    smDouble = 2,  // widen the selection to whole lines
};

// Colours of the text: low byte normal, high byte selected. The palette
// does not give these; the application sets its own pair at start-up.
extern uint16_t CustomColor;
// Option bits every new editor starts with (its Flags).
extern uint16_t EditorFlags;

// The view's palette (entries 6 and 7 of the owner's).
inline constexpr TPalette CEditor{"\x06\x07", 2};

class TEditor : public TView, public TEditorCore {
public:
    // Any of the scroll bars and the indicator may be null. When the buffer
    // cannot be had, edOutOfMemory is reported and Valid answers false.
    TEditor(const TRect& bounds, TScrollBar* AHScrollBar, TScrollBar* AVScrollBar,
            TIndicator* AIndicator, uint32_t ABufSize);
    ~TEditor() override;

    bool Valid(uint16_t Command) override;
    void Draw() override;
    TPalette GetPalette() const override { return CEditor; }
    void HandleEvent(TEvent& Event) override;
    void ChangeBounds(const TRect& Bounds) override;
    void SetState(uint16_t AState, bool Enable) override;

    // Draws Count rows from view row Y, the first showing the line that
    // starts at LinePtr.
    void DrawLines(int32_t Y, int32_t Count, uint32_t LinePtr);
    // Fills Width cells of DrawBuf (at most MaxLineLength) with the line
    // starting at LinePtr, in the colours of Colors.
    virtual void FormatLine(TCell* DrawBuf, uint32_t LinePtr, int32_t Width, uint16_t Colors);

    // Sets the scroll offset, clamped to the text.
    void ScrollTo(int32_t X, int32_t Y);
    // Scrolls just enough to show the cursor, or centres its line.
    void TrackCursor(bool Center);
    bool CursorVisible() const;
    // Moves the cursor to P; SelectMode is a combination of smExtend and
    // smDouble.
    void SetCurPtr(uint32_t P, uint8_t SelectMode);
    // Drops the selection; later cursor moves extend a new one.
    void StartSelect();
    void HideSelect();
    // The text position under a screen point (clamped into the view).
    uint32_t GetMousePtr(TPoint Mouse) const;

    // Enables or disables the edit commands for the current text.
    virtual void UpdateCommands();
    // Enables Command while this editor is active and Enable holds,
    // otherwise disables it.
    void SetCmdState(uint16_t Command, bool Enable);

    TScrollBar* HScrollBar = nullptr;
    TScrollBar* VScrollBar = nullptr;
    TIndicator* Indicator = nullptr;

protected:
    void DoUpdate() override;
    int32_t ViewRows() const override { return Size.Y; }
};
