// TStatusLine: the bottom row. It shows the keys of the status definition
// that covers the current help context (items with an empty text are hidden
// keys: they work but are not drawn), greys keys whose command is disabled,
// and shows the hint for the help context at the right.
#pragma once

#include <string>
#include <vector>

#include "tui/core/view.h"

struct TStatusItem {
    std::string Text;  // "~F3~ Open"; empty = hidden key
    uint16_t KeyCode = kbNoKey;
    uint16_t Command = 0;
};

// The items shown while the help context lies in Min..Max.
struct TStatusDef {
    TStatusDef(uint16_t min, uint16_t max, std::vector<TStatusItem> items = {})
        : Min(min), Max(max), Items(std::move(items)) {}
    uint16_t Min;
    uint16_t Max;
    std::vector<TStatusItem> Items;
};

// Table style: TStatusDef(0, 0xEFFF) + TStatusItem{"~F3~ Open", kbF3, cmOpen} + ...
TStatusDef operator+(TStatusDef def, TStatusItem item);
TStatusDef operator+(TStatusDef def, std::vector<TStatusItem> items);

// Hidden keys every program wants: Alt+X cmQuit, F10 cmMenu, Alt+F3 cmClose,
// F5 cmZoom, Ctrl+F5 cmResize, F6 cmNext, Shift+F6 cmPrev.
std::vector<TStatusItem> StdStatusKeys();

class TStatusLine : public TView {
public:
    TStatusLine(const TRect& bounds, std::vector<TStatusDef> defs);

    void Draw() override;
    TPalette GetPalette() const override;
    // Keys become their command in place (the event flows on as a command);
    // a press highlights a visible item while held and a release over it
    // posts its command.
    void HandleEvent(TEvent& event) override;
    // The text shown at the right for a help context ("" = none).
    virtual std::string Hint(uint16_t helpCtx);
    // Follows the help context of the screen's top group; redraws on change.
    void Update();

    const std::vector<TStatusDef>& Defs() const { return StatusDefs; }
    // The items in use (null when no definition covers the context).
    const std::vector<TStatusItem>* Items() const { return CurItems; }

private:
    void FindItems();
    void DrawSelect(const TStatusItem* selected);
    const TStatusItem* ItemAt(TPoint local) const;

    std::vector<TStatusDef> StatusDefs;
    const std::vector<TStatusItem>* CurItems = nullptr;
};
