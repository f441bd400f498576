/*
 * Draws the simulated board as a text window and turns clicks and keys into simulator commands.
 * Draw lays out the state in Board: a row for each port, then the analog inputs, the trace line,
 * key hints and notes. HandleEvent moves a single focus, which is either a pin (FocusPort and
 * FocusBit) or an analog item (FocusAnalog, -1 while a pin has it), and passes commands to the
 * Command callback. The view does not change the board values itself, so an edit shows once the
 * state reports it. PinAt and AnalogAt must follow Draw's layout, or clicks hit the wrong item.
 */
#include "sim/view/board_window.h"

#include <cstdio>
#include <memory>

#include "sim/analog_input.h"
#include "sim/controllers.h"
#include "tui/app/message_box.h"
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

// Stopped and Ended show no time here; Draw puts the reason among its notes instead.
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
    // A word longer than width stands uncut on a line of its own. Empty text gives no lines, so
    // Draw can pass a reason that may be empty. With width 10, "the chip has stopped" becomes "the
    // chip", "has" and "stopped", as 8 + 1 + 3 and 3 + 1 + 7 both exceed 10.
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

// A supply beyond the controllers' absolute maximum is a typing slip.
constexpr uint32_t MaxAvccMv = 6000;

int AnalogRows(int analogInputs) {
    if (analogInputs <= 0) return 0;
    const int items = analogInputs + 2;  // and AREF, AVCC
    // Rounds up: 8 inputs make 10 items, which at three a row need 12 / 3 = 4 rows.
    return (items + TBoardView::AnalogPerRow - 1) / TBoardView::AnalogPerRow;
}

// Counts at least one port row, so the size is usable while no port has been reported. Three ports
// and 8 inputs give 16 + 3 + 4 = 23 rows.
TPoint BoardWindowSize(int ports, int analogInputs) {
    // The analog rows, the trace's row and one more line of keys.
    return {39, 16 + std::max(ports, 1) + AnalogRows(analogInputs)};
}

// Moves down as ports are added, just as y does in Draw.
int TBoardView::AnalogRow0() const {
    return PortRow0 + static_cast<int>(Board.Ports.size());
}

// Items are numbered through: the ADC inputs from 0, then AREF, then AVCC. With 8 inputs, 8 is
// AREF and 9 is AVCC. A chip without inputs has no items, not even the two supplies.
int TBoardView::AnalogItems() const {
    return Board.AnalogInputs > 0 ? Board.AnalogInputs + 2 : 0;
}

int TBoardView::AnalogAt(TPoint p) const {
    const int row = p.Y - AnalogRow0();
    // X below 1 must go first, since integer division rounds toward zero and would put column 0
    // into the first item.
    if (row < 0 || p.X < 1) return -1;
    const int col = (p.X - 1) / AnalogItemWidth;
    // The last column of each item is the gap to its neighbour and belongs to neither.
    if (col >= AnalogPerRow || (p.X - 1) % AnalogItemWidth == AnalogItemWidth - 1) return -1;
    const int item = row * AnalogPerRow + col;
    return item < AnalogItems() ? item : -1;
}

std::string TBoardView::AnalogName(int item) const {
    if (item < Board.AnalogInputs) return "ADC" + std::to_string(item);
    return item == Board.AnalogInputs ? "AREF" : "AVCC";
}

// AdcMv may hold fewer entries than the chip has inputs; an input without one reads as 0.
uint32_t TBoardView::AnalogMv(int item) const {
    if (item < 0) return 0;
    if (item < Board.AnalogInputs)
        return static_cast<std::size_t>(item) < Board.AdcMv.size()
                   ? Board.AdcMv[static_cast<std::size_t>(item)]
                   : 0;
    return item == Board.AnalogInputs ? Board.ArefMv : Board.AvccMv;
}

namespace {

// The voltage asked in a box until it is one, or the box is cancelled.
std::optional<uint32_t> AskInABox(const std::string& name, uint32_t mv, uint32_t minMv,
                                  uint32_t maxMv) {
    // Declared outside the loop, so after a refused entry the box opens again with what was typed.
    std::string text = VoltsText(mv);
    for (;;) {
        if (InputBox("Voltage", name + " (V or mV)", text, 20) != cmOK) return std::nullopt;
        std::string why;
        if (const auto v = ParseMillivolts(text, minMv, maxMv, why)) return v;
        MessageBox(why, mfError | mfOKButton);
    }
}

}  // namespace

