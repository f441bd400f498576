// The language server in the IDE: the open C files told to it, its
// diagnostics shown in the editors, the margin, the status line and the
// Output window's list (after the build's own lines, which stay as they
// are), so that Alt+F8 and Alt+F7 step through both.
#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <system_error>
#include <vector>

#include "app/view/lsp_session.h"
#include "app/view/message_status_line.h"
#include "app/view/tolve_app.h"
#include "editor/edit_window.h"
#include "editor/file_editor.h"
#include "project/project_file.h"
#include "toolchain/output_lines.h"
#include "toolchain/tool_message.h"
#include "toolchain/tool_text.h"
#include "tui/app/desktop.h"

namespace {

namespace fs = std::filesystem;

std::vector<TEditWindow*> SourceWindows(TDeskTop* desk, TEditWindow* clipboard) {
    std::vector<TEditWindow*> out;
    if (!desk) return out;
    desk->ForEach([&](TView* v) {
        auto* w = dynamic_cast<TEditWindow*>(v);
        if (w && w != clipboard && w->Editor && !w->Editor->IsClipboard() &&
            TLspSession::IsSourceName(w->Editor->FileName))
            out.push_back(w);
    });
    return out;
}

bool HasBreakpoints(const TEditor& e) {
    const auto marks = e.LineMarksNow();
    return std::any_of(marks.begin(), marks.end(),
                       [](const TEditor::TLineMark& m) { return m.Kind & TEditor::lmBreakpoint; });
}

TMessageStatusLine* Status() {
    return dynamic_cast<TMessageStatusLine*>(TProgram::StatusLine);
}

}  // namespace

TLspSession& TTOLVE::LspSessionNow() {
    if (!Lsp) {
        Lsp = std::make_unique<TLspSession>(LspServerMaker);
        Lsp->OnStatus = [](const std::string& message) {
            if (TMessageStatusLine* s = Status()) s->ShowMessage(ToolTextForScreen(message));
        };
        Lsp->OnDiagnostics = [this](const std::string& file) { LspDiagnosticsChanged(file); };
    }
    return *Lsp;
}

void TTOLVE::LspIdle() {
    const std::vector<TEditWindow*> windows = SourceWindows(DeskTop, ClipboardWindow);
    if (windows.empty() && !Lsp) return;
    std::vector<TLspSession::TOpenFile> open;
    std::map<uint64_t, TLspRoot> roots;
    for (TEditWindow* w : windows) {
        TFileEditor& e = *w->Editor;
        if (e.AppTag == 0) e.AppTag = Recovery.NextTag++;
        // The folder is looked for once per window and name, not every idle.
        TLspRoot& r = roots[e.AppTag];
        if (const auto it = LspRoots.find(e.AppTag);
            it != LspRoots.end() && it->second.File == e.FileName) {
            r = it->second;
        } else {
            std::error_code ec;
            const fs::path abs = fs::absolute(e.FileName, ec);
            r.File = e.FileName;
            r.Path = ec ? e.FileName : abs.lexically_normal().string();
            r.Root = FindProject(r.Path);
            if (r.Root.empty()) r.Root = fs::path(r.Path).parent_path().string();
        }
        open.push_back({&e, e.AppTag, r.Path, r.Root});
    }
    LspRoots = std::move(roots);
    LspSessionNow().Idle(open, TLspSession::TClock::now());
    LspShowLineNote();
}

void TTOLVE::LspShowLineNote() {
    TMessageStatusLine* status = Status();
    if (!status) return;
    auto* front = dynamic_cast<TEditWindow*>(DeskTop ? DeskTop->Current : nullptr);
    std::string note;
    if (front && front->Editor && front->Editor->HasTextNotes()) {
        const TEditor::TTextNote n = front->Editor->NoteOnLine(front->Editor->CurPtr);
        if (!n.Message.empty())
            note = ToolTextForScreen((n.Error ? "error: " : "warning: ") + n.Message);
    }
    // The note stands while the cursor is on its line; a key clears the
    // status line, and the next idle puts it back. Other messages stay.
    if (!note.empty() && (status->Shown().empty() || status->Shown() == LspNoteShown)) {
        status->ShowMessage(note);
        LspNoteShown = note;
    } else if (note.empty() && !LspNoteShown.empty()) {
        if (status->Shown() == LspNoteShown) status->ShowMessage("");
        LspNoteShown.clear();
    }
}

void TTOLVE::LspDiagnosticsChanged(const std::string& file) {
    // The margin of every window of the file shows the E and W.
    for (TEditWindow* w : SourceWindows(DeskTop, ClipboardWindow)) {
        const auto it = LspRoots.find(w->Editor->AppTag);
        if (it != LspRoots.end() && it->second.Path == file)
            w->ShowMargin(HasBreakpoints(*w->Editor) || w->Editor->HasTextNotes());
    }
    LspFillMessages();
}

void TTOLVE::LspFillMessages() {
    // Where the lines written last time still stand, they are replaced;
    // else (a run wrote its own since) they go after the last line shown
    // that is not blank.
    int from = LineCount;
    const bool ours = !LspLines.empty() &&
                      LspLinesAt + static_cast<int>(LspLines.size()) == LineCount &&
                      std::equal(LspLines.begin(), LspLines.end(), Lines.begin() + LspLinesAt);
    if (ours) {
        from = LspLinesAt;
    } else {
        // The start-up lines are single blanks.
        while (from > 0 &&
               Lines[static_cast<size_t>(from - 1)].find_first_not_of(' ') == std::string::npos)
            --from;
    }
    for (int n = from; n < LineCount; ++n) {
        Lines[static_cast<size_t>(n)].clear();
        LineKinds[static_cast<size_t>(n)] = 0;
    }
    LspLines.clear();
    LspLinesAt = from;
    int n = from;
    std::vector<std::string> files;
    for (const auto& [tag, r] : LspRoots) files.push_back(r.Path);
    std::sort(files.begin(), files.end());
    files.erase(std::unique(files.begin(), files.end()), files.end());
    for (const std::string& file : files) {
        for (const TLspDiagnostic& d : LspSessionNow().DiagnosticsOf(file)) {
            if (n >= MaxLines) break;
            const bool error = d.Severity == TLspDiagnostic::TSeverity::Error;
            if (!error && d.Severity != TLspDiagnostic::TSeverity::Warning) continue;
            std::string line = file + ":" + std::to_string(d.Range.Start.Line + 1) + ":" +
                               std::to_string(d.Range.Start.Column + 1) +
                               (error ? ": error: " : ": warning: ") + d.Message;
            // One line of the list each, cut at a whole character.
            line = line.substr(0, line.find('\n'));
            if (line.size() > 255) {
                size_t cut = 255;
                while (cut > 0 && (static_cast<uint8_t>(line[cut]) & 0xC0) == 0x80) --cut;
                line.resize(cut);
            }
            Lines[static_cast<size_t>(n)] = line;
            LineKinds[static_cast<size_t>(n)] =
                static_cast<uint8_t>(error ? TMessageKind::Error : TMessageKind::Warning);
            LspLines.push_back(line);
            ++n;
        }
    }
    LineCount = static_cast<int16_t>(n);
    SendOutputUpdate();
}
