// The editor's edits on their way to the language server: recorded as the
// editor makes them, turned into line/column edits in the idle work, and
// applied by a fake server that keeps its own copy of the text. After any
// sequence of keys the server's text must be the editor's.
#include "app/view/lsp_document.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/view/editor_fixture.h"

namespace {

// A server that only keeps the text: each edit's range is found by walking
// the lines itself (LF ends a line), as the real server does.
struct TTextKeeper {
    std::string Text;
    bool Failed = false;

    size_t Offset(TLspPosition P) {
        size_t At = 0;
        for (int L = 0; L < P.Line; ++L) {
            const size_t Nl = Text.find('\n', At);
            if (Nl == std::string::npos) {
                Failed = true;
                return Text.size();
            }
            At = Nl + 1;
        }
        const size_t End = std::min(Text.find('\n', At), Text.size());
        if (At + static_cast<size_t>(P.Column) > End) Failed = true;
        return At + static_cast<size_t>(P.Column);
    }
    void Change(const std::vector<TLspEdit>& Edits) {
        for (const TLspEdit& E : Edits) {
            const size_t A = Offset(E.Range.Start), B = Offset(E.Range.End);
            if (Failed || B < A) {
                Failed = true;
                return;
            }
            Text.replace(A, B - A, E.Text);
        }
    }
};

class LspEdits : public EditorView {
protected:
    LspEdits() {
        Editor->OnEdited = [this](uint32_t Pos, uint32_t Removed, uint32_t Inserted) {
            std::string Bytes;
            for (uint32_t I = 0; I < Inserted; ++I)
                Bytes.push_back(static_cast<char>(Editor->BufChar(Pos + I)));
            Queue.Record(Pos, Removed, Bytes);
        };
        Editor->OnReplaced = [this] { Replaced = true; };
    }
    std::string EditorText() const {
        std::string S;
        for (uint32_t P = 0; P < Editor->BufLen; ++P)
            S.push_back(static_cast<char>(Editor->BufChar(P)));
        return S;
    }
    // Opens the document as the server would be told it.
    void Open() {
        Queue.Clear();
        Doc.Reset(EditorText());
        Server.Text = EditorText();
    }
    void Run(const std::vector<TEvent>& Events) {
        Root.Queue.assign(Events.begin(), Events.end());
        Root.Run();
    }

