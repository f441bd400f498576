#include "editor/edit_window.h"

#include <memory>

#include "editor/editor_commands.h"
#include "editor/editor_texts.h"
#include "editor/file_editor.h"
#include "editor/indicator.h"
#include "tui/widgets/frame.h"
#include "tui/widgets/scroll_bar.h"
#include "tui/widgets/utf8_cells.h"

std::string FocusedTitle;

TEditWindow::TEditWindow(const TRect& bounds, std::string_view FileName, int ANumber)
    : TWindow(bounds, "", ANumber) {
    Options |= ofTileable;
    const int W = Size.X;
    const int H = Size.Y;
    auto* HBar = Insert(std::make_unique<TScrollBar>(TRect(18, H - 1, W - 2, H)));
    HBar->Hide();
    auto* VBar = Insert(std::make_unique<TScrollBar>(TRect(W - 1, 1, W, H - 1)));
    VBar->Hide();
    auto* Ind = Insert(std::make_unique<TIndicator>(TRect(2, H - 1, 16, H)));
    Ind->Hide();
    TRect R = GetExtent();
    R.Grow(-1, -1);
    Editor = Insert(std::make_unique<TFileEditor>(R, HBar, VBar, Ind, FileName));
}

void TEditWindow::Close() {
    if (Editor->IsClipboard())
        Hide();
    else
        TWindow::Close();  // may destroy this
}

std::string TEditWindow::GetTitle(int /*MaxSize*/) {
    if (Editor->IsClipboard()) return sClipboard;
    if (Editor->FileName.empty()) return sUntitled;
    return std::string(Utf8Cut(Editor->FileName, TitleMax));
}

void TEditWindow::HandleEvent(TEvent& Event) {
    TWindow::HandleEvent(Event);
    if (Event.What != evBroadcast) return;
    switch (Event.Message.Command) {
        case cmUpdateTitle:
            if (Frame) Frame->DrawView();
            ClearEvent(Event);
            break;
        case cmSetFocusedTitle:
            // The tools get the whole file name, not the title cut for the
            // frame: a cut path would name another file.
            if (Editor->IsClipboard()) {
                // Hidden, it is no window of the user's: cycling the windows
                // (F6) can still put it first, and the answer must then come
                // from the edit window the user sees in front. Shown, it is
                // in front and holds no file.
                if (!(State & sfVisible)) break;
                FocusedTitle = sUntitled;
            } else {
                FocusedTitle = Editor->FileName.empty() ? sUntitled : Editor->FileName;
            }
            ClearEvent(Event);
            break;
        default:
            break;
    }
}

void TEditWindow::SizeLimits(TPoint& Min, TPoint& Max) {
    TWindow::SizeLimits(Min, Max);
    Min.X = 23;
}

bool TEditWindow::TextModified() const {
    return Editor && Editor->Modified;
}

void TEditWindow::CheckDisk() {
    if (Editor) Editor->CheckDisk();
}
