/*
 * Makes two radio clusters act as one choice, held in the fixed cluster's Value. Values below its
 * Count are fixed ports, those from Count on are devices. The device list reads and writes that
 * value through Ports, and the fixed cluster reaches back through Devices, so a change on either
 * side redraws the other.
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

// The base call must come first: the device list places its cursor from the value just loaded.
// Doing it from here makes the result independent of which cluster gets its data first.
void TPortButtons::SetData(const void* rec) {
    TRadioButtons::SetData(rec);
    if (Devices) Devices->SetData(nullptr);
}

TDeviceButtons::TDeviceButtons(const TRect& bounds, std::vector<std::string> items,
                               TPortButtons& ports)
    : TRadioButtons(bounds, std::move(items)), Ports(ports) {
    // Both sides now refer to each other without owning, so neither may be used after the other is
    // gone.
    Ports.Devices = this;
}

void TDeviceButtons::SetData(const void*) {
    // The cursor starts on the marked device, as in any radio list.
    const int64_t item = static_cast<int64_t>(Ports.Value) - Ports.Count();
    // With 12 fixed ports, Value 14 puts the cursor on row 2. Value 3 gives -9, a fixed port, so
    // the cursor rests on row 0 with nothing marked.
    Sel = item >= 0 && item < Count() ? static_cast<int>(item) : 0;
    DrawView();
}

bool TDeviceButtons::Mark(int item) const {
    // Without the test for negative items, -1 would match the last fixed port: 12 - 1 = 11.
    return item >= 0 && static_cast<int64_t>(Ports.Value) == Ports.Count() + int64_t{item};
}

void TDeviceButtons::Choose(int item) {
    Ports.Value = static_cast<uint32_t>(Ports.Count() + item);
    Ports.DrawView();
}

// The base version is left out, as the choice belongs in Ports.Value and not in this cluster.
void TDeviceButtons::Press(int item) {
    Choose(item);
}

void TDeviceButtons::MovedTo(int item) {
    Choose(item);
}

int DeviceRows(size_t devices, int maxRows) {
    // No devices give 1 row, 7 with maxRows 5 give 5. The inner max keeps the upper bound from
    // falling below 1, which std::clamp requires.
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
    // A label needs a cluster to lead to, so here the heading is plain text. ports.Devices stays
    // null, the case the checks in TPortButtons are for.
    if (devices.empty()) {
        d.Insert(std::make_unique<TStaticText>(
            TRect(at.X + 1, at.Y, at.X + headingWidth + 1, at.Y + 1), Heading));
        d.Insert(
            std::make_unique<TStaticText>(TRect(at.X + 2, at.Y + 1, at.X + width + 1, at.Y + 2),
                                          "none found (plug the board in first)"));
        return nullptr;
    }
    // More devices than rows go on in further columns, as in any cluster.
    const TRect bounds(at.X + 1, at.Y + 1, at.X + 1 + width,
                       at.Y + 1 + std::min(rows, static_cast<int>(devices.size())));
    // The constructor links the list to ports, which need not be in the dialog yet. The label
    // comes after, as it takes the list's pointer.
    auto* list = d.Insert(std::make_unique<TDeviceButtons>(bounds, devices, ports));
    d.Insert(std::make_unique<TLabel>(TRect(at.X, at.Y, at.X + headingWidth, at.Y + 1),
                                      "~U~SB serial devices", list));
    return list;
}
