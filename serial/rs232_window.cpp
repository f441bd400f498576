/*
 * Runs the monitor window between the user and the port. Keys and pastes enter through
 * HandleEvent, are measured against the port's room, echoed if wanted and queued. Received bytes
 * come back through the observer calls, raw into the hex store and as shown into the screen
 * buffer, and the interior draws them. Those stores and the option flags are static, while
 * OwnsPort marks the window that holds the claim in Active. The observer is set once the interior
 * is in place and removed before the port stops.
 */
#include "serial/rs232_window.h"

#include "serial/rs232_commands.h"
#include "serial/rs232_interior.h"
#include "settings/core/settings.h"
#include "tui/app/program.h"
#include "tui/terminal/cp437.h"
#include "tui/widgets/frame.h"
#include "tui/widgets/scroll_bar.h"

TRS232Window* OutWinP = nullptr;

namespace {

const char* StateSuffix(TPortState s, bool simulated) {
    switch (s) {
        case TPortState::Open:
            return "";
        case TPortState::HandedOver:
            return " - handed to the programmer";
        case TPortState::Returning:
            return " - waiting for the port";
        case TPortState::Gone:
            return " - device gone";
        case TPortState::Stopped:
            return " - stopped";
        case TPortState::Ended:
            return simulated ? " - simulation ended" : " - closed";
    }
    return "";
}

}  // namespace

// A window built while another is active returns at once, with Interior null, OwnsPort false and
// no observer. When opening fails the interior is still inserted, but the claim on Active is given
// back.
TRS232Window::TRS232Window(const TRect& bounds, std::string_view WinTitle,
                           const TermSetPara& settings, std::string_view simulatorUart)
    : TWindow(bounds, WinTitle, wnNoNumber),
      Port(MonitorPortParams(settings, simulatorUart)),
      BaseTitle(WinTitle) {
    if (Active) return;
    Active = true;
    OwnsPort = true;
    Options |= ofSelectable;
    TRect r = GetExtent();
    r.Grow(-1, -1);
    // r is the inside of the frame: a window 80 wide gives r.B.X = 79 after the Grow, hence a
    // limit of 78 columns.
    Screen.SetSpalMax(r.B.X - 1);
    TScrollBar* bar = StandardScrollBar(sbVertical);
    auto interior = std::make_unique<TRS232_Interior>(r, Screen, bar, &HexBytes);
    interior->SetHexView(HexView);
    if (!Port.Open()) {
        // Nothing was opened: the monitor is not active.
        OwnsPort = false;
        Active = false;
    }
    const TPortParams& params = Port.Params();
    SetLocalEcho(params.LocalEcho);
    SetFeedback(params.Feedback);
    SetCRLFFlag(params.CRLF);
    Screen.LineEnds = params.LineEnds;
    Port.SetTimestamps(Timestamps);
    Interior = Insert(std::move(interior));
    Port.SetObserver(this);
}

TRS232Window::~TRS232Window() {
    Port.SetObserver(nullptr);
    // Only the owner gives up Active; a window that never had the port leaves the other one's
    // claim standing.
    if (OwnsPort) Active = false;
    if (OutWinP == this) OutWinP = nullptr;
}

// Port.Stop() is called on the port itself because the window's own Stop() does nothing once
// OwnsPort is false. Clearing OwnsPort also keeps the destructor from giving up Active a second
// time.
void TRS232Window::Close() {
    if (!Valid(cmClose)) return;
    if (OwnsPort) ResetState();
    OwnsPort = false;
    Port.SetObserver(nullptr);
    Port.Stop();
    if (OutWinP == this) OutWinP = nullptr;
    TWindow::Close();  // destroys this
}

// Changes nothing unless this window owns the port and the port is stopped. The flags and line
// ends are read from params before it is moved into the port.
void TRS232Window::Restart(const TermSetPara& settings, std::string_view simulatorUart) {
    if (!OwnsPort || Port.State() != TPortState::Stopped) return;
    TPortParams params = MonitorPortParams(settings, simulatorUart);
    SetLocalEcho(params.LocalEcho);
    SetFeedback(params.Feedback);
    SetCRLFFlag(params.CRLF);
    Screen.LineEnds = params.LineEnds;
    Port.Restart(std::move(params));
}

