// The client of clangd: one server process for a project or a folder,
// spoken to over its pipes in JSON-RPC. Everything goes through the event
// loop: the calls only queue messages, Service() writes what the pipe
// takes, reads what came and calls the handlers. clangd that ends by
// itself is started once more (the open documents are opened again in
// it); the second time the client gives up and says so.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "lsp/language_server.h"

struct TLspClientConfig {
    // Tried in order, each looked for on PATH.
    std::vector<std::string> Programs = {"clangd-14", "clangd"};
    // Where compile_commands.json is; empty: clangd looks beside the files.
    std::string CompileCommandsDir;
    // The workspace root told to the server; empty: none.
    std::string RootDir;
    // Arguments after the ones the client passes itself.
    std::vector<std::string> ExtraArgs;
};

class TLspClient final : public TLanguageServer {
public:
    TLspClient(TLanguageServerObserver& observer, TLspClientConfig config);
    // Asks clangd to end and, if it does not at once, ends its process group.
    ~TLspClient() override;
    TLspClient(const TLspClient&) = delete;
    TLspClient& operator=(const TLspClient&) = delete;

    // Starts clangd; false (and a status line to the observer) when it
    // cannot be: not installed, or it could not be started.
    bool Start();

    bool Ready() const override;
    void Open(const std::string& file, const std::string& text) override;
    void Change(const std::string& file, const std::vector<TLspEdit>& edits) override;
    void Close(const std::string& file) override;
    void Complete(const std::string& file, TLspPosition at,
                  std::function<void(std::vector<TLspCompletion>)> done) override;
    void Definition(const std::string& file, TLspPosition at,
                    std::function<void(std::vector<TLspLocation>)> done) override;
    void Declaration(const std::string& file, TLspPosition at,
                     std::function<void(std::vector<TLspLocation>)> done) override;
    void References(const std::string& file, TLspPosition at,
                    std::function<void(std::vector<TLspLocation>)> done) override;
    void Hover(const std::string& file, TLspPosition at,
               std::function<void(std::string)> done) override;
    void Signature(const std::string& file, TLspPosition at,
                   std::function<void(std::string)> done) override;

    // For the event loop: readable when the server has written.
    std::vector<int> Descriptors() const;
    // Writable when messages wait for room in the pipe; -1 when none do.
    int WriteDescriptor() const;
    // Writes what waits, reads and handles what came (a bounded amount per
    // call), notices a server that ended. Never blocks.
    void Service();

    // The server's process id, 0 when none runs.
    pid_t ServerPid() const;
    // Whether the server said it speaks UTF-8 columns (else UTF-16 ones
    // are converted both ways).
    bool Utf8() const;
    // The text the client holds for an open document (as clangd has it).
    const std::string* DocumentText(const std::string& file) const;

private:
    struct TImpl;
    std::unique_ptr<TImpl> Impl;
};

// The first of programs found on PATH, as a full path; empty: none is.
std::string FindOnPath(const std::vector<std::string>& programs);

// Applies one edit to text (positions past a line's end or the text's end
// are clamped to it); the range as applied is put back into edit.
void ApplyLspEdit(std::string& text, TLspEdit& edit);