void TBoardView::EditAnalog(int item) {
    if (item < 0 || item >= AnalogItems() || !Command) return;
    const bool adc = item < Board.AnalogInputs;
    const bool aref = item == Board.AnalogInputs;
    // The inputs and the reference go up to the supply; the supply itself
    // up to what a controller stands.
    const uint32_t minMv = adc ? 0 : 1;
    // With AVCC at 5000 mV, an ADC input takes 0 to 5000, AREF 1 to 5000 and AVCC itself 1 to
    // 6000. The lower limit of 1 matches ParseSimCommand, which refuses zero for both supplies.
    const uint32_t maxMv = adc || aref ? Board.AvccMv : MaxAvccMv;
    const std::string name = AnalogName(item);
    // AskVoltage, where set, replaces the dialog; an empty answer from either means cancelled.
    const auto mv = AskVoltage ? AskVoltage(name, AnalogMv(item), minMv, maxMv)
                               : AskInABox(name, AnalogMv(item), minMv, maxMv);
    // Tested again because the callback may have been cleared while the question was open.
    if (!mv || !Command) return;
    TSimCommand c{adc    ? TSimCommandKind::SetAdc
                  : aref ? TSimCommandKind::SetAref
                         : TSimCommandKind::SetAvcc};
    c.Bit = adc ? item : 0;
    c.Millivolts = *mv;
    Command(c);
}

// HandleEvent calls this with FocusAnalog already on an existing item, so the limits below start
// from a valid place.
void TBoardView::MoveAnalogFocus(uint16_t key) {
    const int items = AnalogItems();
    switch (key) {
        case kbLeft:
            FocusAnalog = std::max(0, FocusAnalog - 1);
            break;
        case kbRight:
            FocusAnalog = std::min(items - 1, FocusAnalog + 1);
            break;
        case kbUp:
            // From item 4 this goes to item 1; from item 1, in the top row, it leaves for the
            // ports.
            if (FocusAnalog >= AnalogPerRow) {
                FocusAnalog -= AnalogPerRow;
            } else if (!Board.Ports.empty()) {
                // Back up onto the last port's pins.
                FocusAnalog = -1;
                FocusPort = static_cast<int>(Board.Ports.size()) - 1;
                KeepFocusOnAPin();
            }
            break;
        case kbDown:
            // The focus stays where nothing lies directly below: of 10 items, item 7 would need an
            // item 10.
            if (FocusAnalog + AnalogPerRow < items) FocusAnalog += AnalogPerRow;
            break;
        default:
            break;
    }
}

TBoardView::TBoardView(const TRect& bounds, const TBoardState& state)
    : TView(bounds), Board(state) {
    // Without this the view could not take the focus, and keys would not reach it.
    Options |= ofSelectable;
    GrowMode = gfGrowHiX | gfGrowHiY;
}

// Looks the controller up again when its name changes, because Draw asks for each port on each
// redraw. ChipData and Package are refreshed together, and the result is null for an unknown
// controller. The pointer leads into the cached ChipData, so don't hold it across a change of
// Board.Mcu.
const TSimController* TBoardView::Chip() const {
    if (ChipName != Board.Mcu) {
        ChipName = Board.Mcu;
        ChipData = FindSimController(Board.Mcu);
        const TChip* chip = FindChip(Board.Mcu);
        Package = chip ? ChipPackage(*chip) : std::nullopt;
    }
    return ChipData ? &*ChipData : nullptr;
}

// A mask with one bit for each pin the chip really has. An unknown controller counts as having all
// eight, so its ports remain usable; a port out of range has none.
uint8_t TBoardView::PinsOf(int port) const {
    if (port < 0 || port >= static_cast<int>(Board.Ports.size())) return 0;
    const TSimController* c = Chip();
    return c ? SimPortPins(*c, Board.Ports[static_cast<std::size_t>(port)].Name) : 0xFF;
}

std::string TBoardView::FocusedPinText() const {
    // Called for its refresh of Package, which the next condition tests before PinsOf would get to
    // call Chip.
    Chip();
    if (FocusAnalog >= 0 || !Package || FocusPort < 0 ||
        FocusPort >= static_cast<int>(Board.Ports.size()) || !(PinsOf(FocusPort) >> FocusBit & 1))
        return {};
    const std::string name = std::string("P") +
                             Board.Ports[static_cast<std::size_t>(FocusPort)].Name +
                             std::to_string(FocusBit);
    for (std::size_t i = 0; i < Package->Pins.size(); ++i) {
        const TPackagePin& pin = Package->Pins[i];
        if (!pin.Name || name != pin.Name) continue;
        // The package list counts from 0 and the pins from 1, so index 13 is pin 14.
        std::string text = name + " = pin " + std::to_string(i + 1);
        if (pin.Function && *pin.Function) text += std::string(" ") + pin.Function;
        return text + " (" + Package->Name + ")";
    }
    return {};
}

// A bit takes three columns: the level, the pull-up arrow and a blank that does not count as a
// hit. Bit 7 is leftmost, so column 4 from PinColumn0 is the arrow of bit 7 - 4 / 3 = 6. On false,
// port and bit are left as they were.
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

