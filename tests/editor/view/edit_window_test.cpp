// Edit windows on the test screen and the editor's small dialogs.
#include "editor/edit_window.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "editor/editor.h"
#include "editor/editor_dialogs.h"
#include "editor/file_editor.h"
#include "editor/indicator.h"
#include "tui/core/draw_buffer.h"
#include "tui/widgets/dialog.h"
#include "tui/widgets/frame.h"
#include "tui/widgets/input_line.h"
#include "tui/widgets/label.h"
#include "tui/widgets/radio_buttons.h"
#include "tui/widgets/scroll_bar.h"
#include "tui/widgets/static_text.h"
#include "tui/widgets/view_test_util.h"

namespace {

// Checks edit windows and the small editor dialogs by their geometry, titles, visibility and data
// records. Window tests insert windows into one root view, then redraw or send it messages and
// compare the resulting state. Those windows work with program-wide state, the clipboard editor
// pointer, the focused title and the command set, so a test has to set what it relies on. Dialog
// tests never run a dialog: they create it, look at its controls, and pass raw records through
// SetData and GetData.
class EditWindowTest : public ::testing::Test {
protected:
    // This body runs before the Root member is destroyed, so Clipboard is already null while the
    // windows go down and cannot point into a dead window in the next test.
    ~EditWindowTest() override {
        Clipboard = nullptr;
        TView::CurCommandSet.EnableAll();
    }
    // Root owns the window; the returned pointer is good only until the window is removed. Each
    // window gets the same rectangle, so a later one covers those before it.
    TEditWindow* Add(std::string_view Name) {
        return Root.Insert(std::make_unique<TEditWindow>(TRect(0, 0, 60, 13), Name, 0));
    }
    // Looks through the direct children in list order and returns the first that is a T or derived
    // from it, or null if there is none.
    template <class T>
    T* Find(TGroup& G) {
        for (auto& V : G.Subviews())
            if (auto* P = dynamic_cast<T*>(V.get())) return P;
        return nullptr;
    }

