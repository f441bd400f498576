#include "tui/core/screen.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "tui/core/group.h"

TGroup* TScreen::RootView = nullptr;
int TScreen::W = 0;
int TScreen::H = 0;
std::vector<TCell> TScreen::Cells;
TCellClusters TScreen::ClusterTexts;
std::vector<const TView*> TScreen::OwnerMap;
std::vector<uint8_t> TScreen::ShadowMap;
bool TScreen::MapDirty = true;
bool TScreen::RedrawPending = true;
std::function<void(const std::vector<TCell>&, int, int, TPoint, bool, bool)> TScreen::FlushHook;

void TScreen::SetRoot(TGroup* root) {
    RootView = root;
    LayoutChanged();
}

void TScreen::Resize(int width, int height) {
    W = std::max(width, 0);
    H = std::max(height, 0);
    size_t n = static_cast<size_t>(W) * static_cast<size_t>(H);
    Cells.assign(n, MakeCell(' ', 0x07));
    OwnerMap.assign(n, nullptr);
    ShadowMap.assign(n, 0);
    LayoutChanged();
}

// Painter's pass: back to front, every visible view claims its cells
// inside its owners' clip; a shadow marks the cells behind it as shaded.
void TScreen::Paint(const TView* v, TRect clip) {
    if (!(v->State & sfVisible)) return;
    TRect r = v->GetBounds();
    if (v->Owner) r.Move(v->Owner->MakeGlobal({0, 0}).X, v->Owner->MakeGlobal({0, 0}).Y);
    TRect own = r;
    own.Intersect(clip);
    for (int y = own.A.Y; y < own.B.Y; ++y)
        for (int x = own.A.X; x < own.B.X; ++x) {
            size_t i = static_cast<size_t>(y * W + x);
            OwnerMap[i] = v;
            ShadowMap[i] = 0;
        }
    if (auto* g = dynamic_cast<const TGroup*>(v)) {
        const auto& subs = g->Subviews();
        for (auto it = subs.rbegin(); it != subs.rend(); ++it) {
            const TView* s = it->get();
            Paint(s, own);
            if ((s->State & (sfVisible | sfShadow)) != (sfVisible | sfShadow)) continue;
            TRect b = s->GetBounds();
            b.Move(r.A.X, r.A.Y);
            TPoint sz = TView::ShadowSize;
            TRect right(b.B.X, b.A.Y + sz.Y, b.B.X + sz.X, b.B.Y + sz.Y);
            TRect bottom(b.A.X + sz.X, b.B.Y, b.B.X, b.B.Y + sz.Y);
            for (TRect sh : {right, bottom}) {
                sh.Intersect(own);
                for (int y = sh.A.Y; y < sh.B.Y; ++y)
                    for (int x = sh.A.X; x < sh.B.X; ++x)
                        ShadowMap[static_cast<size_t>(y * W + x)] = 1;
            }
        }
    }
}

void TScreen::BuildMap() {
    std::fill(OwnerMap.begin(), OwnerMap.end(), nullptr);
    std::fill(ShadowMap.begin(), ShadowMap.end(), 0);
    if (RootView) Paint(RootView, TRect(0, 0, W, H));
    MapDirty = false;
}

namespace {

// True when v owns all n cells and no shadow falls on them. Four cells a
// round without early exits, so that it runs as fast as the copy after it.
bool OwnsAll(const TView* const* owner, const uint8_t* shadow, int n, const TView* v) {
    const auto self = reinterpret_cast<uintptr_t>(v);
    uintptr_t a = 0, b = 0, c = 0, d = 0;
    uint32_t shaded = 0;
    int k = 0;
    for (; k + 4 <= n; k += 4) {
        a |= reinterpret_cast<uintptr_t>(owner[k]) ^ self;
        b |= reinterpret_cast<uintptr_t>(owner[k + 1]) ^ self;
        c |= reinterpret_cast<uintptr_t>(owner[k + 2]) ^ self;
        d |= reinterpret_cast<uintptr_t>(owner[k + 3]) ^ self;
        uint32_t s;
        std::memcpy(&s, shadow + k, 4);
        shaded |= s;
    }
    for (; k < n; ++k) {
        a |= reinterpret_cast<uintptr_t>(owner[k]) ^ self;
        shaded |= shadow[k];
    }
    return (a | b | c | d) == 0 && shaded == 0;
}

}  // namespace

void TScreen::Write(const TView* v, int x, int y, int w, const TCell* cells) {
    if (y < 0 || y >= H) return;
    if (MapDirty) BuildMap();
    // The part of the span that lies on the screen.
    const int k0 = std::max(0, -x);
    const int k1 = std::min(w, W - x);
    if (k0 >= k1) return;
    const size_t row = static_cast<size_t>(y * W + x);
    const TView* const* owner = OwnerMap.data() + row;
    const uint8_t* shadow = ShadowMap.data() + row;
    TCell* dst = Cells.data() + row;
    // Mostly the view owns the whole span and no shadow falls on it: then
    // one check without branches and one copy do.
    if (OwnsAll(owner + k0, shadow + k0, k1 - k0, v)) {
        std::copy(cells + k0, cells + k1, dst + k0);
        return;
    }
    for (int k = k0; k < k1; ++k) {
        if (owner[k] != v) continue;
        dst[k] = shadow[k] ? CellWithAttr(cells[k], TView::ShadowAttr) : cells[k];
    }
}

bool TScreen::Owns(const TView* v, int x, int y) {
    if (x < 0 || y < 0 || x >= W || y >= H) return false;
    if (MapDirty) BuildMap();
    return OwnerMap[static_cast<size_t>(y * W + x)] == v;
}

void TScreen::Flush() {
    if (!RootView) return;
    if (MapDirty) BuildMap();
    if (RedrawPending) {
        RedrawPending = false;
        RootView->Draw();
    }
    // The cursor belongs to the innermost focused view, when it shows it
    // and its cell is not covered by another view.
    const TView* v = RootView;
    while (auto* g = dynamic_cast<const TGroup*>(v)) {
        if (!g->Current) break;
        v = g->Current;
    }
    bool visible = false;
    TPoint where;
    if (v != RootView && (v->State & (sfCursorVis | sfFocused)) == (sfCursorVis | sfFocused) &&
        v->Cursor.X >= 0 && v->Cursor.Y >= 0 && v->Cursor.X < v->Size.X &&
        v->Cursor.Y < v->Size.Y) {
        where = v->MakeGlobal(v->Cursor);
        visible = Owns(v, where.X, where.Y);
    }
    if (FlushHook) FlushHook(Cells, W, H, where, visible, (v->State & sfCursorIns) != 0);
}
