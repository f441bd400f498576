// C sources on the screen: the colour of every cell, the selection and the
// search match over the colours, the rows that follow an edit, and the
// bracket that pairs with the one at the cursor.
#include <string>

#include "editor/avr_registers.h"
#include "editor/editor_commands.h"
#include "editor/view/editor_fixture.h"

namespace {

// One letter per cell of editor row R from column X: how it is coloured on
// the editor's blue.
std::string Look(int R, int X, int Count) {
    std::string S;
    for (int I = 0; I < Count; ++I) {
        switch (vt::AttrAt(1 + X + I, 1 + R)) {
            case NormalAttr:
                S += '.';
                break;
            case 0x17:
                S += 'c';
                break;  // comment: grey
            case 0x1A:
                S += 's';
                break;  // string or character literal: green
            case 0x1B:
                S += 'p';
                break;  // preprocessor: cyan
            case 0x1F:
                S += 'k';
                break;  // keyword or type: white
            case 0x1C:
                S += 'n';
                break;  // number: light red
            case 0x1D:
                S += 'r';
                break;  // register: magenta
            case SelectedAttr:
                S += '#';
                break;
            case 0x3F:
                S += 'B';
                break;  // the bracket partner
            default:
                S += '?';
                break;
        }
    }
    return S;
}

class SyntaxView : public EditorView {
protected:
    SyntaxView() {
        SyntaxColours = true;
        SyntaxRegisters = AvrRegistersFor("atmega328p");
        Editor->SetCSource(true);
    }
    ~SyntaxView() override {
        SyntaxColours = true;
        SyntaxRegisters = nullptr;
    }

    void Press(std::initializer_list<uint16_t> Codes) {
        for (uint16_t C : Codes) Root.Queue.push_back(vt::Key(C));
        Root.Run();
    }
};

TEST_F(SyntaxView, EachClassHasItsColour) {
    struct Case {
        const char* Line;
        const char* Look;
    };
    const Case Cases[] = {
        {"int x = 0x1Fu; // c", "kkk.....nnnnn..cccc"},
        {"PORTB = \"/*\"; /* c */", "rrrrr...ssss..ccccccc"},
        {"#define X 'a' /* c */ 1", "ppppppppppssspcccccccpp"},
        {"uint8_t c = '\\''; 1e-3f", "kkkkkkk.....ssss..nnnnn"},
        {"char *s = \"a\\\"b\"; 0b1010", "kkkk......ssssss..nnnnnn"},
        {"UCSR0A |= (1 << TXC0);", "rrrrrr.....n........."},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Line);
        Load(std::string(C.Line) + "\n");
        const std::string Want = C.Look;
        EXPECT_EQ(Look(0, 0, static_cast<int>(Want.size()) + 2), Want + "..");
    }
}

TEST_F(SyntaxView, ABlockCommentColoursTheLinesItSpans) {
    Load("a = 1; /* one\ntwo\nthree */ b = 2;\n#define X \\\n  (1)\nc;\n");
    EXPECT_EQ(Look(0, 0, 13), "....n..cccccc");
    EXPECT_EQ(Look(1, 0, 3), "ccc");
    EXPECT_EQ(Look(2, 0, 16), "cccccccc.....n..");
    EXPECT_EQ(Look(3, 0, 11), "ppppppppppp");
    EXPECT_EQ(Look(4, 0, 5), "ppppp");  // the continued directive
    EXPECT_EQ(Look(5, 0, 2), "..");
}

TEST_F(SyntaxView, SelectionAndSearchMatchKeepTheirColourOverAComment) {
    Load("/* Schleife LED */ int a;\n");
    Editor->SetSelect(3, 11, false);
    vt::Redraw();
    EXPECT_EQ(Look(0, 0, 26), "ccc########ccccccc.kkk....");

    Editor->SetCurPtr(0, 0);
    ASSERT_TRUE(Editor->Search("LED", 0));
    vt::Redraw();
    EXPECT_EQ(Look(0, 0, 20), "cccccccccccc###ccc.k");
}

