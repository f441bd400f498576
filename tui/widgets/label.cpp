/*
 * Draws a caption that follows the focus state of its linked control and passes the focus on to
 * it. Clicks and hot letters both end in FocusLink, while focus broadcasts only trigger a redraw.
 * Link is not owned and has to outlive the label's use of it.
 */
#include "tui/widgets/label.h"

#include "tui/core/group.h"
#include "tui/widgets/hot_key.h"

TLabel::TLabel(const TRect& bounds, std::string_view text, TView* link)
    : TStaticText(bounds, text), Link(link) {
    // Both passes are needed: Alt+letter is caught before the focused control sees the key, the
    // plain letter only after it.
    Options |= ofPreProcess | ofPostProcess;
    EventMask |= evBroadcast;
}

// 1 text, 2 text while lit, 3 hot letter, 4 hot letter while lit.
TPalette TLabel::GetPalette() const {
    return TPalette("\x07\x08\x09\x09", 4);
}

void TLabel::Draw() {
    // Asked afresh: a label inserted after its control got the focus has
    // missed that broadcast.
    Light = Link && (Link->State & sfFocused);
    // The low byte colours the text and the blanks, the high byte the hot letter.
    uint16_t color = Light ? GetColor(0x0402) : GetColor(0x0301);
    TDrawBuffer b;
    b.MoveChar(0, ' ', static_cast<uint8_t>(color), Size.X);
    b.MoveCStr(1, GetText(), color);
    WriteLine(0, 0, Size.X, 1, b);
    if (Size.Y > 1) {
        TDrawBuffer blank;
        blank.MoveChar(0, ' ', static_cast<uint8_t>(color), Size.X);
        WriteLine(0, 1, Size.X, Size.Y - 1, blank);
    }
}

void TLabel::FocusLink(TEvent& event) {
    if (Link && (Link->Options & ofSelectable) && !(Link->State & sfDisabled)) Link->Focus();
    // The event is used up even when the control cannot take the focus.
    ClearEvent(event);
}

void TLabel::HandleEvent(TEvent& event) {
    TStaticText::HandleEvent(event);
    if (event.What == evMouseDown) {
        FocusLink(event);
    } else if (event.What == evKeyDown) {
        bool postProcess = Owner && Owner->Phase == TPhase::PostProcess;
        if (HotKeyMatches(HotKey(Text), event.KeyDown, postProcess)) FocusLink(event);
    } else if (event.What == evBroadcast && Link &&
               (event.Message.Command == cmReceivedFocus ||
                event.Message.Command == cmReleasedFocus)) {
        bool light = (Link->State & sfFocused) != 0;
        // These broadcasts also arrive for other views, so only a real change redraws.
        if (light != Light) {
            Light = light;
            DrawView();
        }
    }
}
