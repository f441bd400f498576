// Dialogs: data records across controls, Tab order, modal endings by keys
// and mouse, validation, palettes.
#include "tui/widgets/dialog.h"

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "tui/widgets/button.h"
#include "tui/widgets/check_boxes.h"
#include "tui/widgets/input_line.h"
#include "tui/widgets/label.h"
#include "tui/widgets/radio_buttons.h"
#include "tui/widgets/static_text.h"
#include "view_test_util.h"

namespace {

// Mirrors the dialog's data record byte for byte: two 4-byte cluster values, then the text. The
// fields add up to 17 bytes, but the compiler may pad the struct's end, so the tests compare
// DataSize() with the sum and not with sizeof.
struct TMcuRec {
    uint32_t McuTyp;
    uint32_t Flasher;
    // Eight characters, the input line's limit, plus the terminating zero.
    char Name[9];
};

// Two labelled radio clusters, an input line of 8 characters and a
// default OK button, inserted in that order.
class DialogTest : public ::testing::Test {
protected:
    // Insertion order fixes both the record layout and the Tab order, so moving a line here breaks
    // the tests below. Each label comes after its cluster because it needs the cluster's pointer;
    // labels add nothing to the record.
    DialogTest() {
        Mcu = Dlg->Insert(std::make_unique<TRadioButtons>(
            TRect(3, 3, 19, 7),
            std::vector<std::string>{"ATtiny2313", "ATmega8", "ATmega168", "ATmega328"}));
        Dlg->Insert(std::make_unique<TLabel>(TRect(2, 2, 18, 3), "Microcontroller", Mcu));
        Prog = Dlg->Insert(std::make_unique<TRadioButtons>(
            TRect(22, 3, 40, 6), std::vector<std::string>{"USBtinyisp", "USBasp", "serial cable"}));
        Dlg->Insert(std::make_unique<TLabel>(TRect(21, 2, 32, 3), "Programmer", Prog));
        Name = Dlg->Insert(std::make_unique<TInputLine>(TRect(3, 8, 14, 9), 8));
        Ok = Dlg->Insert(std::make_unique<TButton>(TRect(31, 7, 41, 9), "O~K~", cmOK, bfDefault));
    }
    void Send(std::deque<TEvent> input) {
        Root.Queue = std::move(input);
        Root.Run();
    }
    uint16_t RunModal(std::deque<TEvent> input) {
        Root.Queue = std::move(input);
        return Root.ExecView(Dlg);
    }

