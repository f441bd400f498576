#include "app/view/output_window.h"

#include "app/core/output_lines.h"
#include "app/view/commands.h"
#include "tui/widgets/scroll_bar.h"

namespace {
// The output is always black on cyan, whatever the window's palette says.
constexpr uint8_t OutputAttr = 0x30;
// Rows of the interior that the newest lines fill after an update.
constexpr int ShownRows = 8;
}  // namespace

TOutInterior::TOutInterior(const TRect& bounds, TScrollBar* hScrollBar, TScrollBar* vScrollBar)
    : TScroller(bounds, hScrollBar, vScrollBar) {
    GrowMode = gfGrowHiX | gfGrowHiY;
    Options |= ofFramed;
    // Set once: the range keeps the line count of the moment the window is built.
    SetLimit(1000, LineCount);
}

void TOutInterior::Draw() {
    for (int y = 0; y < Size.Y; ++y) {
        TDrawBuffer b;
        b.MoveChar(0, ' ', OutputAttr, Size.X);
        int n = Delta.Y + y;
        if (n >= 0 && n < LineCount && n < MaxLines && !Lines[static_cast<size_t>(n)].empty()) {
            const std::string& s = Lines[static_cast<size_t>(n)];
            if (Delta.X < static_cast<int>(s.size()))
                b.MoveStr(0, std::string_view(s).substr(static_cast<size_t>(Delta.X), static_cast<size_t>(Size.X)),
                          OutputAttr);
        }
        WriteLine(0, y, Size.X, 1, b);
    }
}

TOutputWindow::TOutputWindow(const TRect& bounds, std::string_view title) : TWindow(bounds, title, 0) {
    MakeInterior(bounds);
}

void TOutputWindow::MakeInterior(const TRect&) {
    TScrollBar* v = StandardScrollBar(sbVertical | sbHandleKeyboard);
    TScrollBar* h = StandardScrollBar(sbHorizontal | sbHandleKeyboard);
    TRect r = GetExtent();
    r.Grow(-1, -1);
    Interior = Insert(std::make_unique<TOutInterior>(r, h, v));
}

void TOutputWindow::HandleEvent(TEvent& event) {
    TWindow::HandleEvent(event);
    if (event.What == evBroadcast && event.Message.Command == cmOutputUpdate) {
        DrawView();
        Interior->ScrollTo(0, LineCount < ShownRows ? 0 : LineCount - ShownRows);
        ClearEvent(event);
    }
}
