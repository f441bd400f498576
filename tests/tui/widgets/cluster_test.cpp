// Radio buttons and check boxes: look, column layout, keys, hot letters,
// mouse, disabled items.
#include "tui/widgets/cluster.h"

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "tui/widgets/check_boxes.h"
#include "tui/widgets/dialog.h"
#include "tui/widgets/input_line.h"
#include "tui/widgets/radio_buttons.h"
#include "view_test_util.h"

namespace {

// Gray dialog cluster colours.
constexpr uint8_t aNormal = 0x30, aSelected = 0x3F, aHot = 0x3E, aDisabled = 0x38;

// Radio buttons at (3,2) with three rows, check boxes at (3,7) with five
// items in two rows (three columns), and an input line inserted last.
class ClusterTest : public ::testing::Test {
protected:
    vt::TTestRoot Root{50, 14};
    TDialog* Dlg = Root.Insert(std::make_unique<TDialog>(TRect(0, 0, 50, 14), "Clusters"));
    TRadioButtons* Radio = Dlg->Insert(std::make_unique<TRadioButtons>(
        TRect(3, 2, 20, 5), std::vector<std::string>{"~A~lpha", "~B~eta", "~G~amma"}));
    TCheckBoxes* Boxes = Dlg->Insert(std::make_unique<TCheckBoxes>(
        TRect(3, 7, 40, 9), std::vector<std::string>{"~A~", "Bbb", "C", "D", "~E~"}));
    TInputLine* Line = Dlg->Insert(std::make_unique<TInputLine>(TRect(3, 11, 20, 12), 10));

    void Send(std::deque<TEvent> input) {
        Root.Queue = std::move(input);
        Root.Run();
    }
};

TEST_F(ClusterTest, DrawsMarkersAndLaysItemsOutInColumns) {
    Radio->Value = 1;
    Boxes->Value = 0b10010;  // Bbb and E
    vt::Redraw();
    EXPECT_EQ(vt::Text(3, 2, 11), " ( ) Alpha ");
    EXPECT_EQ(vt::Text(3, 3, 11), " (\x07) Beta  ");
    EXPECT_EQ(vt::Text(3, 4, 11), " ( ) Gamma ");
    // Column width: longest item + 5 for " [ ] " + one blank.
    EXPECT_EQ(vt::Text(3, 7, 23), " [ ] A    [ ] C  [X] E ");
    EXPECT_EQ(vt::Text(3, 8, 23), " [X] Bbb  [ ] D        ");
    EXPECT_EQ(vt::AttrAt(8, 2), aHot) << "A of Alpha";
    EXPECT_EQ(vt::AttrAt(9, 2), aNormal);
    EXPECT_EQ(Boxes->FindSel({11, 1}), 3);
    EXPECT_EQ(Boxes->FindSel({17, 1}), -1) << "no item below E";
}

TEST_F(ClusterTest, ItemUnderTheCursorOfTheFocusedClusterIsHighlighted) {
    Radio->Focus();
    Send({vt::Key(kbDown)});
    vt::Redraw();
    EXPECT_EQ(vt::AttrAt(9, 3), aSelected);
    EXPECT_EQ(vt::AttrAt(9, 2), aNormal);
    Line->Focus();
    vt::Redraw();
    EXPECT_EQ(vt::AttrAt(9, 3), aNormal) << "only while focused";
}

TEST_F(ClusterTest, ArrowKeysMoveTheCursorAndRadioButtonsFollowWithTheMark) {
    struct Case {
        const char* name;
        bool radio;
        int start;
        std::deque<TEvent> keys;
        int sel;
    } cases[] = {
        {"down", true, 0, {vt::Key(kbDown)}, 1},
        {"up wraps to the last", true, 0, {vt::Key(kbUp)}, 2},
        {"down wraps to the first", true, 2, {vt::Key(kbDown)}, 0},
        {"right goes to the next column", false, 0, {vt::Key(kbRight)}, 2},
        {"right from the last column: next row of the first", false, 4, {vt::Key(kbRight)}, 1},
        {"left from the first column: the row above in the last", false, 1, {vt::Key(kbLeft)}, 4},
        {"left from the first item: the last", false, 0, {vt::Key(kbLeft)}, 4},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        TCluster* cl = c.radio ? static_cast<TCluster*>(Radio) : Boxes;
        cl->Focus();
        cl->Sel = c.start;
        cl->Value = c.radio ? static_cast<uint32_t>(c.start) : 0;
        Send(c.keys);
        EXPECT_EQ(cl->Sel, c.sel);
        EXPECT_EQ(cl->Value, c.radio ? static_cast<uint32_t>(c.sel) : 0u)
            << "check boxes only move the cursor";
    }
}

TEST_F(ClusterTest, SpaceTogglesACheckBox) {
    Boxes->Focus();
    Send({vt::Key(kbRight), vt::Key(' ')});
    EXPECT_EQ(Boxes->Value, 0b100u);
    Send({vt::Key(' ')});
    EXPECT_EQ(Boxes->Value, 0u);
}

TEST_F(ClusterTest, HotLettersFocusAndPress) {
    // Alt+letter works from anywhere in the dialog.
    Send({vt::Key(kbAltG)});
    EXPECT_TRUE(Radio->GetState(sfFocused));
    EXPECT_EQ(Radio->Value, 2u);
    // The plain letter presses in the focused cluster...
    Send({vt::Key('b')});
    EXPECT_EQ(Radio->Value, 1u);
    // ...and reaches another cluster once the focused one has let it pass.
    Send({vt::Key('e')});
    EXPECT_TRUE(Boxes->GetState(sfFocused));
    EXPECT_EQ(Boxes->Value, 0b10000u);
    // In an input line it is typed.
    Line->Focus();
    Send({vt::Key('a')});
    EXPECT_EQ(Line->Data, "a");
    EXPECT_EQ(Boxes->Value, 0b10000u);
    EXPECT_EQ(Radio->Value, 1u);
}

TEST_F(ClusterTest, MouseMarksTheItemReleasedOn) {
    Send({vt::MouseDown({14, 8}), vt::MouseUp({14, 8})});
    EXPECT_TRUE(Boxes->GetState(sfFocused));
    EXPECT_EQ(Boxes->Value, 0b1000u) << "D";
    // Released elsewhere: nothing.
    Send({vt::MouseDown({21, 7}), vt::MouseMove({8, 8}), vt::MouseUp({8, 8})});
    EXPECT_EQ(Boxes->Value, 0b1000u);
    Send({vt::MouseDown({6, 4}), vt::MouseUp({6, 4})});
    EXPECT_EQ(Radio->Value, 2u);
}

TEST_F(ClusterTest, DisabledItemsAreDimmedAndSkipped) {
    Radio->SetButtonState(0b010, false);
    Radio->Focus();
    Send({vt::Key(kbDown)});
    EXPECT_EQ(Radio->Sel, 2);
    Send({vt::Key(kbAltB), vt::MouseDown({9, 3}), vt::MouseUp({9, 3})});
    EXPECT_EQ(Radio->Value, 2u);
    vt::Redraw();
    EXPECT_EQ(vt::AttrAt(9, 3), aDisabled);

    // With every item disabled the cluster cannot take the focus.
    Radio->SetButtonState(0b111, false);
    EXPECT_FALSE(Radio->Options & ofSelectable);
    Line->Focus();
    Send({vt::Key(kbAltA)});
    EXPECT_TRUE(Boxes->GetState(sfFocused)) << "the check box A answers instead";
}

}  // namespace
