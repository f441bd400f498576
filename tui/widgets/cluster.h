// TCluster: a group of items with "~" hot letters that the user marks
// (radio buttons, check boxes). Items fill the rows top to bottom and go on
// in further columns when there are more than rows. Its data is the 32-bit
// Value, or only its low 16 bits after SetDataSize(2), so that a cluster
// can fill a 16-bit field without touching what follows it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tui/core/view.h"

class TCluster : public TView {
public:
    TCluster(const TRect& bounds, std::vector<std::string> items);

    TPalette GetPalette() const override;
    void HandleEvent(TEvent& event) override;
    void SetState(uint16_t aState, bool enable) override;

    size_t DataSize() override { return DataBytes; }
    void GetData(void* rec) override;
    void SetData(const void* rec) override;
    // Bytes the data record holds: 4 (default) or 2.
    void SetDataSize(size_t bytes) { DataBytes = bytes == 2 ? 2 : 4; }

    // Whether item is marked; what pressing it does; what moving the
    // cursor onto it does.
    virtual bool Mark(int item) const = 0;
    virtual void Press(int item) = 0;
    virtual void MovedTo(int /*item*/) {}

    // Items whose bit is cleared are disabled: drawn dimmed and skipped.
    void SetButtonState(uint32_t mask, bool enable);
    bool ButtonState(int item) const;

    // Where items stand: column (in cells) and row of an item, and the item
    // at a point of the view (-1 when none).
    int Column(int item) const;
    int Row(int item) const { return Size.Y > 0 ? item % Size.Y : 0; }
    int FindSel(TPoint p) const;
    int Count() const { return static_cast<int>(Items.size()); }

    std::vector<std::string> Items;
    uint32_t Value = 0;
    int Sel = 0;
    uint32_t EnableMask = 0xFFFFFFFF;

protected:
    // Draws every item as icon (e.g. " [ ] ") with marker[Mark(item)] in
    // the icon's third cell, then the item text.
    void DrawMultiBox(std::string_view icon, std::string_view marker);

private:
    void MoveSel(int steps, int item);
    size_t DataBytes = 4;
};
