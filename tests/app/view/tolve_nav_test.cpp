// Following names through the language server (a fake one here that
// answers at once), the way back, references in the output window, and
// formatting the front editor's text with clang-format.
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/view/commands.h"
#include "app/view/output_window.h"
#include "app/view/tolve_app.h"
#include "app_folder_test.h"
#include "editor/edit_window.h"
#include "editor/file_editor.h"
#include "lsp/compile_db.h"
#include "lsp/language_server.h"
#include "lsp/lsp_client.h"
#include "toolchain/output_lines.h"
#include "toolchain/project_build.h"
#include "toolchain/real_tools.h"
#include "tui/app/desktop.h"

namespace {

using namespace app_test;

// Answers each request from a table by the place it was asked at
// ("file:line:column", 0-based), with no locations for any other.
class TFakeServer : public TLanguageServer {
public:
    // The fake is ready from the start, so a command can ask at once. It ignores the texts it is
    // told of: its answers depend on the place alone, whatever the editor holds.
    bool Ready() const override { return true; }
    void Open(const std::string&, const std::string&) override {}
    void Change(const std::string&, const std::vector<TLspEdit>&) override {}
    void Close(const std::string&) override {}
    void Complete(const std::string&, TLspPosition,
                  std::function<void(std::vector<TLspCompletion>)>) override {}
    // The callback runs before this returns, so the jump is finished when the command's handler
    // comes back and the tests have nothing to wait for. Declaration and References work the same
    // way.
    void Definition(const std::string& file, TLspPosition at,
                    std::function<void(std::vector<TLspLocation>)> done) override {
        done(Find(Definitions, file, at));
    }
    void Declaration(const std::string& file, TLspPosition at,
                     std::function<void(std::vector<TLspLocation>)> done) override {
        done(Find(Declarations, file, at));
    }
    void References(const std::string& file, TLspPosition at,
                    std::function<void(std::vector<TLspLocation>)> done) override {
        done(Find(Refs, file, at));
    }
    void Hover(const std::string&, TLspPosition, std::function<void(std::string)>) override {}
    void Signature(const std::string&, TLspPosition, std::function<void(std::string)>) override {}

    using TTable = std::map<std::string, std::vector<TLspLocation>>;
    // Positions are 0-based as in the protocol, while Where() and Put() count from 1. The place
    // 3:5 in main.c is therefore asked for as {2, 4} and its key ends in ":2:4".
    static std::string Key(const std::string& file, TLspPosition at) {
        return file + ":" + std::to_string(at.Line) + ":" + std::to_string(at.Column);
    }
    TTable Definitions, Declarations, Refs;
    std::vector<std::string> Asked;

private:
    // The place is noted before the lookup, so Asked also holds the questions that had no answer.
    // A miss gives an empty list, the fake's way of saying that nothing was found.
    std::vector<TLspLocation> Find(const TTable& table, const std::string& file, TLspPosition at) {
        Asked.push_back(Key(file, at));
        const auto it = table.find(Key(file, at));
        return it == table.end() ? std::vector<TLspLocation>{} : it->second;
    }
};

// The range is one character wide: At(Uart, 1, 5) runs from {1, 5} to {1, 6}. Its start is where a
// jump should put the cursor.
TLspLocation At(const std::string& file, int line, int column) {
    return {file, {{line, column}, {line, column + 1}}};
}

class NavAppTest : public TAppFolderTest {
protected:
    void SetUp() override {
        TAppFolderTest::SetUp();
        // The application gets a plain pointer and Server stays owned by the fixture.
        App->LanguageServer = &Server;
        Main = (Dir / "main.c").string();
        Uart = (Dir / "uart.c").string();
        Write("uart.c", "#include \"uart.h\"\nvoid uart_put(char c)\n{\n    UDR0 = c;\n}\n");
        Write("main.c", "int main(void)\n{\n    uart_put('a');\n    uart_put('b');\n}\n");
    }
    void TearDown() override {
        // Server is a member of this class and is destroyed before the base class's members, so
        // the pointer is dropped before the base tears down.
        App->LanguageServer = nullptr;
        TAppFolderTest::TearDown();
    }
    // Gives null when the current view on the desktop is not an editor window. Where() checks for
    // that; Put() does not and needs an editor in front.
    TFileEditor* Front() {
        auto* w = dynamic_cast<TEditWindow*>(TProgram::DeskTop->Current);
        return w ? w->Editor : nullptr;
    }
    // "line:column file" of the front editor, both 1-based.
    std::string Where() {
        TFileEditor* e = Front();
        if (!e) return "none";
        return std::to_string(e->CurPos.Y + 1) + ":" + std::to_string(e->CurPos.X + 1) + " " +
               fs::path(e->FileName).filename().string();
    }
    void Put(int line, int column) {
        TFileEditor* e = Front();
        // Turns a 1-based place into a buffer offset. In uart.c the first line takes 18 bytes with
        // its line end, so Put(2, 6) gives 18 + 5 = 23, the "u" of uart_put. The result is held to
        // the end of the buffer, but not to the end of the line.
        e->SetCurPtr(std::min(e->LineMove(0, line - 1) + column - 1, e->BufLen), 0);
    }
    void Command(uint16_t command) {
        TEvent ev;
        ev.What = evCommand;
        ev.Message.Command = command;
        App->HandleEvent(ev);
    }
    // A key, and with queued the command it queued (a menu's hot key);
    // without, no event is fetched (the scripted terminal would answer
    // with an Esc, which takes the status line's message away).
    void Key(uint16_t key, bool queued = true) {
        TEvent ev;
        ev.What = evKeyDown;
        ev.KeyDown.KeyCode = key;
        App->HandleEvent(ev);
        if (!queued) return;
        TEvent next;
        App->GetEvent(next);
        // An event other than a command is dropped here, so that an Esc made up by the scripted
        // terminal does not reach the application.
        if (next.What == evCommand) App->HandleEvent(next);
    }
    // The status line's message (the row without its margin and gadgets).
    std::string Status() {
        // Flush comes first so that the terminal's row holds what was last drawn. The message ends
        // at the first pair of blanks, so one with two blanks in a row would be cut short.
        App->Flush();
        const std::string row = Term.Row(24).substr(1);
        return row.substr(0, row.find("  "));
    }

