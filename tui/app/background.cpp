/*
 * Fills the whole view with one pattern character by building a single row and writing it to every
 * line.
 */
#include "tui/app/background.h"

#include "tui/core/palettes.h"

TBackground::TBackground(const TRect& bounds, char pattern) : TView(bounds), Pattern(pattern) {
    GrowMode = gfGrowHiX | gfGrowHiY;
}

TPalette TBackground::GetPalette() const {
    return cpBackground;
}

void TBackground::Draw() {
    TDrawBuffer b;
    b.MoveChar(0, Pattern, MapColor(1), Size.X);
    WriteLine(0, 0, Size.X, Size.Y, b);
}