    vt::TTestRoot Root{80, 25};
};

TEST_F(EditWindowTest, FrameCarriesBarsAndIndicatorWhileActive) {
    TEditWindow* W = Add("");
    vt::Redraw();
    ASSERT_NE(W->Editor, nullptr);
    // Bounds are relative to the window and exclude the B corner: a 60 x 13 window less one frame
    // cell per side leaves 58 x 11.
    EXPECT_EQ(W->Editor->GetBounds(), TRect(1, 1, 59, 12));
    EXPECT_TRUE(W->Options & ofTileable);
    TScrollBar* H = W->Editor->HScrollBar;
    TScrollBar* V = W->Editor->VScrollBar;
    ASSERT_TRUE(H && V && W->Editor->Indicator);
    // Both bars and the indicator lie on the frame itself. In bottom row 12 the indicator takes
    // columns 2 to 15 and the bar 18 to 57, so they do not collide.
    EXPECT_EQ(H->GetBounds(), TRect(18, 12, 58, 13));
    EXPECT_EQ(V->GetBounds(), TRect(59, 1, 60, 12));
    EXPECT_EQ(W->Editor->Indicator->GetBounds(), TRect(2, 12, 16, 13));
    // Inserted last, the window is active: everything shows.
    EXPECT_TRUE(H->GetState(sfVisible));
    EXPECT_TRUE(V->GetState(sfVisible));
    EXPECT_EQ(vt::TextUtf8(2, 12, 14), "I═════ 1:1 ═══");
    // Behind a second window they hide.
    Add("");
    vt::Redraw();
    EXPECT_FALSE(H->GetState(sfVisible));
    EXPECT_FALSE(W->Editor->Indicator->GetState(sfVisible));
}

TEST_F(EditWindowTest, TitlesAreClipboardUntitledOrTheNameCutTo80) {
    TEditWindow* W = Add("");
    EXPECT_EQ(W->GetTitle(10), "Untitled");
    vt::Redraw();
    EXPECT_NE(vt::Row(0).find(" Untitled "), std::string::npos);

    W->Editor->FileName = "/" + std::string(100, 'n');
    // The name has 101 characters. The argument 10 does not shorten the title; the limit is 80.
    EXPECT_EQ(W->GetTitle(10), W->Editor->FileName.substr(0, 80));

    Clipboard = W->Editor;
    // The file name is still set here, so this also shows that being the clipboard takes
    // precedence over a name.
    EXPECT_EQ(W->GetTitle(10), "Clipboard");
}

TEST_F(EditWindowTest, TheFrontEditWindowAnswersTheTitleBroadcast) {
    TEditWindow* Clip = Add("");
    Clipboard = Clip->Editor;
    TEditWindow* Back = Add("");
    Back->Editor->FileName = "/x/back.c";
    TEditWindow* Front = Add("");
    Front->Editor->FileName = "/x/front.c";

    // A marker value: if no window answered, it would remain and the comparison would fail.
    FocusedTitle = "before";
    Message(&Root, evBroadcast, cmSetFocusedTitle, nullptr);
    EXPECT_EQ(FocusedTitle, "/x/front.c");
    // A long path reaches the tools whole, though the frame shows 80.
    Front->Editor->FileName = "/" + std::string(120, 'd') + "/front.c";
    Message(&Root, evBroadcast, cmSetFocusedTitle, nullptr);
    EXPECT_EQ(FocusedTitle, Front->Editor->FileName);
    // The path is 1 + 120 + 8 = 129 characters long, so the title and the broadcast answer must
    // differ.
    EXPECT_EQ(Front->GetTitle(80).size(), 80u);

    // The clipboard window first, shown: no file is in front.
    Clip->Select();
    ASSERT_EQ(Root.Subviews().front().get(), Clip);
    FocusedTitle = "before";
    Message(&Root, evBroadcast, cmSetFocusedTitle, nullptr);
    EXPECT_EQ(FocusedTitle, "Untitled");
    // Hidden but first (window cycling puts it there): the front edit
    // window the user sees answers, never a name left from before.
    Clip->Hide();
    // Hiding must not change the order, or the broadcast below would no longer meet a hidden
    // window in first place.
    ASSERT_EQ(Root.Subviews().front().get(), Clip);
    FocusedTitle = "before";
    Message(&Root, evBroadcast, cmSetFocusedTitle, nullptr);
    EXPECT_EQ(FocusedTitle, "/" + std::string(120, 'd') + "/front.c");
}

TEST_F(EditWindowTest, TheClipboardWindowOnlyHidesWhenClosed) {
    TEditWindow* Clip = Add("");
    Clipboard = Clip->Editor;
    Clip->Close();
    // The window stays in Root's list, so Clip may still be used after Close.
    ASSERT_EQ(Root.Subviews().size(), 1u);
    EXPECT_FALSE(Clip->GetState(sfVisible));

    TEditWindow* Other = Add("");
    (void)Other;
    ASSERT_EQ(Root.Subviews().size(), 2u);
    // The command reaches the newly inserted, active window, which really leaves the list; the
    // hidden clipboard window is the one that remains.
    Message(&Root, evCommand, cmClose, nullptr);
    EXPECT_EQ(Root.Subviews().size(), 1u);
}

TEST_F(EditWindowTest, AtLeast23ColumnsWide) {
    TEditWindow* W = Add("");
    TPoint Min, Max;
    W->SizeLimits(Min, Max);
    EXPECT_EQ(Min.X, 23);
    EXPECT_EQ(Min.Y, TWindow::MinWinSize.Y);
}

// ------------------------------------------------------------- dialogs

class EditorDialogs : public EditWindowTest {};

TEST_F(EditorDialogs, FindAndReplaceExchangeTextsThenSixteenOptionBits) {
    auto F = CreateFindDialog();
    EXPECT_EQ(F->Size, (TPoint{38, 12}));
    EXPECT_EQ(F->Title, "Find");
    EXPECT_EQ(F->DataSize(), size_t{81 + 2});
    auto* Input = dynamic_cast<TInputLine*>(F->Current);
    ASSERT_NE(Input, nullptr);
    EXPECT_EQ(Input->GetBounds(), TRect(3, 3, 32, 4));
    // Bits without a box (here the backup and replace-all bits) pass through.
    uint8_t Rec[83] = "needle";
    const uint16_t Options = efCaseSensitive | efReplaceAll | efBackupFiles;
    // The options start at odd offset 81, right after the text field, so they are copied bytewise
    // instead of through a uint16_t pointer.
    std::memcpy(Rec + 81, &Options, 2);
    F->SetData(Rec);
    // Cleared so that what is compared below can only have come from the dialog.
    std::memset(Rec, 0, sizeof Rec);
    F->GetData(Rec);
    EXPECT_STREQ(reinterpret_cast<char*>(Rec), "needle");
    uint16_t Back;
    std::memcpy(&Back, Rec + 81, 2);
    EXPECT_EQ(Back, Options);

    auto R = CreateReplaceDialog();
    EXPECT_EQ(R->Size, (TPoint{40, 16}));
    EXPECT_EQ(R->Title, "~R~eplace");
    EXPECT_EQ(R->DataSize(), size_t{81 + 81 + 2});
    Input = dynamic_cast<TInputLine*>(R->Current);
    ASSERT_NE(Input, nullptr);
    EXPECT_EQ(Input->GetBounds(), TRect(3, 3, 34, 4));
}

TEST_F(EditorDialogs, JumpToLineTakesTenDigitsWithTheInputFocused) {
    auto D = JumpLineDialog();
    EXPECT_EQ(D->Size, (TPoint{34, 8}));
    EXPECT_EQ(D->Title, "Jump To");
    // Compared with the whole mask, since a plain test for nonzero would accept just part of its
    // bits.
    EXPECT_TRUE((D->Options & ofCentered) == ofCentered);
    auto* Input = dynamic_cast<TInputLine*>(D->Current);
    ASSERT_NE(Input, nullptr);
    EXPECT_EQ(Input->GetBounds(), TRect(16, 2, 28, 3));
    EXPECT_EQ(Input->HelpCtx, 2813);
    EXPECT_EQ(JumpLineDigits, 10);
    EXPECT_EQ(D->DataSize(), size_t{JumpLineDigits + 1});
    char Rec[JumpLineDigits + 1] = "1667000";
    D->SetData(Rec);
    // Filled with nonzero bytes, so GetData has to write the terminator as well as the digits.
    std::memset(Rec, 'x', sizeof Rec);
    D->GetData(Rec);
    EXPECT_STREQ(Rec, "1667000");
    // The label is a plain static text: its tildes are shown.
    EXPECT_EQ(Find<TStaticText>(*D)->Text, "~L~ine number");
}

TEST_F(EditorDialogs, ReformatExchangesSixteenBits) {
    auto D = ReformDocDialog();
    EXPECT_EQ(D->Size, (TPoint{34, 11}));
    EXPECT_EQ(D->DataSize(), sizeof(uint16_t));
    // Guard lies directly behind Option: a GetData that wrote four bytes, the width of an unsigned
    // value, would destroy 0xBEEF.
    struct {
        uint16_t Option;
        uint16_t Guard;
    } Rec{1, 0xBEEF};
    D->SetData(&Rec.Option);
    EXPECT_EQ(Find<TRadioButtons>(*D)->Value, 1u);
    // A different value, so the 1 expected below must be written back by the dialog.
    Rec.Option = 7;
    D->GetData(&Rec.Option);
    EXPECT_EQ(Rec.Option, 1);
    EXPECT_EQ(Rec.Guard, 0xBEEF);
    EXPECT_NE(dynamic_cast<TRadioButtons*>(D->Current), nullptr);
}

TEST_F(EditorDialogs, EveryTextIsShownWholeInsideItsDialog) {
    struct Case {
        const char* Name;
        std::unique_ptr<TDialog> Dialog;
    } Cases[] = {
        {"jump to line", JumpLineDialog()},    {"reformat", ReformDocDialog()},
        {"right margin", RightMarginDialog()}, {"tab settings", TabStopDialog()},
        {"find", CreateFindDialog()},          {"replace", CreateReplaceDialog()},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        const TRect Inside(1, 1, C.Dialog->Size.X - 1, C.Dialog->Size.Y - 1);
        std::vector<TRect> Taken;
        for (auto& V : C.Dialog->Subviews()) {
            // The frame occupies the border, so it would fail both checks below.
            if (dynamic_cast<TFrame*>(V.get())) continue;
            const TRect R = V->GetBounds();
            // Intersect changes the rectangle it is called on, hence the copy. If R comes back
            // unchanged, it lies wholly inside.
            TRect Within = R;
            EXPECT_EQ(Within.Intersect(Inside), R) << "outside the frame";
            // Taken holds just the controls already visited, so each pair is compared once.
            // Rectangles that merely touch have an empty intersection.
            for (const TRect& Other : Taken) {
                TRect Overlap = R;
                EXPECT_TRUE(Overlap.Intersect(Other).Empty()) << "covers another control";
            }
            Taken.push_back(R);
            // Labels are tested first because their tildes take no cell: "~L~ine" needs 1 + 4 = 5
            // columns.
            if (auto* L = dynamic_cast<TLabel*>(V.get())) {
                // A blank, then the text without its tildes.
                EXPECT_LE(1 + CStrLen(L->Text), R.B.X - R.A.X) << L->Text;
            } else if (auto* S = dynamic_cast<TStaticText*>(V.get())) {
                // Static texts show every character, tildes too, on one row.
                const auto Rows = LayoutStaticText(S->Text, R.B.X - R.A.X, R.B.Y - R.A.Y);
                ASSERT_FALSE(Rows.empty());
                // The first row equals the whole text only if nothing was wrapped or cut off.
                EXPECT_EQ(Rows.front().Text, S->Text);
            }
        }
    }
}

TEST_F(EditorDialogs, RightMarginAndTabSettings) {
    auto M = RightMarginDialog();
    EXPECT_EQ(M->Size, (TPoint{26, 8}));
    EXPECT_EQ(M->DataSize(), sizeof(TRightMarginRec));

    auto T = TabStopDialog();
    EXPECT_EQ(T->Size, (TPoint{80, 8}));
    EXPECT_EQ(T->DataSize(), sizeof(TTabStopRec));
    TStaticText* Ruler = nullptr;
    // The ruler is picked out by its position, as the dialog may hold other static texts; 77 - 2
    // gives the 75 characters expected below.
    for (auto& V : T->Subviews())
        if (auto* S = dynamic_cast<TStaticText*>(V.get());
            S && S->GetBounds() == TRect(2, 2, 77, 3))
            Ruler = S;
    ASSERT_NE(Ruler, nullptr);
    ASSERT_EQ(Ruler->Text.size(), 75u);
    // Ruler character K stands above tab-string character K: bars at 5, 10, ... 70.
    for (size_t K = 1; K < 75; ++K) EXPECT_EQ(Ruler->Text[K] == '|', K % 5 == 0) << K;
    auto* Input = dynamic_cast<TInputLine*>(T->Current);
    ASSERT_NE(Input, nullptr);
    // Starts at column 2 like the ruler, one row below it; moving either alone would put the bars
    // over the wrong tab positions.
    EXPECT_EQ(Input->GetBounds(), TRect(2, 3, 78, 4));
    TTabStopRec Rec;
    // Uses the full length, with the terminator in the extra last byte, to show that the input
    // line does not cut a complete tab string.
    std::memset(Rec.Tab_String, 'x', Tab_Stop_Length);
    Rec.Tab_String[Tab_Stop_Length] = 0;
    T->SetData(&Rec);
    T->GetData(&Rec);
    EXPECT_EQ(std::strlen(Rec.Tab_String), Tab_Stop_Length);
}

}  // namespace
