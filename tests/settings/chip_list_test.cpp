// The controller list: what a search shows, and the list in its dialog
// answering keys and the mouse.
#include "settings/chip_list.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "settings/settings_dialogs.h"
#include "tui/widgets/view_test_util.h"

namespace {

// The braces zero whatever is not set here, and leaving out the last argument keeps the reason
// null, as for a chip that can be chosen.
TChip Fixture(const char* mmcu, const char* label, const char* unavailable = nullptr) {
    TChip c{};
    c.Mmcu = mmcu;
    c.Label = label;
    c.Part = "";
    c.SimCore = "";
    c.Unavailable = unavailable;
    return c;
}

// The expected numbers are positions in chips, in table order. "328" finds 1 and 3, while "328P"
// finds 1 alone. "mega9" finds nothing although "atmega4809" holds both parts, since the text must
// occur in one piece. "atMEGA" is spelled like neither the label nor the name, so case has to be
// ignored.
TEST(ChipFilter, MatchesLabelOrMmcuNameAnyCase) {
    const std::vector<TChip> chips{
        Fixture("attiny2313", "ATtiny2313"),         Fixture("atmega328p", "ATmega328P"),
        Fixture("atmega2560", "ATmega2560"),         Fixture("atmega328", "ATmega328"),
        Fixture("atmega4809", "ATmega4809", "UPDI"), Fixture("at90usb1286", "AT90USB1286")};
    struct TCase {
        const char* Filter;
        std::vector<int> Shown;
    };
    const TCase cases[] = {
        {"", {0, 1, 2, 3, 4, 5}},
        {"2560", {2}},
        {"328", {1, 3}},
        {"328P", {1}},
        {"atMEGA", {1, 2, 3, 4}},
        {"tiny", {0}},
        {"4809", {4}},  // found, if only to say why it cannot be chosen
        {"usb", {5}},
        {"mega9", {}},
        {"x", {}},
    };
    for (const TCase& c : cases) EXPECT_EQ(FilterChips(chips, c.Filter), c.Shown) << c.Filter;
}

class ChipListTest : public ::testing::Test {
protected:
    // A failed assertion here keeps the test body from running, so the tests use List without
    // checking it again. They start on chip 3 with programmer 0, and the moves they expect are
    // counted from there.
    void SetUp() override {
        Dialog = Root.Insert(std::make_unique<TMcuDialog>());
        for (auto& v : Dialog->Subviews())
            if (auto* l = dynamic_cast<TChipList*>(v.get())) List = l;
        ASSERT_NE(List, nullptr);
        const TMcuDialogData in{{3, 0}, 1};
        Dialog->SetData(&in);
    }
    // Queues the whole text, then runs the root once. The search is not cleared first, so calls
    // add up: "zz" typed after "256" searches for "256zz". The cast keeps a character above 127
    // from turning into a negative key.
    void Type(const std::string& keys) {
        for (char c : keys) Root.Queue.push_back(vt::Key(static_cast<uint8_t>(c)));
        Root.Run();
    }
    // The list's rows as the screen shows them, blanks trimmed.
    std::vector<std::string> Rows() {
        vt::Redraw();
        std::vector<std::string> rows;
        for (int y = 0; y < List->Size.Y; ++y) {
            // The list's origin counts from the dialog and the dialog's from the screen, so both
            // are added to get a screen position.
            std::string r = vt::Text(List->Origin.X + Dialog->Origin.X,
                                     List->Origin.Y + Dialog->Origin.Y + y, List->Size.X);
            while (!r.empty() && r.back() == ' ') r.pop_back();
            // The text starts one cell in, so the first cell is dropped. Blank rows are left out,
            // which makes the size of the result the number of rows in use.
            if (!r.empty()) rows.push_back(r.substr(1));
        }
        return rows;
    }
    // Reads the lines under the list: row 0 is about the search, row 1 about the chip under the
    // cursor.
    std::string Info(int row) {
        vt::Redraw();
        return vt::Text(Dialog->Origin.X + 2, Dialog->Origin.Y + 14 + row, 42);
    }
    // Goes through the dialog's data record, so it gives what a caller would store: an index into
    // Chips(), not a row of the narrowed list.
    int32_t Chosen() {
        TMcuDialogData out{};
        Dialog->GetData(&out);
        return out.Mcu.McuTyp;
    }

