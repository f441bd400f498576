// A text keeps the line ends it was read with: Enter, auto-indent and a
// paste insert the kind of the text's first line break, and the indicator
// names CR LF and CR texts.
#include <string>
#include <vector>

#include "editor/editor_commands.h"
#include "editor/editor_core.h"
#include "editor/view/editor_fixture.h"

namespace {

// The scan stops at the first CR or LF, and only a CR looks at the byte after it. So "a\n\rb\n\r"
// is LF because the LF comes first, "a\r\nb\nc\nd\n" stays CR LF although LF is the more frequent,
// and a text without any break falls back to LF.
TEST(DetectLineBreak, TheFirstBreakDecides) {
    struct Case {
        const char* Name;
        std::string Text;
        const char* Break;
    } Cases[] = {
        {"empty", "", "\n"},
        {"no break at all", "int x;", "\n"},
        {"LF", "a\nb\n", "\n"},
        {"CR LF", "a\r\nb\r\n", "\r\n"},
        {"CR alone", "a\rb\r", "\r"},
        {"LF CR counts as LF", "a\n\rb\n\r", "\n"},
        {"CR LF first, LF after", "a\r\nb\nc\nd\n", "\r\n"},
        {"LF first, CR LF after", "a\nb\r\nc\r\n", "\n"},
        {"a CR that ends the text", "abc\r", "\r"},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        EXPECT_EQ(DetectLineBreak(reinterpret_cast<const uint8_t*>(C.Text.data()),
                                  static_cast<uint32_t>(C.Text.size())),
                  C.Break);
    }
}

class EditorLineEnds : public EditorView {
protected:
    // Replaces whatever is still queued, lets the root handle the events, and returns the text
    // with "|" at the cursor. The text must have been put in with Set before.
    std::string Run(std::vector<TEvent> Events) {
        Root.Queue.assign(Events.begin(), Events.end());
        Root.Run();
        return Marked(*Editor);
    }
};

// The first break of the whole text counts, not the nearest one: in "a\r\nb\n|c\n" Enter inserts
// CR LF although the line above ends in LF. A paste has each of its own breaks converted, so
// "1\n2\r3\r\n" goes in with three CR LF.
TEST_F(EditorLineEnds, EnterAutoIndentAndPasteFollowTheText) {
    const TEvent Enter = vt::Key(kbEnter);
    struct Case {
        const char* Name;
        const char* Before;
        std::vector<TEvent> Events;
        const char* After;
    } Cases[] = {
        {"Enter in an LF text", "a\nb|\n", {Enter}, "a\nb\n|\n"},
        {"Enter in a CR LF text", "a\r\nb|\r\n", {Enter}, "a\r\nb\r\n|\r\n"},
        {"Enter in a CR text", "a\rb|\r", {Enter}, "a\rb\r|\r"},
        {"auto-indent in a CR LF text", "  a|b\r\n", {Enter}, "  a\r\n  |b\r\n"},
        {"a mixed text takes its first break", "a\r\nb\n|c\n", {Enter}, "a\r\nb\n\r\n|c\n"},
        {"a mixed text starting with LF", "a\nb\r\n|", {Enter}, "a\nb\r\n\n|"},
        {"a text without breaks gets LF", "ab|", {Enter}, "ab\n|"},
        {"a paste into a CR LF text",
         "x\r\n|",
         {vt::Paste("1\n2\r3\r\n")},
         "x\r\n1\r\n2\r\n3\r\n|"},
        {"a paste into an LF text", "x\n|", {vt::Paste("1\r\n2\r")}, "x\n1\n2\n|"},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        Set(C.Before);
        EXPECT_EQ(Run(C.Events), C.After);
    }
}

TEST_F(EditorLineEnds, TheIndicatorNamesTheLineEnd) {
    // Sixteen cells, because "I===== 1:1 " takes 11 and "CRLF " another 5, two more than the usual
    // 14.
    auto Cells = [] {
        std::string S = vt::Text(2, 24, 16);
        // The cast is needed where char is signed: 205 would be negative there and never match.
        for (char& C : S)
            if (static_cast<uint8_t>(C) == 205) C = '=';
        return S;
    };
    Load("a\r\nb\r\n");
    EXPECT_EQ(Cells(), "I===== 1:1 CRLF ");
    Load("a\rb\r");
    EXPECT_EQ(Cells(), "I===== 1:1 CR ==");
    Load("a\nb\n");
    EXPECT_EQ(Cells(), "I===== 1:1 =====");
    // A new text is LF; the strip is back to its own width.
    Load("");
    EXPECT_EQ(Ind->Size.X, 14);
}

}  // namespace
