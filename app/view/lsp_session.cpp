/*
 * Keeps language servers in step with the open editors. Hooks on each editor put its edits in a
 * shared queue; Idle opens and closes documents and sends a queue once typing has paused. Requests
 * that need exact positions call Flush first, so the document copy matches the editor. Diagnostics
 * come back through LspDiagnostics, are kept by file name and become notes in the editors showing
 * that file. Links are keyed by the editor's tag, servers by root.
 */
#include "app/view/lsp_session.h"

#include <algorithm>

TLspSession::TLspSession(TServerMaker make) : Make(std::move(make)) {}

TLspSession::~TLspSession() {
    // The editors may stay a moment longer: their hooks write into shared
    // queues that nobody reads any more.
    for (auto& [tag, link] : Links) link.Shared->Queue.Clear();
}

bool TLspSession::IsSourceName(const std::string& file) {
    const size_t dot = file.rfind('.');
    // The dot must be in the last path part: "src.c/readme" is refused. The extension compares
    // with case, so "MAIN.C" is refused too.
    if (dot == std::string::npos || file.find('/', dot) != std::string::npos) return false;
    const std::string ext = file.substr(dot + 1);
    return ext == "c" || ext == "h" || ext == "cpp";
}

std::string TLspSession::TextOf(const TEditor& editor) {
    std::string text;
    text.reserve(editor.BufLen);
    // The two sides of the gap, read straight.
    const uint8_t* data = editor.Buffer.Data();
    // BufLen leaves the gap out. With CurPtr 3, GapLen 100 and BufLen 10, this takes 3 bytes, then
    // 7 from index 103.
    text.append(reinterpret_cast<const char*>(data), editor.CurPtr);
    text.append(reinterpret_cast<const char*>(data + editor.CurPtr + editor.GapLen),
                editor.BufLen - editor.CurPtr);
    return text;
}

TLanguageServer* TLspSession::ServerFor(const std::string& root) {
    auto it = Servers.find(root);
    // A null result is stored too, so a server that could not be made is not tried again for that
    // root.
    if (it == Servers.end()) it = Servers.emplace(root, Make ? Make(root, *this) : nullptr).first;
    return it->second.get();
}

bool TLspSession::AnyServer() const {
    return std::any_of(Servers.begin(), Servers.end(),
                       [](const auto& s) { return s.second != nullptr; });
}

void TLspSession::OpenLink(TLink& link, TEditor& editor) {
    link.Editor = &editor;
    // The whole text is read just below, so edits still queued are already in it and would be
    // applied twice.
    link.Shared->Queue.Clear();
    link.Shared->Replaced = false;
    link.Doc.Reset(TextOf(editor));
    link.SeenChanges = editor.Changes;
    if (TLanguageServer* server = ServerFor(link.Root)) server->Open(link.File, link.Doc.Text());
    // Diagnostics already known for the file (another window of it).
    if (Diagnostics.count(link.File)) ApplyNotes(link);
}

void TLspSession::CloseLink(TLink& link) {
    if (TLanguageServer* server = ServerFor(link.Root)) server->Close(link.File);
}

void TLspSession::Idle(const std::vector<TOpenFile>& open, TClock::time_point now) {
    std::set<uint64_t> alive;
    for (const TOpenFile& f : open) {
        // A file skipped here is not marked alive, so a link it had is dropped in the last loop.
        if (!f.Editor || !IsSourceName(f.File)) continue;
        alive.insert(f.Tag);
        auto it = Links.find(f.Tag);
        if (it == Links.end()) {
            TLink& link = Links[f.Tag];
            link.File = f.File;
            link.Root = f.Root;
            link.Shared = std::make_shared<TShared>();
            TEditor* editor = f.Editor;
            // The hooks hold their own share of the queue and refer to neither the link nor the
            // session, so they can outlive both.
            std::shared_ptr<TShared> shared = link.Shared;
            // Reads the inserted bytes back from the buffer, so the editor must call this after
            // the change is made.
            editor->OnEdited = [editor, shared](uint32_t pos, uint32_t removed, uint32_t inserted) {
                std::string bytes(inserted, '\0');
                for (uint32_t i = 0; i < inserted; ++i)
                    bytes[i] = static_cast<char>(editor->BufChar(pos + i));
                shared->Queue.Record(pos, removed, bytes);
            };
            editor->OnReplaced = [shared] {
                // Queued offsets belong to the old text and mean nothing in the new one.
                shared->Queue.Clear();
                shared->Replaced = true;
            };
            OpenLink(link, *editor);
            continue;
        }
        TLink& link = it->second;
        link.Editor = f.Editor;
        if (link.File != f.File || link.Root != f.Root) {
            // Saved under another name: the old document goes, the new opens.
            Send(link);
            CloseLink(link);
            link.File = f.File;
            link.Root = f.Root;
            OpenLink(link, *f.Editor);
            continue;
        }
        if (link.Shared->Replaced) {
            CloseLink(link);
            OpenLink(link, *f.Editor);
            continue;
        }
        // Each newly seen change restarts the pause, counted from the Idle call that noticed it.
        if (f.Editor->Changes != link.SeenChanges) {
            link.SeenChanges = f.Editor->Changes;
            link.LastEdit = now;
        }
        if (!link.Shared->Queue.Empty() && now - link.LastEdit >= Pause) Send(link);
    }
    // Windows closed (or renamed to a file the server does not read).
    for (auto it = Links.begin(); it != Links.end();) {
        if (alive.count(it->first)) {
            ++it;
            continue;
        }
        CloseLink(it->second);
        // The editor is reached through open, not link.Editor, which may point to a window already
        // gone.
        for (const TOpenFile& f : open)
            if (f.Tag == it->first && f.Editor) {
                f.Editor->OnEdited = nullptr;
                f.Editor->OnReplaced = nullptr;
                f.Editor->SetTextNotes({});
            }
        // erase returns the next link, so only the links that stay advance the iterator.
        it = Links.erase(it);
    }
}