TEST_F(SyntaxView, OtherFilesAndTheSwitchedOffColoursStayOneColour) {
    Load("int a; // c\n");
    EXPECT_EQ(Look(0, 0, 11), "kkk....cccc");
    SyntaxColours = false;
    vt::Redraw();
    EXPECT_EQ(Look(0, 0, 11), "...........");
    SyntaxColours = true;
    Editor->SetCSource(false);
    vt::Redraw();
    EXPECT_EQ(Look(0, 0, 11), "...........");
}

TEST_F(SyntaxView, TypingACommentOpenerRecoloursTheRowsBelowAtOnce) {
    std::string Text;
    for (int I = 0; I < 40; ++I) Text += "int a;\n";
    Load(Text);
    // Only what the keys draw reaches the screen: no full redraw between.
    Press({'/', '*'});
    EXPECT_EQ(Look(0, 0, 8), "cccccccc");
    EXPECT_EQ(Look(22, 0, 6), "cccccc");
    Press({kbBack});
    EXPECT_EQ(Look(0, 0, 7), ".kkk...");
    EXPECT_EQ(Look(22, 0, 6), "kkk...");
}

TEST_F(SyntaxView, AnEditFarAboveTheViewChangesTheColoursBelow) {
    // Long enough for the colouring to keep checkpoints along the way.
    std::string Text;
    for (int I = 0; I < 5000; ++I) Text += "int a = 1;\n";
    Load(Text);
    const auto Row4000 = [&] {
        Editor->ScrollTo(0, 4000);
        vt::Redraw();
        return Look(0, 0, 11);
    };
    EXPECT_EQ(Row4000(), "kkk.....n..");

    // Opened at the top, the comment runs through the rest of the text;
    // closed again further down, the lines after that are code again.
    Editor->SetCurPtr(0, 0);
    Editor->InsertText("/*", 2, false);
    EXPECT_EQ(Row4000(), "cccccccccc.");
    Editor->SetCurPtr(Editor->LineMove(0, 100), 0);
    Editor->InsertText("*/", 2, false);
    EXPECT_EQ(Row4000(), "kkk.....n..");

    Editor->DeleteRange(Editor->CurPtr - 2, Editor->CurPtr, false);
    EXPECT_EQ(Row4000(), "cccccccccc.");
    Editor->DeleteRange(0, 2, false);
    EXPECT_EQ(Row4000(), "kkk.....n..");
}

TEST_F(SyntaxView, AnIfZeroBlockOpenedFarAboveIsComment) {
    std::string Text = "#if 0\n";
    for (int I = 0; I < 10000; ++I) Text += "int a;\n";
    Text += "#endif\nint b;\n";
    Load(Text);
    // The text's line L (from 0) on the screen.
    const auto Line = [&](int L) {
        Editor->SetCurPtr(Editor->LineMove(0, L), 0);
        Editor->ScrollTo(0, L - 5);
        vt::Redraw();
        const int Row = L - Editor->Delta.Y;
        return Row >= 0 && Row < Editor->Size.Y ? Look(Row, 0, 6) : "off the screen";
    };
    EXPECT_EQ(Line(9995), "cccccc");
    EXPECT_EQ(Line(10001), "pppppp");  // the #endif
    EXPECT_EQ(Line(10002), "kkk...");

    // Typing an #endif higher up colours the rows below at once.
    Editor->SetCurPtr(Editor->LineMove(0, 9996), 0);
    vt::Redraw();
    Press({'#', 'e', 'n', 'd', 'i', 'f', kbEnter});
    const int Top = Editor->Delta.Y;
    EXPECT_EQ(Look(9996 - Top, 0, 6), "pppppp");
    EXPECT_EQ(Look(9997 - Top, 0, 6), "kkk...");
    EXPECT_EQ(Look(10002 - Top, 0, 6), "pppppp");  // now a stray #endif
    EXPECT_EQ(Line(9995), "cccccc");
    // Taking the 0 away at the top makes the whole block code.
    Editor->SetCurPtr(4, 0);
    Press({kbDel});
    EXPECT_EQ(Line(9995), "kkk...");
}

