// The client against the real clangd-14 and avr-libc: each test starts its
// own server on a small file in a folder of its own.
#include "lsp/lsp_client.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>

#include "lsp/compile_db.h"
#include "toolchain/project_build.h"

namespace fs = std::filesystem;

namespace {

// Test double for the client's observer. A new diagnostics report replaces the file's former list,
// so an empty list means the file is clean now, while status messages pile up so that tests can
// check their number and order.
struct TRecorder : TLanguageServerObserver {
    std::map<std::string, std::vector<TLspDiagnostic>> Diagnostics;
    int DiagnosticsCount = 0;
    std::vector<std::string> Status;
    void LspDiagnostics(const std::string& file, const std::vector<TLspDiagnostic>& all) override {
        Diagnostics[file] = all;
        ++DiagnosticsCount;
    }
    void LspStatus(const std::string& message) override { Status.push_back(message); }
};

// One of the two names on the PATH is enough; an empty result means neither was found.
bool HaveClangd() {
    return !FindOnPath({"clangd-14", "clangd"}).empty();
}

// The fixture gives a test its own temporary folder, source file, recorder and client. A test
// calls StartOn first and then waits with WaitFor, because answers and diagnostics reach the
// recorder only while the client is being serviced.
class LspClientTest : public ::testing::Test {
protected:
    // Skipping here keeps the test body from running, but TearDown still runs, with Dir empty and
    // no client.
    void SetUp() override {
        if (!HaveClangd()) GTEST_SKIP() << "clangd-14 is not installed";
        // mkdtemp writes the folder's real name over the six X characters, so this must be a
        // writable array and not a pointer to a literal.
        char pattern[] = "/tmp/tolve-lsp-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        Dir = pattern;
        // A folder name that a URI must quote.
        fs::create_directory(Dir + "/my proj+\xc3\xa9");
        Source = Dir + "/my proj+\xc3\xa9/main.c";
    }
    // The client goes first, so that its server has ended before the folder it works in is
    // deleted. Dir is empty when SetUp skipped or failed early, and then nothing may be removed.
    // The error code form of remove_all keeps a failed deletion from throwing.
    void TearDown() override {
        Client.reset();
        std::error_code ec;
        if (!Dir.empty()) fs::remove_all(Dir, ec);
    }

    // Writes the file and a database that compiles it for the controller as
    // Compile-Build would, and starts the client on it.
    void StartOn(const std::string& text, const std::string& mcu = "atmega328p") {
        // The temporary stream is closed at the end of this statement, so the whole text is on
        // disk before the database is made and the server starts.
        std::ofstream(Source) << text;
        TCompileDb db;
        std::string problem;
        ASSERT_TRUE(db.AddFile(Source, McuTypOf(mcu), problem)) << problem;
        ASSERT_TRUE(WriteCompileDb(Dir, db.Entries(), problem)) << problem;
        TLspClientConfig config;
        config.CompileCommandsDir = Dir;
        config.RootDir = Dir;
        Client = std::make_unique<TLspClient>(Recorder, config);
        ASSERT_TRUE(Client->Start());
        // The document is handed over right after Start with no Service call in between; the text
        // is the same as on disk, so positions in the tests fit both.
        Client->Open(Source, text);
    }

    // Services the client until done() or the deadline.
    bool WaitFor(const std::function<bool()>& done, int ms = 10000) {
        // The steady clock cannot jump when the system time is set, so the deadline holds.
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        // The condition is tested before the deadline and before any servicing: if it already
        // holds, the client is not touched.
        while (!done()) {
            if (std::chrono::steady_clock::now() >= until) return false;
            // The list is built anew in each round, because the descriptors change when the server
            // is started again and are gone once the client is off.
            std::vector<pollfd> fds;
            for (int fd : Client->Descriptors()) fds.push_back({fd, POLLIN, 0});
            // A descriptor of -1 means nothing is waiting to be written. Polling for POLLOUT
            // without need would make poll return at once, and the loop would spin.
            if (const int w = Client->WriteDescriptor(); w >= 0) fds.push_back({w, POLLOUT, 0});
            // The 20 ms limit lets Service run and the deadline be checked even when no descriptor
            // stirs; with an empty list poll simply sleeps that long.
            poll(fds.data(), fds.size(), 20);
            Client->Service();
        }
        return true;
    }

    // Looks for a part of the message, since the full wording is the server's. The subscript makes
    // an empty entry for a file not reported yet, so the answer is then false.
    bool DiagnosticsWith(const std::string& part) {
        for (const TLspDiagnostic& d : Recorder.Diagnostics[Source])
            if (d.Message.find(part) != std::string::npos) return true;
        return false;
    }

