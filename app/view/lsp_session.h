// The language servers of the open C files, as the IDE keeps them: one
// server per project folder (or per folder without a project), made when
// the first C file of it opens and ended with the session. Each editor's
// edits are queued on the key path (TLspEditQueue) and sent from the idle
// work once typing pauses, or at once before a request about the text.
// Diagnostics come back as notes in the editors of their file.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/view/lsp_document.h"
#include "editor/editor.h"
#include "lsp/language_server.h"

class TLspSession : public TLanguageServerObserver {
public:
    using TClock = std::chrono::steady_clock;
    // Makes the server for a folder; null when there can be none (the
    // server program is missing: it says so through Observer first).
    using TServerMaker = std::function<std::unique_ptr<TLanguageServer>(
        const std::string& root, TLanguageServerObserver& observer)>;
    // How long typing must pause before its edits go out.
    static constexpr std::chrono::milliseconds Pause{150};

    explicit TLspSession(TServerMaker make);
    ~TLspSession() override;
    TLspSession(const TLspSession&) = delete;
    TLspSession& operator=(const TLspSession&) = delete;

    // An editor window the server should know of now: the editor (valid for
    // this call), its AppTag (not 0), which tells it apart from every other
    // editor ever open, its file (absolute) and the folder whose server it belongs to.
    struct TOpenFile {
        TEditor* Editor = nullptr;
        uint64_t Tag = 0;
        std::string File;
        std::string Root;
    };
    // Whether a file of that name is one the server reads (.c, .h, .cpp).
    static bool IsSourceName(const std::string& file);

    // The idle work: editors not seen before are opened (C files only),
    // those gone or renamed closed (and the new name opened), texts
    // replaced opened anew, and queued edits sent once typing has paused
    // for Pause.
    void Idle(const std::vector<TOpenFile>& open, TClock::time_point now);
    // When the idle work next has edits to send (max() when none).
    TClock::time_point NextDue() const;
    // Sends the editor's queued edits now (before a request about it);
    // false when its file has no server that is ready.
    bool Flush(const TEditor& editor);
    // The server and file of the editor, for requests; null when none.
    TLanguageServer* ServerOf(const TEditor& editor, std::string* file = nullptr);
    // Server positions <-> offsets in the editor's text, through the copy
    // the server has (queued edits sent first).
    TLspPosition PositionOf(const TEditor& editor, uint32_t offset);
    uint32_t OffsetOf(const TEditor& editor, TLspPosition at);

    // The diagnostics last published for a file (none: empty).
    const std::vector<TLspDiagnostic>& DiagnosticsOf(const std::string& file) const;
    // Files whose diagnostics changed, for the message list; a file's
    // entry replaces its earlier one.
    std::function<void(const std::string& file)> OnDiagnostics;
    // A line for the status line (each distinct one once).
    std::function<void(const std::string& message)> OnStatus;

    // TLanguageServerObserver.
    void LspDiagnostics(const std::string& file, const std::vector<TLspDiagnostic>& all) override;
    void LspStatus(const std::string& message) override;

    // Whether any server was made (the app then serves them in its idle).
    bool AnyServer() const;

private:
    // What the editor's hooks write to: outlives neither side's surprise
    // (the editor may go first, or this session).
    struct TShared {
        TLspEditQueue Queue;
        bool Replaced = false;
    };
    struct TLink {
        TEditor* Editor = nullptr;  // valid while its tag is among the open ones
        std::string File, Root;
        std::shared_ptr<TShared> Shared;
        TLspDocument Doc;
        uint64_t SeenChanges = 0;
        TClock::time_point LastEdit{};
    };
    TLanguageServer* ServerFor(const std::string& root);
    void OpenLink(TLink& link, TEditor& editor);
    void CloseLink(TLink& link);
    void Send(TLink& link);
    void ApplyNotes(TLink& link);
    TLink* LinkOf(const TEditor& editor);
    static std::string TextOf(const TEditor& editor);

    TServerMaker Make;
    std::map<std::string, std::unique_ptr<TLanguageServer>> Servers;  // null: none to be had
    std::map<uint64_t, TLink> Links;
    std::map<std::string, std::vector<TLspDiagnostic>> Diagnostics;
    std::set<std::string> StatusShown;
};