void TRS232Window::UpdateTitle() {
    // Built from BaseTitle each time, so suffixes never pile up: "Monitor" while logging with the
    // device gone becomes "Monitor LOG - device gone".
    Title = BaseTitle + (Port.Logging() ? " LOG" : "") +
            StateSuffix(PortState(), Port.Params().Simulated);
    if (Frame) Frame->DrawView();
}

void TRS232Window::Note(const std::string& text) {
    Screen.PutNote(text);
    if (Interior) Interior->DrawView();
}

void TRS232Window::PortNote(const std::string& text) {
    Note(text);
}

void TRS232Window::PortProgress(const std::string& text) {
    if (!Interior) return;
    Interior->Progress = text;
    Interior->DrawView();
}

// raw and shown can differ, as with time stamps on: the hex store and Received get the device's
// own bytes, the screen gets the shown ones.
void TRS232Window::PortReceived(std::string_view raw, std::string_view shown) {
    HexBytes.Add(raw);
    for (const char c : shown) AddChar(static_cast<uint8_t>(c));
    if (Received) Received(raw);
    // Drawn whether in front or not: what is visible of the window shows it.
    if (Interior) Interior->DrawView();
}

// Return with CRLFFlag on is two bytes and room is asked for both, so a CR is never queued without
// its LF: with room for one byte the key is refused. The echo adds only the CR.
void TRS232Window::SendKey(uint8_t Ch) {
    const bool crlf = Ch == 13 && Screen.CRLFFlag;
    std::string bytes(1, static_cast<char>(Ch));
    if (crlf) bytes.push_back('\n');
    if (bytes.size() > Port.Room()) {
        // The device has not taken what was typed before: the key is
        // refused, audibly, and not shown either.
        if (TProgram::Application) TProgram::Application->Term.Bell();
        return;
    }
    if (LocEcho) AddChar(Ch);
    Port.Queue(bytes);
    Interior->DrawView();
}

void TRS232Window::SendText(const std::string& bytes) {
    if (bytes.size() > Port.Room()) {
        if (TProgram::Application) TProgram::Application->Term.Bell();
        return;
    }
    if (LocEcho)
        for (const char c : bytes) AddChar(static_cast<uint8_t>(c));
    Port.Queue(bytes);
    Interior->DrawView();
}

void TRS232Window::SendPaste(std::string_view text) {
    // Each line break goes as Enter does; the bytes are UTF-8, or those
    // typing the characters would give for a device of code page 437.
    const std::string breaks = WithLineBreaks(text, "\r");
    const std::string keys = Screen.Utf8 ? breaks : Utf8ToCp437(breaks);
    const size_t room = Port.Room();
    std::string bytes;
    size_t dropped = 0;
    for (const char c : keys) {
        const bool crlf = c == '\r' && Screen.CRLFFlag;
        // Once something is dropped all that follows is too, so the device gets an unbroken
        // beginning of the paste. With room 3 and CRLFFlag on, "ab\rc" keeps a and b; the Enter
        // needs 2 more bytes, so dropped becomes 2, then 3 with c, although c alone would have
        // fit.
        if (dropped > 0 || bytes.size() + (crlf ? 2 : 1) > room) {
            dropped += crlf ? 2 : 1;
            continue;
        }
        if (LocEcho) AddChar(static_cast<uint8_t>(c));
        bytes.push_back(c);
        if (crlf) bytes.push_back('\n');
    }
    if (dropped > 0) {
        if (TProgram::Application) TProgram::Application->Term.Bell();
        Note("-- " + std::to_string(dropped) +
             " pasted bytes were not sent: the device is not taking them --");
    }
    Port.Queue(bytes);
    Interior->DrawView();
}

void TRS232Window::KeyWhileAway() {
    // The key asked for the port: it is not sent once the port is back.
    if (Retry()) return;
    if (TProgram::Application) TProgram::Application->Term.Bell();
    if (!Port.FirstRefusedKey()) return;
    Note("-- keys are not sent while " + Port.DeviceName() + " is away --");
}