    // Turns the callback into a plain return value by servicing the client until the answer comes.
    // A timeout is recorded as a failure and gives an empty list; ASSERT cannot be used here
    // because the function returns a value.
    std::vector<TLspCompletion> CompleteAt(TLspPosition at) {
        std::optional<std::vector<TLspCompletion>> got;
        Client->Complete(Source, at,
                         [&](std::vector<TLspCompletion> items) { got = std::move(items); });
        EXPECT_TRUE(WaitFor([&] { return got.has_value(); }));
        return got.value_or(std::vector<TLspCompletion>{});
    }

    // Compares the text to insert and not the label, since a function's label also carries its
    // parameters.
    static bool Offers(const std::vector<TLspCompletion>& items, const std::string& label) {
        for (const TLspCompletion& c : items)
            if (c.Insert == label) return true;
        return false;
    }

    // Declared before Client on purpose: members are destroyed in reverse order, so the observer
    // outlives the client that was built on it.
    TRecorder Recorder;
    // A pointer, so that StartOn can create the client late and a test can end it early.
    std::unique_ptr<TLspClient> Client;
    std::string Dir, Source;
};

const char* const Typo =
    "#include <avr/io.h>\n"
    "int main(void) {\n"
    "    DDRB = 1;\n"
    "    \xc3\xa9t\xc3\xa9(); undefined_fn();\n"
    "    return 0;\n"
    "}\n";

}  // namespace

TEST_F(LspClientTest, DiagnosticAtItsLineAndByteColumnThenGoneAfterAnEdit) {
    StartOn(Typo);
    ASSERT_TRUE(WaitFor([&] { return DiagnosticsWith("undefined_fn"); }));
    EXPECT_TRUE(Client->Utf8());
    bool found = false;
    for (const TLspDiagnostic& d : Recorder.Diagnostics[Source]) {
        if (d.Message.find("undefined_fn") == std::string::npos) continue;
        found = true;
        // Line 3 (from 0), after "    été(); ": its two é are two bytes each.
        EXPECT_EQ(d.Range.Start, (TLspPosition{3, 13}));
        // The end is exclusive: 13 plus the 12 bytes of undefined_fn gives 25.
        EXPECT_EQ(d.Range.End, (TLspPosition{3, 25}));
    }
    EXPECT_TRUE(found);
    // The bad calls go; the rest of the file is clean: no diagnostic left.
    Client->Change(Source, {TLspEdit{{{3, 4}, {3, 29}}, ""}});
    EXPECT_EQ(*Client->DocumentText(Source),
              "#include <avr/io.h>\nint main(void) {\n    DDRB = 1;\n    \n    return 0;\n}\n");
    // The list is not empty at this point, so the wait can end only after a new report for the
    // edited text.
    ASSERT_TRUE(WaitFor([&] { return Recorder.Diagnostics[Source].empty(); }));
}

// The padding comes to about 949,000 bytes, far more than the 64 KiB a Linux pipe holds by
// default. The text can pass only in pieces, with the client keeping the rest until WaitFor sees
// the pipe writable again.
TEST_F(LspClientTest, DocumentLargerThanThePipeHoldsArrivesWhole) {
    std::string text = Typo;
    for (int i = 0; i < 20000; ++i)
        text += "// a comment line that pads the file out, " + std::to_string(i) + "\n";
    text += "int last = undefined_last;\n";  // only seen if the end arrived
    StartOn(text);
    ASSERT_TRUE(WaitFor([&] { return DiagnosticsWith("undefined_last"); }));
    EXPECT_TRUE(DiagnosticsWith("undefined_fn"));
    EXPECT_EQ(Client->WriteDescriptor(), -1);  // nothing left waiting
}