    TFakeServer Server;
    std::string Main, Uart;
};

TEST_F(NavAppTest, JumpsAndBacksAcrossFiles) {
    // main.c 3:5 uart_put -> uart.c 2:6; uart.c 4:5 UDR0 -> main.c 1:5 (made up).
    Server.Definitions[TFakeServer::Key(Main, {2, 4})] = {At(Uart, 1, 5)};
    Server.Definitions[TFakeServer::Key(Uart, {3, 4})] = {At(Main, 0, 4)};
    // The target is column 1 of the line and not the name itself, which tells this answer apart
    // from that of the definition at 2:6.
    Server.Declarations[TFakeServer::Key(Main, {3, 4})] = {At(Uart, 1, 0)};
    OpenAsItIs("main.c");
    // The steps build on one another, so their order counts. A jump pushes the place it left: F12
    // pushes main.c 3:5, "def" pushes uart.c 4:5 and "decl" pushes main.c 4:5. The three ways back
    // then take them off in reverse. A "put" pushes nothing, and going back leads to where the
    // jump began, not to where the one before had landed.
    struct Step {
        const char* Do;  // "def", "decl", "back", "F12", "Alt+Left", or "put L:C"
        int Line = 0, Column = 0;
        const char* Then;  // where the cursor is afterwards
    } Steps[] = {
        {"put", 3, 5, "3:5 main.c"},
        {"F12", 0, 0, "2:6 uart.c"},  // opens uart.c
        {"put", 4, 5, "4:5 uart.c"},
        {"def", 0, 0, "1:5 main.c"},  // brings main.c back to the front
        {"put", 4, 5, "4:5 main.c"},
        {"decl", 0, 0, "2:1 uart.c"},
        {"Alt+Left", 0, 0, "4:5 main.c"},
        {"back", 0, 0, "4:5 uart.c"},
        {"back", 0, 0, "3:5 main.c"},
        {"back", 0, 0, "3:5 main.c"},  // nothing left: stays
        {"put", 1, 1, "1:1 main.c"},
        {"def", 0, 0, "1:1 main.c"},  // nothing found: stays, no jump pushed
        {"back", 0, 0, "1:1 main.c"},
    };
    for (const Step& S : Steps) {
        SCOPED_TRACE(std::string(S.Do) + " then " + S.Then);
        const std::string D = S.Do;
        if (D == "put") Put(S.Line, S.Column);
        if (D == "def") Command(cmGoToDefinition);
        if (D == "decl") Command(cmGoToDeclaration);
        if (D == "back") Command(cmJumpBack);
        if (D == "F12") Key(kbF12);
        if (D == "Alt+Left") Key(kbAltLeft);
        EXPECT_EQ(Where(), S.Then);
    }
    // The last step follows a definition that was not found. Had that pushed a jump, this message
    // would not be there.
    EXPECT_EQ(Status(), "No jump to go back from");
    // Each file is open once.
    int windows = 0;
    // Windows without a file name are left out of the count. The jumps visit main.c and uart.c
    // several times, so a second window on either would show up here.
    TProgram::DeskTop->ForEach([&](TView* v) {
        if (auto* w = dynamic_cast<TEditWindow*>(v); w && w->Editor && !w->Editor->FileName.empty())
            ++windows;
    });
    EXPECT_EQ(windows, 2);
}

TEST_F(NavAppTest, ACtrlClickOnANameGoesToItsDefinition) {
    Server.Definitions[TFakeServer::Key(Main, {3, 5})] = {At(Uart, 1, 5)};
    OpenAsItIs("main.c");
    App->Flush();
    // The editor's text starts at screen cell (1, 2): line 4, column 7.
    TEvent click;
    click.What = evMouseDown;
    click.Mouse.Where = {6, 5};
    click.Mouse.Buttons = mbLeftButton;
    click.Mouse.ShiftState = kbCtrlShift;
    App->HandleEvent(click);
    TEvent next;
    App->GetEvent(next);
    // The click itself does not jump: it queues a command, and the jump happens when that is
    // handled.
    ASSERT_EQ(next.What, evCommand);
    App->HandleEvent(next);
    EXPECT_EQ(Where(), "2:6 uart.c");
    Command(cmJumpBack);
    // Going back leads to the clicked place, so the click moved the cursor before the jump was
    // recorded.
    EXPECT_EQ(Where(), "4:6 main.c");
}

TEST_F(NavAppTest, ALibraryHeaderOpensReadOnlyAndRefusesEdits) {
    const std::string Delay = "/usr/lib/avr/include/util/delay.h";
    // The header has to exist on this machine because the jump opens the real file; the fake
    // supplies just the place in it.
    if (!fs::exists(Delay)) GTEST_SKIP() << "avr-libc is not installed";
    Server.Definitions[TFakeServer::Key(Main, {2, 4})] = {At(Delay, 10, 0)};
    OpenAsItIs("main.c");
    Put(3, 5);
    Command(cmGoToDefinition);
    EXPECT_EQ(Where(), "11:1 delay.h");
    EXPECT_EQ(Status(), "delay.h is read-only here");
    ASSERT_TRUE(Front()->ReadOnly);
    const std::string Before = Front()->RangeText(0, Front()->BufLen);
    // These keys are sent without fetching a queued event, because the refusal is read from the
    // status line afterwards and must still be there.
    Key('x', false);
    Key(kbEnter, false);
    Key(kbDel, false);
    EXPECT_EQ(Front()->RangeText(0, Front()->BufLen), Before);
    EXPECT_FALSE(Front()->Modified);
    EXPECT_EQ(Status(), "Read-only file: it can be read and copied, not changed");
    // Format is refused too, and the project's own file stays editable.
    Command(cmFormatFile);
    EXPECT_EQ(Front()->RangeText(0, Front()->BufLen), Before);
    Command(cmJumpBack);
    EXPECT_EQ(Where(), "3:5 main.c");
    // Being read-only belongs to the one editor and not to the application, so main.c is
    // unaffected after the visit to the header.
    EXPECT_FALSE(Front()->ReadOnly);
}

TEST_F(NavAppTest, WithoutAServerTheCommandsSaySo) {
    // SetUp has already put the fake in place, so it is taken away again before the command is
    // tried.
    App->LanguageServer = nullptr;
    OpenAsItIs("main.c");
    Command(cmGoToDefinition);
    EXPECT_EQ(Status(), "Go to definition: clangd does not run (package clangd-14)");
    EXPECT_EQ(Where(), "1:1 main.c");
}

TEST_F(NavAppTest, TheServerOfTheFilesFolderIsAskedAtThePlaceInTheTextAsTyped) {
    // With no server set directly, the application has to get one from LspServerMaker.
    App->LanguageServer = nullptr;
    TFakeServer* Made = nullptr;
    App->LspServerMaker = [&](const std::string&,
                              TLanguageServerObserver&) -> std::unique_ptr<TLanguageServer> {
        auto S = std::make_unique<TFakeServer>();
        // uart_put on line 4 once a line has been put above it.
        S->Definitions[TFakeServer::Key(Main, {3, 4})] = {At(Uart, 1, 5)};
        // Ownership goes to the application with the return. Made is a plain pointer kept for
        // looking at the fake, good for as long as the application keeps it.
        Made = S.get();
        return S;
    };
    OpenAsItIs("main.c");
    // The server is made during Idle and not on opening the file, so Made is null until this has
    // run.
    App->Idle();
    ASSERT_NE(Made, nullptr);
    Key(kbEnter, false);
    Put(4, 5);
    Key(kbF12);
    EXPECT_EQ(Made->Asked, (std::vector<std::string>{TFakeServer::Key(Main, {3, 4})}));
    EXPECT_EQ(Where(), "2:6 uart.c");
}

TEST_F(NavAppTest, ReferencesFillTheOutputWindowAndAltF8StepsThroughThem) {
    Server.Refs[TFakeServer::Key(Uart, {1, 5})] = {At(Uart, 1, 5), At(Main, 2, 4), At(Main, 3, 4)};
    OpenAsItIs("uart.c");
    Put(2, 6);
    Key(kbAltF11);
    EXPECT_EQ(Shown(), (Strings{"3 references to uart_put:", Uart + ":2: void uart_put(char c)",
                                Main + ":3:     uart_put('a');", Main + ":4:     uart_put('b');"}));
    Key(kbAltF8);
    EXPECT_EQ(Where(), "2:6 uart.c");
    Key(kbAltF8);
    // The listed line carries no column, yet the cursor lands on column 5: the reference's column
    // is kept apart from the text that is shown.
    EXPECT_EQ(Where(), "3:5 main.c");
    Key(kbAltF8);
    EXPECT_EQ(Where(), "4:5 main.c");
    Key(kbAltF8);
    EXPECT_EQ(Status(), "No further message");
    // Stepping past the end neither wraps nor loses the place, so one step back from the third
    // reference is the second.
    Key(kbAltF7);
    EXPECT_EQ(Where(), "3:5 main.c");
    // Nothing found leaves the list as it was.
    Put(1, 1);
    Command(cmFindReferences);
    // The heading and the three references of the earlier search.
    EXPECT_EQ(Shown().size(), 4u);
}

class FormatAppTest : public NavAppTest {
protected:
    void SetUp() override {
        NavAppTest::SetUp();
        Write("fmt.c", "int  main( ){return 0;}\nint   x=1;\nint   y=2;\n");
    }
    // The text in the editor's buffer, which formatting changes; the file on disk is not read
    // here.
    std::string Text() { return Front()->RangeText(0, Front()->BufLen); }
};

TEST_F(FormatAppTest, FormatFileAndBlockAreOneUndoStepEach) {
    REQUIRE_REAL_TOOL("clang-format-14");
    OpenAsItIs("fmt.c");
    Put(3, 7);
    Command(cmFormatFile);
    EXPECT_EQ(Text(), "int main() { return 0; }\nint x = 1;\nint y = 2;\n");
    EXPECT_TRUE(Front()->Modified);
    EXPECT_EQ(Where(), "3:7 fmt.c") << "the cursor stays on its line";
    Command(cmUndo);
    EXPECT_EQ(Text(), "int  main( ){return 0;}\nint   x=1;\nint   y=2;\n");
    // A single undo brings back the three lines together and also clears the modified mark.
    EXPECT_FALSE(Front()->Modified);

    // The block: the cursor's line alone, then a selection of lines 1-2.
    Put(2, 1);
    Command(cmFormatBlock);
    EXPECT_EQ(Text(), "int  main( ){return 0;}\nint x = 1;\nint   y=2;\n");
    Command(cmUndo);
    Front()->SetSelect(0, Front()->LineMove(0, 2), true);
    Command(cmFormatBlock);
    EXPECT_EQ(Text(), "int main() { return 0; }\nint x = 1;\nint   y=2;\n");
    Command(cmUndo);
    EXPECT_EQ(Text(), "int  main( ){return 0;}\nint   x=1;\nint   y=2;\n");
    // Formatted already: nothing changes.
    Write("ok.c", "int x = 1;\n");
    OpenAsItIs("ok.c");
    Command(cmFormatFile);
    EXPECT_EQ(Status(), "Already formatted");
    // An unchanged result must not be put back into the buffer as an edit, or the file would count
    // as modified.
    EXPECT_FALSE(Front()->Modified);
}

TEST_F(FormatAppTest, TheProjectsClangFormatIsHonoured) {
    REQUIRE_REAL_TOOL("clang-format-14");
    Write(".clang-format", "IndentWidth: 8\nBreakBeforeBraces: Linux\n");
    Write("f.c", "int f(int a){if(a){return 1;}return 0;}\n");
    OpenAsItIs("f.c");
    Command(cmFormatFile);
    // Both settings show in this text: the indent is 8 wide, and the function's brace stands on
    // its own line while that of the if stays beside it.
    EXPECT_EQ(Text(),
              "int f(int a)\n{\n        if (a) {\n                return 1;\n        }\n"
              "        return 0;\n}\n");
}

TEST_F(FormatAppTest, AMissingClangFormatIsOneLineThatNamesThePackage) {
    const char* Old = getenv("PATH");
    // A copy is needed because setenv may invalidate the pointer that getenv returned.
    const std::string Kept = Old ? Old : "";
    setenv("PATH", Dir.c_str(), 1);
    OpenAsItIs("fmt.c");
    Command(cmFormatFile);
    // Restored before the checks, since the variable belongs to the whole process and later tests
    // look for their tools through it.
    setenv("PATH", Kept.c_str(), 1);
    EXPECT_EQ(Status(), "clang-format is not installed: install the package clang-format-14");
    EXPECT_EQ(Text(), "int  main( ){return 0;}\nint   x=1;\nint   y=2;\n");
    EXPECT_FALSE(Front()->Modified);
}

}  // namespace

