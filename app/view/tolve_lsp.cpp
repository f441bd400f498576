// The language server in the IDE: the open C files told to it, its
// diagnostics shown in the editors, the margin, the status line and the
// Output window's list (after the build's own lines, which stay as they
// are), so that Alt+F8 and Alt+F7 step through both.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <system_error>
#include <vector>

#include "app/view/commands.h"
#include "app/view/completion_list.h"
#include "app/view/lsp_session.h"
#include "app/view/menu_find.h"
#include "app/view/message_status_line.h"
#include "app/view/tolve_app.h"
#include "editor/edit_window.h"
#include "editor/file_editor.h"
#include "lsp/compile_db.h"
#include "lsp/lsp_client.h"
#include "project/project_file.h"
#include "settings/core/settings.h"
#include "settings/core/settings_ext.h"
#include "toolchain/output_lines.h"
#include "toolchain/tool_message.h"
#include "toolchain/tool_text.h"
#include "tui/app/desktop.h"
#include "tui/app/menu.h"
#include "tui/app/menu_bar.h"
#include "tui/app/message_box.h"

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

TMessageStatusLine* Status() {
    return dynamic_cast<TMessageStatusLine*>(TProgram::StatusLine);
}

void Say(const std::string& text) {
    if (TMessageStatusLine* s = Status()) s->ShowMessage(ToolTextForScreen(text));
}

// Why a feature of the language server is not there for the editor.
std::string LspMissing(const std::string& what, const TFileEditor* e) {
    if (!e || !TLspSession::IsSourceName(e->FileName))
        return what + " is for C files (.c, .h, .cpp)";
    return what + " needs clangd (package clangd-14)";
}

bool IsNameChar(uint8_t c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// Where the name that ends at P starts.
uint32_t WordStart(const TEditor& e, uint32_t p) {
    while (p > 0 && IsNameChar(e.BufChar(p - 1))) --p;
    return p;
}

std::string TextBetween(const TEditor& e, uint32_t a, uint32_t b) {
    std::string s;
    for (uint32_t p = a; p < b; ++p) s.push_back(static_cast<char>(e.BufChar(p)));
    return s;
}

TFileEditor* FrontEditor(TDeskTop* desk) {
    auto* w = dynamic_cast<TEditWindow*>(desk ? desk->Current : nullptr);
    return w && w->Editor && (w->State & sfVisible) ? w->Editor : nullptr;
}

}  // namespace

std::unique_ptr<TLanguageServer> TTOLVE::StartClangd(const std::string& root,
                                                     TLanguageServerObserver& observer) {
    TLspClientConfig config;
    config.RootDir = root;
    // TOLVE_CLANGD names the server program; set but empty, there is none.
    if (const char* program = std::getenv("TOLVE_CLANGD")) {
        if (!*program) return nullptr;
        config.Programs = {program};
    }
    // The compile database: the project's sources as its build compiles
    // them, else every C source of the folder as Compile-Build does; a
    // folder's own compile_commands.json is left as it is.
    bool own = false;
    const std::string dbFolder = CompileDbFolderFor(root, own);
    if (!own) {
        TCompileDb db;
        std::string problem;
        const TProjectLoad load = LoadProject(root);
        if (load.Project) {
            db.AddProject(*load.Project, McuSettings.McuTyp, problem);
        } else {
            std::error_code ec;
            for (auto it = fs::directory_iterator(root, ec); !ec && it != fs::directory_iterator();
                 it.increment(ec)) {
                const std::string name = it->path().string();
                std::error_code fileEc;
                if (TLspSession::IsSourceName(name) && it->path().extension() != ".h" &&
                    it->is_regular_file(fileEc))
                    db.AddFile(name, McuSettings.McuTyp, problem);
            }
        }
        if (!db.Entries().empty() && !WriteCompileDb(dbFolder, db.Entries(), problem))
            observer.LspStatus("The compile database for clangd: " + problem);
    }
    config.CompileCommandsDir = dbFolder;
    auto client = std::make_unique<TLspClient>(observer, config);
    if (!client->Start()) return nullptr;
    LspClients.push_back(client.get());
    return client;
}