// Gives the time when Idle next has edits to send, or max when no queue holds any.
TLspSession::TClock::time_point TLspSession::NextDue() const {
    TClock::time_point due = TClock::time_point::max();
    for (const auto& [tag, link] : Links)
        if (!link.Shared->Queue.Empty()) due = std::min(due, link.LastEdit + Pause);
    return due;
}

void TLspSession::Send(TLink& link) {
    if (link.Shared->Queue.Empty()) return;
    // Drained even when there is no server, so Doc still follows the editor and positions stay
    // right.
    std::vector<TLspEdit> edits = link.Shared->Queue.Drain(link.Doc);
    if (TLanguageServer* server = ServerFor(link.Root)) server->Change(link.File, edits);
}

TLspSession::TLink* TLspSession::LinkOf(const TEditor& editor) {
    // The tag too: a window closed since the last idle may have left its
    // address to a new one.
    const auto it = Links.find(editor.AppTag);
    return it != Links.end() && it->second.Editor == &editor ? &it->second : nullptr;
}

// Brings the server up to date now, without waiting for the pause. False means no link or no ready
// server; with a link, the edits have left the queue either way.
bool TLspSession::Flush(const TEditor& editor) {
    TLink* link = LinkOf(editor);
    if (!link) return false;
    if (link->Shared->Replaced) {
        CloseLink(*link);
        OpenLink(*link, *link->Editor);
    }
    Send(*link);
    TLanguageServer* server = ServerFor(link->Root);
    return server && server->Ready();
}

// May be null even for a linked editor; file is written only when there is a link.
TLanguageServer* TLspSession::ServerOf(const TEditor& editor, std::string* file) {
    TLink* link = LinkOf(editor);
    if (!link) return nullptr;
    if (file) *file = link->File;
    return ServerFor(link->Root);
}

TLspPosition TLspSession::PositionOf(const TEditor& editor, uint32_t offset) {
    Flush(editor);
    TLink* link = LinkOf(editor);
    return link ? link->Doc.PositionOf(offset) : TLspPosition{};
}

uint32_t TLspSession::OffsetOf(const TEditor& editor, TLspPosition at) {
    Flush(editor);
    TLink* link = LinkOf(editor);
    // Held to BufLen as well, so the result fits the editor's buffer; an editor without a link
    // gives 0.
    return link ? std::min(link->Doc.OffsetOf(at), editor.BufLen) : 0;
}

const std::vector<TLspDiagnostic>& TLspSession::DiagnosticsOf(const std::string& file) const {
    // Static, so the reference returned for an unknown file stays valid.
    static const std::vector<TLspDiagnostic> none;
    const auto it = Diagnostics.find(file);
    return it == Diagnostics.end() ? none : it->second;
}

void TLspSession::ApplyNotes(TLink& link) {
    // The ranges are in the text the server had; sent edits since then
    // leave them a little off until the next publish, never out of the text.
    Send(link);
    std::vector<TEditor::TTextNote> notes;
    for (const TLspDiagnostic& d : DiagnosticsOf(link.File)) {
        if (d.Severity != TLspDiagnostic::TSeverity::Error &&
            d.Severity != TLspDiagnostic::TSeverity::Warning)
            continue;
        const uint32_t a = link.Doc.OffsetOf(d.Range.Start);
        // An end before the start becomes an empty range at the start.
        const uint32_t b = std::max(a, link.Doc.OffsetOf(d.Range.End));
        notes.push_back({a, b, d.Severity == TLspDiagnostic::TSeverity::Error, d.Message});
    }
    link.Editor->SetTextNotes(notes);
}

void TLspSession::LspDiagnostics(const std::string& file, const std::vector<TLspDiagnostic>& all) {
    // Kept even when no window shows the file; OpenLink applies it when one opens.
    Diagnostics[file] = all;
    for (auto& [tag, link] : Links)
        if (link.File == file && link.Editor) ApplyNotes(link);
    if (OnDiagnostics) OnDiagnostics(file);
}

void TLspSession::LspStatus(const std::string& message) {
    // insert reports false for a text already in the set, so each message is passed on at most
    // once per session.
    if (message.empty() || !StatusShown.insert(message).second) return;
    if (OnStatus) OnStatus(message);
}