    vt::TTestRoot Root{80, 25};
    // Both pointers are borrowed: the root takes over the dialog, and the dialog holds the list
    // among its subviews.
    TDialog* Dialog = nullptr;
    TChipList* List = nullptr;
};

TEST_F(ChipListTest, TypingNarrowsTheListAndBackspaceWidensIt) {
    EXPECT_EQ(List->FocusedChip(), &Chips()[3]);
    Type("2560");
    EXPECT_EQ(List->Filter(), "2560");
    EXPECT_EQ(Rows(), std::vector<std::string>{"ATmega2560"});
    EXPECT_EQ(Info(0).substr(0, 12), "Search: 2560");
    EXPECT_EQ(Info(1).substr(0, 28), "-mmcu=atmega2560, avrdude -p");
    // Subtracting the start of the table turns the chip's address into its index. The chip is on
    // row 0 of the narrowed list, so a dialog that stored the row would fail here.
    EXPECT_EQ(Chosen(), FindChip("atmega2560") - Chips().data());

    // Backspace takes the last character back; the chip stays under the cursor.
    Root.Queue = {vt::Key(kbBack)};
    Root.Run();
    EXPECT_EQ(List->Filter(), "256");
    EXPECT_EQ(List->FocusedChip(), FindChip("atmega2560"));
    for (const std::string& row : Rows()) EXPECT_NE(row.find("256"), std::string::npos) << row;

    // Nothing matches: nothing is chosen, and OK says so rather than choosing.
    Type("zz");
    EXPECT_EQ(Rows(), std::vector<std::string>{"<no match>"});
    EXPECT_EQ(Chosen(), -1);
    EXPECT_FALSE(Dialog->Valid(cmOK));
    // Cancel has to pass even with nothing chosen, or an unmatched search would keep the user in
    // the dialog.
    EXPECT_TRUE(Dialog->Valid(cmCancel));

    // Ctrl+Y empties the search: the whole table again, from the top.
    Root.Queue = {vt::Key(kbCtrlY)};
    Root.Run();
    EXPECT_EQ(List->Filter(), "");
    EXPECT_EQ(List->ShownChips().size(), Chips().size());
    EXPECT_EQ(Info(0).substr(0, 14), "Type to search");
}

TEST_F(ChipListTest, ArrowsPagesAndTheMouseMoveTheChoice) {
    Root.Queue = {vt::Key(kbDown)};
    Root.Run();
    EXPECT_EQ(Chosen(), 4);
    Root.Queue = {vt::Key(kbUp), vt::Key(kbUp)};
    Root.Run();
    EXPECT_EQ(Chosen(), 2);
    Root.Queue = {vt::Key(kbPgDn)};
    Root.Run();
    // A page is the full height of the list, so the choice moves from 2 to 2 + Size.Y.
    EXPECT_EQ(Chosen(), 2 + List->Size.Y);
    Root.Queue = {vt::Key(kbCtrlPgDn)};
    Root.Run();
    EXPECT_EQ(Chosen(), static_cast<int32_t>(Chips().size()) - 1);
    Root.Queue = {vt::Key(kbCtrlPgUp)};
    Root.Run();
    EXPECT_EQ(Chosen(), 0);
    // A click on the second row chooses the chip there.
    Type("mega");
    // One row below the list's top, in screen coordinates. It is the second match only because
    // typing has brought the list back to its top.
    const TPoint second{Dialog->Origin.X + List->Origin.X + 2,
                        Dialog->Origin.Y + List->Origin.Y + 1};
    Root.Queue = {vt::MouseDown(second), vt::MouseUp(second)};
    Root.Run();
    ASSERT_GE(List->ShownChips().size(), 2u);
    EXPECT_EQ(Chosen(), List->ShownChips()[1]);
    // The wheel scrolls the choice on.
    Root.Queue = {vt::Wheel(second, 1)};
    Root.Run();
    // One wheel step moves three rows, from row 1 to row 4, or to the last row when fewer chips
    // match.
    EXPECT_EQ(Chosen(), List->ShownChips()[std::min<size_t>(4, List->ShownChips().size() - 1)]);
}

TEST_F(ChipListTest, AChipThatCannotBeChosenIsDimmedExplainedAndRefused) {
    // Takes the last unavailable chip of the real table instead of naming one, so the test does
    // not depend on a certain chip being there.
    const TChip* off = nullptr;
    for (const TChip& c : Chips())
        if (!c.Available()) off = &c;
    ASSERT_NE(off, nullptr) << "the tool chain lists chips it cannot build for";
    Type(off->Mmcu);
    ASSERT_EQ(List->FocusedChip(), off);
    EXPECT_NE(Info(1).find("cannot be chosen"), std::string::npos) << Info(1);
    EXPECT_FALSE(Dialog->Valid(cmOK));
    // Off the cursor, its row has another colour than an available one's.
    Root.Queue = {vt::Key(kbCtrlY)};
    Root.Run();
    // The first row's colour with a chip at the top that is not under the cursor.
    const auto rowColour = [&](const TChip& chip) {
        // The cursor goes to row 0 first and the top row is set afterwards, so that focusing
        // cannot scroll the wanted chip away again. The search must be empty, since a table index
        // serves as a row number here, and the chip must not be entry 0, which has the cursor's
        // colour.
        List->FocusItem(0);
        List->TopItem = static_cast<int>(&chip - Chips().data());
        vt::Redraw();
        return vt::AttrAt(Dialog->Origin.X + List->Origin.X + 1, Dialog->Origin.Y + List->Origin.Y);
    };
    EXPECT_NE(rowColour(*off), rowColour(*FindChip("atmega2560")));
    // Two available chips share a colour, so the difference above comes from availability and not
    // from the row.
    EXPECT_EQ(rowColour(*FindChip("atmega8")), rowColour(*FindChip("atmega2560")));
    // An available one passes OK.
    List->FocusItem(3);
    EXPECT_TRUE(Dialog->Valid(cmOK));
}

TEST_F(ChipListTest, ASettingThatNamesNoChipStaysUntilTheUserMoves) {
    // One value below the table and one just past its end. Unlike the -1 an unmatched search
    // gives, these came in with the record, so OK lets them through. The cursor waits on entry 0,
    // which is why one Down chooses entry 1.
    for (const int32_t odd : {-1, static_cast<int32_t>(Chips().size())}) {
        const TMcuDialogData in{{odd, 0}, 1};
        Dialog->SetData(&in);
        EXPECT_EQ(Chosen(), odd);
        EXPECT_TRUE(Dialog->Valid(cmOK)) << "OK leaves the setting alone";
        Root.Queue = {vt::Key(kbDown)};
        Root.Run();
        EXPECT_EQ(Chosen(), 1);
    }
}

TEST_F(ChipListTest, EnterIsTheDialogsAndADoubleClickIsOK) {
    Type("2560");
    Root.Queue = {vt::Key(kbEnter)};
    Root.Run();
    bool ok = false;
    // Enter is not used up by the list; the OK command it leads to is looked for among the events
    // put to the root.
    for (const TEvent& e : Root.Put) ok = ok || (e.What == evCommand && e.Message.Command == cmOK);
    EXPECT_TRUE(ok) << "Enter presses the default button";
    Root.Put.clear();
    const TPoint first{Dialog->Origin.X + List->Origin.X + 2, Dialog->Origin.Y + List->Origin.Y};
    Root.Queue = {vt::MouseDown(first), vt::MouseUp(first), vt::MouseDown(first, true),
                  vt::MouseUp(first)};
    Root.Run();
    EXPECT_EQ(Chosen(), FindChip("atmega2560") - Chips().data());
}

}  // namespace
