// The servers of the open C files: made per folder, told of the windows
// that open, change name, get a new text or close; edits sent once typing
// pauses (or at once before a request); diagnostics put into the editors.
#include "app/view/lsp_session.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "fake_language_server.h"
#include "tui/widgets/view_test_util.h"

namespace {

using namespace std::chrono_literals;

class LspSessionTest : public ::testing::Test {
protected:
    LspSessionTest() {
        Session.OnDiagnostics = [this](const std::string& f) { Published.push_back(f); };
        Session.OnStatus = [this](const std::string& m) { Status.push_back(m); };
    }
    TEditor& NewEditor(const std::string& text, uint64_t tag) {
        auto e = std::make_unique<TEditor>(TRect(0, 0, 40, 10), nullptr, nullptr, nullptr, 0);
        e->AppTag = tag;
        e->InsertText(text.data(), static_cast<uint32_t>(text.size()), false);
        Editors.push_back(std::move(e));
        return *Editors.back();
    }
    static std::string TextOf(const TEditor& e) {
        std::string s;
        for (uint32_t p = 0; p < e.BufLen; ++p) s.push_back(static_cast<char>(e.BufChar(p)));
        return s;
    }
    void Idle(const std::vector<TLspSession::TOpenFile>& open) { Session.Idle(open, Now); }

