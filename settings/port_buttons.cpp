/*
 * Makes two radio clusters act as one choice, stored solely in the fixed cluster's Value. The
 * device cluster holds the full list in All but gives its base class just the rows in sight as
 * Items, so Sel and the item numbers passed to Press, MovedTo and Mark count from First. Keyboard
 * moves and scrolling end in MoveTo, which rebuilds that window. AddDeviceSection needs a ports
 * object that stays at its address, since the list keeps a reference to it.
 */
#include "settings/port_buttons.h"

#include <algorithm>
#include <memory>

#include "tui/widgets/label.h"
#include "tui/widgets/static_text.h"

void TPortButtons::Press(int item) {
    TRadioButtons::Press(item);
    if (Devices) Devices->DrawView();
}

void TPortButtons::MovedTo(int item) {
    TRadioButtons::MovedTo(item);
    if (Devices) Devices->DrawView();
}

void TPortButtons::SetData(const void* rec) {
    // The base call comes first because the device list places its cursor by the new Value; its
    // SetData ignores the pointer, so null will do.
    TRadioButtons::SetData(rec);
    if (Devices) Devices->SetData(nullptr);
}

TDeviceButtons::TDeviceButtons(const TRect& bounds, std::vector<std::string> items,
                               TPortButtons& ports)
    : TRadioButtons(bounds, {}), Ports(ports), All(std::move(items)) {
    Ports.Devices = this;
    EventMask |= evMouseWheel;
    // The base class got no items; this fills the first window without touching the port value.
    MoveTo(0, false);
}

void TDeviceButtons::MoveTo(int index, bool choose) {
    const int n = Devices();
    const int rows = std::max(1, Size.Y);
    index = std::clamp(index, 0, std::max(0, n - 1));
    // The window moves no further than needed: with 8 devices, 5 rows and First 0, index 6 gives
    // First 2, shows devices 2 to 6 and sets Sel to 4.
    if (index < First) First = index;
    if (index >= First + rows) First = index - rows + 1;
    First = std::clamp(First, 0, std::max(0, n - rows));
    Items.assign(All.begin() + First, All.begin() + std::min(n, First + rows));
    Sel = index - First;
    // Chosen before the redraw, so that Mark already sees the new value.
    if (choose && n > 0) Choose(index - First);
    DrawView();
}

void TDeviceButtons::ScrollBy(int n) {
    const int rows = std::max(1, Size.Y);
    const int index = First + Sel;
    // The window moves first and the cursor is then pulled into it: from First 0 and Sel 0 in a
    // longer list, scrolling by 1 gives First 1 with the cursor on device 1, while the port value
    // stays.
    First = std::clamp(First + n, 0, std::max(0, Devices() - rows));
    MoveTo(std::clamp(index, First, First + rows - 1), false);
}

void TDeviceButtons::Draw() {
    TRadioButtons::Draw();
    if (Size.X <= 0 || Size.Y <= 0) return;
    // The arrows stand where no item text reaches: the right edge.
    TDrawBuffer b;
    const auto color = static_cast<uint8_t>(GetColor(0x0301));
    if (First > 0) {
        b.MoveChar(0, '\x1E', color, 1);
        WriteBuf(Size.X - 1, 0, 1, 1, b);
    }
    if (First + Size.Y < Devices()) {
        b.MoveChar(0, '\x1F', color, 1);
        WriteBuf(Size.X - 1, Size.Y - 1, 1, 1, b);
    }
}