    // Must stay declared before Dlg, whose initializer already inserts into it.
    vt::TTestRoot Root{50, 14};
    TDialog* Dlg =
        Root.Insert(std::make_unique<TDialog>(TRect(2, 1, 45, 12), "Controller & Programmers"));
    // Plain pointers into the dialog: Insert takes over the unique_ptr, so these must not be
    // deleted here.
    TRadioButtons* Mcu;
    TRadioButtons* Prog;
    TInputLine* Name;
    TButton* Ok;
};

TEST_F(DialogTest, DataRecordIsTheControlsInInsertionOrder) {
    ASSERT_EQ(Dlg->DataSize(), 4u + 4u + 9u);
    TMcuRec in{2, 0, "blink"};
    Dlg->SetData(&in);
    // Focus moves from OK, the last control inserted, round to Mcu, where the keys below have to
    // start.
    Dlg->SelectNext(false);
    vt::Redraw();
    // Value 2 marks the third item: cluster row 3 plus dialog top 1 plus index 2 gives screen row
    // 6, and column 3 plus dialog left 2 gives 5.
    EXPECT_EQ(vt::Text(5, 6, 14), " (\x07) ATmega168");
    EXPECT_EQ(vt::Text(24, 4, 15), " (\x07) USBtinyisp");

    // Down takes Mcu from 2 to 3, Tab goes to Prog, two Downs take it from 0 to 2, and Tab goes to
    // Name, where the typed letters replace "blink" instead of extending it.
    Send({vt::Key(kbDown), vt::Key(kbTab), vt::Key(kbDown), vt::Key(kbDown), vt::Key(kbTab),
          vt::Key('l'), vt::Key('e'), vt::Key('d')});
    TMcuRec out;
    // With a non-zero filler, the string comparison passes only if GetData writes the terminating
    // zero itself.
    std::memset(&out, 0x55, sizeof out);
    Dlg->GetData(&out);
    EXPECT_EQ(out.McuTyp, 3u);
    EXPECT_EQ(out.Flasher, 2u);
    EXPECT_STREQ(out.Name, "led");
}

TEST_F(DialogTest, TabFollowsInsertionOrderSkippingLabelsAndWraps) {
    EXPECT_EQ(Dlg->Current, Ok) << "insertion leaves the focus on the last control";
    Dlg->SelectNext(false);
    EXPECT_EQ(Dlg->Current, Mcu) << "select-next from the last goes to the first";
    struct Step {
        uint16_t key;
        TView* expected;
    };
    // Starting at Mcu, four Tabs make a full circle back to it; the two Shift+Tabs then wrap
    // backwards to OK and go on to Name.
    const Step steps[] = {{kbTab, Prog}, {kbTab, Name},    {kbTab, Ok},
                          {kbTab, Mcu},  {kbShiftTab, Ok}, {kbShiftTab, Name}};
    for (const Step& s : steps) {
        Send({vt::Key(s.key)});
        EXPECT_EQ(Dlg->Current, s.expected);
        EXPECT_TRUE(s.expected->GetState(sfFocused));
    }
}

TEST_F(DialogTest, OutOfRangeValueMarksNothingAndSurvivesUntilTheUserMarks) {
    // The four items have indexes 0 to 3, so 7 matches none of them.
    TMcuRec in{7, 1, ""};
    Dlg->SetData(&in);
    vt::Redraw();
    for (int y = 4; y < 8; ++y)
        EXPECT_EQ(vt::Text(5, y, 5), " ( ) ") << "nothing marked, row " << y;
    TMcuRec out{};
    Dlg->GetData(&out);
    EXPECT_EQ(out.McuTyp, 7u);

    Mcu->Focus();
    Send({vt::Key(kbDown)});
    Dlg->GetData(&out);
    // The first Down counts from the first item, not from the stored number: the result is 1,
    // neither 8 nor a wrap to 0.
    EXPECT_EQ(out.McuTyp, 1u);
}

TEST(DialogData, SixteenBitOptionsNeverOverrunTheirField) {
    vt::TTestRoot root(60, 12);
    auto* d = root.Insert(std::make_unique<TDialog>(TRect(0, 0, 60, 12), "Find"));
    d->Insert(std::make_unique<TInputLine>(TRect(3, 3, 56, 4), 80));
    auto* opts = d->Insert(std::make_unique<TCheckBoxes>(
        TRect(3, 5, 30, 7), std::vector<std::string>{"~C~ase sensitive", "~W~hole words only"}));
    // Narrows the field from the four bytes a cluster otherwise takes, so the record is 80
    // characters, a zero and two option bytes.
    opts->SetDataSize(2);
    ASSERT_EQ(d->DataSize(), 81u + 2u);

    // Find text, options, then someone else's bytes.
    uint8_t rec[81 + 2 + 4];
    std::memset(rec, 0, sizeof rec);
    std::memcpy(rec, "needle", 6);
    // The options start right behind the 81 text bytes, low byte first.
    rec[81] = 0x01;  // case sensitive
    std::memset(rec + 83, 0xA5, 4);
    d->SetData(rec);
    EXPECT_EQ(opts->Value, 1u);

    // Only the low half 0x0002 may be stored, as 02 00. A four-byte write would put FF FF over the
    // filler at 83 and 84.
    opts->Value = 0xFFFF0002;  // high bits must not leak out
    d->GetData(rec);
    EXPECT_EQ(rec[81], 0x02);
    EXPECT_EQ(rec[82], 0x00);
    for (int i = 83; i < 87; ++i) EXPECT_EQ(rec[i], 0xA5) << "byte " << i;
    EXPECT_STREQ(reinterpret_cast<const char*>(rec), "needle");
}

TEST_F(DialogTest, ModalRunEndsWithTheCommandOfTheWayOut) {
    struct Case {
        const char* name;
        std::deque<TEvent> input;
        uint16_t expected;
    } cases[] = {
        {"Enter presses the default button", {vt::Key(kbEnter)}, cmOK},
        {"Esc cancels", {vt::Key(kbEsc)}, cmCancel},
        {"hot letter of OK", {vt::Key(kbAltK)}, cmOK},
        {"close box", {vt::MouseDown({5, 1}), vt::MouseUp({5, 1})}, cmCancel},
        {"cmYes ends too", {vt::Command(cmYes)}, cmYes},
        {"cmNo ends too", {vt::Command(cmNo)}, cmNo},
        {"other commands do not end it", {vt::Command(cmSave), vt::Key(kbEsc)}, cmCancel},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one dialog. Focus on a radio cluster makes Enter reach OK as the default
        // button, not as the focused one.
        Mcu->Focus();
        EXPECT_EQ(RunModal(c.input), c.expected);
        // An empty queue shows that the run lasted until the final event, so cmSave was passed
        // over and Esc did the ending.
        EXPECT_TRUE(Root.Queue.empty());
        EXPECT_FALSE(Dlg->GetState(sfModal));
    }
}

TEST_F(DialogTest, EnterGoesToAFocusedOrdinaryButton) {
    auto* cancel =
        Dlg->Insert(std::make_unique<TButton>(TRect(31, 9, 41, 11), "Cancel", cmCancel, bfNormal));
    EXPECT_TRUE(cancel->GetState(sfFocused));
    EXPECT_EQ(RunModal({vt::Key(kbEnter)}), cmCancel);
    // Focus is still on Cancel after the first run, so Shift+Tab steps back to OK.
    EXPECT_EQ(RunModal({vt::Key(kbShiftTab), vt::Key(kbEnter)}), cmOK);
}

TEST_F(DialogTest, EscOutsideAModalRunChangesNothing) {
    Send({vt::Key(kbEsc), vt::Key(kbEnter)});
    EXPECT_EQ(Root.Subviews().size(), 1u);
    EXPECT_EQ(Dlg->EndState, 0);
}

// Accepts only a non-empty text.
class TRequired : public TInputLine {
public:
    using TInputLine::TInputLine;
    // Cancel has to pass even with empty text, or the user could not leave the dialog.
    bool Valid(uint16_t command) override { return command == cmCancel || !Data.empty(); }
};

TEST_F(DialogTest, InvalidControlKeepsTheDialogOpenButCancelAlwaysWorks) {
    auto* req = Dlg->Insert(std::make_unique<TRequired>(TRect(3, 10, 14, 11), 8));
    EXPECT_FALSE(Dlg->Valid(cmOK));
    EXPECT_TRUE(Dlg->Valid(cmCancel));
    // The new line has the focus and is empty, so the first Enter is refused; after "x" is typed
    // the second one ends the run.
    EXPECT_EQ(RunModal({vt::Key(kbEnter), vt::Key('x'), vt::Key(kbEnter)}), cmOK);
    EXPECT_EQ(req->Data, "x");
    req->SetText("");
    EXPECT_EQ(RunModal({vt::Key(kbEsc)}), cmCancel);
}

TEST(DialogLook, PaletteChoiceAndFrameIcons) {
    struct Case {
        int palette;
        uint8_t staticText;
    } cases[] = {{dpGrayDialog, 0x70}, {dpBlueDialog, 0x1E}, {dpCyanDialog, 0x3E}};
    for (const Case& c : cases) {
        vt::TTestRoot root(30, 8);
        auto* d = root.Insert(std::make_unique<TDialog>(TRect(0, 0, 30, 8), "Look"));
        // Set after construction, yet it still applies because colours are checked only after the
        // redraw.
        d->Palette = c.palette;
        d->Insert(std::make_unique<TStaticText>(TRect(2, 2, 10, 3), "text"));
        vt::Redraw();
        EXPECT_EQ(vt::AttrAt(2, 2), c.staticText) << "palette " << c.palette;
        std::string top = vt::Row(0);
        EXPECT_NE(top.find("[\xFE]"), std::string::npos) << "close box";
        EXPECT_EQ(top.find("[\x18]"), std::string::npos) << "no zoom box";
    }
}

}  // namespace

