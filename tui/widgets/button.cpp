/*
 * Draws a push button and turns clicks, keys and the cmDefault broadcast into one call of Press,
 * which sends Command. AmDefault says who answers Enter: a focused ordinary button broadcasts
 * cmGrabDefault, the bfDefault button hears it and steps back, and cmReleaseDefault returns the
 * role. The disabled state follows the command, set in the constructor and refreshed on
 * cmCommandSetChanged.
 */
#include "tui/widgets/button.h"

#include <algorithm>

#include "tui/core/group.h"
#include "tui/widgets/hot_key.h"

namespace {
constexpr char ShadowRight = '\xDB';     // full block beside the face
constexpr char ShadowRightTop = '\xDC';  // lower half block on the title row's right
constexpr char ShadowBottom = '\xDF';    // upper half blocks below the face
}  // namespace

TButton::TButton(const TRect& bounds, std::string_view title, uint16_t command, uint8_t flags)
    : TView(bounds),
      Title(title),
      Command(command),
      Flags(flags),
      AmDefault((flags & bfDefault) != 0) {
    // The two process options let the hot letter work without focus. Broadcasts must be in the
    // mask, or the button would miss cmDefault, the grab and release pair and cmCommandSetChanged.
    Options |= ofSelectable | ofFirstClick | ofPreProcess | ofPostProcess;
    EventMask |= evBroadcast;
    if (!CommandEnabled(command)) State |= sfDisabled;
}

// 1 text, 2 default text, 3 selected text, 4 disabled text, 5..7 hot letter
// in those looks, 8 shadow.
TPalette TButton::GetPalette() const {
    return TPalette("\x0A\x0B\x0C\x0D\x0E\x0E\x0E\x0F", 8);
}

void TButton::Draw() {
    DrawState(false);
}

void TButton::DrawState(bool down) {
    // The low byte picks the palette entry for the title and face, the high byte the one for the
    // hot letter: 0x0501 is entries 1 and 5. A disabled button uses entry 4 for both, so its hot
    // letter does not stand out.
    uint16_t cButton = GetColor(0x0501);
    if (State & sfDisabled) {
        cButton = GetColor(0x0404);
    } else if (State & sfActive) {
        if (State & sfSelected)
            cButton = GetColor(0x0703);
        else if (AmDefault)
            cButton = GetColor(0x0602);
    }
    uint8_t cShadow = MapColor(8);
    auto face = static_cast<uint8_t>(cButton & 0xFF);
    int s = Size.X - 1;
    int faceRows = std::max(1, Size.Y - 1);
    // With 2 rows the face and the title both take row 0; with 4 rows the face has 3 and the title
    // stands on row 1. The last row is left for the shadow.
    int titleRow = std::max(0, Size.Y / 2 - 1);
    for (int y = 0; y < faceRows; ++y) {
        TDrawBuffer b;
        b.MoveChar(0, ' ', face, Size.X);
        b.PutAttribute(0, cShadow);
        int i;
        // Up, the face covers columns 1 to s - 1 with the shadow in s; down, it covers 2 to s,
        // which makes it seem to move right.
        if (down) {
            b.PutAttribute(1, cShadow);
            i = 2;
        } else {
            b.PutAttribute(s, cShadow);
            b.PutChar(s, y == 0 ? ShadowRightTop : ShadowRight);
            i = 1;
        }
        if (y == titleRow && !Title.empty()) {
            int l = 1;
            // For a width of 10 (s = 9) and a title of 2 cells this gives 3, so with i = 1 the
            // title starts in column 4 and has 3 face cells on either side.
            if (!(Flags & bfLeftJust)) l = std::max(1, (s - CStrLen(Title) - 1) / 2);
            // The title stays on the face, off the shadow column.
            TDrawBuffer t;
            int n = t.MoveCStr(0, Title, cButton);
            int lastCol = down ? s : s - 1;
            for (int k = 0; k < n && i + l + k <= lastCol; ++k) b[i + l + k] = t[k];
        }
        WriteLine(0, y, Size.X, 1, b);
    }
    if (Size.Y >= 2) {
        TDrawBuffer b;
        b.MoveChar(0, ' ', cShadow, 2);
        b.MoveChar(2, down ? ' ' : ShadowBottom, cShadow, s - 1);
        WriteLine(0, Size.Y - 1, Size.X, 1, b);
    }
}