void TDeviceButtons::HandleEvent(TEvent& event) {
    const int n = Devices();
    if (n > 0 && event.What == evMouseWheel) {
        ScrollBy(event.Mouse.Wheel);
        ClearEvent(event);
        return;
    }
    if (n > 0 && event.What == evMouseDown) {
        // A click on an arrow scrolls one row.
        const TPoint p = MakeLocal(event.Mouse.Where);
        if (p.X == Size.X - 1 && p.Y == 0 && First > 0) {
            ScrollBy(-1);
            ClearEvent(event);
            return;
        }
        if (p.X == Size.X - 1 && p.Y == Size.Y - 1 && First + Size.Y < n) {
            ScrollBy(1);
            ClearEvent(event);
            return;
        }
    }
    if (n > 0 && event.What == evKeyDown && (State & sfFocused)) {
        const int at = First + Sel;
        const int rows = std::max(1, Size.Y);
        // Stays -1 for other keys, which go on to the base class. The moves are worked out over
        // all devices here, since the base class has just the rows in sight.
        int to = -1;
        switch (event.KeyDown.KeyCode) {
            case kbUp:
            case kbLeft:
                to = at > 0 ? at - 1 : n - 1;  // wraps, as in any cluster
                break;
            case kbDown:
            case kbRight:
                to = at + 1 < n ? at + 1 : 0;
                break;
            case kbPgUp:
                to = std::max(0, at - rows);
                break;
            case kbPgDn:
                to = std::min(n - 1, at + rows);
                break;
            case kbHome:
                to = 0;
                break;
            case kbEnd:
                to = n - 1;
                break;
            default:
                break;
        }
        if (to >= 0) {
            MoveTo(to, true);
            ClearEvent(event);
            return;
        }
    }
    TRadioButtons::HandleEvent(event);
}

void TDeviceButtons::SetData(const void*) {
    // The cursor starts on the marked device, as in any radio list.
    const int64_t item = static_cast<int64_t>(Ports.Value) - Ports.Count();
    MoveTo(item >= 0 && item < Devices() ? static_cast<int>(item) : 0, false);
}

bool TDeviceButtons::Mark(int item) const {
    return item >= 0 &&
           static_cast<int64_t>(Ports.Value) == Ports.Count() + int64_t{First} + int64_t{item};
}

void TDeviceButtons::Choose(int item) {
    // With 9 fixed ports, First 2 and item 4 store 15.
    Ports.Value = static_cast<uint32_t>(Ports.Count() + First + item);
    Ports.DrawView();
}

void TDeviceButtons::Press(int item) {
    Choose(item);
}

void TDeviceButtons::MovedTo(int item) {
    Choose(item);
}

int DeviceRows(size_t devices, int maxRows) {
    return std::clamp(static_cast<int>(devices), 1, std::max(1, maxRows));
}

TDeviceButtons* AddDeviceSection(TDialog& d, TPortButtons& ports, TPoint at, int width, int rows,
                                 const std::vector<std::string>& devices, size_t hidden) {
    constexpr std::string_view Heading = "USB serial devices";
    const int headingWidth = static_cast<int>(Heading.size()) + 1;
    if (hidden > 0) {
        const TRect note(at.X + headingWidth + 1, at.Y, at.X + width + 1, at.Y + 1);
        d.Insert(
            std::make_unique<TStaticText>(note, "(" + std::to_string(hidden) + " more not shown)"));
    }
    if (devices.empty()) {
        d.Insert(std::make_unique<TStaticText>(
            TRect(at.X + 1, at.Y, at.X + headingWidth + 1, at.Y + 1), Heading));
        d.Insert(
            std::make_unique<TStaticText>(TRect(at.X + 2, at.Y + 1, at.X + width + 1, at.Y + 2),
                                          "none found (plug the board in first)"));
        return nullptr;
    }
    // More devices than rows: the list scrolls.
    const TRect bounds(at.X + 1, at.Y + 1, at.X + 1 + width,
                       at.Y + 1 + std::min(rows, static_cast<int>(devices.size())));
    // The dialog owns the list; the pointer serves the label, which therefore comes after it, and
    // the caller.
    auto* list = d.Insert(std::make_unique<TDeviceButtons>(bounds, devices, ports));
    d.Insert(std::make_unique<TLabel>(TRect(at.X, at.Y, at.X + headingWidth, at.Y + 1),
                                      "~U~SB serial devices", list));
    return list;
}
