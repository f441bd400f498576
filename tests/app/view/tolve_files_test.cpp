// Files in the whole application: a first program from File > New from
// example built with F9, the build keys on an untitled text, Save all and
// Close all with their questions.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "app/view/output_window.h"
#include "app/view/tolve_app.h"
#include "app_folder_test.h"
#include "editor/edit_window.h"
#include "editor/editor.h"
#include "editor/file_editor.h"
#include "scripted_terminal.h"
#include "settings/core/settings.h"
#include "settings/core/settings_ext.h"
#include "toolchain/fake_tools.h"
#include "toolchain/output_lines.h"
#include "toolchain/settings_check.h"
#include "tui/app/desktop.h"

namespace {

using namespace app_test;

void Type(TScriptedTerminal& t, const std::string& text) {
    for (char c : text) t.PushKey(static_cast<uint16_t>(static_cast<unsigned char>(c)));
}

bool Shows(const TScriptedTerminal& t, const std::string& text) {
    return t.Text().find(text) != std::string::npos;
}

// Where text is on the screen, or {-1, -1}.
TPoint Find(const TScriptedTerminal& t, const std::string& text) {
    for (int y = 0; y < 25; ++y)
        if (size_t x = t.Row(y).find(text); x != std::string::npos) return {static_cast<int>(x), y};
    return {-1, -1};
}

void PressKey(TTOLVE& app, uint16_t key) {
    TEvent ev;
    ev.What = evKeyDown;
    ev.KeyDown.KeyCode = key;
    app.HandleEvent(ev);
    // The command the key stands for comes queued.
    TEvent next;
    app.GetEvent(next);
    if (next.What != evNothing) app.HandleEvent(next);
}

void Click(TScriptedTerminal& t, TPoint at) {
    t.PushMouse(evMouseDown, at);
    t.PushMouse(evMouseUp, at);
}

bool HaveAvrGcc() {
    return access("/usr/bin/avr-gcc", X_OK) == 0 || access("/usr/local/bin/avr-gcc", X_OK) == 0;
}

class FilesAppTest : public TAppFolderTest {
protected:
    void BeforeStart() override { Asked.clear(); }

    // Writes the file and opens it in a new front edit window.
    TEditWindow* Open(const std::string& name, const std::string& text) {
        Write(name, text);
        return OpenAsItIs(name);
    }
    TEditWindow* NewText(const std::string& text) {
        App->NewEditWindow();
        auto* w = dynamic_cast<TEditWindow*>(App->DeskTop->Current);
        EXPECT_NE(w, nullptr);
        if (w && !text.empty())
            w->Editor->InsertText(text.data(), static_cast<uint32_t>(text.size()), false);
        return w;
    }

    // The titles of the windows the user sees, front to back, the files'
    // without their folder.
    Strings Windows() {
        Strings titles;
        App->DeskTop->ForEach([&](TView* v) {
            auto* w = dynamic_cast<TWindow*>(v);
            if (!w || !(w->State & sfVisible)) return;
            std::string title = w->GetTitle(80);
            if (title.rfind(Dir.string() + "/", 0) == 0) title.erase(0, Dir.string().size() + 1);
            titles.push_back(title);
        });
        return titles;
    }

    std::string Path(const std::string& name) const { return (Dir / name).string(); }

    // Answers the next question or dialog by typing keys (a name, "y", "n";
    // "\x1b" for Esc), noting what it asked.
    void Answer(const std::string& keys) {
        Term.Then([this, keys](TScriptedTerminal& t) {
            Asked.push_back(t.Text());
            if (keys == "\x1b")
                t.PushKey(kbEsc);
            else
                Type(t, keys);
            if (keys.size() > 1) t.PushKey(kbEnter);
        });
    }

