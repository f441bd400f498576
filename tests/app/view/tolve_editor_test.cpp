// Editor windows in the whole application: what start-up sets up, where New
// puts windows, and where the standard dialog hook places its boxes.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <utility>

#include "app/view/tolve_app.h"
#include "editor/avr_registers.h"
#include "editor/edit_window.h"
#include "editor/editor_dialog.h"
#include "editor/editor_dialogs.h"
#include "editor/file_editor.h"
#include "scripted_terminal.h"
#include "settings/core/settings.h"
#include "settings/core/settings_ext.h"
#include "toolchain/output_lines.h"
#include "tui/app/desktop.h"
#include "tui/core/palettes.h"

namespace {

class AppEditorTest : public ::testing::Test {
protected:
    void SetUp() override { ResetStartupLines(); }
    // The application points this global hook at StdEditorDialog. It is put back after each test
    // so that the hook does not outlive the application whose dialogs it shows.
    void TearDown() override { EditorDialog = DefEditorDialog; }
};

TEST_F(AppEditorTest, StartUpMakesTheClipboardAndTheFirstEditWindow) {
    TScriptedTerminal term;
    term.Then([](TScriptedTerminal& t) { t.PushKey(kbEnter); });
    TTOLVE app(term);

    EXPECT_EQ(EditorDialog, &StdEditorDialog);
    EXPECT_EQ(MaxLineChars, LongestLine) << "the screen's width limits no line";
    EXPECT_EQ(CustomColor, 0x301E);
    ASSERT_NE(app.ClipboardWindow, nullptr);
    EXPECT_FALSE(app.ClipboardWindow->GetState(sfVisible));
    EXPECT_EQ(Clipboard, app.ClipboardWindow->Editor);
    EXPECT_FALSE(app.ClipboardWindow->Editor->CanUndo);
    EXPECT_EQ(app.ClipboardWindow->Size, (TPoint{80, 25}));

    // The front window is the untitled editor above the output window.
    auto* w = dynamic_cast<TEditWindow*>(TProgram::DeskTop->Current);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->GetBounds(), TRect(0, 0, 80, 13));
    EXPECT_EQ(w->GetTitle(80), "Untitled");
    EXPECT_EQ(w->Palette, wpBlueWindow);
}

// The Edit menu's Undo and Redo: greyed while there is nothing to do, and
// they, Alt+Backspace and Ctrl+P all reach the editor.
TEST_F(AppEditorTest, TheEditMenuUndoesAndRedoes) {
    TScriptedTerminal term;
    term.Then([](TScriptedTerminal& t) { t.PushKey(kbEnter); });
    TTOLVE app(term);
    auto* w = dynamic_cast<TEditWindow*>(TProgram::DeskTop->Current);
    ASSERT_NE(w, nullptr);
    TFileEditor& e = *w->Editor;
    auto text = [&e] {
        std::string s;
        for (uint32_t p = 0; p < e.BufLen; ++p) s += static_cast<char>(e.BufChar(p));
        return s;
    };
    // The attribute of the menu row that shows name, and its key text.
    struct TItem {
        uint8_t Attr = 0;
        std::string Row;
    };
    auto item = [](TScriptedTerminal& t, const std::string& name) {
        for (int y = 0; y < 25; ++y) {
            const std::string row = t.RowUtf8(y);
            const size_t x = row.find(name);
            if (x != std::string::npos) return TItem{t.AttrAt(static_cast<int>(x) + 1, y), row};
        }
        return TItem{};
    };
    TItem undo1, redo1, cut1, undo2, redo2;
    std::string afterMenuRedo, afterAltBack, afterCtrlP;
    term.Then([](TScriptedTerminal& t) {
        t.PushKey('a');
        t.PushKey('b');
        t.PushKey(kbAltE);
    });
    term.Then([&](TScriptedTerminal& t) {
        undo1 = item(t, "Undo");
        redo1 = item(t, "Redo");
        cut1 = item(t, "Cut");
        t.PushKey(kbEsc);
        t.PushKey(kbEsc);
        t.PushKey(0x0015);  // Ctrl+U
        t.PushKey(kbAltE);
    });
    term.Then([&](TScriptedTerminal& t) {
        undo2 = item(t, "Undo");
        redo2 = item(t, "Redo");
        t.PushKey('r');
    });
    term.Then([&](TScriptedTerminal& t) {
        afterMenuRedo = text();
        t.PushKey(kbAltBack);
    });
    term.Then([&](TScriptedTerminal& t) {
        afterAltBack = text();
        t.PushKey(0x0010);  // Ctrl+P
    });
    term.Then([&](TScriptedTerminal& t) {
        afterCtrlP = text();
        t.PushKey(kbAltX);
    });
    term.Then([](TScriptedTerminal& t) { t.PushKey('n'); });  // do not save
    app.Run();

    EXPECT_NE(redo1.Row.find("Ctrl+P"), std::string::npos) << redo1.Row;
    EXPECT_EQ(redo1.Attr, cut1.Attr) << "nothing to redo: greyed like Cut";
    EXPECT_NE(undo1.Attr, cut1.Attr);
    EXPECT_EQ(undo2.Attr, cut1.Attr) << "everything undone";
    EXPECT_NE(redo2.Attr, cut1.Attr);
    EXPECT_EQ(afterMenuRedo, "ab");
    EXPECT_EQ(afterAltBack, "");
    EXPECT_EQ(afterCtrlP, "ab");
}

