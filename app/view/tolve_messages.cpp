// From a compiler message in the output window to the place in the source
// it is about: Enter or a double click on its line, Alt+F8 and Alt+F7
// through the messages, and the first error after a failed build.
#include <algorithm>
#include <filesystem>
#include <string>
#include <system_error>

#include "app/view/message_status_line.h"
#include "app/view/output_window.h"
#include "app/view/tolve_app.h"
#include "editor/edit_window.h"
#include "editor/file_editor.h"
#include "toolchain/output_lines.h"
#include "toolchain/tool_message.h"
#include "tui/app/desktop.h"
#include "tui/core/palettes.h"
#include "tui/terminal/cp437.h"

namespace {

namespace fs = std::filesystem;

// The output buffer holds code page 437; the file system wants the bytes
// the tool printed.
std::string FileSystemName(const std::string& shown) {
    std::string name;
    for (char c : shown) {
        const auto b = static_cast<uint8_t>(c);
        name += b < 0x80 ? std::string(1, c) : Cp437ToUtf8(b);
    }
    return name;
}

std::string KindWord(TMessageKind kind) {
    switch (kind) {
        case TMessageKind::Error:
            return "error: ";
        case TMessageKind::Warning:
            return "warning: ";
        case TMessageKind::Note:
            return "note: ";
        default:
            return "";
    }
}

TToolMessage MessageAt(int n) {
    if (n < 0 || n >= LineCount || n >= MaxLines) return {};
    TToolMessage m = ParseToolLine(Lines[static_cast<size_t>(n)]);
    if (m.File.empty() || m.Line <= 0) return {};
    return m;
}

bool SameFile(const fs::path& a, const fs::path& b) {
    std::error_code ec;
    if (fs::equivalent(a, b, ec)) return true;
    return fs::weakly_canonical(a, ec) == fs::weakly_canonical(b, ec);
}

void PlaceCursor(TFileEditor& editor, int line, int column) {
    editor.Lock();
    uint32_t p = editor.LineMove(0, line - 1);
    // Columns count bytes from 1; one past the end of the line stays on it.
    const uint32_t end = editor.LineEnd(p);
    p = std::min(p + static_cast<uint32_t>(std::max(column, 1) - 1), end);
    editor.SetCurPtr(p, 0);
    editor.TrackCursor(true);
    editor.Unlock();
}

}  // namespace

void TTOLVE::GoToMessage(int n) {
    const TToolMessage m = MessageAt(n);
    if (m.File.empty()) return;
    if (OutWindow) OutWindow->Interior->SetCurrent(n);
    auto* status = dynamic_cast<TMessageStatusLine*>(StatusLine);
    const auto say = [status](const std::string& text) {
        if (status) status->ShowMessage(text);
    };

    fs::path named(FileSystemName(m.File));
    if (named.is_relative() && !MessageFolder.empty()) named = fs::path(MessageFolder) / named;
    // With the working directory gone a relative name names nothing.
    std::error_code ec;
    const fs::path path = fs::absolute(named, ec);
    if (ec || !fs::is_regular_file(path, ec)) {
        say(m.File + ": no such file here (" + KindWord(m.Kind) + m.Text + ")");
        return;
    }
    TEditWindow* window = nullptr;
    DeskTop->ForEach([&](TView* v) {
        auto* w = dynamic_cast<TEditWindow*>(v);
        if (!window && w && w != ClipboardWindow && w->Editor && !w->Editor->FileName.empty() &&
            SameFile(w->Editor->FileName, path))
            window = w;
    });
    if (window) {
        if (!(window->State & sfVisible)) window->Show();
        window->Select();
    } else {
        auto w = std::make_unique<TEditWindow>(EditWindowBounds(), path.string(), wnNoNumber);
        w->Palette = wpBlueWindow;
        window = static_cast<TEditWindow*>(InsertWindow(std::move(w)));
        // The editor has said why it could not load the file.
        if (!window) return;
    }
    PlaceCursor(*window->Editor, m.Line, m.Column);
    say(std::to_string(m.Line) + ":" + std::to_string(std::max(m.Column, 1)) + " " +
        KindWord(m.Kind) + m.Text);
}

void TTOLVE::NextMessage(int dir) {
    const int from = OutWindow && OutWindow->Interior->Current >= 0 ? OutWindow->Interior->Current
                     : dir > 0                                      ? -1
                                                                    : LineCount;
    for (int n = from + dir; n >= 0 && n < LineCount; n += dir) {
        if (!MessageAt(n).File.empty()) {
            GoToMessage(n);
            return;
        }
    }
    if (auto* status = dynamic_cast<TMessageStatusLine*>(StatusLine))
        status->ShowMessage(dir > 0 ? "No further message" : "No earlier message");
}

void TTOLVE::GoToFirstError() {
    for (int n = 0; n < LineCount && n < MaxLines; ++n) {
        if (static_cast<TMessageKind>(LineKinds[static_cast<size_t>(n)]) == TMessageKind::Error &&
            !MessageAt(n).File.empty()) {
            GoToMessage(n);
            return;
        }
    }
}
