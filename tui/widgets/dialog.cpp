/*
 * Adds to a window the keys and commands that finish a dialog. Esc and Enter become events in the
 * queue, and a closing command that comes back through HandleEvent ends the modal run.
 */
#include "tui/widgets/dialog.h"

#include "tui/core/palettes.h"

TDialog::TDialog(const TRect& bounds, std::string_view title) : TWindow(bounds, title, wnNoNumber) {
    GrowMode = 0;
    Flags = wfMove | wfClose;
    Palette = dpGrayDialog;
}

TPalette TDialog::GetPalette() const {
    switch (Palette) {
        case dpBlueDialog:
            return cpBlueDialog;
        case dpCyanDialog:
            return cpCyanDialog;
        default:
            return cpGrayDialog;
    }
}

void TDialog::HandleEvent(TEvent& event) {
    // The window and its controls go first. A focused button that takes Enter clears the event, so
    // the switch below does not also put cmDefault.
    TWindow::HandleEvent(event);
    switch (event.What) {
        case evKeyDown:
            if (event.KeyDown.KeyCode == kbEsc || event.KeyDown.KeyCode == kbEnter) {
                TEvent e;
                if (event.KeyDown.KeyCode == kbEsc) {
                    e.What = evCommand;
                    e.Message.Command = cmCancel;
                } else {
                    e.What = evBroadcast;
                    e.Message.Command = cmDefault;
                }
                PutEvent(e);
                ClearEvent(event);
            }
            break;
        case evCommand:
            switch (event.Message.Command) {
                case cmOK:
                case cmCancel:
                case cmYes:
                case cmNo:
                    // Outside a modal run there is nothing to end, so the command is left
                    // uncleared.
                    if (State & sfModal) {
                        EndModal(event.Message.Command);
                        ClearEvent(event);
                    }
                    break;
            }
            break;
    }
}

bool TDialog::Valid(uint16_t command) {
    // Cancel is tested first, so no control is asked and none can hold the dialog open.
    return command == cmCancel || TWindow::Valid(command);
}