TEST_F(LspClientTest, CompletesRegistersAndStructMembers) {
    StartOn(
        "#include <avr/io.h>\n"
        "struct uart { int baud; char parity; };\n"
        "void uart_put(char c, int port);\n"
        "void f(struct uart *u) {\n"
        "    UCSR0;\n"
        "    int x = u->parity;\n"
        "    uart_p\n"
        "}\n");
    // Column 9 is just behind UCSR0, which alone is no register name; the completion has to extend
    // it.
    const auto registers = CompleteAt({4, 9});
    EXPECT_TRUE(Offers(registers, "UCSR0A"));
    EXPECT_TRUE(Offers(registers, "UCSR0B"));
    // Column 15 is right behind the arrow, before the first letter of parity, so the typed prefix
    // is empty and both members must be offered.
    const auto members = CompleteAt({5, 15});
    ASSERT_TRUE(Offers(members, "baud"));
    EXPECT_TRUE(Offers(members, "parity"));
    for (const TLspCompletion& c : members)
        if (c.Insert == "baud") {
            EXPECT_EQ(c.Kind, TLspCompletion::TKind::Field);
            EXPECT_EQ(c.Detail, "int");
        }
    // A function shows its parameters; a register is a macro.
    const auto functions = CompleteAt({6, 10});
    ASSERT_FALSE(functions.empty());
    EXPECT_EQ(functions[0].Label, "uart_put(char c, int port)");
    // rfind with position 0 is a test for the beginning; what follows the name in the inserted
    // text is left open.
    EXPECT_EQ(functions[0].Insert.rfind("uart_put", 0), 0u) << functions[0].Insert;
    EXPECT_EQ(functions[0].Detail, "void");
    EXPECT_EQ(functions[0].Kind, TLspCompletion::TKind::Function);
    // Checks the kind only where the item is found; that it is offered at all was checked above.
    for (const TLspCompletion& c : registers) {
        if (c.Insert == "UCSR0A") {
            EXPECT_EQ(c.Kind, TLspCompletion::TKind::Macro);
        }
    }
}

// F_CPU is defined before the include because util/delay.h computes its delays from it. Column 19
// lies inside _delay_ms, which starts at column 17.
TEST_F(LspClientTest, DefinitionOfDelayLandsInItsHeader) {
    StartOn(
        "#define F_CPU 16000000UL\n"
        "#include <util/delay.h>\n"
        "int main(void) { _delay_ms(10); }\n");
    std::optional<std::vector<TLspLocation>> got;
    Client->Definition(Source, {2, 19}, [&](std::vector<TLspLocation> l) { got = std::move(l); });
    ASSERT_TRUE(WaitFor([&] { return got.has_value(); }));
    ASSERT_FALSE(got->empty());
    // Only the last two parts of the path are compared, as the folder where avr-libc is installed
    // differs between systems.
    EXPECT_EQ(fs::path(got->front().File).filename(), "delay.h");
    EXPECT_EQ(fs::path(got->front().File).parent_path().filename(), "util");
}

TEST_F(LspClientTest, DeclarationAndReferencesInTheFile) {
    StartOn(
        "int count(int n);\n"
        "int count(int n) { return n ? count(n - 1) : 0; }\n"
        "int main(void) { return count(3); }\n");
    std::optional<std::vector<TLspLocation>> declaration, references;
    // Both requests are under way at the same time, from the call in main, so this also checks
    // that each answer reaches its own callback.
    Client->Declaration(Source, {2, 25}, [&](auto l) { declaration = std::move(l); });
    Client->References(Source, {2, 25}, [&](auto l) { references = std::move(l); });
    ASSERT_TRUE(WaitFor([&] { return declaration && references; }));
    ASSERT_EQ(declaration->size(), 1u);
    EXPECT_EQ(declaration->front(), (TLspLocation{Source, {{0, 4}, {0, 9}}}));
    EXPECT_EQ(references->size(), 4u);  // both declarations and both calls
    for (const TLspLocation& l : *references) EXPECT_EQ(l.File, Source);
}

TEST_F(LspClientTest, HoverAndSignatureAreOneLineTexts) {
    StartOn(
        "void put(char c, int port);\n"
        "int main(void) { put('a', 2); }\n");
    std::optional<std::string> hover, signature;
    Client->Hover(Source, {1, 18}, [&](std::string s) { hover = std::move(s); });
    // Column 27 is just behind the 2, inside the second argument, so the answer must put the
    // second parameter in brackets.
    Client->Signature(Source, {1, 27}, [&](std::string s) { signature = std::move(s); });
    ASSERT_TRUE(WaitFor([&] { return hover && signature; }));
    EXPECT_NE(hover->find("put"), std::string::npos);
    // No Markdown code fence may be left in the text.
    EXPECT_EQ(hover->find("```"), std::string::npos);
    EXPECT_EQ(*signature, "void put(char c, [int port])");
}