// With the real clangd-14 and avr-libc: F12 on _delay_ms opens util/delay.h
// read-only at the line that defines it.
namespace {

// The client needs an observer, but this test looks at nothing but the answer to the jump, so what
// is reported here is dropped.
struct TQuietObserver : TLanguageServerObserver {
    void LspDiagnostics(const std::string&, const std::vector<TLspDiagnostic>&) override {}
    void LspStatus(const std::string&) override {}
};

TEST_F(NavAppTest, RealClangdGoesToDelayMsInItsHeaderReadOnly) {
    if (FindOnPath({"clangd-14", "clangd"}).empty()) {
        const char* Ci = getenv("CI");
        if (Ci && std::string_view(Ci) == "true") FAIL() << "clangd-14 is not installed";
        GTEST_SKIP() << "clangd-14 is not installed";
    }
    const std::string Text =
        "#define F_CPU 16000000UL\n#include <util/delay.h>\nint main(void) { _delay_ms(10); }\n";
    // Replaces the fixture's main.c, so that the file on disk, the editor and the text handed to
    // the client are the same.
    Write("main.c", Text);
    TCompileDb Db;
    std::string Problem;
    // The database tells clangd which flags and controller to compile for, and is written before
    // the client starts. The observer is declared ahead of the client and so outlives it.
    ASSERT_TRUE(Db.AddFile(Main, McuTypOf("atmega328p"), Problem)) << Problem;
    ASSERT_TRUE(WriteCompileDb(Dir.string(), Db.Entries(), Problem)) << Problem;
    TQuietObserver Observer;
    TLspClientConfig Config;
    Config.CompileCommandsDir = Dir.string();
    Config.RootDir = Dir.string();
    TLspClient Client(Observer, Config);
    ASSERT_TRUE(Client.Start());
    // The client is put in place by hand, so the test itself tells it about the document before
    // anything is asked.
    Client.Open(Main, Text);
    App->LanguageServer = &Client;

    OpenAsItIs("main.c");
    Put(3, 20);
    // Unlike with the fake, this just sends the question. The answer comes in through
    // Client.Service() in the loop below, and the jump is made then.
    Key(kbF12);
    const auto Until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (Where().find("delay.h") == std::string::npos &&
           std::chrono::steady_clock::now() < Until) {
        // The list is built afresh each round, since the client's descriptors can change; a
        // negative write descriptor is left out. The wait of at most 20 ms keeps the deadline
        // checked, and Service runs whether or not anything was ready.
        std::vector<pollfd> Fds;
        for (int Fd : Client.Descriptors()) Fds.push_back({Fd, POLLIN, 0});
        if (const int W = Client.WriteDescriptor(); W >= 0) Fds.push_back({W, POLLOUT, 0});
        poll(Fds.data(), Fds.size(), 20);
        Client.Service();
    }
    ASSERT_NE(Where().find(" delay.h"), std::string::npos) << Where();
    TFileEditor* Header = Front();
    EXPECT_TRUE(Header->ReadOnly);
    EXPECT_EQ(fs::path(Header->FileName).parent_path().filename(), "util");
    // The cursor's line is the one that names _delay_ms.
    const uint32_t Start = Header->LineStart(Header->CurPtr);
    // The line's text is checked rather than its number, which depends on the avr-libc that is
    // installed.
    EXPECT_NE(Header->RangeText(Start, Header->LineEnd(Start)).find("_delay_ms"),
              std::string::npos);
    Command(cmJumpBack);
    EXPECT_EQ(Where(), "3:20 main.c");
    // Client is local to this test and ends with it, so the application has to let go of it first.
    App->LanguageServer = nullptr;
}

}  // namespace
