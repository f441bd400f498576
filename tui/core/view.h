// TView: a rectangle of cells that draws itself and answers events.
// Views live in groups (TGroup), which own them and keep their Z-order.
#pragma once

#include <bitset>
#include <cstdint>
#include <string_view>

#include "tui/core/draw_buffer.h"
#include "tui/core/event.h"
#include "tui/core/geometry.h"

// State bits (TView::State).
enum : uint16_t {
    sfVisible = 0x001,
    sfCursorVis = 0x002,
    sfCursorIns = 0x004,  // block cursor
    sfShadow = 0x008,
    sfActive = 0x010,
    sfSelected = 0x020,
    sfFocused = 0x040,
    sfDragging = 0x080,
    sfDisabled = 0x100,
    sfModal = 0x200,
    sfDefault = 0x400,
    sfExposed = 0x800,
};

// Option bits (TView::Options).
enum : uint16_t {
    ofSelectable = 0x001,
    ofTopSelect = 0x002,
    ofFirstClick = 0x004,
    ofFramed = 0x008,
    ofPreProcess = 0x010,
    ofPostProcess = 0x020,
    ofBuffered = 0x040,
    ofTileable = 0x080,
    ofCenterX = 0x100,
    ofCenterY = 0x200,
    ofCentered = 0x300,
    ofValidate = 0x400,
};

// Grow-mode bits: which edges follow the owner's bottom-right corner.
enum : uint8_t {
    gfGrowLoX = 0x01,
    gfGrowLoY = 0x02,
    gfGrowHiX = 0x04,
    gfGrowHiY = 0x08,
    gfGrowAll = 0x0F,
    gfGrowRel = 0x10,
};

// Drag-mode bits.
enum : uint8_t {
    dmDragMove = 0x01,
    dmDragGrow = 0x02,
    dmLimitLoX = 0x10,
    dmLimitLoY = 0x20,
    dmLimitHiX = 0x40,
    dmLimitHiY = 0x80,
    dmLimitAll = 0xF0,
};

enum : uint16_t { hcNoContext = 0, hcDragging = 1 };

// Palettes: each byte maps a colour index of the view to an index of its
// owner's palette; the application's palette holds the attributes.
using TPalette = std::string_view;

// A set of command numbers, 0..65535. Commands not in the set are disabled.
class TCommandSet {
public:
    TCommandSet() = default;
    bool Has(uint16_t cmd) const { return Bits.test(cmd); }
    void EnableCmd(uint16_t cmd) { Bits.set(cmd); }
    void DisableCmd(uint16_t cmd) { Bits.reset(cmd); }
    void EnableCmd(const TCommandSet& s) { Bits |= s.Bits; }
    void DisableCmd(const TCommandSet& s) { Bits &= ~s.Bits; }
    TCommandSet& operator+=(uint16_t cmd) {
        EnableCmd(cmd);
        return *this;
    }
    TCommandSet& operator-=(uint16_t cmd) {
        DisableCmd(cmd);
        return *this;
    }
    bool IsEmpty() const { return Bits.none(); }
    friend bool operator==(const TCommandSet&, const TCommandSet&) = default;
    void EnableAll() { Bits.set(); }

private:
    std::bitset<65536> Bits;
};

class TGroup;

class TView {
public:
    explicit TView(const TRect& bounds);
    virtual ~TView();
    TView(const TView&) = delete;
    TView& operator=(const TView&) = delete;

    TGroup* Owner = nullptr;
    TPoint Origin;
    TPoint Size;
    TPoint Cursor;
    uint8_t GrowMode = 0;
    uint8_t DragMode = dmLimitLoY;
    uint16_t HelpCtx = hcNoContext;
    uint16_t State = sfVisible;
    uint16_t Options = 0;
    uint16_t EventMask = evMouseDown | evKeyDown | evCommand;

private:
    // The bounds CalcBounds computed before fitting them, and the fitted
    // bounds it gave: while the view still has the latter, the former are
    // where the next owner change starts.
    TRect Unfitted;
    TRect Fitted;
    bool HasFitted = false;

public:
    // --- drawing
    virtual void Draw();
    // Draws the view when it can be seen.
    void DrawView();
    bool Exposed() const;
    virtual TPalette GetPalette() const { return {}; }
    // Maps a colour index through the palettes up to an attribute.
    uint8_t MapColor(uint8_t index) const;
    // Maps a pair of indices (low byte, high byte) to a pair of attributes.
    uint16_t GetColor(uint16_t colorPair) const;
    // Writers, in view coordinates, clipped to what is visible of the view.
    void WriteBuf(int x, int y, int w, int h, const TCell* buf);
    void WriteBuf(int x, int y, int w, int h, const TDrawBuffer& b) {
        WriteBuf(x, y, w, h, b.Data());
    }
    // Writes the same w cells on each of h rows.
    void WriteLine(int x, int y, int w, int h, const TCell* buf);
    void WriteLine(int x, int y, int w, int h, const TDrawBuffer& b) {
        WriteLine(x, y, w, h, b.Data());
    }
    void WriteChar(int x, int y, char c, uint8_t color, int count);
    void WriteStr(int x, int y, std::string_view s, uint8_t color);

