// TDeskTop: the group between menu bar and status line that holds the
// windows over a patterned background. Its front selectable window is
// Current. It arranges the windows (Tile, Cascade) and cycles through
// them (cmNext, cmPrev).
#pragma once

#include <functional>
#include <vector>

#include "tui/core/group.h"

class TBackground;

class TDeskTop : public TGroup {
public:
    explicit TDeskTop(const TRect& bounds);

    TBackground* Background = nullptr;
    // Pattern of the background (light shade).
    inline static char DefaultPattern = '\xB0';

    // Lays the tileable, visible views side by side in r: a near-square
    // grid, filled column by column from the backmost window; columns on
    // the right take one window more when the count does not divide.
    // False (after TileError) when r is too small for the grid.
    bool Tile(const TRect& r);
    // Stacks them in r, each one column and one row right of and below
    // the one behind it, all reaching r's bottom-right corner. False
    // (after TileError) when r cannot hold them at their minimum size.
    bool Cascade(const TRect& r);
    // Told when Tile or Cascade cannot fit the windows (nothing has moved
    // then); calls OnTileError, through which the application shows it.
    virtual void TileError();
    std::function<void()> OnTileError;

    void HandleEvent(TEvent& event) override;

    // Views that Tile and Cascade arrange, front to back.
    std::vector<TView*> TileableViews() const;
};