// A terminal shrunk below a dialog and grown back: the dialog and its
// controls take back their own bounds, unless the user moved the dialog
// while the screen was small (then it keeps the place it was given).
TEST(DialogResize, TakesBackItsSizeWhenTheScreenGrowsAgain) {
    struct {
        const char* What;
        std::vector<TPoint> Sizes;  // the root's sizes after 80x24, in order
        bool MoveWhileSmall;
        TRect WantDialog;
    } const cases[] = {
        {"shrunk and grown back", {{30, 10}, {80, 24}}, false, TRect(10, 5, 60, 20)},
        {"shrunk in two steps", {{50, 15}, {30, 10}, {80, 24}}, false, TRect(10, 5, 60, 20)},
        {"grown larger", {{30, 10}, {100, 40}}, false, TRect(10, 5, 60, 20)},
        {"moved while small", {{30, 10}, {80, 24}}, true, TRect(0, 0, 30, 10)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        vt::TTestRoot root(80, 24);
        auto* dlg = root.Insert(std::make_unique<TDialog>(TRect(10, 5, 60, 20), "Settings"));
        auto* ok =
            dlg->Insert(std::make_unique<TButton>(TRect(20, 12, 30, 14), "O~K~", cmOK, bfDefault));
        for (const TPoint& s : c.Sizes) {
            root.ChangeBounds(TRect(0, 0, s.X, s.Y));
            // Width 30 singles out the small step, so the move happens before the screen grows.
            if (c.MoveWhileSmall && s.X == 30) dlg->Locate(TRect(0, 0, 30, 10));
        }
        EXPECT_EQ(dlg->GetBounds(), c.WantDialog);
        // The moved dialog stays 30x10, too low for a button whose own rows are 12 to 14, so its
        // bounds are checked only in the other cases.
        if (!c.MoveWhileSmall) {
            EXPECT_EQ(ok->GetBounds(), TRect(20, 12, 30, 14));
        }
    }
}
