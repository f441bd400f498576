#include "tui/widgets/frame.h"

#include <algorithm>
#include <string>

#include "tui/core/group.h"
#include "tui/widgets/utf8_cells.h"
#include "tui/widgets/window.h"

namespace {

// Box characters, code page 437: top-left, top-right, bottom-left,
// bottom-right, horizontal, vertical.
struct TBoxChars {
    char TL, TR, BL, BR, H, V;
};
constexpr TBoxChars SingleBox{'\xDA', '\xBF', '\xC0', '\xD9', '\xC4', '\xB3'};
constexpr TBoxChars DoubleBox{'\xC9', '\xBB', '\xC8', '\xBC', '\xCD', '\xBA'};

constexpr char CloseIcon[] = "[\xFE]";
constexpr char ZoomIcon[] = "[\x18]";
constexpr char UnzoomIcon[] = "[\x12]";
constexpr char GrowCorner[] = "\xC4\xD9";

// Window palette entries the frame draws with.
constexpr uint8_t cPassive = 1, cActive = 2, cIcons = 3;

}  // namespace

TFrame::TFrame(const TRect& bounds) : TView(bounds) {
    GrowMode = gfGrowHiX | gfGrowHiY;
}

TWindow* TFrame::Window() const {
    return dynamic_cast<TWindow*>(Owner);
}

int TFrame::NumberX() const {
    TWindow* w = Window();
    return (w && (w->Flags & wfZoom)) ? Size.X - 7 : Size.X - 3;
}

void TFrame::Draw() {
    if (Size.X <= 0 || Size.Y <= 0) return;
    TWindow* w = Window();
    const uint8_t flags = w ? w->Flags : 0;
    const bool dragging = State & sfDragging;
    const bool active = (State & sfActive) && !dragging;
    // A window being moved draws single lines in the icon colour, as its
    // indicator does, so the whole border shows what is being dragged.
    const TBoxChars& box = active ? DoubleBox : SingleBox;
    const uint8_t line = MapColor(dragging ? cIcons : active ? cActive : cPassive);
    const uint8_t icons = MapColor(cIcons);
    const int width = Size.X;

    TDrawBuffer b;
    // Top line: corners, title, number, icons.
    b.MoveChar(0, box.H, line, width);
    b.PutChar(0, box.TL);
    b.PutChar(width - 1, box.TR);

    int leftFree = (flags & wfClose) ? CloseIconX + 3 : 1;
    int rightUsed = width - 1;
    if (flags & wfZoom) rightUsed = ZoomIconX();
    bool numbered = w && w->Number >= 1 && w->Number <= 9;
    if (numbered) rightUsed = NumberX();
    if (w) {
        // The title stays centred on the whole line and never runs into the icons.
        int maxLen = std::min(width - 2 * leftFree, 2 * rightUsed - width) - 2;
        if (maxLen > 0) {
            std::string title = w->GetTitle(maxLen);
            title.resize(Utf8CutCells(title, maxLen).size());
            if (!title.empty()) {
                const int len = Utf8Cells(title) + 2;
                MoveUtf8(b, (width - len) / 2, " " + title + " ", line, len);
            }
        }
    }
    if (numbered && NumberX() > 0) b.PutChar(NumberX(), static_cast<char>('0' + w->Number));
    if (active) {
        if ((flags & wfClose) && width >= CloseIconX + 4) b.MoveStr(CloseIconX, CloseIcon, icons);
        if ((flags & wfZoom) && ZoomIconX() > CloseIconX + 3) {
            TPoint minSize, maxSize;
            w->SizeLimits(minSize, maxSize);
            b.MoveStr(ZoomIconX(), w->Size == maxSize ? UnzoomIcon : ZoomIcon, icons);
        }
    }
    WriteLine(0, 0, width, 1, b);
    if (Size.Y == 1) return;

    // Sides, with the interior in the frame colour: a window without
    // interior views still shows an even background.
    b.MoveChar(0, ' ', line, width);
    b.PutChar(0, box.V);
    b.PutChar(width - 1, box.V);
    WriteLine(0, 1, width, Size.Y - 2, b);

    b.MoveChar(0, box.H, line, width);
    b.PutChar(0, box.BL);
    b.PutChar(width - 1, box.BR);
    if (active && (flags & wfGrow) && width >= 3) b.MoveStr(width - 2, GrowCorner, icons);
    WriteLine(0, Size.Y - 1, width, 1, b);
}

void TFrame::SetState(uint16_t aState, bool enable) {
    uint16_t old = State;
    TView::SetState(aState, enable);
    if ((aState & (sfActive | sfDragging)) && old != State) DrawView();
}

bool TFrame::TrackIcon(TEvent& event, int iconX) {
    while (MouseEvent(event, evMouseMove)) {
    }
    TPoint m = MakeLocal(event.Mouse.Where);
    return m.Y == 0 && m.X >= iconX && m.X < iconX + 3;
}

void TFrame::DragWindow(TEvent& event, uint8_t mode) {
    TWindow* w = Window();
    TRect limits = w->Owner ? w->Owner->GetExtent() : TRect(0, 0, INT16_MAX, INT16_MAX);
    TPoint minSize, maxSize;
    w->SizeLimits(minSize, maxSize);
    w->DragView(event, static_cast<uint8_t>(w->DragMode | mode), limits, minSize, maxSize);
}

void TFrame::HandleEvent(TEvent& event) {
    TView::HandleEvent(event);
    TWindow* w = Window();
    if (event.What != evMouseDown || !w) return;
    TPoint m = MakeLocal(event.Mouse.Where);
    const bool active = State & sfActive;
    auto putCommand = [&](uint16_t command) {
        // Put, not sent: closing destroys the window, frame included, and
        // must not happen while this frame's code is still running.
        TEvent e;
        e.What = evCommand;
        e.Message.Command = command;
        e.Message.InfoPtr = w;
        PutEvent(e);
    };
    if (m.Y == 0) {
        if (active && (w->Flags & wfClose) && m.X >= CloseIconX && m.X < CloseIconX + 3) {
            if (TrackIcon(event, CloseIconX)) putCommand(cmClose);
        } else if (active && (w->Flags & wfZoom) && m.X >= ZoomIconX() && m.X < ZoomIconX() + 3) {
            if (TrackIcon(event, ZoomIconX())) putCommand(cmZoom);
        } else if (active && (w->Flags & wfZoom) && event.Mouse.Double) {
            putCommand(cmZoom);
        } else if (w->Flags & wfMove) {
            DragWindow(event, dmDragMove);
        }
    } else if (active && (w->Flags & wfGrow) && m.Y >= Size.Y - 1 && m.X >= Size.X - 2) {
        DragWindow(event, dmDragGrow);
    }
    ClearEvent(event);
}
