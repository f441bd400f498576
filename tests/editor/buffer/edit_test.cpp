// Editing through the gap buffer: insertion and deletion, the undo store,
// redraw requests, buffer sizing and the failure path.
#include <gtest/gtest.h>

#include <string>

#include "buffer_fixture.h"
#include "editor/editor_dialog.h"
#include "tui/core/event.h"

namespace {

using namespace std::string_literals;

// Counts the requests that reach the dialog hook while it is installed.
class TDialogSpy {
public:
    TDialogSpy() {
        Calls.clear();
        Saved = EditorDialog;
        EditorDialog = [](int16_t Code, void*) -> uint16_t {
            Calls.push_back(Code);
            return cmCancel;
        };
    }
    ~TDialogSpy() { EditorDialog = Saved; }
    static inline std::vector<int16_t> Calls;

private:
    TEditorDialog Saved;
};

TEST(EditTest, NewEditorStartsEmptyWithDefaults) {
    TTestEditor E;
    EXPECT_TRUE(E.IsValid);
    EXPECT_EQ(E.BufSize, MinBufLength);
    EXPECT_EQ(E.BufLen, 0u);
    EXPECT_EQ(E.GapLen, MinBufLength);
    EXPECT_EQ(E.Limit, (TPoint{1, 1}));
    EXPECT_TRUE(E.AutoIndent);
    EXPECT_TRUE(E.CanUndo);
    EXPECT_FALSE(E.Modified);
    EXPECT_EQ(E.Right_Margin, 76);
    EXPECT_EQ(E.TabSize, 8u);
    EXPECT_EQ(E.Tab_Settings,
              "    x    x    x    x    x    x    x    x    x    x    x    x    x    x");
}

TEST(EditTest, TypingMovesCursorLineAndLimit) {
    TTestEditor E("first\nsecond");
    E.MoveTo(6);
    E.Type("ab\r\n\tc");
    EXPECT_EQ(E.Text(), "first\nab\r\n\tcsecond");
    EXPECT_EQ(E.CurPtr, 12u);
    EXPECT_EQ(E.CurPos, (TPoint{9, 2}));
    EXPECT_EQ(E.Limit.Y, 3);
    EXPECT_EQ(E.DrawLine, 2);
    EXPECT_EQ(E.DrawPtr, 10u);
    EXPECT_EQ(E.SelStart, E.CurPtr);
    EXPECT_EQ(E.SelEnd, E.CurPtr);
    EXPECT_TRUE(E.Modified);
}

TEST(EditTest, SelectTextKeepsTheInsertedTextSelected) {
    TTestEditor E("abcdef");
    E.SetSelect(1, 3, true);
    E.InsertText("XYZ", 3, true);
    EXPECT_EQ(E.Text(), "aXYZdef");
    EXPECT_EQ(E.SelStart, 1u);
    EXPECT_EQ(E.SelEnd, 4u);
    EXPECT_EQ(E.CurPtr, 4u);
}

TEST(EditTest, BytesAreBytes) {
    const std::string Raw = "a\0b\xff\x80\r\n\n\r\t\x1a"s;
    TTestEditor E(Raw);
    E.MoveTo(5);
    E.Type("\0\xfe"s);
    E.MoveTo(1);
    E.MoveTo(E.BufLen);
    EXPECT_EQ(E.Text(), "a\0b\xff\x80\0\xfe\r\n\n\r\t\x1a"s);
    EXPECT_EQ(E.Limit.Y, 3);
    EXPECT_EQ(E.CurPos.Y, 2);
}

// Edits that join or split a CR LF pair change the line count by what the
// text shows, not by the breaks in the bytes moved.
TEST(EditTest, LineCountFollowsPairsSplitAndJoinedByEdits) {
    struct TCase {
        const char* Name;
        std::string Text;
        uint32_t From, To;  // selection replaced
        std::string Insert;
        int Lines;  // Limit.Y afterwards
    } Cases[] = {
        {"lf after cr joins", "a\r", 2, 2, "\n", 2},
        {"cr before lf joins", "\nb", 0, 0, "\r", 2},
        {"letter splits crlf", "a\r\nb", 2, 2, "x", 3},
        {"deleting letter joins", "a\rx\nb", 2, 3, "", 2},
        {"third byte of a run", "\r\n", 2, 2, "\r", 3},
        {"shifts a run's pairing", "\n\r\n", 0, 0, "\r", 3},
    };
    for (const TCase& C : Cases) {
        for (bool CursorAtStart : {true, false}) {
            TTestEditor E(C.Text);
            E.SetSelect(C.From, C.To, CursorAtStart);
            E.Type(C.Insert);
            EXPECT_EQ(E.Limit.Y, C.Lines) << C.Name;
            EXPECT_EQ(E.Limit.Y, int(CountLines(reinterpret_cast<const uint8_t*>(E.Text().data()),
                                                uint32_t(E.BufLen))) +
                                     1)
                << C.Name;
            uint32_t P = E.CurPtr;
            E.MoveTo(0);
            EXPECT_EQ(E.CurPos.Y, 0) << C.Name;
            E.MoveTo(P);
            std::string Before = E.Text().substr(0, P);
            EXPECT_EQ(E.CurPos.Y,
                      int(CountLines(reinterpret_cast<const uint8_t*>(Before.data()), P)))
                << C.Name;
        }
    }
}

TEST(EditTest, RedrawRequests) {
    struct TCase {
        const char* Name;
        std::string Text;
        uint32_t From, To;
        bool CursorAtStart;
        std::string Insert;
        uint8_t Flags;
    } Cases[] = {
        {"letter", "abc", 1, 1, true, "x", ufLine},
        {"line break", "abc", 1, 1, true, "\n", ufView},
        {"deleting a break", "a\nb", 1, 2, true, "", ufView},
        {"deleting a letter", "abc", 1, 2, false, "", ufLine},
        {"joining a pair", "\rx\n", 1, 2, true, "", ufView},
    };
    for (const TCase& C : Cases) {
        TTestEditor E(C.Text);
        E.SetSelect(C.From, C.To, C.CursorAtStart);
        E.Updates.clear();
        E.Type(C.Insert);
        EXPECT_EQ(E.Updates, std::vector<uint8_t>{C.Flags}) << C.Name;
    }
}

TEST(EditTest, CursorMovesAndSelectionsAskForTheirRedraw) {
    TTestEditor E("abc\ndef");
    E.MoveTo(5);
    E.SetSelect(1, 3, false);
    E.SetSelect(1, 3, true);
    E.SetSelect(2, 2, true);
    E.MoveTo(6);
    EXPECT_EQ(E.Updates, (std::vector<uint8_t>{ufUpdate, ufView, ufUpdate, ufView, ufUpdate}));

    // While locked, requests merge into one redraw at the last Unlock.
    E.Updates.clear();
    E.Lock();
    E.Lock();
    E.Type("x");
    E.MoveTo(0);
    E.Unlock();
    EXPECT_TRUE(E.Updates.empty());
    EXPECT_EQ(E.UpdateFlags, ufLine | ufUpdate);
    E.Unlock();
    EXPECT_EQ(E.Updates, std::vector<uint8_t>{ufLine | ufUpdate});
    E.Unlock();  // not locked: harmless
    EXPECT_EQ(E.LockCount, 0);
    EXPECT_EQ(E.Updates.size(), 1u);
}

// Positions from callers are clamped to the text; an edit never reaches
// outside it, even when a caller left the cursor off the selection's ends.
TEST(EditTest, PositionsOutsideTheTextAreClamped) {
    TTestEditor E("0123456789");
    E.SetSelect(5, 100, false);
    EXPECT_EQ(E.SelEnd, 10u);
    EXPECT_EQ(E.CurPtr, 10u);
    E.SetSelect(8, 2, true);  // reversed: taken as [2, 8)
    EXPECT_EQ(E.SelStart, 2u);
    EXPECT_EQ(E.SelEnd, 8u);
    E.DeleteRange(0, 50, false);
    EXPECT_EQ(E.Text(), "");
    EXPECT_EQ(E.Limit.Y, 1);

    E.Load("abcdef");
    E.MoveTo(1);
    E.SelStart = 3;  // set directly, cursor outside the selection
    E.SelEnd = 5;
    E.Type("X");
    EXPECT_EQ(E.Text(), "abcXf");
    EXPECT_EQ(E.CurPtr, 4u);
    EXPECT_EQ(E.CurPos.X, 4);
}

TEST(UndoTest, MovingTheCursorEndsTheRunOfTyping) {
    TTestEditor E("hello");
    E.MoveTo(2);
    E.Type("abc");
    E.Type("d");
    E.MoveTo(0);
    E.Type("X");
    E.Undo();
    EXPECT_EQ(E.Text(), "heabcdllo");
    E.Undo();
    EXPECT_EQ(E.Text(), "hello");
    EXPECT_EQ(E.CurPtr, 2u);
    EXPECT_FALSE(E.HasSelection());
}

TEST(UndoTest, DeletionsAfterAndBeforeTheCursorComeBackSelected) {
    TTestEditor E("hello world");
    E.MoveTo(5);
    E.DeleteRange(5, 8, false);  // " wo", cursor at its start
    E.DeleteRange(3, 5, false);  // "lo", cursor at its end
    E.DeleteRange(1, 5, false);  // both sides of the cursor at once
    EXPECT_EQ(E.Text(), "hd");
    E.Type("XY");

    E.Undo();
    EXPECT_EQ(E.Text(), "hello world");
    EXPECT_EQ(E.SelStart, 1u);
    EXPECT_EQ(E.SelEnd, 10u);
    EXPECT_EQ(E.CurPtr, 10u);
    EXPECT_FALSE(E.Modified);
    EXPECT_FALSE(E.CanUndoStep());
    E.Undo();  // nothing older: nothing happens
    EXPECT_EQ(E.Text(), "hello world");
    E.Redo();
    EXPECT_EQ(E.Text(), "hXYd");
    EXPECT_EQ(E.CurPtr, 3u);
    EXPECT_TRUE(E.Modified);
}

// Undo reads the stored text while the buffer grows for it.
TEST(UndoTest, LargeDeletionSurvivesTheBufferResizingOfUndo) {
    std::string Big(10000, 'q');
    for (size_t I = 0; I < Big.size(); I += 7) Big[I] = '\n';
    TTestEditor E(Big + "tail");
    E.MoveTo(0);
    E.DeleteRange(0, 10000, false);
    E.Type(std::string(6000, 'w'));
    E.Undo();
    EXPECT_EQ(E.Text(), Big + "tail");
    EXPECT_EQ(E.Limit.Y, int(CountLines(reinterpret_cast<const uint8_t*>(Big.data()), 10000)) + 1);
    EXPECT_EQ(E.BufSize % MinBufLength, 0u);
    E.Redo();
    EXPECT_EQ(E.Text(), std::string(6000, 'w') + "tail");
}

TEST(UndoTest, EditorWithoutUndoRecordsNothing) {
    TTestEditor E("abcdef");
    E.CanUndo = false;
    E.MoveTo(3);
    E.Type("xy");
    E.DeleteRange(1, 6, false);
    EXPECT_EQ(E.Text(), "aef");
    EXPECT_FALSE(E.CanUndoStep());
    EXPECT_EQ(E.History.HeldBytes(), 0u);
    E.Undo();
    EXPECT_EQ(E.Text(), "aef");
}

TEST(BufSizeTest, GrowsAndShrinksInWholeBlocks) {
    struct TCase {
        uint32_t TextLen;
        uint32_t Size;
    } Cases[] = {{0, 4096}, {1, 4096}, {4096, 4096}, {4097, 8192}, {10000, 12288}};
    for (const TCase& C : Cases) {
        TTestEditor E(std::string(C.TextLen, 'a'));
        EXPECT_EQ(E.BufSize, C.Size) << C.TextLen;
        EXPECT_EQ(E.GapLen, C.Size - C.TextLen);
    }

    TTestEditor E(std::string(4096, 'a'));
    E.MoveTo(100);
    E.Type("b");
    EXPECT_EQ(E.BufSize, 8192u);
    // The deleted text goes to the history, not the gap: the buffer shrinks
    // at once.
    E.DeleteRange(101, 4097, false);
    EXPECT_EQ(E.BufSize, 4096u);
    E.MoveTo(0);
    EXPECT_EQ(E.BufSize, 4096u);
    EXPECT_EQ(E.Text(), std::string(100, 'a') + "b");

    // Nothing above the limit is ever promised, nor below the text.
    EXPECT_FALSE(E.SetBufSize(MaxBufLength + 1));
    EXPECT_EQ(E.BufSize, 4096u);
    E.Type(std::string(5000, 'c'));
    EXPECT_FALSE(E.SetBufSize(100));
    EXPECT_EQ(E.BufSize, 8192u);
    EXPECT_EQ(E.Text(), std::string(5000, 'c') + std::string(100, 'a') + "b");
}

// Where two texts first differ (A's size when A is B): no megabyte dumps.
size_t FirstDifference(const std::string& A, const std::string& B) {
    size_t I = 0;
    while (I < A.size() && I < B.size() && A[I] == B[I]) ++I;
    return I == A.size() && A.size() != B.size() ? std::min(A.size(), B.size()) : I;
}

// A text of megabytes: growing and shrinking its buffer by remapping keeps
// every byte in its place.
TEST(BufSizeTest, LargeTextKeepsEveryByteThroughGrowingAndShrinking) {
    std::string Big(3 * 1024 * 1024 + 123, '\0');
    for (size_t I = 0; I < Big.size(); ++I) Big[I] = static_cast<char>((I * 131 + I / 4096) % 251);
    TTestEditor E(Big);
    std::string Model = Big;
    const uint32_t At = 1000003;
    E.MoveTo(At);
    for (int I = 0; I < 3; ++I) {
        std::string Chunk(5000 + I, static_cast<char>('A' + I));
        E.Type(Chunk);
        Model.insert(At + I * 5000 + (I * (I - 1)) / 2, Chunk);
        ASSERT_EQ(FirstDifference(E.Text(), Model), Model.size()) << "after growing, step " << I;
    }
    E.MoveTo(7);  // drops nothing but shrinks back
    ASSERT_EQ(FirstDifference(E.Text(), Model), Model.size());
    E.DeleteRange(7, 9000, false);  // kept by the history, not the buffer
    Model.erase(7, 8993);
    E.MoveTo(2000000);
    ASSERT_EQ(FirstDifference(E.Text(), Model), Model.size());
    EXPECT_EQ(E.BufSize, (uint32_t(Model.size()) + 4095) / 4096 * 4096);
    E.Type("z");
    E.Undo();
    ASSERT_EQ(FirstDifference(E.Text(), Model), Model.size());
}

TEST(FailureTest, InsertionBeyondTheLimitIsRefusedAndReportedOnce) {
    TDialogSpy Spy;
    TTestEditor E("abcdef");
    E.SetSelect(1, 3, false);
    const char Source[] = "x";  // never read: the size check comes first
    EXPECT_FALSE(E.InsertText(Source, MaxBufLength, false));
    EXPECT_EQ(TDialogSpy::Calls, std::vector<int16_t>{edOutOfMemory});
    EXPECT_EQ(E.Text(), "abcdef");
    EXPECT_FALSE(E.HasSelection());
    EXPECT_EQ(E.CurPtr, E.SelStart);
    // The editor goes on working.
    EXPECT_TRUE(E.InsertText("Z", 1, false));
    EXPECT_EQ(E.Text(), "abcZdef");
}

TEST(FailureTest, InsertionIsRefusedWhenTheBufferCannotGrow) {
    struct TNoMemory : TTestEditor {
        using TTestEditor::TTestEditor;
        bool SetBufSize(uint32_t NewSize) override {
            return NewSize <= BufSize && TTestEditor::SetBufSize(NewSize);
        }
    };
    TDialogSpy Spy;
    TNoMemory E(std::string(4090, 'a'));
    E.MoveTo(10);
    E.Type("12345");
    EXPECT_TRUE(TDialogSpy::Calls.empty());
    E.Type("6789");
    EXPECT_EQ(TDialogSpy::Calls, std::vector<int16_t>{edOutOfMemory});
    EXPECT_EQ(E.BufLen, 4095u);
    EXPECT_EQ(E.Text().substr(10, 6), "12345a");
}

TEST(ClipboardTest, InsertFromSelectsInTheClipboardOnly) {
    TTestEditor Clip;
    Clip.CanUndo = false;
    Clipboard = &Clip;
    TTestEditor E("one two three");
    E.SetSelect(4, 7, false);
    EXPECT_TRUE(Clip.InsertFrom(E));
    EXPECT_EQ(Clip.Text(), "two");
    EXPECT_EQ(Clip.SelStart, 0u);
    EXPECT_EQ(Clip.SelEnd, 3u);
    EXPECT_FALSE(Clip.Modified);
    EXPECT_FALSE(Clip.CanUndoStep());

    // A second copy replaces the clipboard's selected text.
    E.SetSelect(8, 13, true);
    EXPECT_TRUE(Clip.InsertFrom(E));
    EXPECT_EQ(Clip.Text(), "three");

    TTestEditor Other("ab");
    Other.MoveTo(1);
    EXPECT_TRUE(Other.InsertFrom(Clip));
    EXPECT_EQ(Other.Text(), "athreeb");
    EXPECT_FALSE(Other.HasSelection());
    EXPECT_EQ(Other.CurPtr, 6u);
    EXPECT_TRUE(Other.Modified);
    Other.Undo();
    EXPECT_EQ(Other.Text(), "ab");
    EXPECT_FALSE(Clip.InsertFrom(Clip));
    Clipboard = nullptr;
}

TEST(EditTest, LimitXGrowsWithTheLongestLineTouched) {
    struct Case {
        const char* Name;
        const char* Text;
        uint32_t At;        // the cursor
        uint32_t SelectTo;  // a selection from the cursor to here, when above At
        const char* Typed;
        int LimitX;
    } Cases[] = {
        {"typing at a line end", "ab\ncd", 2, 0, "xyz", 6},
        {"typing before the rest of the line", "ab\ncdef", 3, 0, "xyz", 8},
        {"tabs count by their columns", "ab\ncd", 2, 0, "\tx", 10},
        {"lines of a paste away from the cursor", "ab\ncd", 0, 0, "0123456789\nq", 11},
        {"two lines joined", "abcd\nefgh", 4, 5, "", 9},
        {"never narrower than before", "abcdefgh\nx", 9, 10, "", 9},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        TTestEditor E(C.Text);
        E.MoveTo(C.At);
        if (C.SelectTo > C.At) E.SetSelect(C.At, C.SelectTo, true);
        if (*C.Typed)
            E.Type(C.Typed);
        else
            E.DeleteSelect();
        EXPECT_EQ(E.Limit.X, C.LimitX);
    }
    // The cursor's column is always inside the range: tabs make a loaded
    // line wider than the bytes loading measured.
    TTestEditor E("\t\t\tx\n");
    EXPECT_EQ(E.Limit.X, 5);
    E.MoveTo(4);
    EXPECT_EQ(E.CurPos.X, 25);
    EXPECT_EQ(E.Limit.X, 26);
}

TEST(SetBufLenTest, AdoptsTextAtTheEndOfTheBuffer) {
    TTestEditor E("abc\nde fg");
    EXPECT_EQ(E.Limit, (TPoint{6, 2}));  // the last line is the longest
    E.MoveTo(5);
    E.Type("x");
    E.Delta = TPoint{3, 1};
    E.SetBufLen(4);  // the last four bytes of the block: "e fg"
    EXPECT_EQ(E.Text(), "e fg");
    EXPECT_EQ(E.CurPtr, 0u);
    EXPECT_EQ(E.CurPos, (TPoint{0, 0}));
    EXPECT_EQ(E.Delta, (TPoint{0, 0}));
    EXPECT_FALSE(E.CanUndoStep());
    EXPECT_FALSE(E.Modified);
    EXPECT_EQ(E.Limit, (TPoint{5, 1}));
    E.SetBufLen(E.BufSize + 1);  // more than the block holds: the whole block
    EXPECT_EQ(E.BufLen, E.BufSize);
}

TEST(ScrollTest, DeletingLinesPullsTheScrollOffsetBack) {
    std::string Lines;
    for (int I = 0; I < 100; ++I) Lines += "line\n";
    TTestEditor E(Lines);
    E.Rows = 10;
    E.Delta.Y = 90;
    E.MoveTo(95 * 5);
    E.SetSelect(50 * 5, 95 * 5, false);
    E.DeleteSelect();
    EXPECT_EQ(E.CurPos.Y, 50);
    EXPECT_EQ(E.Limit.Y, 56);
    EXPECT_EQ(E.Delta.Y, 46);  // no further than the lines left below the view allow
}

TEST(PlaceMarkerTest, MarkersMoveWithTheTextAndDieWithIt) {
    TTestEditor E(std::string(80000, 'a'));
    E.Place_Marker[1] = 10;
    E.Place_Marker[2] = 75000;
    E.Place_Marker[3] = 40;
    E.MoveTo(20);
    E.Type("xyz");  // markers behind the cursor move forward
    EXPECT_EQ(E.Place_Marker[1], 10u);
    EXPECT_EQ(E.Place_Marker[3], 43u);
    EXPECT_EQ(E.Place_Marker[2], 75003u);
    E.DeleteRange(5, 70005, false);  // more than 16 bits of text
    EXPECT_EQ(E.Place_Marker[1], 0u);
    EXPECT_EQ(E.Place_Marker[3], 0u);
    EXPECT_EQ(E.Place_Marker[2], 5003u);
    E.Search_Replace = true;  // a replace shifts the markers itself
    E.Type("q");
    EXPECT_EQ(E.Place_Marker[2], 5003u);
}

}  // namespace
