// TTermSetDialog: "RS-232 Settings". Its data record is a TermSetPara:
// port, baud rate, data bits, stop bits, parity, the ECHO and FEEDBACK
// options and what the Return key sends, one cluster each, in that order,
// and after it how received line ends are taken and a rate typed in (a
// TTermSetData).
// Below them, the serial devices found when it opened continue the port
// list: the port value Port = 12 + i marks device i (see port_buttons.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "settings/core/settings.h"
#include "tui/widgets/dialog.h"

// Digits of a rate typed in: up to 4000000.
inline constexpr int OtherBaudDigits = 7;

struct TTermSetData {
    TermSetPara Para;
    int32_t LineEnds;  // TLineEnds: 0 any, 1 LF, 2 CR, 3 CR LF, 4 raw
    char OtherBaud[OtherBaudDigits + 1];  // the rate typed in, as digits; empty for none
};

// The rate the digits give, when it lies in MinTypedBaud..MaxTypedBaud.
std::optional<uint32_t> ParseTypedBaud(const char* digits);

class TTermSetDialog : public TDialog {
public:
    // Device rows the dialog shows at a time (the list scrolls over more),
    // so an 80 x 25 screen still holds the dialog. A caller that leaves
    // devices out says how many (hidden).
    static constexpr int MaxDevices = 5;

    // Built with the focus on the port list. devices: the item texts of
    // the devices.
    explicit TTermSetDialog(const std::vector<std::string>& devices = {}, size_t hidden = 0);

    // OK with "other" needs a rate typed in: else a message, and the
    // dialog stays with the focus on the rate.
    bool Valid(uint16_t command) override;

private:
    TView* Rates = nullptr;
    TView* OtherRate = nullptr;
};