    Strings Asked;  // the screens of the questions answered
};

// Through the menu and the dialog to a program built by the real tools,
// once for each controller, one of them by the mouse.
TEST_F(FilesAppTest, AnExampleFromTheFileMenuBuildsWithF9ForEachController) {
    if (!HaveAvrGcc()) {
        if (std::getenv("CI")) FAIL() << "avr-gcc is not installed";
        GTEST_SKIP() << "avr-gcc is not installed";
    }
    const char* Titles[] = {"ATtiny2313 at 8 MHz", "ATmega8 at 8 MHz", "ATmega168 at 8 MHz",
                            "ATmega328P at 8 MHz"};
    FuseSettings.Clock = 1;
    int built = 0;
    for (int mcu = 0; mcu < 4; ++mcu) {
        const std::string name = Path("example" + std::to_string(mcu) + ".c");
        const bool mouse = mcu == 2;
        Term.Then([mcu](TScriptedTerminal& t) {
            McuSettings.McuTyp = mcu;
            t.PushKey(kbAltF);
            t.PushKey('e');
        });
        Term.Then([&, mcu, mouse](TScriptedTerminal& t) {
            EXPECT_TRUE(Shows(t, "New from example")) << t.Text();
            EXPECT_TRUE(Shows(t, std::string("For the ") + Titles[mcu])) << t.Text();
            // A different example for each controller.
            const int item = mcu;
            if (mouse) {
                const char* items[] = {"Blink", "UART hello", "UART echo", "Timer interrupt"};
                Click(t, Find(t, items[item]));
                Click(t, Find(t, " OK "));
            } else {
                for (int i = 0; i < item; ++i) t.PushKey(kbDown);
                t.PushKey(kbEnter);
            }
        });
        Term.Then([name](TScriptedTerminal& t) {
            EXPECT_TRUE(Shows(t, "ave file as")) << t.Text();
            Type(t, name);
            t.PushKey(kbEnter);
        });
        Term.Then([](TScriptedTerminal& t) { t.PushKey(kbF9); });
        Term.Then([&, mcu, name](TScriptedTerminal& t) {
            SCOPED_TRACE(Titles[mcu]);
            EXPECT_NE(t.Row(1).find(name), std::string::npos) << t.Row(1);
            EXPECT_NE(ReadFile(name).find("#define F_CPU 8000000UL"), std::string::npos);
            const std::string mcuName = *McuName(mcu);
            const Strings shown(Lines.begin(), Lines.begin() + LineCount);
            EXPECT_NE(std::find(shown.begin(), shown.end(), "Device: " + mcuName), shown.end())
                << testing::PrintToString(shown);
            EXPECT_EQ(ReadFile(name.substr(0, name.size() - 1) + "hex").substr(0, 1), ":");
            ++built;
        });
    }
    Term.Then([](TScriptedTerminal& t) { t.PushKey(kbAltX); });
    App->Run();
    EXPECT_EQ(built, 4);
}

TEST_F(FilesAppTest, TheExampleNameAsksBeforeAFileIsReplaced) {
    std::ofstream(Dir / "blink.c") << "mine\n";
    Term.Then([](TScriptedTerminal& t) { t.PushKey(kbEnter); });  // Blink
    Answer(Path("blink.c"));
    Answer("n");              // not that one: the name is asked again
    Answer(Path("blink.c"));  // the same again
    Answer("\x1b");           // Cancel at the question: nothing written
    App->NewFromExample();
    ASSERT_EQ(Asked.size(), 4u);
    EXPECT_NE(Asked[1].find("exists already. Replace it?"), std::string::npos) << Asked[1];
    EXPECT_NE(Asked[2].find("ave file as"), std::string::npos) << Asked[2];
    EXPECT_EQ(ReadFile(Dir / "blink.c"), "mine\n");

    Term.Then([](TScriptedTerminal& t) { t.PushKey(kbEnter); });
    Answer(Path("blink.c"));
    Answer("y");
    App->NewFromExample();
    EXPECT_NE(ReadFile(Dir / "blink.c").find("int main(void)"), std::string::npos);
    EXPECT_EQ(Windows().front(), "blink.c");
}

TEST_F(FilesAppTest, TheExampleDialogIsLeftWithEscOrCancelAndWritesNothing) {
    Answer("\x1b");
    App->NewFromExample();
    Term.Then([this](TScriptedTerminal& t) {
        Asked.push_back(t.Text());
        Click(t, Find(t, " Cancel "));
    });
    App->NewFromExample();
    ASSERT_EQ(Asked.size(), 2u);
    EXPECT_NE(Asked[1].find("New from example"), std::string::npos) << Asked[1];
    EXPECT_EQ(Windows(), Strings({"Untitled", "Output"}));
    EXPECT_TRUE(fs::is_empty(Dir));
}

class FakeFilesAppTest : public FilesAppTest {
protected:
    TFakeTools Fake;
};

TEST_F(FakeFilesAppTest, TheBuildKeysOnAnUntitledTextAskItsNameAndBuildIt) {
    const struct {
        uint16_t Key;
        const char* What;
        const char* LastTool;
    } Cases[] = {
        {kbF9, "Compile-Build", "avr-size"},
        {kbCtrlF9, "Build and Flash", "avrdude"},
        {kbShiftF9, "Build all", "avr-size"},
        {kbF8, "Flash, which builds first", "avrdude"},
    };
    int n = 0;
    for (const auto& c : Cases) {
        SCOPED_TRACE(c.What);
        const std::string name = Path("first" + std::to_string(++n) + ".c");
        NewText("int main(void) { return 0; }\n");
        Fake.Play("avr-objcopy", "write-last", ":00000001FF\n");
        // Cancelled: nothing is saved, nothing runs.
        Answer("\x1b");
        PressKey(*App, c.Key);
        ASSERT_EQ(Asked.size(), 1u);
        EXPECT_NE(Asked[0].find("ave file as"), std::string::npos) << Asked[0];
        EXPECT_TRUE(Fake.Calls().empty());
        EXPECT_EQ(Windows().front(), "Untitled");

        Answer(name);
        PressKey(*App, c.Key);
        EXPECT_EQ(ReadFile(name), "int main(void) { return 0; }\n");
        EXPECT_EQ(Path(Windows().front()), name);
        const auto calls = Fake.Calls();
        ASSERT_GE(calls.size(), 2u);
        EXPECT_EQ(calls[0][0], "avr-gcc");
        EXPECT_EQ(calls[0][1], name);
        EXPECT_EQ(calls.back()[0], c.LastTool);
        fs::remove(Fake.Dir / "calls");
        Asked.clear();
    }
}

TEST_F(FakeFilesAppTest, WithNoEditWindowTheBuildKeysDoNothing) {
    // Built once, then closed: its name must not be built again.
    Open("gone.c", "int main(void) { return 0; }\n");
    PressKey(*App, kbF9);
    ASSERT_FALSE(Fake.Calls().empty());
    fs::remove(Fake.Dir / "calls");
    ASSERT_TRUE(App->CloseAll());
    ASSERT_EQ(Windows(), Strings({"Output"}));
    for (uint16_t key : {kbF9, kbCtrlF9, kbShiftF9, kbF8}) PressKey(*App, key);
    EXPECT_TRUE(Fake.Calls().empty());
}

// Front to back: an untitled changed text, a.c changed, b.c as it is on
// disk, and the empty Untitled window of the start.
class SaveAndCloseAllTest : public FilesAppTest {
protected:
    void SetUp() override {
        FilesAppTest::SetUp();
        EditorFlags |= efBackupFiles;
        Open("b.c", "b\n");
        Open("a.c", "a\n")->Editor->InsertText("A", 1, false);
        NewText("new\n");
    }
    void TearDown() override {
        EditorFlags = SavedFlags;
        FilesAppTest::TearDown();
    }
    uint16_t SavedFlags = EditorFlags;
};

TEST_F(SaveAndCloseAllTest, SaveAllSavesEveryChangedTextAndStopsAtCancel) {
    // Cancel at the untitled text's name: a.c behind it is not saved.
    Answer("\x1b");
    EXPECT_FALSE(App->SaveAll());
    EXPECT_EQ(ReadFile(Dir / "a.c"), "a\n");
    EXPECT_EQ(Windows().front(), "Untitled");

    Answer(Path("new.c"));
    EXPECT_TRUE(App->SaveAll());
    ASSERT_EQ(Asked.size(), 2u);
    EXPECT_NE(Asked[1].find("ave file as"), std::string::npos) << Asked[1];
    EXPECT_EQ(ReadFile(Dir / "new.c"), "new\n");
    EXPECT_EQ(ReadFile(Dir / "a.c"), "Aa\n");
    EXPECT_TRUE(fs::exists(Dir / "a.bak"));
    EXPECT_FALSE(fs::exists(Dir / "b.bak")) << "an unchanged text is not written";
    EXPECT_EQ(Windows(), Strings({"new.c", "a.c", "b.c", "Untitled", "Output"}));
    // Nothing left to save: nothing is asked.
    EXPECT_TRUE(App->SaveAll());
    EXPECT_EQ(Asked.size(), 2u);
}

TEST_F(SaveAndCloseAllTest, CloseAllAsksAsAltF3DoesAndStopsAtCancel) {
    const struct {
        const char* What;
        Strings Answers;  // to "Save untitled file?", then to a.c's question; a
                          // ".c" name is typed with the folder in front
        bool Closed;
        Strings Left;
        std::string NewFile, A;  // on disk after it ("" none)
    } Cases[] = {
        {"Cancel at the first",
         {"\x1b"},
         false,
         Strings({"Untitled", "a.c", "b.c", "Untitled", "Output"}),
         "",
         "a\n"},
        {"Cancel at a.c",
         {"n", "\x1b"},
         false,
         Strings({"a.c", "b.c", "Untitled", "Output"}),
         "",
         "a\n"},
        {"a.c dropped", {"n", "n"}, true, Strings({"Output"}), "", "a\n"},
        {"both saved", {"y", "new.c", "y"}, true, Strings({"Output"}), "new\n", "Aa\n"},
    };
    for (const auto& c : Cases) {
        SCOPED_TRACE(c.What);
        TearDown();
        SetUp();
        // In front: closed before the first question.
        App->AsciiWindow();
        for (const std::string& a : c.Answers) Answer(a.ends_with(".c") ? Path(a) : a);
        EXPECT_EQ(App->CloseAll(), c.Closed);
        EXPECT_EQ(Asked.size(), c.Answers.size());
        EXPECT_EQ(Windows(), c.Left);
        EXPECT_EQ(fs::exists(Dir / "new.c") ? ReadFile(Dir / "new.c") : "", c.NewFile);
        EXPECT_EQ(ReadFile(Dir / "a.c"), c.A);
        // The clipboard stays, hidden.
        ASSERT_NE(App->ClipboardWindow, nullptr);
        EXPECT_TRUE(App->DeskTop->FirstThat([&](TView* v) { return v == App->ClipboardWindow; }));
    }
}

}  // namespace
