// The language server in the whole application, with a fake server: the C
// files opened are told to it, its diagnostics show in the text, in the
// margin, in the status line on their line and in the Output window's list,
// where Alt+F8 reaches them after the build's lines.
#include <memory>
#include <string>
#include <vector>

#include "app/view/lsp_session.h"
#include "app_folder_test.h"
#include "editor/file_editor.h"
#include "fake_language_server.h"
#include "tui/app/desktop.h"

namespace {

using namespace app_test;

void PressKey(TTOLVE& app, uint16_t key) {
    TEvent ev;
    ev.What = evKeyDown;
    ev.KeyDown.KeyCode = key;
    app.HandleEvent(ev);
    TEvent next;
    app.GetEvent(next);
    if (next.What != evNothing) app.HandleEvent(next);
}

class LspAppTest : public TAppFolderTest {
protected:
    void SetUp() override {
        TAppFolderTest::SetUp();
        App->LspServerMaker = [this](
                                  const std::string& root,
                                  TLanguageServerObserver& o) -> std::unique_ptr<TLanguageServer> {
            Roots.push_back(root);
            Observer = &o;
            auto s = std::make_unique<TFakeLanguageServer>();
            Server = s.get();
            return s;
        };
    }
    std::string StatusRow() {
        App->Flush();
        return Term.Row(24);
    }
    std::string Path(const std::string& name) const { return (Dir / name).string(); }
    TLspDiagnostic Error(int line, int from, int to, std::string text) const {
        return {{{line, from}, {line, to}}, TLspDiagnostic::TSeverity::Error, std::move(text)};
    }

    std::vector<std::string> Roots;
    TLanguageServerObserver* Observer = nullptr;
    TFakeLanguageServer* Server = nullptr;
    const std::string Source = "int main(void) {\n  undefined_fn();\n  return 0;\n}\n";
};

TEST_F(LspAppTest, DiagnosticsShowInTheTextTheMarginTheStatusLineAndTheList) {
    Write("a.c", Source);
    Write("notes.txt", "text\n");
    OpenAsItIs("notes.txt");
    TEditWindow* w = OpenAsItIs("a.c");
    ASSERT_NE(w, nullptr);
    App->Idle();
    ASSERT_NE(Server, nullptr);
    EXPECT_EQ(Roots, (std::vector<std::string>{Dir.string()}));
    EXPECT_EQ(Server->Log, (std::vector<std::string>{"open " + Path("a.c")}));
    EXPECT_EQ(Server->Texts[Path("a.c")], Source);

    Observer->LspDiagnostics(Path("a.c"),
                             {Error(1, 2, 14, "implicit declaration of function 'undefined_fn'")});
    App->Idle();
    App->Flush();
    // Line 2 of the text is screen row 3; the margin takes columns 1 and 2.
    ASSERT_TRUE(w->MarginShown());
    EXPECT_EQ(Term.CharAt(1, 3), 'E');
    EXPECT_EQ(Term.Row(3).substr(3, 16), "  undefined_fn()");
    EXPECT_EQ(Term.AttrAt(5, 3) & 0xF0, TEditor::ErrorBack);
    EXPECT_EQ(Term.AttrAt(16, 3) & 0xF0, TEditor::ErrorBack);
    EXPECT_NE(Term.AttrAt(17, 3) & 0xF0, TEditor::ErrorBack);
    EXPECT_EQ(StatusRow().find("implicit"), std::string::npos) << "the cursor is on line 1";

    // On the line: the status line says it; off it again: gone.
    w->Editor->SetCurPtr(w->Editor->LineMove(0, 1), 0);
    App->Idle();
    EXPECT_NE(StatusRow().find("error: implicit declaration of function 'undefined_fn'"),
              std::string::npos)
        << StatusRow();
    w->Editor->SetCurPtr(0, 0);
    App->Idle();
    EXPECT_EQ(StatusRow().find("implicit"), std::string::npos) << StatusRow();

    // The list: after the lines there were (blanks at their end dropped),
    // which stay.
    const std::string line =
        Path("a.c") + ":2:3: error: implicit declaration of function 'undefined_fn'";
    ASSERT_GE(LineCount, 2);
    EXPECT_EQ(Lines[0], "Systeminformations");
    EXPECT_EQ(Shown(), (Strings{"Systeminformations", line}));
    // A new publish for the file takes the place of its lines.
    Observer->LspDiagnostics(Path("a.c"), {Error(2, 2, 8, "first"), Error(1, 2, 14, "second")});
    EXPECT_EQ(Shown(), (Strings{"Systeminformations", Path("a.c") + ":3:3: error: first",
                                Path("a.c") + ":2:3: error: second"}));

    // Alt+F8 steps to them.
    PressKey(*App, kbAltF8);
    EXPECT_EQ(w->Editor->CurPos.Y, 2);
    EXPECT_EQ(w->Editor->CurPos.X, 2);
    PressKey(*App, kbAltF8);
    EXPECT_EQ(w->Editor->CurPos.Y, 1);
}

TEST_F(LspAppTest, TypingReachesTheServerAfterAPauseAndClosingTellsIt) {
    Write("a.c", Source);
    TEditWindow* w = OpenAsItIs("a.c");
    App->Idle();
    ASSERT_NE(Server, nullptr);
    w->Editor->SetCurPtr(w->Editor->LineMove(0, 2), 0);
    for (char c : std::string("  int x;\n")) PressKey(*App, static_cast<uint8_t>(c));
    App->Idle();
    EXPECT_EQ(Server->Texts[Path("a.c")], Source) << "sent only once typing pauses";
    ASSERT_TRUE(App->Lsp->Flush(*w->Editor));
    std::string text;
    for (uint32_t p = 0; p < w->Editor->BufLen; ++p)
        text.push_back(static_cast<char>(w->Editor->BufChar(p)));
    EXPECT_EQ(Server->Texts[Path("a.c")], text);
    EXPECT_NE(text, Source);

    w->Editor->Modified = false;  // no question on closing
    w->Close();
    App->Idle();
    EXPECT_EQ(Server->Log.back(), "close " + Path("a.c"));
}

}  // namespace