// Skips bits that are not pins of this chip; with no further pin in that direction the focus
// stays.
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
    // A port without pins leaves the focus alone, and Toggle then refuses it. With pins 0x3F and
    // the focus on bit 7, bit 6 is missing at distance 1, so it lands on bit 5 at distance 2.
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
    // The buffer is shared by the rows, so each is blanked across the full width first; otherwise
    // the end of a longer text would show through.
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
            // A set Ddr bit makes an output, whose level is in Port; an input's level is in Pin,
            // and its Port bit then means the pull-up. With Ddr 0x20, Port 0x21 and Pin 0x20, bit
            // 5 is a lit LED and bit 0 an "L" with the arrow.
            const bool output = p.Ddr >> bit & 1;
            const bool high = (output ? p.Port : p.Pin) >> bit & 1;
            const bool focused = (State & sfFocused) && FocusAnalog < 0 &&
                                 static_cast<int>(i) == FocusPort && bit == FocusBit;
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
    // The analog inputs, three a row.
    for (int row = 0; row < AnalogRows(Board.AnalogInputs); ++row, ++y) {
        b.MoveChar(0, ' ', normal, Size.X);
        for (int k = 0; k < AnalogPerRow; ++k) {
            const int item = row * AnalogPerRow + k;
            // The last row may be shorter than the others.
            if (item >= AnalogItems()) break;
            const bool focused = (State & sfFocused) && item == FocusAnalog;
            b.MoveStr(1 + k * AnalogItemWidth, AnalogName(item) + " " + VoltsText(AnalogMv(item)),
                      focused ? FocusAttr : normal);
        }
        WriteLine(0, y, Size.X, 1, b);
    }
    std::string trace = "Trace: ";
    if (Board.Recording)
        trace += "recording, " + std::to_string(Board.TraceCount) + " changes";
    else if (Board.TraceCount > 0)
        trace += "off, " + std::to_string(Board.TraceCount) + " changes kept";
    else
        trace += "off";
    if (Board.TraceDropped > 0) trace += " (the oldest go)";
    line(y++, trace, Board.Recording ? LitAttr : normal);
    // A key is offered when its callback is set, the same condition HandleEvent applies before
    // acting on it.
    std::vector<std::string> hints;
    if (RunKeys) hints.push_back("Space pause/resume  R reset");
    hints.push_back(AnalogItems() > 0 ? "Enter/click: flip input, set voltage"
                                      : "Click or Enter flips an input");
    if (Command)
        hints.push_back(std::string("T record") + (ShowTrace ? "  L show trace" : "") +
                        (ExportVcd ? "  V save VCD" : ""));
    std::vector<std::string> notes;
    if (Board.Run == TBoardState::TRun::Stopped || Board.Run == TBoardState::TRun::Ended)
        notes = Wrap(Board.Reason, Size.X - 1);
    if (const TSimController* c = Chip(); c && !c->Missing.empty())
        for (const std::string& l : Wrap(c->Missing, Size.X - 1)) notes.push_back(l);
    if (Board.NoUart) notes.push_back("No UART: nothing for the monitor.");
    // The margin below 1 keeps small swings in the speed from raising the note; a factor of 0
    // raises none either.
    if (Board.Run == TBoardState::TRun::Running && Board.Factor > 0 && Board.Factor < 0.98)
        notes.push_back("The host is too slow for real time.");
    // Left out once the run has ended, since TSimClient::Poll may have copied this error into
    // Reason, which is already among the notes.
    if (!Board.LastError.empty() && Board.Run != TBoardState::TRun::Ended)
        for (const std::string& l : Wrap(Board.LastError, Size.X - 1)) notes.push_back(l);
    for (const std::string& l : Wrap(BaudMismatch(Board.ProgramBaud, MonitorBaud), Size.X - 1))
        notes.push_back(l);
    // Where the desktop leaves too few rows, the notes (why the program
    // stopped) go before the blank and then the keys: the keys are the
    // same every time, the notes are news.
    const int room = Size.Y - y;
    // With room for 5 rows, 3 hints and 4 notes, spare is -2: the first 2 hints go, and one hint
    // and 4 notes fill the space. If the notes alone are too many, the hints all go and the notes
    // are cut at the bottom.
    const int spare = room - static_cast<int>(hints.size() + notes.size());
    if (spare > 0) line(y++, "", normal);
    const int drop = std::min(static_cast<int>(hints.size()), std::max(0, -spare));
    for (std::size_t i = static_cast<std::size_t>(drop); i < hints.size(); ++i)
        line(y++, hints[i], normal);
    for (const std::string& n : notes)
        if (y < Size.Y) line(y++, n, WarnAttr);
    while (y < Size.Y) line(y++, "", normal);
}