TEST_F(LspClientTest, KilledOnceRestartsWithItsDocumentsThenGivesUp) {
    StartOn(Typo);
    ASSERT_TRUE(WaitFor([&] { return DiagnosticsWith("undefined_fn"); }));
    // An answer still owed when the server dies is never given.
    bool called = false;
    Client->Complete(Source, {2, 6}, [&](std::vector<TLspCompletion>) { called = true; });
    const pid_t first = Client->ServerPid();
    ASSERT_GT(first, 0);
    // SIGKILL cannot be caught, so the server has no chance to answer or say goodbye.
    kill(first, SIGKILL);
    // The old list is forgotten, so the later wait for undefined_fn needs a fresh report.
    Recorder.Diagnostics.clear();
    // A process id of 0 means no server, so a changed id alone would not prove a restart.
    ASSERT_TRUE(WaitFor([&] { return Client->ServerPid() != first && Client->ServerPid() > 0; }));
    EXPECT_TRUE(Client->Ready());
    ASSERT_EQ(Recorder.Status.size(), 1u);
    EXPECT_NE(Recorder.Status[0].find("started again"), std::string::npos);
    // The document was opened again: its diagnostics come back.
    ASSERT_TRUE(WaitFor([&] { return DiagnosticsWith("undefined_fn"); }));
    EXPECT_FALSE(called);

    // The second death is the one after which the client gives up: it reports that once, drops its
    // descriptors and is no longer ready.
    kill(Client->ServerPid(), SIGKILL);
    ASSERT_TRUE(WaitFor([&] { return !Client->Ready(); }));
    ASSERT_EQ(Recorder.Status.size(), 2u);
    EXPECT_NE(Recorder.Status[1].find("off"), std::string::npos);
    EXPECT_EQ(Client->ServerPid(), 0);
    EXPECT_TRUE(Client->Descriptors().empty());
    // Off: requests are not taken, nothing is started again.
    bool answered = false;
    Client->Complete(Source, {2, 6}, [&](std::vector<TLspCompletion>) { answered = true; });
    Client->Service();
    EXPECT_FALSE(answered);
    EXPECT_EQ(Recorder.Status.size(), 2u);
}

TEST_F(LspClientTest, DestructorEndsAndReapsTheServer) {
    StartOn(Typo);
    ASSERT_TRUE(WaitFor([&] { return DiagnosticsWith("undefined_fn"); }));
    // The id must be read now, since the client is gone after the reset.
    const pid_t pid = Client->ServerPid();
    Client.reset();
    // Reaped: no such process (nor a zombie) is left.
    EXPECT_EQ(kill(pid, 0), -1);
    // Signal 0 only asks whether the process exists. A zombie would still make kill succeed, and a
    // foreign process under that id would give EPERM, so ESRCH is the proof.
    EXPECT_EQ(errno, ESRCH);
}

// A plain TEST without the fixture, so that it also runs where clangd is missing.
TEST(LspClientMissing, NotInstalledSaysSoAndStaysOff) {
    char pattern[] = "/tmp/tolve-lsp-path-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const char* old = std::getenv("PATH");
    // Copied into a string, because the pointer from getenv may no longer be valid after setenv.
    const std::string saved = old ? old : "";
    // The new folder is empty, so no program can be found through the PATH.
    setenv("PATH", pattern, 1);
    TRecorder recorder;
    {
        TLspClient client(recorder, TLspClientConfig{});
        EXPECT_FALSE(client.Start());
        EXPECT_FALSE(client.Ready());
        // After a failed Start the client still has to accept these calls, without calling back
        // and without offering a descriptor.
        client.Open("/tmp/x.c", "int x;");
        bool called = false;
        client.Complete("/tmp/x.c", {0, 1}, [&](std::vector<TLspCompletion>) { called = true; });
        client.Service();
        EXPECT_FALSE(called);
        EXPECT_TRUE(client.Descriptors().empty());
    }
    // The checks since the PATH was changed are EXPECTs, which do not leave the test, so a failed
    // one cannot skip this step.
    setenv("PATH", saved.c_str(), 1);
    rmdir(pattern);
    EXPECT_EQ(recorder.Status,
              std::vector<std::string>{"clangd is not installed: install clangd-14"});
}

