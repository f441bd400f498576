/*
 * Draws a status line that a message can cover: while Message is set, Draw shows it instead of the
 * items; HandleEvent sets it from a cmEditorStatus broadcast and drops it at a key press.
 */
#include "app/view/message_status_line.h"

#include "app/view/commands.h"
#include "tui/core/draw_buffer.h"

void TMessageStatusLine::Draw() {
    if (Message.empty()) {
        TStatusLine::Draw();
        return;
    }
    const auto color = static_cast<uint8_t>(GetColor(0x0301));
    TDrawBuffer b;
    b.MoveChar(0, ' ', color, Size.X);
    b.MoveStr(1, std::string_view(Message).substr(0, static_cast<size_t>(std::max(Size.X - 2, 0))),
              color);
    WriteLine(0, 0, Size.X, 1, b);
}

void TMessageStatusLine::HandleEvent(TEvent& event) {
    // The key is not cleared, so it still reaches the usual handling below.
    if (event.What == evKeyDown && !Message.empty()) ShowMessage("");
    if (event.What == evBroadcast && event.Message.Command == cmEditorStatus &&
        event.Message.InfoPtr) {
        ShowMessage(*static_cast<const std::string*>(event.Message.InfoPtr));
        ClearEvent(event);
        return;
    }
    TStatusLine::HandleEvent(event);
}

void TMessageStatusLine::ShowMessage(const std::string& text) {
    if (text == Message) return;
    Message = text;
    DrawView();
}