void TBoardView::Toggle(int port, int bit) {
    if (port < 0 || port >= static_cast<int>(Board.Ports.size())) return;
    const TSimPort& p = Board.Ports[static_cast<std::size_t>(port)];
    if (p.Ddr >> bit & 1) return;  // an output is the program's to drive
    if (!(PinsOf(port) >> bit & 1)) return;
    // Asks for the opposite of the level now read in Pin: a set bit sends low, a clear one high.
    if (Command) Command({TSimCommandKind::SetPin, p.Name, bit, !(p.Pin >> bit & 1)});
}

void TBoardView::HandleEvent(TEvent& event) {
    // The base class goes first and may consume the event, in which case neither branch below
    // applies.
    TView::HandleEvent(event);
    if (event.What == evMouseDown) {
        int port = 0, bit = 0;
        const TPoint at = MakeLocal(event.Mouse.Where);
        if (const int item = AnalogAt(at); item >= 0) {
            FocusAnalog = item;
            DrawView();
            // Cleared before EditAnalog, which may open a dialog that handles events of its own.
            ClearEvent(event);
            EditAnalog(item);
            return;
        }
        // A click beside the pins is left uncleared and does not move the focus.
        if (!PinAt(at, port, bit)) return;
        FocusAnalog = -1;
        FocusPort = port;
        FocusBit = bit;
        Toggle(port, bit);
        DrawView();
        ClearEvent(event);
    } else if (event.What == evKeyDown) {
        const int ports = static_cast<int>(Board.Ports.size());
        const char c = static_cast<char>(event.KeyDown.CharCode());
        const uint16_t key = event.KeyDown.KeyCode;
        // Must come before the uses of FocusAnalog below: a controller with fewer inputs leaves it
        // pointing past the end.
        if (FocusAnalog >= AnalogItems()) FocusAnalog = -1;  // the chip changed
        if (FocusAnalog >= 0 && (key == kbLeft || key == kbRight || key == kbUp || key == kbDown)) {
            MoveAnalogFocus(key);
            DrawView();
            ClearEvent(event);
            return;
        }
        if (FocusAnalog >= 0 && key == kbEnter) {
            ClearEvent(event);
            EditAnalog(FocusAnalog);
            DrawView();
            return;
        }
        switch (key) {
            case kbLeft:
                // Left means a higher bit, because bit 7 is drawn leftmost.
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
                // Also true without ports, where ports - 1 is -1, so the analog inputs can still
                // be reached.
                if (FocusPort >= ports - 1 && AnalogItems() > 0) {
                    FocusAnalog = 0;  // on to the analog inputs below
                    break;
                }
                // The order of the clamps matters: without ports, min gives -1 and max lifts it
                // back to 0.
                FocusPort = std::max(0, std::min(ports - 1, FocusPort + 1));
                KeepFocusOnAPin();
                break;
            case kbEnter:
                Toggle(FocusPort, FocusBit);
                break;
            default:
                if (c == ' ' && RunKeys) {
                    // Space has an effect while running or paused; in other states it is consumed
                    // without sending a command.
                    const bool paused = Board.Run == TBoardState::TRun::Paused;
                    if (Command && (paused || Board.Run == TBoardState::TRun::Running))
                        Command({paused ? TSimCommandKind::Resume : TSimCommandKind::Pause});
                } else if ((c == 'r' || c == 'R') && RunKeys) {
                    if (Command) Command({TSimCommandKind::Reset});
                } else if ((c == 't' || c == 'T') && Command) {
                    Command(
                        {Board.Recording ? TSimCommandKind::TraceOff : TSimCommandKind::TraceOn});
                } else if ((c == 'l' || c == 'L') && ShowTrace) {
                    ShowTrace();
                } else if ((c == 'v' || c == 'V') && ExportVcd) {
                    ExportVcd();
                } else {
                    // Returns without clearing the event, so a key not used here stays available
                    // to other handlers.
                    return;
                }
        }
        DrawView();
        ClearEvent(event);
    }
}

TBoardWindow::TBoardWindow(const TRect& bounds, const TBoardState& state)
    : TWindow(bounds, "Board", wnNoNumber) {
    // Growing and zooming are switched off because the window has a fixed layout, sized by
    // BoardWindowSize.
    Flags &= static_cast<uint8_t>(~(wfGrow | wfZoom));
    // The fixed colours above are chosen for a gray background and would not suit another palette.
    Palette = wpGrayWindow;
    TRect r = GetExtent();
    // One cell in from each side, so the view does not cover the frame.
    r.Grow(-1, -1);
    // The window takes ownership through Insert; View is a plain pointer to the same object and
    // must not be deleted.
    View = static_cast<TBoardView*>(Insert(std::make_unique<TBoardView>(r, state)));
}

TBoardWindow::~TBoardWindow() {
    // Runs while the window is being destroyed, so the callback may drop its pointer to the window
    // but must not delete it.
    if (Closed) Closed();
}
