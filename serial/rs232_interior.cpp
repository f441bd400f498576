#include "serial/rs232_interior.h"

#include <algorithm>

TRS232_Interior::TRS232_Interior(const TRect& bounds, const TRS232Buffer& buffer)
    : TView(bounds), Buffer(buffer) {
    GrowMode = gfGrowHiX | gfGrowHiY;
    Options |= ofFramed;
}

void TRS232_Interior::Draw() {
    TView::Draw();
    const int H = Size.Y;
    const int n = Buffer.ZeilCnt + 1;
    // Rows 0..n while they fit, else the H lines that end with the cursor line.
    // A window taller than the buffer shows its rows past the last line blank.
    const int first = n < H ? 0 : n - H;
    const int rows = std::min(n < H ? n + 1 : H, MaxAnz + 1 - first);
    const uint8_t color = MapColor(1);
    for (int i = 0; i < rows; ++i) {
        TDrawBuffer b;
        int w = b.MoveStr(0, Buffer.OWValue[static_cast<size_t>(first + i)].Text(), color);
        WriteBuf(0, i, std::min(w, Size.X), 1, b);
    }
}
