#include "tools/calc_display.h"

#include "tui/core/group.h"
#include "tui/widgets/button.h"

TCalcDisplay::TCalcDisplay(const TRect& bounds) : TView(bounds) {
    Options |= ofSelectable;
    EventMask = evKeyDown | evBroadcast;
}

TPalette TCalcDisplay::GetPalette() const {
    return TPalette("\x13", 1);
}

void TCalcDisplay::Draw() {
    uint8_t color = MapColor(1);
    TDrawBuffer b;
    b.MoveChar(0, ' ', color, Size.X);
    int l = static_cast<int>(Digits.size());
    b.MoveChar(Size.X - l - 2, Sign, color, 1);
    b.MoveStr(Size.X - l - 1, Digits, color);
    WriteLine(0, 0, Size.X, 1, b);
}

void TCalcDisplay::CalcKey(char key) {
    TCalcEngine::CalcKey(key);
    DrawView();
}

void TCalcDisplay::HandleEvent(TEvent& event) {
    TView::HandleEvent(event);
    if (event.What == evKeyDown) {
        CalcKey(static_cast<char>(event.KeyDown.CharCode()));
        ClearEvent(event);
    } else if (event.What == evBroadcast && event.Message.Command == cmCalcButton) {
        // Only a button of this calculator may press a key here: the pointer
        // is looked up among our own neighbours before it is used as one.
        auto* sender = static_cast<TView*>(event.Message.InfoPtr);
        if (!sender || !Owner || Owner->IndexOf(sender) < 0) return;
        auto* button = dynamic_cast<TButton*>(sender);
        if (!button || button->Title.empty()) return;
        CalcKey(button->Title.front());
        ClearEvent(event);
    }
}