    std::vector<std::unique_ptr<TEditor>> Editors;
    std::map<std::string, TFakeLanguageServer*> Made;  // by folder; null: none to be had
    bool Missing = false;
    TLspSession Session{[this](const std::string& root,
                               TLanguageServerObserver& o) -> std::unique_ptr<TLanguageServer> {
        if (Missing) {
            o.LspStatus("clangd is not installed: install clangd-14");
            Made[root] = nullptr;
            return nullptr;
        }
        auto s = std::make_unique<TFakeLanguageServer>();
        Made[root] = s.get();
        return s;
    }};
    TLspSession::TClock::time_point Now = TLspSession::TClock::time_point{} + 1h;
    std::vector<std::string> Published, Status;
};

TEST_F(LspSessionTest, OneServerPerFolderToldOfWindowsOpeningRenamedAndClosing) {
    TEditor& a = NewEditor("int a;\n", 1);
    TEditor& b = NewEditor("int b;\n", 2);
    TEditor& c = NewEditor("notes\n", 3);
    TEditor& d = NewEditor("int d;\n", 4);
    Idle({{&a, 1, "/p/a.c", "/p"},
          {&b, 2, "/p/b.h", "/p"},
          {&c, 3, "/p/notes.txt", "/p"},
          {&d, 4, "/q/d.cpp", "/q"}});
    ASSERT_EQ(Made.size(), 2u);
    TFakeLanguageServer& p = *Made["/p"];
    EXPECT_EQ(p.Log, (std::vector<std::string>{"open /p/a.c", "open /p/b.h"}));
    EXPECT_EQ(p.Texts["/p/a.c"], "int a;\n");
    EXPECT_EQ(Made["/q"]->Texts["/q/d.cpp"], "int d;\n");
    EXPECT_FALSE(c.OnEdited) << "a text file is no business of the server";

    // Saved under another name; b's window closed; nothing else told twice.
    p.Log.clear();
    Idle({{&a, 1, "/p/main.c", "/p"}, {&d, 4, "/q/d.cpp", "/q"}});
    EXPECT_EQ(p.Log, (std::vector<std::string>{"close /p/a.c", "open /p/main.c", "close /p/b.h"}));
    EXPECT_EQ(p.Texts.size(), 1u);

    // A text read again (the file changed on the disk): Close + Open.
    p.Log.clear();
    const std::string fresh = "int fresh;\n";
    a.SetBufSize(static_cast<uint32_t>(fresh.size()));
    std::memcpy(a.Buffer.Data() + a.BufSize - fresh.size(), fresh.data(), fresh.size());
    a.SetBufLen(static_cast<uint32_t>(fresh.size()));
    Idle({{&a, 1, "/p/main.c", "/p"}, {&d, 4, "/q/d.cpp", "/q"}});
    EXPECT_EQ(p.Log, (std::vector<std::string>{"close /p/main.c", "open /p/main.c"}));
    EXPECT_EQ(p.Texts["/p/main.c"], fresh);

    // Renamed to a file the server does not read: closed, the hooks gone.
    Made["/q"]->Log.clear();
    Idle({{&a, 1, "/p/main.c", "/p"}, {&d, 4, "/q/d.txt", "/q"}});
    EXPECT_EQ(Made["/q"]->Log, (std::vector<std::string>{"close /q/d.cpp"}));
    EXPECT_FALSE(d.OnEdited);
}

TEST_F(LspSessionTest, EditsGoOutWhenTypingPausesOrBeforeARequest) {
    TEditor& a = NewEditor("x\n", 1);
    const std::vector<TLspSession::TOpenFile> open{{&a, 1, "/p/a.c", "/p"}};
    Idle(open);
    TFakeLanguageServer& s = *Made["/p"];
    s.Log.clear();
    EXPECT_EQ(Session.NextDue(), TLspSession::TClock::time_point::max());

    a.SetCurPtr(1, 0);
    a.InsertText("yz", 2, false);
    Idle(open);  // the edit is seen now: it waits for the pause
    EXPECT_TRUE(s.Log.empty());
    EXPECT_EQ(Session.NextDue(), Now + TLspSession::Pause);
    Now += 100ms;
    a.InsertText("\n", 1, false);
    Idle(open);  // more typing: the pause starts again
    Now += 100ms;
    Idle(open);
    EXPECT_TRUE(s.Log.empty());
    Now += 60ms;
    Idle(open);
    // Typing on from where it stood makes one edit.
    EXPECT_EQ(s.Log, (std::vector<std::string>{"change /p/a.c 1"}));
    EXPECT_EQ(s.Texts["/p/a.c"], TextOf(a));

    // A request about the text sends what is queued at once.
    a.InsertText("w", 1, false);
    EXPECT_TRUE(Session.Flush(a));
    EXPECT_EQ(s.Texts["/p/a.c"], TextOf(a));
    EXPECT_EQ(Session.PositionOf(a, a.CurPtr), (TLspPosition{1, 1}));
    EXPECT_EQ(Session.OffsetOf(a, {1, 99}), 5u);  // "xyz\nw|\n"
    EXPECT_EQ(Session.OffsetOf(a, {9, 0}), a.BufLen);
    EXPECT_FALSE(s.OutOfText);
    s.IsReady = false;
    EXPECT_FALSE(Session.Flush(a));
}

TEST_F(LspSessionTest, DiagnosticsBecomeNotesOfEveryWindowOfTheFile) {
    TEditor& a = NewEditor("int main() {\n  undefined_fn();\n}\n", 1);
    Idle({{&a, 1, "/p/a.c", "/p"}});
    Session.LspDiagnostics(
        "/p/a.c", {{{{1, 2}, {1, 14}},
                    TLspDiagnostic::TSeverity::Error,
                    "implicit declaration of function 'undefined_fn'"},
                   {{{0, 4}, {0, 8}}, TLspDiagnostic::TSeverity::Warning, "w"},
                   {{{0, 0}, {0, 1}}, TLspDiagnostic::TSeverity::Hint, "a hint is not shown"},
                   {{{7, 0}, {9, 9}}, TLspDiagnostic::TSeverity::Error, "past the end"}});
    EXPECT_EQ(Published, (std::vector<std::string>{"/p/a.c"}));
    const auto notes = a.TextNotesNow();
    ASSERT_EQ(notes.size(), 3u);
    EXPECT_EQ(notes[0], (TEditor::TTextNote{15, 27, true,
                                            "implicit declaration of function 'undefined_fn'"}));
    EXPECT_EQ(notes[1].Error, false);
    EXPECT_EQ(notes[2].Start, a.BufLen);
    EXPECT_EQ(a.NoteOnLine(16).Message, "implicit declaration of function 'undefined_fn'");

    // A second window of the same file opened later gets them too; a new
    // publish replaces them.
    TEditor& b = NewEditor(TextOf(a), 2);
    Idle({{&a, 1, "/p/a.c", "/p"}, {&b, 2, "/p/a.c", "/p"}});
    EXPECT_EQ(b.TextNotesNow().size(), 3u);
    Session.LspDiagnostics("/p/a.c", {});
    EXPECT_FALSE(a.HasTextNotes());
    EXPECT_FALSE(b.HasTextNotes());
    EXPECT_TRUE(Session.DiagnosticsOf("/p/a.c").empty());
}

TEST_F(LspSessionTest, WithoutTheServerNothingIsSentAndTheReasonShowsOnce) {
    Missing = true;
    TEditor& a = NewEditor("int a;\n", 1);
    TEditor& b = NewEditor("int b;\n", 2);
    TEditor& c = NewEditor("int c;\n", 3);
    Idle({{&a, 1, "/p/a.c", "/p"}, {&b, 2, "/p/b.c", "/p"}, {&c, 3, "/q/c.c", "/q"}});
    a.InsertText("x", 1, false);
    Now += 1s;
    Idle({{&a, 1, "/p/a.c", "/p"}, {&b, 2, "/p/b.c", "/p"}, {&c, 3, "/q/c.c", "/q"}});
    EXPECT_EQ(Status, (std::vector<std::string>{"clangd is not installed: install clangd-14"}));
    EXPECT_FALSE(Session.Flush(a));
    EXPECT_EQ(Session.ServerOf(a), nullptr);
    EXPECT_FALSE(Session.AnyServer());
    EXPECT_EQ(Session.NextDue(), TLspSession::TClock::time_point::max());
}

}  // namespace