void TRS232Window::KeyWhileEnded() {
    if (TProgram::Application) TProgram::Application->Term.Bell();
    if (!Port.FirstRefusedKey()) return;
    Note(Port.Params().Simulated ? "-- keys are not sent: the simulation ended --"
                                 : "-- keys are not sent: " + Port.DeviceName() + " is closed --");
}

void TRS232Window::SetHexView(bool on) {
    HexView = on;
    if (OutWinP && OutWinP->Interior) OutWinP->Interior->SetHexView(on);
}

// Setting the value it already has returns early, so the port's line state is not set anew. Column
// 1 on the screen counts as the start of a line.
void TRS232Window::SetTimestamps(bool on) {
    if (on == Timestamps) return;
    Timestamps = on;
    // Turned on in the middle of a line, the stamps begin with the next.
    if (OutWinP) OutWinP->Port.SetTimestamps(on, Screen.SpalCnt == 1, Screen.AfterCR);
}

void TRS232Window::Receive() {
    Port.Receive();
    if (Interior) Interior->DrawView();
}

// Empties the text and the hex bytes together and puts the cursor at row 0, column 1. Both views
// go to the live end, since the lines they were scrolled to are gone.
void TRS232Window::Discard() {
    Port.Discard();
    Screen.ZeilCnt = 0;
    Screen.SpalCnt = 1;
    Screen.ClearBuffer();
    HexBytes.Clear();
    Interior->Scroll.ToLive();
    Interior->HexScroll.ToLive();
    Interior->DrawView();
}

bool TRS232Window::ScrollKey(uint16_t key) {
    switch (key) {
        case kbPgUp:
            Interior->PageUp();
            return true;
        case kbPgDn:
            Interior->PageDown();
            return true;
        case kbCtrlPgUp:
            Interior->ToTop();
            return true;
        case kbEnd:
        case kbCtrlPgDn:
            Interior->ToLive();
            return true;
        default:
            return false;
    }
}

// The order of the tests decides who gets a key: Esc stops a file being sent, scroll keys move the
// view, a port that is away or ended refuses the key, and only then is it typed. Each test looks
// at event.What before any member, which keeps a destroyed window untouched. An event not used
// here stays uncleared.
void TRS232Window::HandleEvent(TEvent& event) {
    // A close from the frame destroys this window in there and leaves the
    // event cleared: nothing below may touch the window then.
    TWindow::HandleEvent(event);
    if (event.What == evKeyDown && event.KeyDown.KeyCode == kbEsc && Sending()) {
        CancelSend();
        ClearEvent(event);
        return;
    }
    if (event.What == evKeyDown && Interior && ScrollKey(event.KeyDown.KeyCode)) {
        ClearEvent(event);
        return;
    }
    if (event.What == evKeyDown) {
        // Typing returns the view to the live end.
        if (Interior) Interior->ToLive();
        if (OwnsPort && Away()) {
            KeyWhileAway();
            ClearEvent(event);
            return;
        }
        if (OwnsPort && Port.State() == TPortState::Ended) {
            KeyWhileEnded();
            ClearEvent(event);
            return;
        }
        if (!PortUsable()) return;
        if (event.KeyDown.CodePoint >= 0x80 && Screen.Utf8)
            SendText(CodePointToUtf8(event.KeyDown.CodePoint));
        else
            SendKey(event.KeyDown.CharCode());
        ClearEvent(event);
    } else if (event.What == evPaste) {
        if (Interior) Interior->ToLive();
        if (OwnsPort && Away()) {
            KeyWhileAway();
            ClearEvent(event);
            return;
        }
        if (!PortUsable()) return;
        SendPaste(event.Paste.Text());
        ClearEvent(event);
    } else if (event.What == evCommand) {
        // Interior is used below without a test: a window that owns the port has one.
        if (!Active || !OwnsPort) return;
        switch (event.Message.Command) {
            case cmRcvRS232:
                if (PortUsable()) Receive();
                break;
            case cmRSClear:
                Discard();
                break;
            case cmRSUpdate:
                Interior->DrawView();
                break;
            default:
                return;
        }
        ClearEvent(event);
    }
}
