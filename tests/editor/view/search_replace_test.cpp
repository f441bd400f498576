// Find, replace and search again through the editor's keys, with the
// dialogs answered by a script.
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "editor/editor_dialogs.h"
#include "editor/search.h"
#include "editor/view/dialog_script.h"
#include "editor/view/editor_fixture.h"

namespace {

// Drives an editor's find, replace and search-again keys and compares the resulting text, with "|"
// for the cursor and brackets for the selection, against what is expected. A test first queues the
// dialog's answer in the script, then presses the keys; the order matters because the dialog opens
// while the keys are being processed. The text searched for and its replacement live in globals
// that editors share, while the options stay in each editor's Flags.
constexpr uint16_t Ctrl(char C) {
    return static_cast<uint16_t>(C & 0x1F);
}

class EditorSearch : public EditorView {
protected:
    // FindStr and ReplaceStr are globals that outlive the fixture, so they are emptied at both
    // ends to keep one test's pattern out of the next.
    EditorSearch() {
        FindStr.clear();
        ReplaceStr.clear();
    }
    ~EditorSearch() override {
        FindStr.clear();
        ReplaceStr.clear();
    }

    std::string Press(std::initializer_list<uint16_t> Codes) {
        // Events left over from an earlier call must not run ahead of these keys.
        Root.Queue.clear();
        for (uint16_t C : Codes) Root.Queue.push_back(vt::Key(C));
        Root.Run();
        return Marked(*Editor);
    }
    // Ctrl+Q F with the find dialog answered by Text and Options.
    std::string Find(std::string Text, uint16_t Options) {
        TDialogScript::Fill<TFindDialogRec>([Text, Options](TFindDialogRec& Rec) {
            std::strcpy(Rec.Find, Text.c_str());
            Rec.Options = Options;
        });
        return Press({Ctrl('Q'), 'f'});
    }
    // Ctrl+Q A with the replace dialog answered. With efPromptOnReplace in Options, the answers to
    // the prompts have to be queued as well.
    std::string Replace(std::string Text, std::string New, uint16_t Options) {
        TDialogScript::Fill<TReplaceDialogRec>([Text, New, Options](TReplaceDialogRec& Rec) {
            std::strcpy(Rec.Find, Text.c_str());
            std::strcpy(Rec.Replace, New.c_str());
            Rec.Options = Options;
        });
        return Press({Ctrl('Q'), 'a'});
    }