// At 80 columns a line of 300 characters goes in whole, typed key by key
// (as a terminal without bracketed paste sends a paste) or pasted; the
// window shows its end and the indicator its column. A line at the limit
// says so in the status line.
TEST_F(AppEditorTest, LinesLongerThanTheScreenAreTypedAndPastedWhole) {
    std::string line;
    for (int i = 0; i < 300; ++i) line += static_cast<char>('a' + i % 26);
    TScriptedTerminal term;
    term.Then([](TScriptedTerminal& t) { t.PushKey(kbEnter); });
    TTOLVE app(term);
    auto* w = dynamic_cast<TEditWindow*>(TProgram::DeskTop->Current);
    ASSERT_NE(w, nullptr);
    TFileEditor& e = *w->Editor;
    auto text = [&e] {
        std::string s;
        for (uint32_t p = 0; p < e.BufLen; ++p) s += static_cast<char>(e.BufChar(p));
        return s;
    };
    std::string typed, typedRow, pasted, pastedFrame, status;
    term.Then([&](TScriptedTerminal& t) {
        for (char c : line) t.PushKey(static_cast<uint8_t>(c));
    });
    term.Then([&](TScriptedTerminal& t) {
        typed = text();
        typedRow = t.RowUtf8(2);
        t.PushKey(kbEnter);
        t.PushPaste(line);
    });
    term.Then([&](TScriptedTerminal& t) {
        pasted = text();
        pastedFrame = t.RowUtf8(13);
        MaxLineChars = 302;
        for (char c : std::string("xyz")) t.PushKey(static_cast<uint8_t>(c));
    });
    term.Then([&](TScriptedTerminal& t) {
        status = t.RowUtf8(24);
        MaxLineChars = LongestLine;
        t.PushKey(kbAltX);
    });
    term.Then([](TScriptedTerminal& t) { t.PushKey('n'); });  // do not save
    app.Run();
    MaxLineChars = LongestLine;

    EXPECT_EQ(typed, line);
    EXPECT_NE(typedRow.find(line.substr(300 - 60)), std::string::npos) << typedRow;
    EXPECT_EQ(pasted, line + "\n" + line);
    EXPECT_NE(pastedFrame.find("2:301"), std::string::npos) << pastedFrame;
    EXPECT_EQ(text(), line + "\n" + line + "xy");
    EXPECT_NE(status.find("Line too long, key not typed: the limit is 302 characters"),
              std::string::npos)
        << status;
}