TLspSession& TTOLVE::LspSessionNow() {
    if (!Lsp) {
        if (!LspServerMaker)
            LspServerMaker = [this](const std::string& root, TLanguageServerObserver& observer) {
                return StartClangd(root, observer);
            };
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
        // A text still being read, or one as large as generated data, is not
        // the server's: copying it over would hold up the first screen.
        if (e.Loading() || e.BufLen >= TFileEditor::LoadInSlicesFrom) continue;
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
    // What the servers wrote: diagnostics, answers.
    for (TLspClient* c : LspClients) c->Service();
    // A character typed: the list follows it; ".", "->" and the third
    // letter of a name open it, "(" and "," ask for the call's signature.
    const uint8_t typed = LspTyped;
    LspTyped = 0;
    LspFollowCompletion();
    if (TFileEditor* e = FrontEditor(DeskTop);
        typed && e && e->CurPtr > 0 && e->BufChar(e->CurPtr - 1) == typed) {
        const uint32_t p = e->CurPtr;
        // The name's third letter, or a later one when keys came faster
        // than the idle: once for each name.
        const uint32_t word = WordStart(*e, p);
        const bool name = IsNameChar(typed) && p - word >= 3 &&
                          !(e->BufChar(word) >= '0' && e->BufChar(word) <= '9') &&
                          !(LspAutoTag == e->AppTag && LspAutoWord == word);
        const bool member = typed == '.' || (typed == '>' && p >= 2 && e->BufChar(p - 2) == '-');
        if (SettingsExt.AutoComplete && !Completion && (name || member)) {
            LspAutoTag = e->AppTag;
            LspAutoWord = name ? word : p;
            LspComplete(true);
        }
        if (typed == '(' || typed == ',' || !LspSignatureShown.empty()) LspSignature();
    }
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
        // Once shown it stays while the window is open: the text does not
        // jump sideways each time the last error is mended.
        if (it != LspRoots.end() && it->second.Path == file && w->Editor->HasTextNotes())
            w->ShowMargin(true);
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

bool TTOLVE::LspEvent(TEvent& event) {
    if (event.What != evKeyDown) return false;
    TFileEditor* e = FrontEditor(DeskTop);
    if (Completion && (!e || e->AppTag != CompletionTag)) LspCloseCompletion();
    if (Completion) {
        switch (Completion->Key(event.KeyDown.KeyCode)) {
            case TCompletionList::TKeyUse::Moved:
                ClearEvent(event);
                return true;
            case TCompletionList::TKeyUse::Insert:
                LspInsertCompletion();
                ClearEvent(event);
                return true;
            case TCompletionList::TKeyUse::Close:
                LspCloseCompletion();
                ClearEvent(event);
                return true;
            case TCompletionList::TKeyUse::NotMine:
                break;
        }
    }
    // What the key types is looked at once the editor has it (LspIdle).
    const uint8_t c = event.KeyDown.CharCode();
    LspTyped = e && c >= ' ' && c < 0x7F ? c : 0;
    return false;
}

void TTOLVE::LspCommand(uint16_t command) {
    switch (command) {
        case cmLspComplete:
            LspComplete(false);
            break;
        case cmLspHover:
            LspHover();
            break;
        case cmLspCompletePick:
            LspInsertCompletion();
            break;
        case cmLspAutoComplete:
            SettingsExt.AutoComplete = !SettingsExt.AutoComplete;
            if (MenuBar)
                if (TMenuItem* item = FindItem(MenuBar->Menu, cmLspAutoComplete))
                    item->Param = SettingsExt.AutoComplete ? "On" : "Off";
            break;
        case cmLspHoverBox:
            if (!LspHoverText.empty())
                MessageBox(ToolTextForScreen(LspHoverText), mfInformation | mfOKButton);
            break;
        default:
            break;
    }
}

void TTOLVE::LspComplete(bool typed) {
    TFileEditor* e = FrontEditor(DeskTop);
    std::string file;
    TLanguageServer* server = e && Lsp ? Lsp->ServerOf(*e, &file) : nullptr;
    if (!server || !Lsp->Flush(*e)) {
        if (!typed) Say(LspMissing("Completion", e));
        return;
    }
    const uint64_t id = LspCompleteAsked = ++LspRequests;
    const uint64_t tag = e->AppTag;
    const uint32_t word = WordStart(*e, e->CurPtr);
    server->Complete(file, Lsp->PositionOf(*e, e->CurPtr),
                     [this, id, tag, word, typed](std::vector<TLspCompletion> items) {
                         if (id != LspCompleteAsked) return;  // a later one was asked
                         TFileEditor* now = FrontEditor(DeskTop);
                         if (!now || now->AppTag != tag || now->CurPtr < word ||
                             WordStart(*now, now->CurPtr) != word)
                             return;
                         if (items.empty()) {
                             if (!typed) Say("No completions here");
                             return;
                         }
                         if (!Completion) {
                             auto list = std::make_unique<TCompletionList>(TRect(0, 0, 10, 1));
                             list->PickCommand = cmLspCompletePick;
                             Completion = DeskTop->Insert(std::move(list));
                         }
                         CompletionTag = tag;
                         CompletionWord = word;
                         Completion->SetItems(std::move(items),
                                              TextBetween(*now, word, now->CurPtr));
                         LspFollowCompletion();
                     });
}

void TTOLVE::LspFollowCompletion() {
    if (!Completion) return;
    TFileEditor* e = FrontEditor(DeskTop);
    if (!e || e->AppTag != CompletionTag || e->CurPtr < CompletionWord ||
        WordStart(*e, e->CurPtr) != CompletionWord) {
        LspCloseCompletion();
        return;
    }
    if (!Completion->Filter(TextBetween(*e, CompletionWord, e->CurPtr))) {
        LspCloseCompletion();
        return;
    }
    // Below the word where there is room, else above it.
    const TPoint size = Completion->WantedSize();
    const int32_t back = static_cast<int32_t>(e->CharCount(CompletionWord, e->CurPtr));
    const TPoint at = DeskTop->MakeLocal(
        e->MakeGlobal(TPoint{e->CurPos.X - e->Delta.X - back, e->CurPos.Y - e->Delta.Y}));
    int x = std::clamp(at.X, 0, std::max(DeskTop->Size.X - size.X, 0));
    int y = at.Y + 1;
    if (y + size.Y > DeskTop->Size.Y) y = std::max(at.Y - size.Y, 0);
    Completion->Locate(TRect(x, y, x + size.X, y + size.Y));
    Completion->DrawView();
}

void TTOLVE::LspInsertCompletion() {
    TFileEditor* e = FrontEditor(DeskTop);
    if (!Completion || !e || e->AppTag != CompletionTag) {
        LspCloseCompletion();
        return;
    }
    const TLspCompletion* c = Completion->Picked();
    const std::string text = c ? (c->Insert.empty() ? c->Label : c->Insert) : std::string();
    const uint32_t from = std::min(CompletionWord, e->CurPtr);
    LspCloseCompletion();
    if (text.empty()) return;
    // The word typed so far and what takes its place: one undo step.
    e->Lock();
    e->BeginUndoStep();
    e->SetSelect(from, e->CurPtr, false);
    e->InsertText(text.data(), static_cast<uint32_t>(text.size()), false);
    e->EndUndoStep();
    e->TrackCursor(false);
    e->Unlock();
}

void TTOLVE::LspCloseCompletion() {
    if (!Completion) return;
    TCompletionList* list = Completion;
    Completion = nullptr;
    if (list->Owner) list->Owner->Destroy(list);
}

void TTOLVE::LspSignature() {
    TFileEditor* e = FrontEditor(DeskTop);
    std::string file;
    TLanguageServer* server = e && Lsp ? Lsp->ServerOf(*e, &file) : nullptr;
    if (!server || !Lsp->Flush(*e)) return;
    const uint64_t id = LspSignatureAsked = ++LspRequests;
    server->Signature(file, Lsp->PositionOf(*e, e->CurPtr), [this, id](std::string text) {
        if (id != LspSignatureAsked) return;
        TMessageStatusLine* s = Status();
        if (!s) return;
        if (text.empty()) {
            // Out of the call: its signature goes.
            if (!LspSignatureShown.empty() && s->Shown() == LspSignatureShown) s->ShowMessage("");
            LspSignatureShown.clear();
            return;
        }
        LspSignatureShown = ToolTextForScreen(text.substr(0, text.find('\n')));
        s->ShowMessage(LspSignatureShown);
    });
}

void TTOLVE::LspHover() {
    TFileEditor* e = FrontEditor(DeskTop);
    std::string file;
    TLanguageServer* server = e && Lsp ? Lsp->ServerOf(*e, &file) : nullptr;
    if (!server || !Lsp->Flush(*e)) {
        Say(LspMissing("Type and value", e));
        return;
    }
    server->Hover(file, Lsp->PositionOf(*e, e->CurPtr), [this](std::string text) {
        while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
        if (text.empty()) {
            Say("Nothing known about the name here");
            return;
        }
        TMessageStatusLine* s = Status();
        const size_t width = s ? static_cast<size_t>(std::max(s->Size.X - 2, 0)) : 0;
        // Its lines on one, where that fits the status line.
        std::string line;
        for (size_t at = 0; at <= text.size();) {
            const size_t end = std::min(text.find('\n', at), text.size());
            if (end > at) line += (line.empty() ? "" : "  ") + text.substr(at, end - at);
            at = end + 1;
        }
        if (line.size() <= width) {
            Say(line);
            return;
        }
        // Longer: a box, once the server's answer is done with.
        LspHoverText = text;
        TEvent ev;
        ev.What = evCommand;
        ev.Message.Command = cmLspHoverBox;
        PutEvent(ev);
    });
}

void TTOLVE::LspDescriptors(std::vector<int>& fds) const {
    for (const TLspClient* c : LspClients)
        for (int fd : c->Descriptors()) fds.push_back(fd);
}

bool TTOLVE::LspWritePending() const {
    return std::any_of(LspClients.begin(), LspClients.end(),
                       [](const TLspClient* c) { return c->WriteDescriptor() >= 0; });
}
