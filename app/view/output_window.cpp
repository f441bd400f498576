/*
 * Shows the output line buffer and lets one line of it be picked. The interior reads the shared
 * Lines, LineKinds and LineCount afresh at each draw and keeps no copy, so whoever changes them
 * has to send cmOutputUpdate for the window to recount, rescroll and redraw. A picked line travels
 * on as a cmGoToMessage command holding its index. The title is put together on request from the
 * activity, the outcome and the counts.
 */
#include "app/view/output_window.h"

#include <algorithm>
#include <cstdint>

#include "app/view/commands.h"
#include "editor/utf8_text.h"
#include "toolchain/output_lines.h"
#include "toolchain/tool_message.h"
#include "toolchain/tool_output.h"
#include "toolchain/tool_report.h"
#include "tui/widgets/frame.h"
#include "tui/widgets/scroll_bar.h"

namespace {

// Indexes LineKinds unchecked, so the caller must have tested n first, as Draw does.
uint8_t LineAttr(int n) {
    switch (static_cast<TMessageKind>(LineKinds[static_cast<size_t>(n)])) {
        case TMessageKind::Error:
        case TMessageKind::Failure:
            return OutputErrorAttr;
        case TMessageKind::Warning:
            return OutputWarningAttr;
        default:
            return OutputAttr;
    }
}

std::string Count(int n, const char* what) {
    return std::to_string(n) + " " + what + (n == 1 ? "" : "s");
}

// The UTF-8 line from its column skip on, as far as width cells reach.
void DrawToolText(TDrawBuffer& b, std::string_view text, int skip, int width, uint8_t attr) {
    // column counts cells from the start of the line, cell those already put in the buffer; widths
    // vary, so the scrolled-off part has to be decoded too.
    int column = 0;
    int cell = 0;
    for (size_t i = 0; i < text.size() && cell < width;) {
        const TToolChar c = ToolCharAt(text, i);
        i += c.Length;
        const int cells = c.CodePoint == 0 ? 1 : Utf8CharWidth(c.CodePoint);
        // Characters of no width, such as combining marks, get no cell of their own and are
        // dropped.
        if (cells == 0) continue;
        const int at = column;
        column += cells;
        if (at < skip) continue;
        if (c.CodePoint == 0) {
            b[cell++] = MakeCell(c.Cp437, attr);
        } else if (cells == 2 && cell + 1 < width) {
            b[cell++] = MakeCodeCell(c.CodePoint, c.Cp437, attr);
            b[cell++] = MakeTrailerCell(attr);
        } else {
            // A wide character that reaches this branch has only the last cell left: with width 10
            // and cell 9 its trailer would not fit, so a blank stands there.
            b[cell++] = cells == 2 ? MakeCell(' ', attr) : MakeCodeCell(c.CodePoint, c.Cp437, attr);
        }
    }
}

}  // namespace

TOutInterior::TOutInterior(const TRect& bounds, TScrollBar* hScrollBar, TScrollBar* vScrollBar)
    : TScroller(bounds, hScrollBar, vScrollBar) {
    GrowMode = gfGrowHiX | gfGrowHiY;
    Options |= ofFramed | ofFirstClick;
    SetLimit(1000, LineCount);
}

void TOutInterior::Draw() {
    for (int y = 0; y < Size.Y; ++y) {
        TDrawBuffer b;
        const int n = Delta.Y + y;
        const bool shown = n >= 0 && n < LineCount && n < MaxLines;
        const uint8_t attr = !shown ? OutputAttr : n == Current ? OutputCurrentAttr : LineAttr(n);
        b.MoveChar(0, ' ', attr, Size.X);
        if (shown) DrawToolText(b, Lines[static_cast<size_t>(n)], Delta.X, Size.X, attr);
        WriteLine(0, y, Size.X, 1, b);
    }
}

void TOutInterior::SetCurrent(int n) {
    Current = n;
    if (n >= 0 && (n < Delta.Y || n >= Delta.Y + Size.Y))
        ScrollTo(Delta.X, std::max(0, n - Size.Y / 2));
    DrawView();
}

void TOutInterior::GoToCurrent() {
    // Current may be -1, or point past the end of a buffer that has since become shorter.
    if (Current < 0 || Current >= LineCount) return;
    TEvent ev;
    ev.What = evCommand;
    ev.Message.Command = cmGoToMessage;
    ev.Message.InfoLong = Current;
    PutEvent(ev);
}