TEST_F(AppEditorTest, TheEditMenuSwitchesTheSyntaxColoursAndTheSettingsKeepIt) {
    // Set before the application is built, because start-up takes the editor's colour switch and
    // register table from these settings.
    SettingsExt.SyntaxColours = true;
    McuSettings.McuTyp = 3;
    TScriptedTerminal term;
    term.Then([](TScriptedTerminal& t) { t.PushKey(kbEnter); });
    TTOLVE app(term);
    EXPECT_TRUE(SyntaxColours);
    EXPECT_EQ(SyntaxRegisters, AvrRegistersFor("atmega328p"));

    // Alt+E, then the item's hot letter; the menu shows the new state.
    std::string shown;
    term.Then([](TScriptedTerminal& t) { t.PushKey(kbAltE); });
    // The letter chooses the item because the step before left the menu open. The menu is then
    // opened a second time to read the state it shows after the switch.
    term.Then([](TScriptedTerminal& t) { t.PushKey('s'); });
    term.Then([](TScriptedTerminal& t) { t.PushKey(kbAltE); });
    term.Then([&](TScriptedTerminal& t) {
        for (int y = 0; y < 25; ++y)
            if (t.RowUtf8(y).find("Syntax colours") != std::string::npos) shown = t.RowUtf8(y);
        t.PushKey(kbEsc);
    });
    term.Then([](TScriptedTerminal& t) { t.PushKey(kbAltX); });
    app.Run();
    EXPECT_FALSE(SyntaxColours);
    EXPECT_FALSE(SettingsExt.SyntaxColours);
    EXPECT_NE(shown.find("Off"), std::string::npos) << shown;
    // The settings are global and this fixture does not reset them, so they are restored by hand.
    // The checks above are EXPECTs, which do not leave the test, so this is reached even when one
    // fails.
    SettingsExt.SyntaxColours = true;
    McuSettings.McuTyp = 2;
}

TEST_F(AppEditorTest, TwoNewWindowsLieOnTopOfEachOther) {
    TScriptedTerminal term;
    term.Then([](TScriptedTerminal& t) { t.PushKey(kbEnter); });
    TTOLVE app(term);
    term.Then([](TScriptedTerminal& t) { t.PushKey(kbF4); });
    term.Then([](TScriptedTerminal& t) { t.PushKey(kbAltX); });
    app.Run();
    int editWindows = 0;
    TProgram::DeskTop->ForEach([&](TView* v) {
        // The hidden clipboard window is also a TEditWindow and is left out, so the count of 2 is
        // the start-up window and the one F4 opened.
        if (auto* e = dynamic_cast<TEditWindow*>(v); e && e != app.ClipboardWindow) {
            ++editWindows;
            // The second window gets the same rectangle as the first, not one shifted down and
            // right.
            EXPECT_EQ(e->GetBounds(), TRect(0, 0, 80, 13));
        }
    });
    EXPECT_EQ(editWindows, 2);
}

// A paste from the terminal reaches the front edit window past the menu bar
// and the status line, and goes in as it stands.
TEST_F(AppEditorTest, APasteGoesIntoTheFrontWindowAsItStands) {
    TScriptedTerminal term;
    term.Then([](TScriptedTerminal& t) { t.PushKey(kbEnter); });
    TTOLVE app(term);
    auto* w = dynamic_cast<TEditWindow*>(TProgram::DeskTop->Current);
    ASSERT_NE(w, nullptr);
    std::string text;
    term.Then([](TScriptedTerminal& t) { t.PushPaste("if (x) {\r    y();\r}"); });
    term.Then([&](TScriptedTerminal& t) {
        TEditor& e = *w->Editor;
        for (uint32_t p = 0; p < e.BufLen; ++p) text.push_back(static_cast<char>(e.BufChar(p)));
        e.Modified = false;  // so that Alt+X does not ask
        t.PushKey(kbAltX);
    });
    app.Run();
    EXPECT_EQ(text, "if (x) {\n    y();\n}");
}

