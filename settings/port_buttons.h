// A port list in two parts: the fixed ports in their cluster, which keeps
// its place and carries the dialog's data, and the serial devices found
// when the dialog opened in a second cluster below. Together they are one
// choice: device i is the fixed cluster's value Base + i, where Base is the
// number of fixed ports. So a device marked leaves no fixed port marked and
// the reverse, and the dialog's data record stays what it was.
//
// The device list shows as many rows as it was given and scrolls over the
// rest: the cursor keys, PgUp/PgDn, Home/End and the wheel reach every
// device; a mark on the right edge says there are more above or below.
#pragma once

#include <string>
#include <vector>

#include "tui/widgets/dialog.h"
#include "tui/widgets/radio_buttons.h"

class TPortButtons : public TRadioButtons {
public:
    using TRadioButtons::TRadioButtons;

    void Press(int item) override;
    void MovedTo(int item) override;
    void SetData(const void* rec) override;

    TView* Devices = nullptr;  // redrawn when the value changes
};

class TDeviceButtons : public TRadioButtons {
public:
    // bounds: one row for each device shown at a time.
    TDeviceButtons(const TRect& bounds, std::vector<std::string> items, TPortButtons& ports);

    void Draw() override;
    void HandleEvent(TEvent& event) override;

    // No data of its own: the fixed cluster holds the choice.
    size_t DataSize() override { return 0; }
    void GetData(void*) override {}
    void SetData(const void* rec) override;

    bool Mark(int item) const override;
    void Press(int item) override;
    void MovedTo(int item) override;

    // All devices, and the first one shown.
    int Devices() const { return static_cast<int>(All.size()); }
    int Top() const { return First; }

private:
    // Device `index` (of all) under the cursor and in sight; chosen too.
    void MoveTo(int index, bool choose);
    // Scrolls by n rows; the cursor stays in sight, nothing is chosen.
    void ScrollBy(int n);
    void Choose(int item);
    TPortButtons& Ports;
    std::vector<std::string> All;
    int First = 0;
};

// Rows a device section takes below its heading: one per device, at least
// one (for the "none found" line), at most maxRows.
int DeviceRows(size_t devices, int maxRows);

// Inserts the heading "USB serial devices" at `at` and below it, one column
// further in, `width` wide and at most `rows` high (scrolling over more),
// the device list linked
// to `ports` (or a line saying none was found). `hidden` devices that found
// no room are mentioned on the heading's line. Returns the device list, or
// null.
TDeviceButtons* AddDeviceSection(TDialog& d, TPortButtons& ports, TPoint at, int width, int rows,
                                 const std::vector<std::string>& devices, size_t hidden);
