// From a compiler message in the output window to the place in the source
// it is about: Enter or a double click on its line, Alt+F8 and Alt+F7
// through the messages, and the first error after a failed build.
#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "app/view/message_status_line.h"
#include "app/view/output_window.h"
#include "app/view/tolve_app.h"
#include "editor/edit_window.h"
#include "editor/file_editor.h"
#include "toolchain/output_lines.h"
#include "toolchain/tool_message.h"
#include "toolchain/tool_report.h"
#include "toolchain/tool_text.h"
#include "tui/app/desktop.h"
#include "tui/core/palettes.h"

namespace {

namespace fs = std::filesystem;

// Leads the status line text in GoToMessage. A kind without a word of its own gives an empty
// string, so the message text then stands alone.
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

bool NamesAPlace(const TToolMessage& m) {
    return !m.File.empty() && m.Line > 0;
}

// The file a message names, as an absolute path; empty when there is no
// such file. Relative names are the build folder's.
std::string FoundPath(const TToolMessage& m, const std::string& folder) {
    fs::path named(m.File);
    if (named.is_relative() && !folder.empty()) named = fs::path(folder) / named;
    // With the working directory gone a relative name names nothing.
    std::error_code ec;
    const fs::path path = fs::absolute(named, ec);
    if (ec || !fs::is_regular_file(path, ec)) return {};
    return path.string();
}

// The first test sees through links and different spellings of one path. It fails when a name is
// not on disk yet, as with a new text that was never saved; then the resolved paths are compared
// instead.
bool SameFile(const fs::path& a, const fs::path& b) {
    std::error_code ec;
    if (fs::equivalent(a, b, ec)) return true;
    return fs::weakly_canonical(a, ec) == fs::weakly_canonical(b, ec);
}

// Where line and column (1-based, columns in bytes) are in the text; one
// past the end of the line stays on it.
uint32_t PositionOf(TFileEditor& editor, int line, int column) {
    const uint32_t p = editor.LineMove(0, line - 1);
    const uint32_t end = editor.LineEnd(p);
    return std::min(p + static_cast<uint32_t>(std::max(column, 1) - 1), end);
}

void PlaceCursor(TFileEditor& editor, uint32_t p) {
    editor.Lock();
    editor.SetCurPtr(std::min(p, editor.BufLen), 0);
    editor.TrackCursor(true);
    editor.Unlock();
}

// Every file editor on the desktop (the clipboard's and untitled ones are
// no file's).
std::vector<TEditWindow*> FileWindows(TView* desktop, TEditWindow* clipboard) {
    std::vector<TEditWindow*> windows;
    static_cast<TGroup*>(desktop)->ForEach([&](TView* v) {
        auto* w = dynamic_cast<TEditWindow*>(v);
        if (w && w != clipboard && w->Editor && !w->Editor->FileName.empty()) windows.push_back(w);
    });
    return windows;
}

TEditWindow* WindowOf(const std::vector<TEditWindow*>& windows, const std::string& path) {
    for (TEditWindow* w : windows)
        if (SameFile(w->Editor->FileName, path)) return w;
    return nullptr;
}

}  // namespace

void TTOLVE::SetMessageTargets(const TToolReport& report) {
    MessageTargets.clear();
    const std::vector<TEditWindow*> windows = FileWindows(DeskTop, ClipboardWindow);
    // This run's marks take the place of the last run's.
    for (TEditWindow* w : windows) w->Editor->Marks.Clear();
    std::map<std::string, TEditWindow*> opened;
    for (TReportLine& line : report.Lines()) {
        TMessageTarget& t = MessageTargets.emplace_back();
        t.Shown = std::move(line.Text);
        t.Message = std::move(line.Message);
        if (!NamesAPlace(t.Message)) continue;
        t.Path = FoundPath(t.Message, MessageFolder);
        if (t.Path.empty()) continue;
        auto [at, isNew] = opened.try_emplace(t.Path, nullptr);
        if (isNew) at->second = WindowOf(windows, t.Path);
        if (!at->second) continue;
        TFileEditor& editor = *at->second->Editor;
        if (editor.Modified) {
            t.SavedFileLines = true;
            continue;
        }
        MarkTarget(t, editor);
    }
}

