// A language server for tests: it keeps the text of each open document by
// applying the edits as the real one does (lines end at LF), logs what it
// was told, and answers requests from canned replies when the test calls
// Answer.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "lsp/language_server.h"

class TFakeLanguageServer : public TLanguageServer {
public:
    bool IsReady = true;
    std::map<std::string, std::string> Texts;  // the open documents
    std::vector<std::string> Log;              // "open f", "change f 2", "close f"
    bool OutOfText = false;                    // an edit's range left the text
    std::vector<TLspCompletion> Completions;   // what Complete answers
    std::string HoverText, SignatureText;
    std::vector<std::function<void()>> Pending;  // answers not yet given
    std::vector<TLspPosition> Asked;             // positions of the requests

    bool Ready() const override { return IsReady; }
    void Open(const std::string& file, const std::string& text) override {
        Texts[file] = text;
        Log.push_back("open " + file);
    }
    void Change(const std::string& file, const std::vector<TLspEdit>& edits) override {
        Log.push_back("change " + file + " " + std::to_string(edits.size()));
        std::string& t = Texts[file];
        for (const TLspEdit& e : edits) {
            const size_t a = Offset(t, e.Range.Start), b = Offset(t, e.Range.End);
            if (b < a) {
                OutOfText = true;
                return;
            }
            t.replace(a, b - a, e.Text);
        }
    }
    void Close(const std::string& file) override {
        Texts.erase(file);
        Log.push_back("close " + file);
    }
    void Complete(const std::string&, TLspPosition at,
                  std::function<void(std::vector<TLspCompletion>)> done) override {
        Asked.push_back(at);
        Pending.push_back([this, done] { done(Completions); });
    }
    void Definition(const std::string&, TLspPosition,
                    std::function<void(std::vector<TLspLocation>)>) override {}
    void Declaration(const std::string&, TLspPosition,
                     std::function<void(std::vector<TLspLocation>)>) override {}
    void References(const std::string&, TLspPosition,
                    std::function<void(std::vector<TLspLocation>)>) override {}
    void Hover(const std::string&, TLspPosition at,
               std::function<void(std::string)> done) override {
        Asked.push_back(at);
        Pending.push_back([this, done] { done(HoverText); });
    }
    void Signature(const std::string&, TLspPosition at,
                   std::function<void(std::string)> done) override {
        Asked.push_back(at);
        Pending.push_back([this, done] { done(SignatureText); });
    }
    // Gives every pending answer, as Service would.
    void Answer() {
        auto now = std::move(Pending);
        Pending.clear();
        for (auto& f : now) f();
    }

private:
    size_t Offset(const std::string& t, TLspPosition p) {
        size_t at = 0;
        for (int l = 0; l < p.Line; ++l) {
            const size_t nl = t.find('\n', at);
            if (nl == std::string::npos) {
                OutOfText = true;
                return t.size();
            }
            at = nl + 1;
        }
        const size_t end = std::min(t.find('\n', at), t.size());
        if (at + static_cast<size_t>(p.Column) > end) OutOfText = true;
        return std::min(at + static_cast<size_t>(p.Column), end);
    }
};
