// Labels: hot letters and clicks focus the linked control; the label lights
// up while its control has the focus.
#include "tui/widgets/label.h"

#include <gtest/gtest.h>

#include <memory>

#include "tui/widgets/button.h"
#include "tui/widgets/dialog.h"
#include "tui/widgets/input_line.h"
#include "tui/widgets/radio_buttons.h"
#include "view_test_util.h"

namespace {

// Gray dialog: label normal, lit, hot letter.
constexpr uint8_t aNormal = 0x70, aLit = 0x7F, aHot = 0x7E;

// A dialog with a radio cluster labelled "~P~rogrammer" and an input line
// labelled "~N~ame"; the input line is inserted last and has the focus.
class LabelTest : public ::testing::Test {
protected:
    vt::TTestRoot Root{40, 12};
    TDialog* Dlg = Root.Insert(std::make_unique<TDialog>(TRect(0, 0, 40, 12), "Labels"));
    TRadioButtons* Radio = Dlg->Insert(std::make_unique<TRadioButtons>(
        TRect(3, 3, 20, 5), std::vector<std::string>{"One", "Two"}));
    TLabel* RadioLabel =
        Dlg->Insert(std::make_unique<TLabel>(TRect(2, 2, 16, 3), "~P~rogrammer", Radio));
    TInputLine* Line = Dlg->Insert(std::make_unique<TInputLine>(TRect(3, 7, 20, 8), 10));
    TLabel* LineLabel = Dlg->Insert(std::make_unique<TLabel>(TRect(2, 6, 10, 7), "~N~ame", Line));
};

TEST_F(LabelTest, ShowsItsTextIndentedWithTheHotLetterAndLightsWithItsControl) {
    vt::Redraw();
    EXPECT_EQ(vt::Text(2, 2, 14), " Programmer   ");
    EXPECT_EQ(vt::AttrAt(3, 2), aHot) << "hot letter";
    EXPECT_EQ(vt::AttrAt(4, 2), aNormal);
    EXPECT_EQ(vt::AttrAt(4, 6), aLit) << "the input line has the focus";
    EXPECT_EQ(vt::AttrAt(3, 6), aHot);

    Root.Queue = {vt::Key(kbAltP)};
    Root.Run();
    vt::Redraw();
    EXPECT_TRUE(Radio->GetState(sfFocused));
    EXPECT_EQ(vt::AttrAt(4, 2), aLit);
    EXPECT_EQ(vt::AttrAt(4, 6), aNormal);
    EXPECT_FALSE(LineLabel->Light);
}

TEST_F(LabelTest, ClickFocusesTheLinkedControl) {
    Root.Queue = {vt::MouseDown({5, 2}), vt::MouseUp({5, 2})};
    Root.Run();
    EXPECT_TRUE(Radio->GetState(sfFocused));
    EXPECT_EQ(Dlg->Current, Radio);
}

TEST_F(LabelTest, PlainLetterIsTypedInAnInputLineButFocusesFromAButton) {
    // The input line takes the letter: it is text, not a hot key.
    Root.Queue = {vt::Key('p')};
    Root.Run();
    EXPECT_TRUE(Line->GetState(sfFocused));
    EXPECT_EQ(Line->Data, "p");

    // A focused button leaves letters alone: the label gets it afterwards.
    auto* ok =
        Dlg->Insert(std::make_unique<TButton>(TRect(25, 9, 35, 11), "O~K~", cmOK, bfDefault));
    ok->Focus();
    Root.Queue = {vt::Key('p')};
    Root.Run();
    EXPECT_TRUE(Radio->GetState(sfFocused));
}

TEST_F(LabelTest, LeadsNowhereWithoutASelectableLink) {
    Radio->Options &= static_cast<uint16_t>(~ofSelectable);
    Root.Queue = {vt::Key(kbAltP)};
    Root.Run();
    EXPECT_TRUE(Line->GetState(sfFocused));

    auto* loose = Dlg->Insert(std::make_unique<TLabel>(TRect(22, 2, 30, 3), "~Z~ero", nullptr));
    Root.Queue = {vt::Key(kbAltZ), vt::MouseDown({24, 2}), vt::MouseUp({24, 2})};
    Root.Run();
    EXPECT_TRUE(Line->GetState(sfFocused));
    EXPECT_FALSE(loose->Light);
}

}  // namespace
