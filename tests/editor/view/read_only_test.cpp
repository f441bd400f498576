// A read-only text: moving, selecting and copying work, every edit is
// refused with one status line message; and a range replaced as a tool
// rewrote it, in one undo step, the cursor kept on its line.
#include <memory>
#include <string>
#include <vector>

#include "editor/editor_commands.h"
#include "editor/view/editor_fixture.h"
#include "tui/app/program.h"
#include "tui/app/status_line.h"

namespace {

constexpr uint16_t Ctrl(char C) {
    return static_cast<uint16_t>(C & 0x1F);
}

struct TStatusSpy : TStatusLine {
    TStatusSpy() : TStatusLine(TRect(0, 0, 1, 1), {}) {}
    void HandleEvent(TEvent& Event) override {
        if (Event.What == evBroadcast && Event.Message.Command == cmEditorStatus)
            Said.push_back(*static_cast<const std::string*>(Event.Message.InfoPtr));
    }
    std::vector<std::string> Said;
};

class EditorReadOnly : public EditorView {
protected:
    EditorReadOnly() { TProgram::StatusLine = &Spy; }
    ~EditorReadOnly() override { TProgram::StatusLine = nullptr; }
    std::string Run(std::vector<TEvent> Events) {
        Root.Queue.assign(Events.begin(), Events.end());
        Root.Run();
        return Marked(*Editor);
    }
    TStatusSpy Spy;
};

TEST_F(EditorReadOnly, RefusesEveryEditWithAMessageAndKeepsTheText) {
    struct Case {
        const char* Name;
        std::vector<TEvent> Events;
    } Cases[] = {
        {"a letter", {vt::Key('x')}},   {"a letter beyond ASCII", {vt::CharKey(U'\u00e9')}},
        {"Enter", {vt::Key(kbEnter)}},  {"Backspace", {vt::Key(kbBack)}},
        {"Del", {vt::Key(kbDel)}},      {"Ctrl+Y", {vt::Key(Ctrl('Y'))}},
        {"Tab", {vt::Key(kbTab)}},      {"a paste", {vt::Paste("pasted")}},
        {"undo", {vt::Key(Ctrl('U'))}},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        Set("int |a;\nint b;\n");
        Editor->ReadOnly = true;
        Spy.Said.clear();
        EXPECT_EQ(Run(C.Events), "int |a;\nint b;\n");
        EXPECT_FALSE(Editor->Modified);
        EXPECT_EQ(Spy.Said, std::vector<std::string>{
                                "Read-only file: it can be read and copied, not changed"});
    }
}

TEST_F(EditorReadOnly, MovesAndSelectsAsEver) {
    Set("int |a;\nint b;\n");
    Editor->ReadOnly = true;
    EXPECT_EQ(Run({vt::Key(kbDown), vt::Key(kbEnd)}), "int a;\nint b;|\n");
    EXPECT_EQ(Run({vt::Key(kbLeft, kbLeftShift), vt::Key(kbLeft, kbLeftShift)}),
              "int a;\nint |[b;]\n");
    EXPECT_TRUE(Spy.Said.empty());
    // Editable again, the same keys edit.
    Editor->ReadOnly = false;
    EXPECT_EQ(Run({vt::Key('x')}), "int a;\nint x|\n");
}

TEST_F(EditorReadOnly, ReplaceKeepingLineIsOneUndoStepWithTheCursorOnItsLine) {
    Set("int  a ;\nint   b=1;\n  int c;|\n");
    const std::string Formatted = "int a;\nint b = 1;\nint c;\n";
    ASSERT_TRUE(Editor->ReplaceKeepingLine(0, Editor->BufLen, Formatted));
    // The third line is shorter now: the cursor stays on it, at its end.
    EXPECT_EQ(Marked(*Editor), "int a;\nint b = 1;\nint c;|\n");
    EXPECT_TRUE(Editor->Modified);
    // One undo brings back the text as it was, and unmodified.
    Run({vt::Key(Ctrl('U'))});
    EXPECT_EQ(Editor->RangeText(0, Editor->BufLen), "int  a ;\nint   b=1;\n  int c;\n");
    EXPECT_FALSE(Editor->Modified);

    // A block: only its bytes change, the cursor keeps line and column.
    Set("a;\nint |  b=1;\nc;\n");
    ASSERT_TRUE(Editor->ReplaceKeepingLine(3, 14, "int b = 1;\n"));
    EXPECT_EQ(Marked(*Editor), "a;\nint |b = 1;\nc;\n");

    // The same text again is no edit at all.
    Set("x;\n|");
    ASSERT_TRUE(Editor->ReplaceKeepingLine(0, 3, "x;\n"));
    EXPECT_FALSE(Editor->Modified);
    EXPECT_FALSE(Editor->CanUndoStep());

    Editor->ReadOnly = true;
    EXPECT_FALSE(Editor->ReplaceKeepingLine(0, 3, "y;\n"));
    EXPECT_EQ(Marked(*Editor), "x;\n|");
}

TEST_F(EditorReadOnly, RangeTextReadsAcrossTheGap) {
    Set("abc|def");
    EXPECT_EQ(Editor->RangeText(0, Editor->BufLen), "abcdef");
    EXPECT_EQ(Editor->RangeText(2, 4), "cd");
    EXPECT_EQ(Editor->RangeText(4, 100), "ef");
    EXPECT_EQ(Editor->RangeText(5, 2), "");
}

}  // namespace
