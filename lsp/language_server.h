// What the editor side needs of a language server (clangd), as an interface,
// so that the windows can be tested against a fake. Positions are 0-based
// lines and byte columns within the line's UTF-8 (the client asks clangd
// for UTF-8 offsets). Nothing here blocks: requests are answered through
// their handler from Service(), in the event loop, or never (the server
// went away: the handler is dropped, never called with a made-up answer).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct TLspPosition {
    int Line = 0;
    int Column = 0;  // bytes from the line's start
    friend bool operator==(const TLspPosition&, const TLspPosition&) = default;
};

struct TLspRange {
    TLspPosition Start, End;
    friend bool operator==(const TLspRange&, const TLspRange&) = default;
};

struct TLspDiagnostic {
    TLspRange Range;
    enum class TSeverity : uint8_t { Error = 1, Warning = 2, Information = 3, Hint = 4 };
    TSeverity Severity = TSeverity::Error;
    std::string Message;  // "implicit declaration of function 'undefined_fn'"
    friend bool operator==(const TLspDiagnostic&, const TLspDiagnostic&) = default;
};

struct TLspLocation {
    std::string File;  // absolute path
    TLspRange Range;
    friend bool operator==(const TLspLocation&, const TLspLocation&) = default;
};

struct TLspCompletion {
    std::string Label;   // as the list shows it: "UCSR0A", "uart_put(char c)"
    std::string Insert;  // what goes into the text in place of the word typed so far
    std::string Detail;  // a type or a signature: "volatile uint8_t", "void"
    enum class TKind : uint8_t { Other, Variable, Function, Field, Macro, Type, Keyword } Kind =
        TKind::Other;
    friend bool operator==(const TLspCompletion&, const TLspCompletion&) = default;
};

// An edit of a document, in the text as it was just before it: the bytes of
// Range were replaced by Text.
struct TLspEdit {
    TLspRange Range;
    std::string Text;
    friend bool operator==(const TLspEdit&, const TLspEdit&) = default;
};

class TLanguageServerObserver {
public:
    virtual ~TLanguageServerObserver() = default;
    // The server's diagnostics for a file replace the ones it had.
    virtual void LspDiagnostics(const std::string& file, const std::vector<TLspDiagnostic>& all) = 0;
    // One line for the status line: the server is off and why ("clangd is
    // not installed: install clangd-14"), it was restarted, it ended.
    virtual void LspStatus(const std::string& message) = 0;
};

class TLanguageServer {
public:
    virtual ~TLanguageServer() = default;
    // Whether requests can go out now (started and not given up).
    virtual bool Ready() const = 0;

    // The documents: opened with their whole text, then changed edit by
    // edit (in order, each against the text as the edits before it left
    // it), closed when the window goes.
    virtual void Open(const std::string& file, const std::string& text) = 0;
    virtual void Change(const std::string& file, const std::vector<TLspEdit>& edits) = 0;
    virtual void Close(const std::string& file) = 0;

    virtual void Complete(const std::string& file, TLspPosition at,
                          std::function<void(std::vector<TLspCompletion>)> done) = 0;
    virtual void Definition(const std::string& file, TLspPosition at,
                            std::function<void(std::vector<TLspLocation>)> done) = 0;
    virtual void Declaration(const std::string& file, TLspPosition at,
                             std::function<void(std::vector<TLspLocation>)> done) = 0;
    virtual void References(const std::string& file, TLspPosition at,
                            std::function<void(std::vector<TLspLocation>)> done) = 0;
    // The type and value of the name there, as plain text lines; empty: none.
    virtual void Hover(const std::string& file, TLspPosition at,
                       std::function<void(std::string)> done) = 0;
    // The call's signature with the current parameter marked, one line:
    // "void uart_put(char c, [uint8_t port])"; empty: not in a call.
    virtual void Signature(const std::string& file, TLspPosition at,
                           std::function<void(std::string)> done) = 0;
};