void TTOLVE::MarkTarget(TMessageTarget& t, TFileEditor& editor) {
    // The tag is the one the recovery files know the editor by.
    if (editor.AppTag == 0) editor.AppTag = Recovery.NextTag++;
    t.EditorTag = editor.AppTag;
    t.Mark = editor.Marks.Add(PositionOf(editor, t.Message.Line, t.Message.Column));
}

TMessageTarget TTOLVE::MessageTargetAt(int n) const {
    if (n < 0 || n >= LineCount || n >= MaxLines) return {};
    const std::string& shown = Lines[static_cast<size_t>(n)];
    const auto at = static_cast<size_t>(n);
    // Lines that another writer put there since are read for themselves.
    if (at < MessageTargets.size() && MessageTargets[at].Shown == shown)
        return NamesAPlace(MessageTargets[at].Message) ? MessageTargets[at] : TMessageTarget{};
    TMessageTarget t;
    t.Message = ParseToolLine(shown);
    if (!NamesAPlace(t.Message)) return {};
    return t;
}

void TTOLVE::GoToMessage(int n) {
    TMessageTarget t = MessageTargetAt(n);
    const TToolMessage& m = t.Message;
    if (m.File.empty()) return;
    if (OutWindow) OutWindow->Interior->SetCurrent(n);
    auto* status = dynamic_cast<TMessageStatusLine*>(StatusLine);
    // The status line shows code page 437; the message keeps the tool's UTF-8.
    const auto say = [status](const std::string& text) {
        if (status) status->ShowMessage(ToolTextForScreen(text));
    };

    std::error_code ec;
    if (t.Path.empty() || !fs::is_regular_file(t.Path, ec)) t.Path = FoundPath(m, MessageFolder);
    if (t.Path.empty()) {
        say(m.File + ": no such file here (" + KindWord(m.Kind) + m.Text + ")");
        return;
    }
    TEditWindow* window = WindowOf(FileWindows(DeskTop, ClipboardWindow), t.Path);
    if (window) {
        if (!(window->State & sfVisible)) window->Show();
        window->Select();
    } else {
        auto w = std::make_unique<TEditWindow>(EditWindowBounds(), t.Path, wnNoNumber);
        w->Palette = wpBlueWindow;
        window = static_cast<TEditWindow*>(InsertWindow(std::move(w)));
        // The editor has said why it could not load the file.
        if (!window) return;
    }
    TFileEditor& editor = *window->Editor;
    std::optional<uint32_t> marked;
    if (t.EditorTag != 0 && t.EditorTag == editor.AppTag) marked = editor.Marks.At(t.Mark);
    if (!marked && !t.SavedFileLines) {
        // A file opened since the run starts from the lines as printed, and
        // follows the edits from now on.
        for (TMessageTarget& other : MessageTargets)
            if (!other.SavedFileLines && (editor.AppTag == 0 || other.EditorTag != editor.AppTag) &&
                !other.Path.empty() && SameFile(other.Path, t.Path))
                MarkTarget(other, editor);
    }
    PlaceCursor(editor, marked ? *marked : PositionOf(editor, m.Line, m.Column));
    say(std::to_string(m.Line) + ":" + std::to_string(std::max(m.Column, 1)) + " " +
        KindWord(m.Kind) + m.Text + (t.SavedFileLines ? " (line numbers of the saved file)" : ""));
}

void TTOLVE::NextMessage(int dir) {
    const int from = OutWindow && OutWindow->Interior->Current >= 0 ? OutWindow->Interior->Current
                     : dir > 0                                      ? -1
                                                                    : LineCount;
    for (int n = from + dir; n >= 0 && n < LineCount; n += dir) {
        if (!MessageTargetAt(n).Message.File.empty()) {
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
            !MessageTargetAt(n).Message.File.empty()) {
            GoToMessage(n);
            return;
        }
    }
}