TEST(LspEdits, AppliedInOrderAndClamped) {
    struct TCase {
        const char* Text;
        TLspEdit Edit;
        const char* Want;
        TLspRange Applied;
    };
    // Besides plain edits the cases cover a column past the line's end (9 becomes 2, before the
    // newline), lines past the end (both ends become 1:2), a reversed range, whose ends are
    // swapped, and an empty text.
    const TCase cases[] = {
        {"ab\ncd\n", {{{1, 1}, {1, 1}}, "X"}, "ab\ncXd\n", {{1, 1}, {1, 1}}},
        {"ab\ncd\n", {{{0, 1}, {1, 1}}, ""}, "ad\n", {{0, 1}, {1, 1}}},
        {"ab\ncd", {{{0, 9}, {0, 9}}, "!"}, "ab!\ncd", {{0, 2}, {0, 2}}},
        {"ab\ncd", {{{7, 0}, {9, 9}}, "!"}, "ab\ncd!", {{1, 2}, {1, 2}}},
        {"ab\ncd", {{{1, 1}, {0, 1}}, ""}, "ad", {{0, 1}, {1, 1}}},
        {"", {{{0, 0}, {0, 0}}, "x\ny"}, "x\ny", {{0, 0}, {0, 0}}},
    };
    for (const TCase& c : cases) {
        std::string text = c.Text;
        // A copy, because ApplyLspEdit writes the range it really used back into the edit, and
        // that range is checked below.
        TLspEdit edit = c.Edit;
        ApplyLspEdit(text, edit);
        EXPECT_EQ(text, c.Want) << c.Text;
        EXPECT_EQ(edit.Range, c.Applied) << c.Text;
    }
}

namespace {

// Services a client until done() or a deadline of a few seconds.
bool Serve(TLspClient& client, const std::function<bool()>& done) {
    // The same loop as the fixture's WaitFor, for tests that own their client as a local variable.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!done()) {
        if (std::chrono::steady_clock::now() >= until) return false;
        std::vector<pollfd> fds;
        for (int fd : client.Descriptors()) fds.push_back({fd, POLLIN, 0});
        if (const int w = client.WriteDescriptor(); w >= 0) fds.push_back({w, POLLOUT, 0});
        poll(fds.data(), fds.size(), 20);
        client.Service();
    }
    return true;
}

// Names a script as the program to start, so these tests choose the server's answers and do not
// need clangd.
TLspClientConfig FakeServer() {
    TLspClientConfig config;
    config.Programs = {std::string(TOLVE_SOURCE_DIR) + "/tests/lsp/fake_server.sh"};
    return config;
}

}  // namespace

TEST(LspClientUtf16, ColumnsAreConvertedBothWaysWhenTheServerSaysNoToUtf8) {
    TRecorder recorder;
    TLspClient client(recorder, FakeServer());
    ASSERT_TRUE(client.Start());
    const std::string file = "/tmp/tolve-fake/a.c";
    // a b 😀 é ' ' x y: UTF-16 columns 4 and 7 are bytes 6 and 10.
    client.Open(file, "ab\xf0\x9f\x98\x80\xc3\xa9 xyz\nint x;\n");
    std::optional<std::vector<TLspCompletion>> items;
    // Byte column 10 is the y: 2 bytes for ab, 4 for the emoji, 2 for the accented letter, then
    // the space and x. In UTF-16 these take 2, 2, 1, 1 and 1 units, so the server must be sent
    // column 7.
    client.Complete(file, {0, 10},
                    [&](std::vector<TLspCompletion> got) { items = std::move(got); });
    ASSERT_TRUE(Serve(client, [&] { return items && !recorder.Diagnostics[file].empty(); }));
    EXPECT_FALSE(client.Utf8());
    EXPECT_EQ(recorder.Diagnostics[file].front().Range, (TLspRange{{0, 6}, {0, 10}}));
    ASSERT_EQ(items->size(), 1u);
    // The label carries the position the server received, which makes the outgoing conversion
    // visible; the diagnostic's range above shows the incoming one.
    EXPECT_EQ(items->front().Label, "0:7");
    EXPECT_TRUE(recorder.Status.empty());
}

TEST(LspClientUtf16, AServerThatRefusesToStartIsOffWithAMessage) {
    // The child takes over the environment when it is started, so the variable is needed only
    // around Start. It is removed before the first ASSERT, which could otherwise leave it set for
    // later tests.
    setenv("FAKE_MODE", "refuse", 1);
    TRecorder recorder;
    TLspClient client(recorder, FakeServer());
    const bool started = client.Start();
    unsetenv("FAKE_MODE");
    // Start succeeds because the process does run; the refusal is an answer that is seen only
    // while servicing.
    ASSERT_TRUE(started);
    ASSERT_TRUE(Serve(client, [&] { return !client.Ready(); }));
    EXPECT_EQ(recorder.Status, std::vector<std::string>{"clangd refused to start; C help is off"});
    EXPECT_EQ(client.ServerPid(), 0);
}
