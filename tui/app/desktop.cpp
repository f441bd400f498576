#include "tui/app/desktop.h"

#include <memory>

#include "tui/app/background.h"

namespace {

// Largest i with i * i <= n.
int ISqrt(int n) {
    int i = 0;
    while ((i + 1) * (i + 1) <= n) ++i;
    return i;
}

// Grid for n windows: rows >= columns, as square as n allows.
void GridFor(int n, int& cols, int& rows) {
    int i = ISqrt(n);
    if (n % i != 0 && n % (i + 1) == 0) ++i;
    if (i < n / i) i = n / i;
    rows = i;
    cols = n / i;
}

int DividerLoc(int lo, int hi, int num, int pos) {
    return static_cast<int>(static_cast<long long>(hi - lo) * pos / num) + lo;
}

}  // namespace

TDeskTop::TDeskTop(const TRect& bounds) : TGroup(bounds) {
    GrowMode = gfGrowHiX | gfGrowHiY;
    Background = Insert(std::make_unique<TBackground>(GetExtent(), DefaultPattern));
}

std::vector<TView*> TDeskTop::TileableViews() const {
    std::vector<TView*> out;
    for (const auto& v : Subviews())
        if ((v->Options & ofTileable) && (v->State & sfVisible)) out.push_back(v.get());
    return out;
}

void TDeskTop::TileError() {
    if (OnTileError) OnTileError();
}

bool TDeskTop::Tile(const TRect& r) {
    std::vector<TView*> views = TileableViews();
    const int n = static_cast<int>(views.size());
    if (n == 0) return true;
    int cols, rows;
    GridFor(n, cols, rows);
    if (r.Width() / cols == 0 || r.Height() / rows == 0) {
        TileError();
        return false;
    }
    // The first columns hold rows windows each, the last leftOver ones
    // rows + 1; position 0 (top left) goes to the backmost window.
    const int leftOver = n % cols;
    const int full = (cols - leftOver) * rows;
    for (int k = 0; k < n; ++k) {
        const int pos = n - 1 - k;  // views[k], counted from the back
        int x, y, rowsHere;
        if (pos < full) {
            x = pos / rows;
            y = pos % rows;
            rowsHere = rows;
        } else {
            x = (pos - full) / (rows + 1) + (cols - leftOver);
            y = (pos - full) % (rows + 1);
            rowsHere = rows + 1;
        }
        TRect t(DividerLoc(r.A.X, r.B.X, cols, x), DividerLoc(r.A.Y, r.B.Y, rowsHere, y),
                DividerLoc(r.A.X, r.B.X, cols, x + 1), DividerLoc(r.A.Y, r.B.Y, rowsHere, y + 1));
        views[static_cast<size_t>(k)]->Locate(t);
    }
    return true;
}

bool TDeskTop::Cascade(const TRect& r) {
    std::vector<TView*> views = TileableViews();
    const int n = static_cast<int>(views.size());
    if (n == 0) return true;
    // views are front to back: the backmost sits at r's corner, each one
    // in front of it one step further in (and so one smaller).
    for (int k = 0; k < n; ++k) {
        TPoint minSize, maxSize;
        views[static_cast<size_t>(k)]->SizeLimits(minSize, maxSize);
        if (minSize.X > r.Width() - (n - 1 - k) || minSize.Y > r.Height() - (n - 1 - k)) {
            TileError();
            return false;
        }
    }
    for (int k = 0; k < n; ++k) {
        const int offset = n - 1 - k;
        TRect t = r;
        t.A.X += offset;
        t.A.Y += offset;
        views[static_cast<size_t>(k)]->Locate(t);
    }
    return true;
}

void TDeskTop::HandleEvent(TEvent& event) {
    TGroup::HandleEvent(event);
    if (event.What != evCommand) return;
    switch (event.Message.Command) {
        case cmNext:
            // The front window goes behind all others; the next one comes up.
            if (Current && Valid(cmReleasedFocus)) Current->PutInFrontOf(Background);
            break;
        case cmPrev: {
            // The backmost window comes to the front.
            if (!Valid(cmReleasedFocus)) break;
            TView* back = nullptr;
            for (const auto& v : Subviews())
                if ((v->State & (sfVisible | sfDisabled)) == sfVisible &&
                    (v->Options & ofSelectable))
                    back = v.get();
            if (back && back != Current) back->Select();
            break;
        }
        default:
            return;
    }
    ClearEvent(event);
}
