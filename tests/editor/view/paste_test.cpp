// Text pasted into the terminal goes into the editor as it stands: none of
// what a typed key does on the way (auto-indent, word wrap, overwrite, the
// line-length limit), line ends as Enter makes them, one undo step.
// Texts are written with markers: "|" is the cursor, "[" and "]" enclose
// the selection.
#include <string>
#include <vector>

#include "editor/editor_commands.h"
#include "editor/view/editor_fixture.h"

namespace {

constexpr uint16_t CtrlK = 0x0B, CtrlU = 0x15;

// A function as a user copies it from a web page or another editor.
constexpr const char* Function =
    "int main(void) {\n"
    "    DDRB = 0xFF;\n"
    "    while (1) {\n"
    "        PORTB ^= 1;\n"
    "    }\n"
    "}\n";

class EditorPaste : public EditorView {
protected:
    ~EditorPaste() override { MaxLineChars = LongestLine; }

    std::string Run(std::vector<TEvent> Events) {
        Root.Queue.assign(Events.begin(), Events.end());
        Root.Run();
        return Marked(*Editor);
    }
};

TEST_F(EditorPaste, GoesInAsItStands) {
    struct Case {
        const char* Name;
        const char* Before;
        std::string Pasted;
        std::string After;
    } Cases[] = {
        {"an indented function, auto-indent on", "|", Function, std::string(Function) + "|"},
        {"on an indented line: its blanks stay before the first line only", "    |", "a;\n  b;\nc;",
         "    a;\n  b;\nc;|"},
        // A terminal sends the line ends of a paste as CR (tmux, xterm) or
        // as they were copied; each is one line break of ours.
        {"CR line ends", "|", "if (x) {\r\ty();\r}\r", "if (x) {\n\ty();\n}\n|"},
        {"CR LF line ends", "|", "a\r\n  b\r\n", "a\n  b\n|"},
        {"blank lines and a lone LF CR", "|", "a\n\n\r\rb", "a\n\n\n\nb|"},
        {"tabs and UTF-8", "x|y", "\t\xc3\xa9t\xc3\xa9 \xe2\x82\xac",
         "x\t\xc3\xa9t\xc3\xa9 \xe2\x82\xac|y"},
        {"over the selection", "a[bc]|d", "X\nY", "aX\nY|d"},
        {"in the middle of a line", "ab|cd", "1\n2", "ab1\n2|cd"},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        Set(C.Before);
        EXPECT_EQ(Run({vt::Paste(C.Pasted)}), C.After);
        EXPECT_TRUE(Editor->Modified);
    }
}

TEST_F(EditorPaste, KeyModesDoNotApply) {
    const std::string Long(120, 'w');
    struct Case {
        const char* Name;
        void (*Mode)(TEditor&);
        const char* Before;
        std::string After;
    } Cases[] = {
        {"overwrite mode inserts", [](TEditor& E) { E.ToggleInsMode(); }, "|abc", Long + "|abc"},
        {"word wrap does not break it",
         [](TEditor& E) {
             E.Word_Wrap = true;
             E.Right_Margin = 10;
         },
         "|", Long + "|"},
        {"the line-length limit does not cut it", [](TEditor&) { MaxLineChars = 20; }, "|",
         Long + "|"},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        Set(C.Before);
        C.Mode(*Editor);
        EXPECT_EQ(Run({vt::Paste(Long)}), C.After);
        Editor->Word_Wrap = false;
        MaxLineChars = LongestLine;
    }
}

TEST_F(EditorPaste, OneUndoTakesTheWholePasteBack) {
    struct Case {
        const char* Name;
        const char* Before;
        std::vector<TEvent> Typed;  // before the paste
        const char* Undone;
    } Cases[] = {
        {"into an empty text", "|", {}, "|"},
        {"the selection comes back", "a[bc]|d", {}, "a[bc]|d"},
        {"typing before it stays", "|", {vt::Key('q'), vt::Key('r')}, "qr|"},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        Set(C.Before);
        std::vector<TEvent> Events = C.Typed;
        Events.push_back(vt::Paste(Function));
        Run(Events);
        EXPECT_EQ(Run({vt::Key(CtrlU)}), C.Undone);
    }
}

TEST_F(EditorPaste, APasteDropsAPendingPrefixKey) {
    // Ctrl+K waits for its second key; a paste is no second key, and the
    // key after the paste is typed again.
    Set("|");
    EXPECT_EQ(Run({vt::Key(CtrlK), vt::Paste("p"), vt::Key('b')}), "pb|");
}

TEST_F(EditorPaste, AnEmptyPasteKeepsTheSelection) {
    Set("a[bc]|d");
    EXPECT_EQ(Run({vt::Paste("")}), "a[bc]|d");
    EXPECT_FALSE(Editor->Modified);
}

TEST_F(EditorPaste, AMegabyteGoesInWhole) {
    std::string Text;
    for (int I = 0; Text.size() < (1u << 20); ++I) Text += "    line " + std::to_string(I) + "\r";
    std::string Want = Text;
    for (char& C : Want)
        if (C == '\r') C = '\n';
    Set("|");
    Run({vt::Paste(Text)});
    ASSERT_EQ(Editor->BufLen, Want.size());
    std::string Got;
    for (uint32_t P = 0; P < Editor->BufLen; ++P)
        Got.push_back(static_cast<char>(Editor->BufChar(P)));
    EXPECT_EQ(Got, Want);
    EXPECT_EQ(Editor->CurPtr, Editor->BufLen);
}

}  // namespace
