#include "serial/term_set_dialog.h"

#include <memory>
#include <string>
#include <vector>

#include "settings/port_buttons.h"
#include "tui/widgets/button.h"
#include "tui/widgets/check_boxes.h"
#include "tui/widgets/label.h"
#include "tui/widgets/radio_buttons.h"

namespace {

std::vector<std::string> PortNames() {
    std::vector<std::string> names;
    for (int i = 1; i <= 12; ++i) names.push_back("COM" + std::to_string(i));
    return names;
}

}  // namespace

TTermSetDialog::TTermSetDialog(const std::vector<std::string>& devices, size_t hidden)
    // The device rows come below everything else; the dialog grows by them.
    : TDialog(TRect(10, 1, 79, 18 + DeviceRows(devices.size(), MaxDevices)), "RS-232 Settings") {
    // Every cluster is followed by its label.
    auto add = [this](std::unique_ptr<TView> cluster, const TRect& labelBounds,
                      std::string_view label) {
        TView* c = Insert(std::move(cluster));
        Insert(std::make_unique<TLabel>(labelBounds, label, c));
    };
    auto ports = std::make_unique<TPortButtons>(TRect(3, 2, 14, 14), PortNames());
    TPortButtons& portList = *ports;
    add(std::move(ports), TRect(2, 1, 14, 2), "Serial-Port");
    add(std::make_unique<TRadioButtons>(
            TRect(16, 2, 28, 14),
            std::vector<std::string>{"150", "300", "600", "1200", "2400", "4800", "9600", "19200",
                                     "28800", "38400", "57600", "115200"}),
        TRect(15, 1, 24, 2), "Baudrate");
    add(std::make_unique<TRadioButtons>(TRect(30, 2, 40, 4), std::vector<std::string>{"7", "8"}),
        TRect(29, 1, 38, 2), "Databits");
    add(std::make_unique<TRadioButtons>(TRect(30, 6, 40, 8), std::vector<std::string>{"1", "2"}),
        TRect(29, 5, 38, 6), "Stopbits");
    add(std::make_unique<TRadioButtons>(TRect(30, 11, 40, 14),
                                        std::vector<std::string>{"none", "even", "odd"}),
        TRect(29, 10, 36, 11), "Parity");
    add(std::make_unique<TCheckBoxes>(TRect(42, 2, 56, 4),
                                      std::vector<std::string>{"ECHO", "FEEDBACK"}),
        TRect(41, 1, 46, 2), "Misc");
    add(std::make_unique<TRadioButtons>(TRect(42, 6, 56, 8),
                                        std::vector<std::string>{"CR + LF", "CR"}),
        TRect(41, 5, 52, 6), "Return key");
    add(std::make_unique<TRadioButtons>(
            TRect(57, 2, 67, 7), std::vector<std::string>{"any", "LF", "CR", "CR LF", "raw"}),
        TRect(56, 1, 66, 2), "Line ends");
    Insert(std::make_unique<TButton>(TRect(44, 10, 54, 12), "Cancel", cmCancel, bfDefault));
    Insert(std::make_unique<TButton>(TRect(44, 13, 54, 15), "O~K~", cmOK, bfDefault));
    // Last in the Tab order, so the earlier controls keep theirs; Shift+Tab
    // from the port list reaches it.
    AddDeviceSection(*this, portList, TPoint{2, 15}, 53, DeviceRows(devices.size(), MaxDevices),
                     devices, hidden);
    SelectNext(false);
}
