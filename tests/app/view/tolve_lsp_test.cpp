// The language server in the whole application, with a fake server: the C
// files opened are told to it, its diagnostics show in the text, in the
// margin, in the status line on their line and in the Output window's list,
// where Alt+F8 reaches them after the build's lines.
#include <memory>
#include <string>
#include <vector>

#include "app/view/commands.h"
#include "app/view/completion_list.h"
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

    // All mended: the notes and their lines go, the margin stays (the text
    // does not jump sideways).
    Observer->LspDiagnostics(Path("a.c"), {});
    EXPECT_FALSE(w->Editor->HasTextNotes());
    EXPECT_TRUE(w->MarginShown());
    EXPECT_EQ(Shown(), (Strings{"Systeminformations"}));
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

namespace {

// Keys as the event loop hands them on: the language server's look first.
void Type(TTOLVE& app, uint16_t key) {
    TEvent ev;
    ev.What = evKeyDown;
    ev.KeyDown.KeyCode = key;
    if (!app.LspEvent(ev)) {
        app.HandleEvent(ev);
        TEvent next;
        app.GetEvent(next);
        if (next.What != evNothing) app.HandleEvent(next);
    }
    app.Idle();
}

class LspCompletionTest : public LspAppTest {
protected:
    void SetUp() override {
        LspAppTest::SetUp();
        Write("a.c", "int main(void) {\n  \n}\n");
        W = OpenAsItIs("a.c");
        ASSERT_NE(W, nullptr);
        App->Idle();
        ASSERT_NE(Server, nullptr);
        W->Editor->SetCurPtr(W->Editor->LineMove(0, 1) + 2, 0);
        Server->Completions = {
            {"UCSR0A", "UCSR0A", "volatile uint8_t", TLspCompletion::TKind::Macro},
            {"UCSR0B", "UCSR0B", "volatile uint8_t", TLspCompletion::TKind::Macro},
            {"UDR0", "UDR0", "volatile uint8_t", TLspCompletion::TKind::Macro},
            {"ucsr_reset(void)", "ucsr_reset", "void", TLspCompletion::TKind::Function}};
    }
    void TypeText(const std::string& s) {
        for (char c : s) Type(*App, static_cast<uint8_t>(c));
    }
    std::string Line2() const {
        const TFileEditor& e = *W->Editor;
        const uint32_t a = e.LineMove(0, 1);
        std::string s;
        for (uint32_t p = a; p < e.LineEnd(a); ++p) s.push_back(static_cast<char>(e.BufChar(p)));
        return s;
    }
    std::string StatusRow() {
        App->Flush();
        return Term.Row(24);
    }
    TEditWindow* W = nullptr;
};

TEST_F(LspCompletionTest, CtrlSpaceListsFilteredItemsThatTypingNarrowsAndEnterInserts) {
    SettingsExt.AutoComplete = false;
    TypeText("uc");
    Type(*App, kbCtrlSpace);
    ASSERT_EQ(Server->Asked.size(), 1u);
    EXPECT_EQ(Server->Asked[0], (TLspPosition{1, 4}));
    EXPECT_EQ(Server->Texts[Path("a.c")], "int main(void) {\n  uc\n}\n") << "the edits went first";
    EXPECT_EQ(App->Completion, nullptr) << "nothing until the answer";
    Server->Answer();
    ASSERT_NE(App->Completion, nullptr);
    // The exact case first, then the others; UDR0 is not shown.
    EXPECT_EQ(App->Completion->ShownCount(), 3u);
    EXPECT_EQ(App->Completion->Picked()->Label, "ucsr_reset(void)");
    App->Flush();
    const TPoint at = App->Completion->MakeGlobal({1, 0});
    EXPECT_EQ(Term.Row(at.Y).substr(static_cast<size_t>(at.X), 16), "ucsr_reset(void)");
    EXPECT_EQ(at.Y, 4) << "on the row below the cursor's";

    // Typing goes on into the text and narrows the list.
    TypeText("SR0");
    EXPECT_EQ(Line2(), "  ucSR0");
    ASSERT_NE(App->Completion, nullptr);
    EXPECT_EQ(App->Completion->ShownCount(), 2u);
    Type(*App, kbDown);
    Type(*App, kbDown);  // stays on the last
    EXPECT_EQ(Line2(), "  ucSR0") << "the list's keys stay out of the text";
    Type(*App, kbEnter);
    EXPECT_EQ(Line2(), "  UCSR0B");
    EXPECT_EQ(App->Completion, nullptr);
    // One undo step takes the insertion back to what was typed.
    Type(*App, kbCtrlU);
    EXPECT_EQ(Line2(), "  ucSR0");
}

TEST_F(LspCompletionTest, EscMovingAwayOrNoMatchCloseTheList) {
    SettingsExt.AutoComplete = false;
    const struct {
        const char* Name;
        std::vector<uint16_t> Keys;
        const char* Line;
    } Cases[] = {
        {"Esc", {kbEsc}, "  U"},
        {"the cursor leaves the word", {kbHome}, "  U"},
        {"a character no item has", {'x'}, "  Ux"},
        {"a character that ends the name", {' '}, "  U "},
    };
    for (const auto& c : Cases) {
        SCOPED_TRACE(c.Name);
        W->Editor->SetSelect(W->Editor->LineMove(0, 1),
                             W->Editor->LineEnd(W->Editor->LineMove(0, 1)), false);
        W->Editor->InsertText("  U", 3, false);
        App->Idle();
        Type(*App, kbCtrlSpace);
        Server->Answer();
        ASSERT_NE(App->Completion, nullptr);
        for (uint16_t k : c.Keys) Type(*App, k);
        EXPECT_EQ(App->Completion, nullptr);
        EXPECT_EQ(Line2(), c.Line);
    }
}

TEST_F(LspCompletionTest, TheListOpensByItselfAfterAMemberAccessOrThreeLetters) {
    TypeText("UC");
    EXPECT_TRUE(Server->Asked.empty());
    TypeText("S");
    EXPECT_EQ(Server->Asked.size(), 1u) << "the third letter";
    Server->Answer();
    ASSERT_NE(App->Completion, nullptr);
    TypeText("R");  // filters, asks nothing more
    EXPECT_EQ(Server->Asked.size(), 1u);
    Type(*App, kbEsc);

    TypeText(" p->");
    EXPECT_EQ(Server->Asked.size(), 2u) << "after ->";
    TypeText(";s.");
    EXPECT_EQ(Server->Asked.size(), 3u) << "after .";
    TypeText(" 123");
    EXPECT_EQ(Server->Asked.size(), 3u) << "a number is no name";

    // Keys faster than the idle (typed ahead): the name is asked for once.
    Type(*App, ' ');
    for (char c : std::string("PORTB")) {
        TEvent ev;
        ev.What = evKeyDown;
        ev.KeyDown.KeyCode = static_cast<uint8_t>(c);
        App->LspEvent(ev);
        App->HandleEvent(ev);
    }
    App->Idle();
    EXPECT_EQ(Server->Asked.size(), 4u);
    EXPECT_EQ(Server->Asked.back(), (TLspPosition{1, 23}));  // after "PORTB"
    App->Idle();
    Type(*App, 'x');
    EXPECT_EQ(Server->Asked.size(), 4u);

    // The setting off: only Ctrl+Space opens it.
    App->LspCommand(cmLspAutoComplete);
    EXPECT_FALSE(SettingsExt.AutoComplete);
    TypeText(" abcd.");
    EXPECT_EQ(Server->Asked.size(), 4u);
}

TEST_F(LspCompletionTest, AMouseDoubleClickPicksAnItem) {
    SettingsExt.AutoComplete = false;
    TypeText("UCSR");
    Type(*App, kbCtrlSpace);
    Server->Answer();
    ASSERT_NE(App->Completion, nullptr);
    const TPoint second = App->Completion->MakeGlobal({2, 1});
    TEvent click;
    click.What = evMouseDown;
    click.Mouse.Where = second;
    click.Mouse.Buttons = mbLeftButton;
    App->HandleEvent(click);
    EXPECT_EQ(App->Completion->Current(), 1);
    click.What = evMouseDown;  // the list took the first one
    click.Mouse.Double = true;
    App->HandleEvent(click);
    TEvent next;
    App->GetEvent(next);
    if (next.What != evNothing) App->HandleEvent(next);
    EXPECT_EQ(Line2(), "  UCSR0B");
    EXPECT_EQ(App->Completion, nullptr);
}

TEST_F(LspCompletionTest, TheSignatureWhileInACallAndTheTypeOfTheNameOnShiftF1) {
    SettingsExt.AutoComplete = false;
    Server->SignatureText = "void uart_put(char c, [uint8_t port])";
    TypeText("uart_put(");
    ASSERT_EQ(Server->Asked.size(), 1u);
    EXPECT_EQ(Server->Asked[0], (TLspPosition{1, 11}));
    Server->Answer();
    EXPECT_NE(StatusRow().find("void uart_put(char c, [uint8_t port])"), std::string::npos)
        << StatusRow();
    // Typing the arguments keeps it there; out of the call it goes.
    TypeText("'a'");
    Server->Answer();
    EXPECT_NE(StatusRow().find("uart_put"), std::string::npos) << StatusRow();
    Server->SignatureText.clear();
    TypeText(")");
    Server->Answer();
    EXPECT_EQ(StatusRow().find("uart_put"), std::string::npos) << StatusRow();

    // The hover's lines on one where they fit the status line.
    Server->HoverText = "macro UCSR0A\n\n#define UCSR0A _SFR_MEM8(0xC0)\n";
    Type(*App, kbShiftF1);
    Server->Answer();
    EXPECT_NE(StatusRow().find(" macro UCSR0A  #define UCSR0A _SFR_MEM8(0xC0) "), std::string::npos)
        << StatusRow();
}

TEST_F(LspCompletionTest, WithoutAServerCtrlSpaceSaysWhatIsMissing) {
    App->Lsp->Idle({}, TLspSession::TClock::now());  // the window's document closed
    Type(*App, kbCtrlSpace);
    EXPECT_NE(StatusRow().find("clangd-14"), std::string::npos) << StatusRow();
}

}  // namespace