    TDialogScript Script;
};

TEST_F(EditorSearch, FindSelectsTheNextMatch) {
    // A whole word is bounded more strictly than by letters alone: in "print in( in" the "in"
    // before "(" is passed over and the one before the line break is taken.
    const struct {
        const char* Name;
        const char* Before;
        const char* Pattern;
        uint16_t Options;
        const char* After;
    } Cases[] = {
        {"ignoring case", "|xx ABC aBc", "abc", 0, "xx [ABC]| aBc"},
        {"with case", "|xx ABC aBc abc", "abc", efCaseSensitive, "xx ABC aBc [abc]|"},
        {"the last word without a line break", "|one two", "two", 0, "one [two]|"},
        {"the whole rest of the text", "o|ne two", "ne two", 0, "o[ne two]|"},
        {"whole words skip parts of words", "|print in( in\nin", "in", efWholeWordsOnly,
         "print in( [in]|\nin"},
        {"whole words at the very start", "|in x", "in", efWholeWordsOnly, "[in]| x"},
        {"whole words at the very end", "x |in", "in", efWholeWordsOnly, "x [in]|"},
        {"only forward from the cursor", "abc |x", "abc", 0, "abc |x"},
        {"bytes above 127 only as themselves", "|\xE4\xC4", "\xC4", 0, "\xE4[\xC4]|"},
        {"UTF-8 letters fold too", "|Stra\u00dfe GR\u00dcSSE", "\u00fcss", 0,
         "Stra\u00dfe GR[\u00dcSS]|E"},
        {"a capital accent finds a small one", "|cafe caf\u00e9", "CAF\u00c9", 0,
         "cafe [caf\u00e9]|"},
        {"a small one finds a capital one", "|xt\u00c9", "\u00e9", 0, "xt[\u00c9]|"},
        {"with case, UTF-8 as it is", "|\u00c9 \u00e9", "\u00e9", efCaseSensitive,
         "\u00c9 [\u00e9]|"},
        {"characters without case", "|a \u4e2d\u6587 b", "\u6587", 0, "a \u4e2d[\u6587]| b"},
        {"a match starts at a character", "|\u00e4x", "\xa4x", 0, "|\u00e4x"},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        Set(C.Before);
        EXPECT_EQ(Find(C.Pattern, C.Options), C.After);
        // The pattern is kept even when the search found nothing.
        EXPECT_EQ(FindStr, C.Pattern);
        // Compared as a whole, so a bit left from the previous case would show.
        EXPECT_EQ(Editor->Flags, C.Options);
    }
}

TEST_F(EditorSearch, NotFoundSaysSoAndSearchAgainGoesOn) {
    Set("|a b a b");
    TDialogScript::Calls.clear();
    EXPECT_EQ(Find("b", 0), "a [b]| a b");
    // The search resumes at the cursor, offset 3, and finds the "b" at offset 6 without asking
    // again.
    EXPECT_EQ(Press({Ctrl('L')}), "a b a [b]|");
    // One dialog for two searches: Ctrl+L opened none, and neither search reported a failure.
    EXPECT_TRUE(TDialogScript::Calls == std::vector<int16_t>{edFind});
    // A failed search leaves the last match selected and the cursor behind it.
    EXPECT_EQ(Press({Ctrl('L')}), "a b a [b]|");
    EXPECT_EQ(TDialogScript::Calls.back(), edSearchFailed);
    // An empty pattern is never found.
    Set("|abc");
    EXPECT_EQ(Find("", 0), "|abc");
    EXPECT_EQ(TDialogScript::Calls.back(), edSearchFailed);
    // Cancelling the dialog changes nothing.
    FindStr = "keep";
    // A pattern and a flag unlike those of the searches above, so that a cancelled dialog that
    // still stored something would be noticed.
    Editor->Flags = efCaseSensitive;
    TDialogScript::Answer(cmCancel);
    EXPECT_EQ(Press({Ctrl('Q'), 'F'}), "|abc");
    EXPECT_EQ(FindStr, "keep");
    EXPECT_EQ(Editor->Flags, efCaseSensitive);
}

// Here the replacement contains the pattern: were inserted text searched again, "a" to "aa" would
// feed itself without end. Three letters become exactly six.
TEST_F(EditorSearch, ReplaceAllWithoutPrompt) {
    Set("|aaa");
    TDialogScript::Calls.clear();
    // The search goes on after each inserted text.
    EXPECT_EQ(Replace("a", "aa", efReplaceAll), "aaaaaa|");
    EXPECT_TRUE(TDialogScript::Calls == std::vector<int16_t>{edReplace});  // no message at the end
    // The dialog's record held just efReplaceAll; the editor adds this bit, which tells a replace
    // from a find.
    EXPECT_TRUE(Editor->Flags & efDoReplace);
    // Nothing to replace: still no message.
    Set("|xyz");
    TDialogScript::Calls.clear();
    EXPECT_EQ(Replace("q", "r", efReplaceAll), "|xyz");
    EXPECT_TRUE(TDialogScript::Calls == std::vector<int16_t>{edReplace});
    // Folded UTF-8: each match, whatever its case, gives way whole.
    Set("|\u00c9t\u00e9 \u00e9");
    EXPECT_EQ(Replace("\u00e9", "e", efReplaceAll), "ete e|");
}

TEST_F(EditorSearch, ReplaceWithPromptAnswers) {
    const struct {
        const char* Name;
        uint16_t Options;
        // Given to the prompts in order. In the first case No keeps x1, Yes makes X2, and Cancel
        // stops with the third x still selected.
        std::vector<uint16_t> Answers;
        const char* After;
    } Cases[] = {
        {"No then Yes with replace-all",
         efPromptOnReplace | efReplaceAll,
         {cmNo, cmYes, cmCancel},
         "x1 X2 [x]|3"},
        {"No without replace-all ends", efPromptOnReplace, {cmNo}, "[x]|1 x2 x3"},
        {"Yes without replace-all replaces one", efPromptOnReplace, {cmYes}, "X|1 x2 x3"},
        {"Cancel ends replace-all",
         efPromptOnReplace | efReplaceAll,
         {cmYes, cmCancel},
         "X1 [x]|2 x3"},
        {"Yes to all replaces all",
         efPromptOnReplace | efReplaceAll,
         {cmYes, cmYes, cmYes},
         "X1 X2 X|3"},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        Set("|x1 x2 x3");
        TDialogScript::Fill<TReplaceDialogRec>([&C](TReplaceDialogRec& Rec) {
            std::strcpy(Rec.Find, "x");
            std::strcpy(Rec.Replace, "X");
            Rec.Options = C.Options | efCaseSensitive;
        });
        // Queued after the dialog's own answer, since the prompts open after that dialog has
        // closed.
        for (uint16_t A : C.Answers) TDialogScript::Answer(A);
        TDialogScript::Calls.clear();
        EXPECT_EQ(Press({Ctrl('Q'), 'A'}), C.After);
        // One prompt per answer.
        const auto Prompts =
            std::count(TDialogScript::Calls.begin(), TDialogScript::Calls.end(), edReplacePrompt);
        // Fails on a prompt too many as well as on one too few: without efReplaceAll there is a
        // single prompt, although x2 and x3 would match too.
        EXPECT_EQ(size_t(Prompts), C.Answers.size());
    }
}

TEST_F(EditorSearch, ThePromptIsToldWhereTheFoundTextIs) {
    Set("\n\n  |abc");
    // No screen cell has these coordinates, so a prompt that never opened fails the comparison
    // below.
    TPoint Seen{-1, -1};
    TDialogScript::Fill<TReplaceDialogRec>([](TReplaceDialogRec& Rec) {
        std::strcpy(Rec.Find, "abc");
        Rec.Options = efPromptOnReplace;
    });
    // For this prompt Info points to a TPoint. It is copied out during the call, and Seen must
    // live until Press returns.
    TDialogScript::Replies.push_back([&Seen](void* Info) {
        Seen = *static_cast<TPoint*>(Info);
        return uint16_t{cmNo};
    });
    Press({Ctrl('Q'), 'A'});
    // The cursor after "abc": column 5, row 2 of the editor, which starts
    // at screen cell (1, 1).
    EXPECT_EQ(Seen, (TPoint{6, 3}));
}

TEST_F(EditorSearch, SearchAgainAfterAReplaceReplacesAgain) {
    Set("|a-a-a");
    EXPECT_EQ(Replace("a", "bb", 0), "bb|-a-a");
    // Search again repeats the replacement, not just the search, and goes on behind the text
    // inserted before.
    EXPECT_EQ(Press({Ctrl('L')}), "bb-bb|-a");
    EXPECT_EQ(ReplaceStr, "bb");
}

TEST_F(EditorSearch, FindTextIsSharedAndOptionsAreNot) {
    Set("|one two");
    // Leaves "two" in the shared FindStr and the case option in the first editor's Flags.
    Find("two", efCaseSensitive);
    // Another editor searches the same text with its own options.
    auto Other = std::make_unique<TEditor>(TRect(0, 0, 20, 5), nullptr, nullptr, nullptr, 0);
    Other->InsertText("TWO two", 7, false);
    // The search runs forward from the cursor, so it has to start in front of both words.
    Other->SetCurPtr(0, 0);
    Other->DoSearchReplace();
    // With the first editor's case option the match would have been the second word.
    EXPECT_EQ(Marked(*Other), "[TWO]| two");
    EXPECT_EQ(Other->Flags, EditorFlags);
}

TEST_F(EditorSearch, ReplacementMovesAndClearsPlaceMarkers) {
    // Replacing "bcd" by "X": a marker in the part that goes (at 3) is
    // cleared, one after the match (at 6) moves back by two.
    Set("abc|d ef");
    Press({Ctrl('K'), '1'});
    Editor->SetCurPtr(6, 0);
    // Marker 2 is set at offset 6, then Ctrl+Q R takes the cursor to the top, so that the search
    // comes across "bcd".
    Press({Ctrl('K'), '2', Ctrl('Q'), 'R'});
    EXPECT_EQ(Replace("bcd", "X", 0), "aX| ef");
    // Offset 6 less two is 4, in front of the "f".
    EXPECT_EQ(Press({Ctrl('Q'), '2'}), "aX e|f");
    // The cursor first goes to the top; staying there shows that marker 1 leads nowhere any more.
    EXPECT_EQ(Press({Ctrl('Q'), 'R', Ctrl('Q'), '1'}), "|aX ef");
    // A longer replacement pushes markers after it on.
    EXPECT_EQ(Replace("X", "YYY", 0), "aYYY| ef");
    // "YYY" is two longer than "X", so the marker goes from 4 to 6.
    EXPECT_EQ(Press({Ctrl('Q'), '2'}), "aYYY e|f");
}

}  // namespace
