#include "sim/view/board_window.h"

#include <cstdio>
#include <memory>

#include "sim/controllers.h"
#include "tui/core/draw_buffer.h"
#include "tui/core/palettes.h"

namespace {

// On the gray window: an LED lit is light red, a dark one dark gray; the
// focused pin is white on blue; warnings red on gray.
constexpr uint8_t LitAttr = 0x7C;
constexpr uint8_t DarkAttr = 0x78;
constexpr uint8_t FocusAttr = 0x1F;
constexpr uint8_t WarnAttr = 0x74;
constexpr char Led = '\xFE';
constexpr char PullUp = '\x18';  // an arrow up

std::string RunText(const TBoardState& s) {
    using R = TBoardState::TRun;
    char factor[32];
    std::snprintf(factor, sizeof factor, "%.2f", s.Factor);
    switch (s.Run) {
        case R::Starting:
            return "Starting";
        case R::Running:
            return "Running  " + SimTimeText(s.TimeUs) + "  speed " + factor;
        case R::Paused:
            return "Paused   " + SimTimeText(s.TimeUs);
        case R::Stopped:
            return "Stopped";
        case R::Ended:
            return "Ended";
    }
    return {};
}

// Splits text into lines of at most width, at blanks.
std::vector<std::string> Wrap(const std::string& text, int width) {
    std::vector<std::string> lines;
    std::string line;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find(' ', at);
        if (end == std::string::npos) end = text.size();
        const std::string word = text.substr(at, end - at);
        if (!line.empty() && static_cast<int>(line.size() + 1 + word.size()) > width) {
            lines.push_back(line);
            line.clear();
        }
        line += (line.empty() ? "" : " ") + word;
        at = end + 1;
    }
    if (!line.empty()) lines.push_back(line);
    return lines;
}

}  // namespace

TPoint BoardWindowSize(int ports) {
    return {36, 14 + std::max(ports, 1)};
}

TBoardView::TBoardView(const TRect& bounds, const TBoardState& state)
    : TView(bounds), Board(state) {
    Options |= ofSelectable;
    GrowMode = gfGrowHiX | gfGrowHiY;
}

const TSimController* TBoardView::Chip() const {
    if (ChipName != Board.Mcu) {
        ChipName = Board.Mcu;
        ChipData = FindSimController(Board.Mcu);
        const TChip* chip = FindChip(Board.Mcu);
        Package = chip ? ChipPackage(*chip) : std::nullopt;
    }
    return ChipData ? &*ChipData : nullptr;
}

uint8_t TBoardView::PinsOf(int port) const {
    if (port < 0 || port >= static_cast<int>(Board.Ports.size())) return 0;
    const TSimController* c = Chip();
    return c ? SimPortPins(*c, Board.Ports[static_cast<std::size_t>(port)].Name) : 0xFF;
}

std::string TBoardView::FocusedPinText() const {
    Chip();
    if (!Package || FocusPort < 0 || FocusPort >= static_cast<int>(Board.Ports.size()) ||
        !(PinsOf(FocusPort) >> FocusBit & 1))
        return {};
    const std::string name = std::string("P") +
                             Board.Ports[static_cast<std::size_t>(FocusPort)].Name +
                             std::to_string(FocusBit);
    for (std::size_t i = 0; i < Package->Pins.size(); ++i) {
        const TPackagePin& pin = Package->Pins[i];
        if (!pin.Name || name != pin.Name) continue;
        std::string text = name + " = pin " + std::to_string(i + 1);
        if (pin.Function && *pin.Function) text += std::string(" ") + pin.Function;
        return text + " (" + Package->Name + ")";
    }
    return {};
}

bool TBoardView::PinAt(TPoint p, int& port, int& bit) const {
    const int row = p.Y - PortRow0;
    if (row < 0 || row >= static_cast<int>(Board.Ports.size())) return false;
    const int col = p.X - PinColumn0;
    if (col < 0 || col >= 24 || col % 3 == 2) return false;
    if (!(PinsOf(row) >> (7 - col / 3) & 1)) return false;
    port = row;
    bit = 7 - col / 3;
    return true;
}

void TBoardView::MoveFocus(int step) {
    const uint8_t pins = PinsOf(FocusPort);
    for (int bit = FocusBit + step; bit >= 0 && bit <= 7; bit += step)
        if (pins >> bit & 1) {
            FocusBit = bit;
            return;
        }
}

void TBoardView::KeepFocusOnAPin() {
    const uint8_t pins = PinsOf(FocusPort);
    if (pins == 0 || pins >> FocusBit & 1) return;
    // The nearest pin the port has, the lower one first.
    for (int d = 1; d < 8; ++d) {
        if (FocusBit - d >= 0 && (pins >> (FocusBit - d) & 1)) {
            FocusBit -= d;
            return;
        }
        if (FocusBit + d <= 7 && (pins >> (FocusBit + d) & 1)) {
            FocusBit += d;
            return;
        }
    }
}