void TButton::SetState(uint16_t aState, bool enable) {
    TView::SetState(aState, enable);
    if (aState & (sfSelected | sfActive)) {
        // Losing selection or activity gives the default role back; only gaining focus, below,
        // takes it.
        if (!enable) MakeDefault(false);
        DrawView();
    }
    if (aState & sfFocused) MakeDefault(enable);
    if (aState & sfDisabled) DrawView();
}

void TButton::MakeDefault(bool enable) {
    if (Flags & bfDefault) return;
    // Losing selection and losing focus both end up here; this check keeps the second call from
    // broadcasting another release.
    if (AmDefault == enable) return;
    Message(Owner, evBroadcast, enable ? cmGrabDefault : cmReleaseDefault, this);
    AmDefault = enable;
    DrawView();
}

void TButton::Press() {
    // What the user typed counts once a dialog is confirmed, not cancelled.
    if (Command != cmCancel) Message(Owner, evBroadcast, cmRecordHistory, nullptr);
    if (Flags & bfBroadcast) {
        Message(Owner, evBroadcast, Command, this);
    } else {
        TEvent e;
        e.What = evCommand;
        e.Message.Command = Command;
        e.Message.InfoPtr = this;
        PutEvent(e);
    }
}

void TButton::HandleEvent(TEvent& event) {
    TRect clickRect = GetExtent();
    // Only the face takes a click: a 10 by 2 button answers in columns 1 to 8 of row 0. A click on
    // the shadow is swallowed.
    ++clickRect.A.X;
    --clickRect.B.X;
    if (Size.Y > 1) --clickRect.B.Y;
    if (event.What == evMouseDown && !clickRect.Contains(MakeLocal(event.Mouse.Where))) {
        ClearEvent(event);
        return;
    }
    // Without bfGrabFocus the base class never sees the event, so a click presses the button and
    // leaves the focus where it was.
    if ((Flags & bfGrabFocus) && !(State & sfDisabled)) TView::HandleEvent(event);

    char hot = HotKey(Title);
    switch (event.What) {
        case evMouseDown:
            if (!(State & sfDisabled)) {
                ++clickRect.B.X;  // the shadow column still counts while held
                bool down = false;
                // The first pass tests the click itself, so the button goes down at once. Dragging
                // off the face lifts it again, and letting go there presses nothing.
                do {
                    bool in = clickRect.Contains(MakeLocal(event.Mouse.Where));
                    if (down != in) {
                        down = in;
                        DrawState(down);
                    }
                } while (MouseEvent(event, evMouseMove));
                if (down) {
                    DrawState(false);
                    Press();
                }
            }
            ClearEvent(event);
            break;
        case evKeyDown: {
            if (State & sfDisabled) break;
            bool postProcess = Owner && Owner->Phase == TPhase::PostProcess;
            bool focused = (State & sfFocused) != 0;
            uint16_t k = event.KeyDown.KeyCode;
            if (HotKeyMatches(hot, event.KeyDown, postProcess) ||
                (focused && (event.KeyDown.CharCode() == ' ' || k == kbEnter))) {
                Press();
                ClearEvent(event);
            }
            break;
        }
        case evBroadcast:
            switch (event.Message.Command) {
                case cmDefault:
                    // This tests AmDefault, not the flag, so Enter goes to whichever button holds
                    // the role now. Clearing the event keeps it from being answered twice.
                    if (AmDefault && !(State & sfDisabled)) {
                        Press();
                        ClearEvent(event);
                    }
                    break;
                case cmGrabDefault:
                case cmReleaseDefault:
                    if ((Flags & bfDefault) && event.Message.InfoPtr != this) {
                        AmDefault = event.Message.Command == cmReleaseDefault;
                        DrawView();
                    }
                    break;
                case cmCommandSetChanged: {
                    bool disabled = !CommandEnabled(Command);
                    if (disabled != ((State & sfDisabled) != 0)) SetState(sfDisabled, disabled);
                    break;
                }
            }
            break;
    }
}