void TOutInterior::HandleEvent(TEvent& event) {
    if (event.What == evMouseDown && MouseInView(event.Mouse.Where)) {
        const int n = Delta.Y + MakeLocal(event.Mouse.Where).Y;
        if (n < LineCount) {
            SetCurrent(n);
            if (event.Mouse.Double) GoToCurrent();
        }
        ClearEvent(event);
        return;
    }
    if (event.What == evKeyDown && (State & sfFocused)) {
        const int last = LineCount - 1;
        const int from = Current < 0 ? Delta.Y : Current;
        int to = -2;
        switch (event.KeyDown.KeyCode) {
            case kbUp:
                to = from - 1;
                break;
            case kbDown:
                to = Current < 0 ? from : from + 1;
                break;
            case kbPgUp:
                to = from - Size.Y;
                break;
            case kbPgDn:
                to = from + Size.Y;
                break;
            case kbCtrlPgUp:
                to = 0;
                break;
            case kbCtrlPgDn:
                to = last;
                break;
            case kbEnter:
                GoToCurrent();
                ClearEvent(event);
                return;
            default:
                break;
        }
        if (to != -2) {
            // An empty buffer makes last -1, and std::clamp requires that its lower bound not
            // exceed the upper one.
            if (last >= 0) SetCurrent(std::clamp(to, 0, last));
            ClearEvent(event);
            return;
        }
    }
    TScroller::HandleEvent(event);
}

TOutputWindow::TOutputWindow(const TRect& bounds, std::string_view title)
    : TWindow(bounds, title, 0) {
    MakeInterior(bounds);
}

// The scroll bars come first because the scroller is built with pointers to them; Grow(-1, -1)
// leaves the frame's cells free.
void TOutputWindow::MakeInterior(const TRect&) {
    TScrollBar* v = StandardScrollBar(sbVertical | sbHandleKeyboard);
    TScrollBar* h = StandardScrollBar(sbHorizontal | sbHandleKeyboard);
    TRect r = GetExtent();
    r.Grow(-1, -1);
    Interior = Insert(std::make_unique<TOutInterior>(r, h, v));
}

// A running activity hides outcome and counts. Otherwise "flash failed" with 1 error and 2
// warnings gives "Output - flash failed: 1 error, 2 warnings". Text too long for maxSize is cut at
// its end; a negative maxSize means no limit.
std::string TOutputWindow::GetTitle(int maxSize) {
    std::string title = Title;
    if (!Activity.empty()) {
        title += " - " + Activity;
    } else if (!RunOutcome.empty() || Errors > 0 || Warnings > 0) {
        title += " - " + RunOutcome;
        if (!RunOutcome.empty() && (Errors > 0 || Warnings > 0)) title += ": ";
        if (Errors > 0) title += Count(Errors, "error");
        if (Errors > 0 && Warnings > 0) title += ", ";
        if (Warnings > 0) title += Count(Warnings, "warning");
    }
    if (LeftOutLines > 0) title += " (" + std::to_string(LineCount) + " lines kept)";
    if (maxSize >= 0 && static_cast<int>(title.size()) > maxSize)
        title.resize(static_cast<size_t>(maxSize));
    return title;
}

void TOutputWindow::SetActivity(const std::string& text) {
    Activity = text;
    if (Frame) Frame->DrawView();
}

void TOutputWindow::SetOutcome(const std::string& text) {
    RunOutcome = text;
    if (Frame) Frame->DrawView();
}

void TOutputWindow::HandleEvent(TEvent& event) {
    TWindow::HandleEvent(event);
    if (event.What == evBroadcast && event.Message.Command == cmOutputUpdate) {
        Errors = Warnings = 0;
        LeftOutLines = 0;
        // The outcome belongs to the old lines, so SetOutcome has to be called after the update,
        // not before it.
        RunOutcome.clear();
        if (const auto* report = static_cast<const TToolReport*>(event.Message.InfoPtr)) {
            // Lines left out of a long report still count.
            Errors = static_cast<int>(std::min<size_t>(report->Errors(), INT32_MAX));
            Warnings = static_cast<int>(std::min<size_t>(report->Warnings(), INT32_MAX));
            LeftOutLines = report->LeftOut();
        } else {
            for (int n = 0; n < LineCount && n < MaxLines; ++n) {
                const auto kind = static_cast<TMessageKind>(LineKinds[static_cast<size_t>(n)]);
                // Failure lines share the error colour but are not counted here.
                Errors += kind == TMessageKind::Error;
                Warnings += kind == TMessageKind::Warning;
            }
        }
        // The whole output can be scrolled through, down to its last line.
        Interior->Current = -1;
        Interior->SetLimit(1000, LineCount);
        const int rows = Interior->Size.Y;
        Interior->ScrollTo(0, LineCount < rows ? 0 : LineCount - rows);
        DrawView();
        ClearEvent(event);
    }
}