TEST_F(SyntaxView, TheBracketPairingWithTheCursorIsHighlighted) {
    Load("f(a[1], \")\") {\n  x;\n}\n");
    struct Case {
        uint32_t Cursor;
        int Row, Column;  // where the partner shows; Row -1: nowhere
    };
    const Case Cases[] = {
        {1, 0, 11},   // on "(": its ")" after the string, not the one in it
        {2, 0, 11},   // just after "("
        {11, 0, 1},   // on ")"
        {13, 2, 0},   // on "{": across lines
        {6, 0, 3},    // just after "]"
        {9, -1, 0},   // the ")" in the string pairs with nothing
        {16, -1, 0},  // in plain text
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Cursor);
        Editor->SetCurPtr(C.Cursor, 0);
        vt::Redraw();
        for (int R = 0; R < 3; ++R) {
            std::string Want = Look(R, 0, 16);
            const bool Shows = Want.find('B') != std::string::npos;
            EXPECT_EQ(Shows, R == C.Row) << "row " << R << ": " << Want;
            if (R == C.Row) {
                EXPECT_EQ(Want.find('B'), static_cast<size_t>(C.Column));
            }
        }
    }
}

TEST_F(SyntaxView, CtrlQBracketsJumpToThePartner) {
    Load("f(a[1], \")\") {\n  x;\n}\n");
    Editor->SetCurPtr(13, 0);
    Press({kbCtrlQ, '['});
    EXPECT_EQ(Editor->CurPtr, 20u);
    Press({kbCtrlQ, ']'});
    EXPECT_EQ(Editor->CurPtr, 13u);
    // Nothing to pair: the cursor stays.
    Editor->SetCurPtr(17, 0);
    Press({kbCtrlQ, '['});
    EXPECT_EQ(Editor->CurPtr, 17u);
    // Between two brackets Ctrl+Q [ takes the one at the cursor, Ctrl+Q ]
    // the one before it.
    Load("((1))\n");
    Editor->SetCurPtr(1, 0);
    Press({kbCtrlQ, '['});
    EXPECT_EQ(Editor->CurPtr, 3u);
    Editor->SetCurPtr(1, 0);
    Press({kbCtrlQ, ']'});
    EXPECT_EQ(Editor->CurPtr, 4u);
}

}  // namespace

namespace {

// The end of a large text is drawn at once from a guessed state (a comment
// opened at the top is not walked through on the key); the idle work then
// redraws it in the comment colour.
TEST_F(SyntaxView, AFarJumpIsDrawnAtOnceAndFixedByTheIdleWork) {
    std::string Text = "/* open\n";
    while (Text.size() < (3u << 20)) Text += "\tint x = 1;\n";
    Text += "end;\n";
    Load(Text);
    Editor->SetCSource(true);
    Editor->SetCurPtr(Editor->BufLen, 0);
    Editor->TrackCursor(false);
    vt::Redraw();
    const int Row = Editor->CurPos.Y - Editor->Delta.Y - 1;  // the row of "end;"
    ASSERT_GE(Row, 0);
    EXPECT_EQ(EditorRow(Row).substr(0, 4), "end;");
    EXPECT_NE(Look(Row, 0, 4), "cccc");
    int Slices = 0;
    while (Editor->SyntaxIdle()) ASSERT_LT(++Slices, 100);
    vt::Redraw();
    EXPECT_EQ(Look(Row, 0, 4), "cccc");
}

}  // namespace

namespace {

// A jump to the partner asked for goes by the states known right, also
// before the idle work got there: brackets in a comment opened far above
// are no brackets.
TEST_F(SyntaxView, TheJumpToThePartnerKnowsAFarCommentAtOnce) {
    std::string Text = "/* open\n";
    while (Text.size() < (2u << 20)) Text += "\tint x = 1;\n";
    const auto Open = static_cast<uint32_t>(Text.size());
    Text += "( x )\n";
    Load(Text);
    Editor->SetCSource(true);
    Editor->SetCurPtr(Open + 4, 0);  // on ")"
    Editor->Jump_To_Partner(false, 0);
    EXPECT_EQ(Editor->CurPtr, Open + 4);
    // Closed, the comment leaves them brackets.
    Editor->SetCurPtr(Open, 0);
    Editor->InsertText("*/", 2, false);
    Editor->SetCurPtr(Open + 6, 0);
    Editor->Jump_To_Partner(false, 0);
    EXPECT_EQ(Editor->CurPtr, Open + 2);
}

}  // namespace