    // --- cursor
    void SetCursor(int x, int y);
    void ShowCursor() { SetState(sfCursorVis, true); }
    void HideCursor() { SetState(sfCursorVis, false); }
    void NormalCursor() { SetState(sfCursorIns, false); }
    void BlockCursor() { SetState(sfCursorIns, true); }

    // --- geometry
    TRect GetBounds() const { return {Origin, Origin + Size}; }
    TRect GetExtent() const { return {{0, 0}, Size}; }
    // Extent clipped by every owner's extent: what could be seen.
    TRect GetClipRect() const;
    void MoveTo(int x, int y);
    void GrowTo(int x, int y);
    // Sets the bounds and redraws.
    void Locate(TRect bounds);
    virtual void ChangeBounds(const TRect& bounds);
    // New bounds when the owner changes size by delta, after GrowMode,
    // fitted into SizeLimits. What the fitting took away comes back when the
    // owner grows again: a view not moved or sized since the last owner
    // change grows from the bounds it would have had without the fitting.
    virtual void CalcBounds(TRect& bounds, TPoint delta);
    virtual void SizeLimits(TPoint& min, TPoint& max);
    TPoint MakeGlobal(TPoint p) const;
    TPoint MakeLocal(TPoint p) const;
    bool MouseInView(TPoint where) const;
    // Moves or resizes the view by mouse (event is the starting press) or by
    // keyboard (arrows; Shift+arrows or mode dmDragGrow resize; Enter/Esc end).
    void DragView(TEvent& event, uint8_t mode, TRect limits, TPoint minSize, TPoint maxSize);

    // --- state and Z-order
    virtual void SetState(uint16_t aState, bool enable);
    bool GetState(uint16_t aState) const { return (State & aState) == aState; }
    void Show();
    void Hide();
    void Select();
    bool Focus();
    void MakeFirst();
    void PutInFrontOf(TView* target);
    // Neighbours in the owner's Z-order (front to back), wrapping; null when unowned.
    TView* NextView() const;
    TView* PrevView() const;
    // The innermost modal view that contains this one.
    TView* TopView();

    // --- events
    virtual void HandleEvent(TEvent& event);
    virtual void GetEvent(TEvent& event);
    virtual void PutEvent(TEvent& event);
    void ClearEvent(TEvent& event);
    // Gets events until one of the kinds in mask; true when it is not a mouse up.
    bool MouseEvent(TEvent& event, uint16_t mask);
    void KeyEvent(TEvent& event);
    virtual void EndModal(uint16_t command);
    virtual uint16_t Execute() { return cmCancel; }
    virtual bool Valid(uint16_t /*command*/) { return true; }
    virtual uint16_t GetHelpCtx();
    virtual void Awaken() {}

    // --- data records
    virtual size_t DataSize() { return 0; }
    virtual void GetData(void* /*rec*/) {}
    virtual void SetData(const void* /*rec*/) {}

    // --- commands (one set for the whole program)
    static bool CommandEnabled(uint16_t command);
    static void EnableCommand(uint16_t command);
    static void DisableCommand(uint16_t command);
    static void EnableCommands(const TCommandSet& commands);
    static void DisableCommands(const TCommandSet& commands);
    static void GetCommands(TCommandSet& commands);
    static void SetCommands(const TCommandSet& commands);
    static TCommandSet CurCommandSet;
    static bool CommandSetChanged;

    // Size of the shadows windows cast (columns, rows).
    static TPoint ShadowSize;
    static constexpr uint8_t ShadowAttr = 0x08;
    static constexpr uint8_t ErrorAttr = 0xCF;

protected:
    // Draw request after a change of position, size or visibility.
    void DrawLayoutChange();
};

// Sends a message event to receiver (when not null) and returns the InfoPtr
// the receiver left when it handled it (the receiver clears the event and
// may put itself in InfoPtr), or null when nobody handled it.
void* Message(TView* receiver, uint16_t what, uint16_t command, void* infoPtr);