    TLspEditQueue Queue;
    TLspDocument Doc;
    TTextKeeper Server;
    bool Replaced = false;
};

std::vector<TEvent> Keys(std::initializer_list<TEvent> E) {
    return E;
}
std::vector<TEvent> Typed(std::string_view S) {
    std::vector<TEvent> E;
    for (char C : S) E.push_back(vt::Key(static_cast<uint8_t>(C)));
    return E;
}

TEST_F(LspEdits, TheServersTextFollowsTheEditorsKeys) {
    const struct {
        const char* Name;
        const char* Start;
        std::vector<TEvent> Events;
    } Cases[] = {
        {"typing in a line", "int |;\n", Typed("count = 3")},
        {"Enter with indent in the middle", "  a = 1;|b = 2;\n",
         Keys({vt::Key(kbEnter), vt::Key('x')})},
        {"Backspace joins lines", "one\n|two\n", Keys({vt::Key(kbBack), vt::Key(kbBack)})},
        {"a selection over lines deleted", "a[bc\nde\nf]g\n", Keys({vt::Key(kbDel)})},
        {"a selection replaced by typing", "x [old\nold] y", Typed("new")},
        {"UTF-8 pasted and typed after", "s = \"|\";\n",
         Keys({vt::Paste("\xc3\xa9\xe2\x86\x92\n\xc3\xbc"), vt::Key('!')})},
        {"CR LF: Enter and Backspace", "a\r\nb|\r\nc\r\n",
         Keys({vt::Key(kbEnter), vt::Key('d'), vt::Key(kbBack), vt::Key(kbBack)})},
        {"CR LF: Backspace after a line break", "a\r\n|b", Keys({vt::Key(kbBack)})},
        {"typing at the end without a line break", "end|", Typed("ing;\n}")},
        {"deleting the last character", "abc|", Keys({vt::Key(kbBack), vt::Key(kbBack)})},
        {"typing then undo", "a|\nb\n",
         Keys({vt::Key('1'), vt::Key(kbEnter), vt::Key('2'), vt::Key(0x15 /* Ctrl+U */)})},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        Set(C.Start);
        Open();
        Run(C.Events);
        ASSERT_FALSE(Queue.Empty());
        Server.Change(Queue.Drain(Doc));
        EXPECT_TRUE(Queue.Empty());
        EXPECT_FALSE(Server.Failed) << "an edit out of the server's text";
        EXPECT_EQ(Server.Text, EditorText());
        EXPECT_EQ(Doc.Text(), EditorText());
    }
}

TEST_F(LspEdits, EditsSentOneByOneAndInBatchesGiveTheSameText) {
    Set("void f(void) {\n|}\n");
    Open();
    for (char C : std::string("  int a;\n  a++;")) {
        Run(Typed(std::string(1, C)));
        if (C == ';') Server.Change(Queue.Drain(Doc));
    }
    Run(Keys({vt::Key(kbBack), vt::Key(kbBack), vt::Key(kbBack), vt::Key(kbUp)}));
    Server.Change(Queue.Drain(Doc));
    EXPECT_FALSE(Server.Failed);
    EXPECT_EQ(Server.Text, EditorText());
}

TEST_F(LspEdits, AWholeNewTextIsToldApart) {
    Replaced = false;
    Set("first\n");
    EXPECT_TRUE(Replaced) << "a text loaded again must become Close + Open";
}

TEST(LspDocument, EditsAreMeasuredInTheTextBeforeThem) {
    const struct {
        const char* Text;
        uint32_t Pos, Removed;
        const char* Inserted;
        TLspEdit Want;
    } Cases[] = {
        {"ab\ncd", 1, 3, "", {{{0, 1}, {1, 1}}, ""}},
        {"ab\ncd", 5, 0, "\nx", {{{1, 2}, {1, 2}}, "\nx"}},
        // Columns count bytes: "é" is two.
        {"\xc3\xa9x\n", 2, 1, "y", {{{0, 2}, {0, 3}}, "y"}},
        // The CR is the last byte of its line.
        {"a\r\nb", 2, 2, "", {{{0, 2}, {1, 1}}, ""}},
        // Past the end: cut at the end.
        {"abc", 7, 4, "!", {{{0, 3}, {0, 3}}, "!"}},
        {"", 0, 0, "x", {{{0, 0}, {0, 0}}, "x"}},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Text);
        TLspDocument D;
        D.Reset(C.Text);
        EXPECT_EQ(D.Apply(C.Pos, C.Removed, C.Inserted), C.Want);
    }
}

TEST(LspDocument, PositionsAndOffsetsStayInsideTheText) {
    TLspDocument D;
    D.Reset("ab\n\ncde");
    D.Apply(1, 0, "X\nY");  // "aX\nYb\n\ncde"
    EXPECT_EQ(D.Text(), "aX\nYb\n\ncde");
    EXPECT_EQ(D.Lines(), 4u);
    const struct {
        TLspPosition At;
        uint32_t Offset;
    } Cases[] = {
        {{1, 1}, 4},  {{2, 0}, 6},
        {{3, 3}, 10}, {{1, 99}, 5},  // past the line: its end, before the LF
        {{9, 0}, 10},                // past the last line: the end
        {{-1, 4}, 0},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.At.Line * 100 + C.At.Column);
        EXPECT_EQ(D.OffsetOf(C.At), C.Offset);
    }
    for (uint32_t O = 0; O <= D.Text().size(); ++O) EXPECT_EQ(D.OffsetOf(D.PositionOf(O)), O);
    EXPECT_EQ(D.PositionOf(99), (TLspPosition{3, 3}));
}

}  // namespace
