// The view under the Registers, I/O registers and Memory windows: rows of
// text with cells a cursor moves over (arrows, PgUp/PgDn, Home/End, a
// click), a vertical scroll bar, and what a key or a click on a cell means
// handed to the window through the callbacks.
#pragma once

#include <functional>
#include <vector>

#include "debug/model/chip_rows.h"
#include "tui/core/view.h"

class TScrollBar;

class TChipGridView : public TView {
public:
    static constexpr uint8_t ChangedAttr = 0x1B;  // bright cyan on blue
    static constexpr uint8_t HeadingAttr = 0x1F;  // white on blue
    static constexpr uint8_t WarnAttr = 0x4F;     // white on red

    TChipGridView(const TRect& bounds, TScrollBar* vScrollBar);

    // New rows; the cursor stays on the cell with the same id where there
    // still is one, else on the same row.
    void SetRows(std::vector<TChipRow> rows);
    const std::vector<TChipRow>& Rows() const { return Items; }
    // The cell under the cursor: its id, or -1 when there is none.
    int CursorId() const;
    // Puts the cursor on the cell with that id; false when no cell has it.
    bool MoveToId(int id);
    int CursorRow() const { return Row; }
    int TopRow() const { return Top; }

    // Enter or a double click on a cell.
    std::function<void(int id)> Activated;
    // Space on a cell, or a single click on one (only when Clicked is set:
    // else a click just moves the cursor there).
    std::function<void(int id)> Toggled;
    std::function<void(int id)> Clicked;
    // A key the grid does not use (typed text, Esc, Backspace); true when
    // the window took it.
    std::function<bool(int id, const TEvent& key)> Key;
    // The cursor tried to go past the first (-1) or the last (1) row.
    std::function<void(int dir)> Beyond;
    // The cursor went to another place (the id under it, or -1).
    std::function<void(int id)> Moved;

    void Draw() override;
    void HandleEvent(TEvent& event) override;
    void ChangeBounds(const TRect& bounds) override;
    void SetState(uint16_t aState, bool enable) override;
    TPalette GetPalette() const override;

private:
    void MoveTo(int row, int cell, bool keepColumn = false);
    // The first row with cells from from on in direction dir; -1 for none.
    int CellRow(int from, int dir) const;
    void MoveRows(int delta);
    void MoveCells(int delta);
    void ScrollIntoView();
    void UpdateBar();
    // The cell of row under column x (the nearest one), -1 for none.
    int CellAt(int row, int x) const;
    TScrollBar* Bar;
    std::vector<TChipRow> Items;
    int Row = 0, Cell = 0, Top = 0;
    int Column = 0;  // where up and down keep to
};
