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

TLineMargin::TLineMargin(const TRect& bounds, TFileEditor* AEditor)
    : TView(bounds), Editor(AEditor) {
    GrowMode = gfGrowHiY;
    EventMask |= evMouseDown;
}

void TLineMargin::Follow() {
    if (Editor && (Editor->Delta.Y != DrawnTop || Editor->Changes != DrawnChanges)) DrawView();
}

void TLineMargin::Draw() {
    if (Editor) {
        DrawnTop = Editor->Delta.Y;
        DrawnChanges = Editor->Changes;
    }
    const auto Normal = static_cast<uint8_t>(CustomColor);
    for (int Y = 0; Y < Size.Y; ++Y) {
        const uint8_t Kind = Editor ? Editor->RowMarks(Y) : 0;
        // Black on the editor's background: the text's own colour is for text.
        const auto Back = static_cast<uint8_t>(Normal & 0xF0);
        TCell Cells[Width] = {MakeCell(' ', Back), MakeCell(' ', Back)};
        if (Kind & TEditor::lmBreakpoint)
            Cells[0] = MakeCell(
                0x07, static_cast<uint8_t>(Back | ((Kind & TEditor::lmDisabled) ? 0x07 : 0x0C)));
        if (Kind & TEditor::lmCurrent) Cells[1] = MakeCell(0x10, static_cast<uint8_t>(Back | 0x0A));
        // An error or warning of the line: in the column a breakpoint or
        // the current line leaves free.
        if (Kind & (TEditor::lmError | TEditor::lmWarning)) {
            const bool Error = Kind & TEditor::lmError;
            const TCell Mark =
                MakeCell(Error ? 'E' : 'W', static_cast<uint8_t>(Back | (Error ? 0x0C : 0x0E)));
            if (!(Kind & TEditor::lmBreakpoint))
                Cells[0] = Mark;
            else if (!(Kind & TEditor::lmCurrent))
                Cells[1] = Mark;
        }
        WriteBuf(0, Y, Width, 1, Cells);
    }
}

void TLineMargin::HandleEvent(TEvent& Event) {
    TView::HandleEvent(Event);
    if (Event.What != evMouseDown || !Editor) return;
    const int32_t Line = Editor->RowLine(MakeLocal(Event.Mouse.Where).Y);
    ClearEvent(Event);
    if (Line == 0) return;
    Editor->Lock();
    Editor->SetCurPtr(Editor->LineMove(0, Line - 1), 0);
    Editor->Unlock();
    Editor->Select();
    TEvent Click;
    Click.What = evCommand;
    Click.Message.Command = cmMarginClick;
    Click.Message.InfoPtr = Owner;
    PutEvent(Click);
}

void TEditWindow::ShowMargin(bool On) {
    if (On == MarginShown()) {
        if (On) Margin->DrawView();  // the marks may have changed
        return;
    }
    TRect R = GetExtent();
    R.Grow(-1, -1);
    if (On) {
        if (!Margin) {
            Margin = Insert(std::make_unique<TLineMargin>(
                TRect(R.A.X, R.A.Y, R.A.X + TLineMargin::Width, R.B.Y), Editor));
        } else {
            Margin->Locate(TRect(R.A.X, R.A.Y, R.A.X + TLineMargin::Width, R.B.Y));
            Margin->Show();
        }
        R.A.X += TLineMargin::Width;
    } else {
        Margin->Hide();
    }
    Editor->ChangeBounds(R);
    DrawView();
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
    // cmClose may destroy the window on the way.
    const bool Closing = Event.What == evCommand && Event.Message.Command == cmClose;
    TWindow::HandleEvent(Event);
    if (!Closing && MarginShown()) Margin->Follow();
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
