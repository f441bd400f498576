// The monitor's line control while it is open: DTR and RTS raised or
// dropped, the short drop of both that restarts most boards, a break, local
// echo, and bytes typed as hex. Ports without modem lines (a pseudo-terminal,
// the simulated board) say so.
#include <memory>
#include <string>

#include "app/view/commands.h"
#include "app/view/menu_find.h"
#include "app/view/my_message.h"
#include "app/view/tolve_app.h"
#include "serial/block_serial.h"
#include "serial/hex_bytes.h"
#include "serial/rs232_window.h"
#include "settings/core/settings.h"
#include "tui/app/menu_bar.h"
#include "tui/app/message_box.h"
#include "tui/widgets/button.h"
#include "tui/widgets/dialog.h"
#include "tui/widgets/input_line.h"
#include "tui/widgets/label.h"

namespace {

constexpr auto PulseLength = std::chrono::milliseconds(100);
constexpr int HexFieldLength = 200;

// The menu item's key and whether its line is on: "Ctrl+F10  On".
void ShowOnOff(TMenuBar* bar, uint16_t command, bool on) {
    if (!bar) return;
    TMenuItem* item = FindItem(bar->Menu, command);
    if (!item) return;
    const size_t gap = item->Param.find("  ");
    item->Param = (gap == std::string::npos ? std::string() : item->Param.substr(0, gap + 2)) +
                  (on ? "On" : "Off");
}

}  // namespace

// The open monitor's port, or null after telling the user to open one.
TBlockSerial* TTOLVE::MonitorLinePort() {
    TRS232Window* w = OutWinP;
    if (!w || w->PortState() != TPortState::Open || !w->Port.Ser) {
        MyMessage("Open the monitor first:\r\x03the lines are its port's");
        return nullptr;
    }
    return w->Port.Ser.get();
}

void TTOLVE::MonitorLineFailed(const TBlockSerial& port, const char* what) {
    MessageBox(
        "\x03"
        "Cannot " +
            std::string(what) + " on\r\x03" + port.Device() + ":\r\x03" + port.LastErrorDesc(),
        mfError | mfOKButton);
}

void TTOLVE::MonitorLine(uint16_t command) {
    if (command == cmRSEcho) {
        TermParams.Misc ^= 1;
        TRS232Window::SetLocalEcho((TermParams.Misc & 1) != 0);
        ShowOnOff(MenuBar, cmRSEcho, (TermParams.Misc & 1) != 0);
        return;
    }
    TBlockSerial* port = MonitorLinePort();
    if (!port) return;
    switch (command) {
        case cmRSResetBoard:
            if (!port->SetDtr(false) || !port->SetRts(false))
                return MonitorLineFailed(*port, "drop DTR and RTS");
            LinesUpAt = std::chrono::steady_clock::now() + PulseLength;
            break;
        case cmRSDtr:
            if (!port->SetDtr(!DtrOn)) return MonitorLineFailed(*port, "set DTR");
            DtrOn = !DtrOn;
            ShowOnOff(MenuBar, cmRSDtr, DtrOn);
            break;
        case cmRSRts:
            if (!port->SetRts(!RtsOn)) return MonitorLineFailed(*port, "set RTS");
            RtsOn = !RtsOn;
            ShowOnOff(MenuBar, cmRSRts, RtsOn);
            break;
        case cmRSBreak:
            if (!port->SendBreak()) MonitorLineFailed(*port, "send a break");
            break;
        case cmRSSendHex:
            SendHexBytes();
            break;
        default:
            break;
    }
}

void TTOLVE::MonitorLinesIdle() {
    if (!LinesUpAt || std::chrono::steady_clock::now() < *LinesUpAt) return;
    LinesUpAt.reset();
    TRS232Window* w = OutWinP;
    if (!w || !w->Port.Ser) return;
    // Back to what the menu says the lines are.
    w->Port.Ser->SetDtr(DtrOn);
    w->Port.Ser->SetRts(RtsOn);
}

void TTOLVE::MonitorLinesOpened() {
    // A port opens with both lines raised.
    DtrOn = RtsOn = true;
    LinesUpAt.reset();
    ShowOnOff(MenuBar, cmRSDtr, true);
    ShowOnOff(MenuBar, cmRSRts, true);
}

void TTOLVE::SendHexBytes() {
    char text[HexFieldLength + 1] = {};
    HexText.copy(text, HexFieldLength);
    auto d = std::make_unique<TDialog>(TRect(0, 0, 60, 8), "Send hex");
    d->Options |= ofCentered;
    TView* field = d->Insert(std::make_unique<TInputLine>(TRect(3, 3, 57, 4), HexFieldLength));
    d->Insert(std::make_unique<TLabel>(TRect(2, 2, 40, 3), "~B~ytes, e.g. 55 AA 0D", field));
    d->Insert(std::make_unique<TButton>(TRect(36, 5, 46, 7), "O~K~", cmOK, bfDefault));
    d->Insert(std::make_unique<TButton>(TRect(47, 5, 57, 7), "Cancel", cmCancel, bfNormal));
    field->Select();
    if (ExecuteDialog(std::move(d), text) != cmOK) return;
    HexText = text;
    std::string error;
    const auto bytes = ParseHexBytes(HexText, error);
    if (!bytes) {
        MessageBox("\x03" + error, mfError | mfOKButton);
        return;
    }
    TRS232Window* w = OutWinP;
    if (!w || w->PortState() != TPortState::Open) return;
    if (bytes->size() > w->Port.Room()) {
        MessageBox("\x03The device has not taken what was sent before:\r\x03try again.",
                   mfError | mfOKButton);
        return;
    }
    w->Port.Queue(*bytes);
}