TEST_F(AppEditorTest, TheReplacePromptStaysClearOfTheFoundText) {
    TScriptedTerminal term;
    term.Then([](TScriptedTerminal& t) { t.PushKey(kbEnter); });
    TTOLVE app(term);
    // 80x25: the desktop holds screen rows 1..23. The box is 40 wide at
    // column 20: at the top (rows 2..8) unless the cursor row is 10 or
    // above, then at the bottom (rows 15..21).
    const std::pair<int, int> Cases[] = {{20, 2}, {11, 2}, {10, 15}, {3, 15}};
    for (auto [cursorRow, boxTop] : Cases) {
        SCOPED_TRACE(cursorRow);
        int seenTop = -1;
        term.Then([&](TScriptedTerminal& t) {
            for (int y = 0; y < 25; ++y)
                if (t.RowUtf8(y).find("Information") != std::string::npos) seenTop = y;
            // Stops the step when no title was found, so that the -1 is not used as a row number
            // below.
            ASSERT_GE(seenTop, 0);
            // Row() has one byte for each cell, so column 20 is byte 20. In UTF-8 a frame
            // character takes three bytes, which would shift the offset.
            EXPECT_EQ(t.Row(seenTop).substr(20, 1), "\xC9");  // the frame's corner
            EXPECT_NE(t.Text().find("Replace this occurence?"), std::string::npos);
            t.PushKey(kbEsc);
        });
        TPoint cursor{5, cursorRow};
        // The hook runs its box modally, so the queued step has played and seenTop is set when it
        // returns; the Esc pushed there comes back as cmCancel.
        EXPECT_EQ(EditorDialog(edReplacePrompt, &cursor), cmCancel);
        EXPECT_EQ(seenTop, boxTop);
    }
}

TEST_F(AppEditorTest, AWindowComingToTheFrontAsksOnceAboutItsFileChangedOnDisk) {
    namespace fs = std::filesystem;
    std::string pattern = (fs::temp_directory_path() / "tolve-disk-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    const fs::path dir = pattern;
    const auto write = [&](const char* name, const char* text) {
        std::ofstream(dir / "new", std::ios::binary) << text;
        fs::rename(dir / "new", dir / name);  // as `mv new name` does
    };
    const auto read = [&](const char* name) {
        std::ifstream f(dir / name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(f), {});
    };
    write("a.c", "ours\n");
    write("b.c", "b\n");

    TScriptedTerminal term;
    term.Then([](TScriptedTerminal& t) { t.PushKey(kbEnter); });
    TTOLVE app(term);
    const auto open = [&](const char* name) {
        return static_cast<TEditWindow*>(app.InsertWindow(std::make_unique<TEditWindow>(
            app.EditWindowBounds(), (dir / name).string(), wnNoNumber)));
    };
    TEditWindow* a = open("a.c");
    TEditWindow* b = open("b.c");
    ASSERT_TRUE(a && b);
    a->Editor->InsertText("typed ", 6, false);
    write("a.c", "theirs\n");

    // Steps that queue nothing let the program go idle, as a user looking
    // at the screen does.
    std::string question, later;
    term.Then([&](TScriptedTerminal&) { a->Select(); });
    term.Then([&](TScriptedTerminal& t) {
        question = t.Text();
        t.PushKey(kbEnter);  // Cancel is the default
    });
    term.Then([&](TScriptedTerminal&) { b->Select(); });
    term.Then([&](TScriptedTerminal&) { a->Select(); });
    term.Then([&](TScriptedTerminal& t) {
        later = t.Text();
        // An unchanged text is simply read again.
        write("b.c", "b, from outside\n");
        b->Select();
    });
    term.Then([](TScriptedTerminal& t) {
        t.PushKey(kbAltX);
        t.PushKey('n');  // do not save a.c
    });
    app.Run();

    EXPECT_NE(question.find("a.c"), std::string::npos) << question;
    EXPECT_NE(question.find("was changed on disk since it was read."), std::string::npos)
        << question;
    for (const char* button : {"Overwrite", "Reload", "Cancel"})
        EXPECT_NE(question.find(button), std::string::npos) << button;
    EXPECT_EQ(later.find("was changed on disk"), std::string::npos) << later;
    EXPECT_EQ(read("a.c"), "theirs\n");
    std::string bText;
    for (uint32_t p = 0; p < b->Editor->BufLen; ++p)
        bText.push_back(static_cast<char>(b->Editor->BufChar(p)));
    EXPECT_EQ(bText, "b, from outside\n");
    std::error_code ignored;
    fs::remove_all(dir, ignored);
}

}  // namespace