void TBoardView::Draw() {
    const uint8_t normal = MapColor(1);
    TDrawBuffer b;
    auto line = [&](int y, const std::string& text, uint8_t attr) {
        b.MoveChar(0, ' ', normal, Size.X);
        b.MoveStr(1, text, attr);
        WriteLine(0, y, Size.X, 1, b);
    };
    std::string head = Board.Mcu.empty() ? "Simulator" : ControllerTitle(Board.Mcu);
    if (Board.ClockHz)
        head +=
            " at " + ClockText(Board.ClockHz) + (Board.ClockFromElf ? " (program)" : " (setting)");
    line(0, head, normal);
    line(1, RunText(Board),
         Board.Run == TBoardState::TRun::Stopped || Board.Run == TBoardState::TRun::Ended ? WarnAttr
                                                                                          : normal);
    line(2, FocusedPinText(), normal);
    line(3, "    7  6  5  4  3  2  1  0", normal);
    int y = PortRow0;
    for (std::size_t i = 0; i < Board.Ports.size(); ++i, ++y) {
        const TSimPort& p = Board.Ports[i];
        b.MoveChar(0, ' ', normal, Size.X);
        b.MoveStr(1, std::string("P") + p.Name, normal);
        const uint8_t pins = PinsOf(static_cast<int>(i));
        for (int bit = 7; bit >= 0; --bit) {
            if (!(pins >> bit & 1)) continue;  // not a pin of this chip
            const int x = PinX(bit);
            const bool output = p.Ddr >> bit & 1;
            const bool high = (output ? p.Port : p.Pin) >> bit & 1;
            const bool focused =
                (State & sfFocused) && static_cast<int>(i) == FocusPort && bit == FocusBit;
            if (output) {
                b.PutChar(x, Led);
                b.PutAttribute(x, focused ? FocusAttr : high ? LitAttr : DarkAttr);
            } else {
                b.MoveStr(x, high ? "H" : "L", focused ? FocusAttr : normal);
                if (p.Port >> bit & 1) b.MoveStr(x + 1, std::string(1, PullUp), normal);
            }
        }
        WriteLine(0, y, Size.X, 1, b);
    }
    line(y++, "", normal);
    line(y++, "Space pause/resume  R reset", normal);
    line(y++, "Click or Enter flips an input", normal);
    std::vector<std::string> notes;
    if (Board.Run == TBoardState::TRun::Stopped || Board.Run == TBoardState::TRun::Ended)
        notes = Wrap(Board.Reason, Size.X - 1);
    if (const TSimController* c = Chip(); c && !c->Missing.empty())
        for (const std::string& l : Wrap(c->Missing, Size.X - 1)) notes.push_back(l);
    if (Board.NoUart) notes.push_back("No UART: nothing for the monitor.");
    if (Board.Run == TBoardState::TRun::Running && Board.Factor > 0 && Board.Factor < 0.98)
        notes.push_back("The host is too slow for real time.");
    if (!Board.LastError.empty() && Board.Run != TBoardState::TRun::Ended)
        for (const std::string& l : Wrap(Board.LastError, Size.X - 1)) notes.push_back(l);
    for (const std::string& l : Wrap(BaudMismatch(Board.ProgramBaud, MonitorBaud), Size.X - 1))
        notes.push_back(l);
    for (const std::string& n : notes)
        if (y < Size.Y) line(y++, n, WarnAttr);
    while (y < Size.Y) line(y++, "", normal);
}

void TBoardView::Toggle(int port, int bit) {
    if (port < 0 || port >= static_cast<int>(Board.Ports.size())) return;
    const TSimPort& p = Board.Ports[static_cast<std::size_t>(port)];
    if (p.Ddr >> bit & 1) return;  // an output is the program's to drive
    if (!(PinsOf(port) >> bit & 1)) return;
    if (Command) Command({TSimCommandKind::SetPin, p.Name, bit, !(p.Pin >> bit & 1)});
}

void TBoardView::HandleEvent(TEvent& event) {
    TView::HandleEvent(event);
    if (event.What == evMouseDown) {
        int port = 0, bit = 0;
        if (!PinAt(MakeLocal(event.Mouse.Where), port, bit)) return;
        FocusPort = port;
        FocusBit = bit;
        Toggle(port, bit);
        DrawView();
        ClearEvent(event);
    } else if (event.What == evKeyDown) {
        const int ports = static_cast<int>(Board.Ports.size());
        const char c = static_cast<char>(event.KeyDown.CharCode());
        switch (event.KeyDown.KeyCode) {
            case kbLeft:
                MoveFocus(1);
                break;
            case kbRight:
                MoveFocus(-1);
                break;
            case kbUp:
                FocusPort = std::max(0, FocusPort - 1);
                KeepFocusOnAPin();
                break;
            case kbDown:
                FocusPort = std::max(0, std::min(ports - 1, FocusPort + 1));
                KeepFocusOnAPin();
                break;
            case kbEnter:
                Toggle(FocusPort, FocusBit);
                break;
            default:
                if (c == ' ') {
                    const bool paused = Board.Run == TBoardState::TRun::Paused;
                    if (Command && (paused || Board.Run == TBoardState::TRun::Running))
                        Command({paused ? TSimCommandKind::Resume : TSimCommandKind::Pause});
                } else if (c == 'r' || c == 'R') {
                    if (Command) Command({TSimCommandKind::Reset});
                } else {
                    return;
                }
        }
        DrawView();
        ClearEvent(event);
    }
}

TBoardWindow::TBoardWindow(const TRect& bounds, const TBoardState& state)
    : TWindow(bounds, "Board", wnNoNumber) {
    Flags &= static_cast<uint8_t>(~(wfGrow | wfZoom));
    Palette = wpGrayWindow;
    TRect r = GetExtent();
    r.Grow(-1, -1);
    View = static_cast<TBoardView*>(Insert(std::make_unique<TBoardView>(r, state)));
}

TBoardWindow::~TBoardWindow() {
    if (Closed) Closed();
}
