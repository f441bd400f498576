/*
 * Builds the RS-232 settings dialog and checks the rate typed into it. The order in which the
 * clusters are inserted is the order of the fields in the data record, so moving one or adding one
 * between them means changing the record as well. On OK, Valid holds the dialog open when "other"
 * is chosen without a rate that ParseTypedBaud accepts.
 */
#include "serial/term_set_dialog.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "settings/core/settings_ext.h"
#include "settings/port_buttons.h"
#include "serial/port_params.h"
#include "tui/app/message_box.h"
#include "tui/widgets/button.h"
#include "tui/widgets/check_boxes.h"
#include "tui/widgets/input_line.h"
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
    // The whole width of the screen: the rates take two columns.
    : TDialog(TRect(0, 1, 80, 18 + DeviceRows(devices.size(), MaxDevices)), "RS-232 Settings") {
    // Every cluster is followed by its label.
    auto add = [this](std::unique_ptr<TView> cluster, const TRect& labelBounds,
                      std::string_view label) {
        TView* c = Insert(std::move(cluster));
        Insert(std::make_unique<TLabel>(labelBounds, label, c));
        return c;
    };
    auto ports = std::make_unique<TPortButtons>(TRect(3, 2, 14, 14), PortNames());
    // Taken before the move: the object itself stays where it is, and the device rows added at the
    // end are tied to this list.
    TPortButtons& portList = *ports;
    add(std::move(ports), TRect(2, 1, 14, 2), "Serial-Port");
    // The 18 labels fill 12 rows and then 6 of a second column, which leaves space under it for
    // the typed rate. The position of "other" has to equal BaudOther, which Valid compares with.
    Rates = add(std::make_unique<TRadioButtons>(
            TRect(16, 2, 40, 14),
            std::vector<std::string>{"150", "300", "600", "1200", "2400", "4800", "9600", "19200",
                                     "28800", "38400", "57600", "115200", "230400", "250000",
                                     "500000", "1000000", "2000000", "other"}),
        TRect(15, 1, 24, 2), "Baudrate");
    add(std::make_unique<TRadioButtons>(TRect(42, 2, 52, 4), std::vector<std::string>{"7", "8"}),
        TRect(41, 1, 50, 2), "Databits");
    add(std::make_unique<TRadioButtons>(TRect(42, 6, 52, 8), std::vector<std::string>{"1", "2"}),
        TRect(41, 5, 50, 6), "Stopbits");
    add(std::make_unique<TRadioButtons>(TRect(42, 11, 52, 14),
                                        std::vector<std::string>{"none", "even", "odd"}),
        TRect(41, 10, 48, 11), "Parity");
    add(std::make_unique<TCheckBoxes>(TRect(54, 2, 68, 4),
                                      std::vector<std::string>{"ECHO", "FEEDBACK"}),
        TRect(53, 1, 58, 2), "Misc");
    add(std::make_unique<TRadioButtons>(TRect(54, 6, 68, 8),
                                        std::vector<std::string>{"CR + LF", "CR"}),
        TRect(53, 5, 64, 6), "Return key");
    add(std::make_unique<TRadioButtons>(
            TRect(69, 2, 79, 7), std::vector<std::string>{"any", "LF", "CR", "CR LF", "raw"}),
        TRect(68, 1, 78, 2), "Line ends");
    // Any other rate, taken when "other" is chosen.
    OtherRate = add(std::make_unique<TInputLine>(TRect(28, 10, 40, 11), OtherBaudDigits),
                    TRect(27, 9, 39, 10), "Other ~r~ate");
    Insert(std::make_unique<TButton>(TRect(56, 10, 66, 12), "Cancel", cmCancel, bfDefault));
    Insert(std::make_unique<TButton>(TRect(56, 13, 66, 15), "O~K~", cmOK, bfDefault));
    // Last in the Tab order, so the earlier controls keep theirs; Shift+Tab
    // from the port list reaches it.
    AddDeviceSection(*this, portList, TPoint{2, 15}, 53, DeviceRows(devices.size(), MaxDevices),
                     devices, hidden);
    SelectNext(false);
}

// Cancel passes without a look at the rate, and so does a bad typed rate while one from the list
// is chosen.
bool TTermSetDialog::Valid(uint16_t command) {
    if (!TDialog::Valid(command)) return false;
    if (command != cmOK) return true;
    auto* rates = static_cast<TCluster*>(Rates);
    auto* other = static_cast<TInputLine*>(OtherRate);
    if (static_cast<int>(rates->Value) != BaudOther || ParseTypedBaud(other->Data.c_str()))
        return true;
    // The limits are written out in this text, so they have to change along with MinTypedBaud and
    // MaxTypedBaud.
    MessageBox("\x03Type a rate of 50 to 4000000 baud for \"other\".", mfError | mfOKButton);
    other->Focus();
    return false;
}

// digits must not be null. Spaces are dropped at the two ends only: " 9600 " gives 9600, "96 00"
// gives nothing.
std::optional<uint32_t> ParseTypedBaud(const char* digits) {
    std::string_view d(digits);
    while (!d.empty() && d.front() == ' ') d.remove_prefix(1);
    while (!d.empty() && d.back() == ' ') d.remove_suffix(1);
    // With at most 7 characters v cannot pass 9999999, so the sum below does not overflow. Leading
    // zeros count towards the length: "0009600" gives 9600, "00009600" is refused.
    if (d.empty() || d.size() > static_cast<size_t>(OtherBaudDigits)) return std::nullopt;
    uint32_t v = 0;
    for (char c : d) {
        if (c < '0' || c > '9') return std::nullopt;
        v = v * 10 + static_cast<uint32_t>(c - '0');
    }
    if (v < MinTypedBaud || v > MaxTypedBaud) return std::nullopt;
    return v;
}
