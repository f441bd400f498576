// The settings dialogs: what they show where, their data records in the
// order of the settings variables, where the focus starts, and values
// outside the lists.
#include "settings/settings_dialogs.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "settings/chip_list.h"
#include "settings/core/settings.h"
#include "tui/widgets/button.h"
#include "tui/widgets/cluster.h"
#include "tui/widgets/view_test_util.h"

namespace {

// The dialog's clusters in insertion order.
std::vector<TCluster*> Clusters(TDialog& d) {
    std::vector<TCluster*> clusters;
    // New views stand at the front of Subviews(), so walking it backwards gives the order in which
    // the dialog inserted them. The tests pick clusters by that index.
    for (auto it = d.Subviews().rbegin(); it != d.Subviews().rend(); ++it)
        if (auto* c = dynamic_cast<TCluster*>(it->get())) clusters.push_back(c);
    return clusters;
}

// Gives null when the dialog has no such list. The pointer is borrowed and lives as long as the
// dialog.
TChipList* ChipListOf(TDialog& d) {
    for (auto& v : d.Subviews())
        if (auto* l = dynamic_cast<TChipList*>(v.get())) return l;
    return nullptr;
}

// A piece of text expected on the screen. It is compared over its own length, so whatever follows
// it on the row is not checked.
struct TShown {
    int X, Y;  // dialog coordinates
    std::string Text;
};

void ExpectShown(TDialog& d, const std::string& title, const std::vector<TShown>& shown) {
    vt::Redraw();
    const TPoint o = d.Origin;
    const std::string top = vt::Text(o.X, o.Y, d.Size.X);
    // With a title, the top row must show it with a blank on either side. Without one, eight
    // double-line frame characters in a row (0xCD in code page 437) must be there.
    EXPECT_NE(top.find(title.empty() ? std::string(8, '\xCD') : " " + title + " "),
              std::string::npos)
        << top;
    for (const TShown& s : shown)
        EXPECT_EQ(vt::Text(o.X + s.X, o.Y + s.Y, static_cast<int>(s.Text.size())), s.Text)
            << s.X << "," << s.Y;
}

// The bounds expected in the tests are places on this 80 by 25 screen.
class SettingsDialogTest : public ::testing::Test {
protected:
    vt::TTestRoot Root{80, 25};
};

TEST_F(SettingsDialogTest, ControllerAndProgrammer) {
    auto* d = Root.Insert(std::make_unique<TMcuDialog>());
    EXPECT_EQ(d->GetBounds(), TRect(18, 2, 77, 23));
    // SetData and GetData take a bare pointer, so the dialog and its callers have to agree on the
    // size of the record, or one would read or write past the other's data.
    EXPECT_EQ(d->DataSize(), sizeof(TMcuDialogData));
    // Chip 2 is the ATmega168, programmer 0 the first radio button, and the 1 ticks the verify
    // box. Byte 7 in the expected text is the mark of a chosen radio button.
    const TMcuDialogData in{{2, 0}, 1};
    d->SetData(&in);
    ExpectShown(*d, "Controller & Programmers",
                {{3, 2, "Microcontroller"},
                 {22, 2, "Programmer"},
                 {3, 3, " ATtiny2313"},
                 {3, 4, " ATmega8"},
                 {3, 5, " ATmega168"},
                 {3, 6, " ATmega328P"},
                 {2, 14, "Type to search"},
                 {2, 15, "-mmcu=atmega168, avrdude -p m168"},
                 {22, 3, " (\x07) USBtinyisp"},
                 {22, 4, " ( ) USBasp"},
                 {22, 5, " ( ) serial cable"},
                 {22, 6, " ( ) Bootloader 115200"},
                 {22, 7, " ( ) Bootloader 57600"},
                 {22, 8, " ( ) Simulator"},
                 {22, 9, " ( ) Arduino as ISP"},
                 {22, 10, " ( ) Mega 2560 Bootloader"},
                 {22, 11, " ( ) Leonardo/Pro Micro Bootloader"},
                 {22, 12, " ( ) Bootloader 19200"},
                 {22, 13, " ( ) urboot / urclock"},
                 {3, 17, " [X] Verify after flashing"},
                 {35, 17, "OK"}});
    auto* chips = ChipListOf(*d);
    ASSERT_NE(chips, nullptr);
    EXPECT_TRUE(chips->GetState(sfFocused)) << "opens on the controller list";
    auto clusters = Clusters(*d);
    // The first cluster holds the programmers and the second the check boxes; the chips are in a
    // list of their own and are not counted.
    ASSERT_EQ(clusters.size(), 2u);
    chips->FocusItem(3);
    // Sets the views directly, without keys, and then reads the record back, which shows which
    // view feeds which member: 3 from the list, 2 from the programmers and 0 from the boxes.
    clusters[0]->Value = 2;
    clusters[1]->Value = 0;
    TMcuDialogData out{};
    d->GetData(&out);
    EXPECT_EQ(out, (TMcuDialogData{{3, 2}, 0}));
    // Programmer n stands on row 3 + n, so 4 is marked on row 7.
    const TMcuDialogData loader{{3, 4}, 0};
    d->SetData(&loader);
    ExpectShown(*d, "Controller & Programmers",
                {{22, 5, " ( ) serial cable"},
                 {22, 7, " (\x07) Bootloader 57600"},
                 {3, 17, " [ ] Verify after flashing"}});
    d->GetData(&out);
    EXPECT_EQ(out, loader);
    const TMcuDialogData simulator{{3, 5}, 1};
    d->SetData(&simulator);
    ExpectShown(*d, "Controller & Programmers", {{22, 8, " (\x07) Simulator"}});
    d->GetData(&out);
    EXPECT_EQ(out, simulator);
    // The programmers appended last keep their indices, the last one too.
    const TMcuDialogData last{{3, 10}, 1};
    d->SetData(&last);
    ExpectShown(*d, "Controller & Programmers",
                {{22, 8, " ( ) Simulator"}, {22, 13, " (\x07) urboot / urclock"}});
    clusters[0]->Value = 8;
    d->GetData(&out);
    EXPECT_EQ(out.Mcu.Flasher, 8);
    // A chip after the old four keeps its place in the table as well.
    const auto lastChip = static_cast<int32_t>(Chips().size() - 1);
    // The last chip of the table, to show that the index passes through the record unchanged
    // however long the table is.
    const TMcuDialogData later{{lastChip, 1}, 1};
    d->SetData(&later);
    d->GetData(&out);
    EXPECT_EQ(out, later);
}

TEST_F(SettingsDialogTest, ProgrammerPort) {
    auto* d = Root.Insert(std::make_unique<TPortDialog>());
    // Wider for device names, one row taller for the found devices: none.
    EXPECT_EQ(d->GetBounds(), TRect(31, 2, 78, 19));
    // The record is one number for the port, without anything about the devices found.
    EXPECT_EQ(d->DataSize(), sizeof(int32_t));
    const int32_t in = 1;
    d->SetData(&in);
    ExpectShown(*d, "",
                {{2, 1, "Programmer-Port"},
                 {4, 2, " ( ) USB"},
                 {4, 3, " (\x07) COM1"},
                 {4, 10, " ( ) COM8"},
                 {8, 12, "OK"},
                 {4, 14, "USB serial devices"},
                 {5, 15, "none found (plug the board in first)"}});
    auto clusters = Clusters(*d);
    ASSERT_EQ(clusters.size(), 1u);
    // USB is 0 and COM1 to COM8 are 1 to 8, so the values from 9 on are free for the devices.
    EXPECT_EQ(clusters[0]->Count(), 9);
    EXPECT_TRUE(clusters[0]->GetState(sfFocused)) << "opens on the port list";
}

TEST_F(SettingsDialogTest, ProgrammerPortWithDevices) {
    auto* d = Root.Insert(std::make_unique<TPortDialog>(
        std::vector<std::string>{"ttyACM0  Arduino Uno", "ttyUSB3  (not connected)"}));
    EXPECT_EQ(d->GetBounds(), TRect(31, 2, 78, 20));
    EXPECT_EQ(d->DataSize(), sizeof(int32_t)) << "the record is what it was";
    // Devices count on from 9, so 10 stands for ttyUSB3.
    const int32_t in = 10;  // the second device
    d->SetData(&in);
    ExpectShown(*d, "",
                {{4, 3, " ( ) COM1"},
                 {4, 14, "USB serial devices"},
                 {4, 15, " ( ) ttyACM0  Arduino Uno"},
                 {4, 16, " (\x07) ttyUSB3  (not connected)"}});
    auto clusters = Clusters(*d);
    // The devices form a second cluster, inserted before the fixed ports; clusters[1] is therefore
    // the port list here, while it was clusters[0] without devices.
    ASSERT_EQ(clusters.size(), 2u);
    EXPECT_TRUE(clusters[1]->GetState(sfFocused)) << "still opens on the fixed port list";
    auto value = [&] {
        // No port has the value -5, so a GetData that wrote nothing would be noticed.
        int32_t v = -5;
        d->GetData(&v);
        return v;
    };
    // Counts the marked radio buttons on the whole screen. Two clusters share one value, so
    // choosing in one has to clear the mark in the other and the count must stay at 1.
    auto marks = [&] {
        vt::Redraw();
        int n = 0;
        for (int y = 0; y < 25; ++y)
            for (size_t at = 0; (at = vt::Row(y).find("(\x07)", at)) != std::string::npos; ++at)
                ++n;
        return n;
    };
    // Up twice from USB (the cursor starts there with no port marked):
    // COM7, and no device marked any more.
    Root.Queue = {vt::Key(kbUp), vt::Key(kbUp)};
    Root.Run();
    // The first Up wraps from USB to COM8, the second goes on to COM7.
    EXPECT_EQ(value(), 7);
    EXPECT_EQ(marks(), 1);
    // Alt+U goes to the devices; Down from the marked one wraps to the
    // first.
    Root.Queue = {vt::Key(kbAltU), vt::Key(kbDown)};
    Root.Run();
    EXPECT_EQ(value(), 9);
    EXPECT_EQ(marks(), 1);
    // Screen coordinates: the dialog's corner at 31, 2 plus column 4 and row 15 inside it, where
    // the first device stands.
    EXPECT_EQ(vt::Text(31 + 4, 2 + 15, 6), " (\x07) t");
}

TEST_F(SettingsDialogTest, ProgrammerPortReachesEightDevicesByKeys) {
    std::vector<std::string> eight;
    for (int i = 0; i < 8; ++i) eight.push_back("ttyUSB" + std::to_string(i));
    auto* d = Root.Insert(std::make_unique<TPortDialog>(eight));
    // The lower edge is 18 plus the device rows: 20 with two devices, 19 with the one line that
    // says none was found, and 23 here, since the list stops growing at five.
    EXPECT_EQ(d->GetBounds(), TRect(31, 2, 78, 23)) << "five rows at a time";
    const int32_t in = 0;
    d->SetData(&in);
    auto value = [&] {
        int32_t v = -5;
        d->GetData(&v);
        return v;
    };
    // Alt+U goes to the devices (on the first, nothing chosen yet); each
    // Down chooses the next, also those below the five rows at first.
    Root.Queue = {vt::Key(kbAltU)};
    Root.Run();
    // Starts at 1 because Alt+U only brings the cursor to device 0. One key is run at a time, so
    // each step on the way is checked and not just the last.
    for (int i = 1; i < 8; ++i) {
        Root.Queue = {vt::Key(kbDown)};
        Root.Run();
        EXPECT_EQ(value(), 9 + i);
        vt::Redraw();
        bool shown = false;
        // Rows 17 to 21 are the five device rows. Twelve cells take the mark and a name such as
        // "ttyUSB3" exactly.
        for (int y = 17; y < 22; ++y)
            shown = shown || vt::Text(35, y, 12) == " (\x07) ttyUSB" + std::to_string(i);
        EXPECT_TRUE(shown) << "device " << i << " is in sight";
    }
    EXPECT_EQ(vt::Text(35, 21, 12), " (\x07) ttyUSB7");
    // The list has scrolled only as far as needed: with device 7 on the last of five rows, device
    // 3 is on the first.
    EXPECT_EQ(vt::Text(35, 17, 12), " ( ) ttyUSB3");
}

TEST_F(SettingsDialogTest, LinkerOptions) {
    auto* d = Root.Insert(std::make_unique<TLinkerDialog>());
    EXPECT_EQ(d->GetBounds(), TRect(34, 5, 67, 16));
    // The job count travels as text, here the digit 6 and its closing zeros, and becomes a number
    // later through ParseJobsText.
    const TLinkerDialogData in{2, {'6', 0, 0}};
    d->SetData(&in);
    ExpectShown(*d, "Linker Options",
                {{2, 2, "Libraries"},
                 {2, 3, " ( ) nothing"},
                 {2, 4, " ( ) floating point"},
                 {2, 5, " (\x07) printf & floating point"},
                 {2, 7, " Parallel jobs"},
                 {17, 7, " 6 "},
                 {23, 7, "0: cores"},
                 {16, 8, "OK"}});
    auto clusters = Clusters(*d);
    ASSERT_EQ(clusters.size(), 1u);
    EXPECT_TRUE(clusters[0]->GetState(sfFocused)) << "opens on the library list";
    // Alt+J goes to the number; what is typed replaces it.
    Root.Queue = {vt::Key(kbAltJ), vt::Key('1'), vt::Key('2')};
    Root.Run();
    TLinkerDialogData out{};
    d->GetData(&out);
    EXPECT_EQ(out.Linker, 2);
    EXPECT_STREQ(out.Jobs, "12");
}

TEST(LinkerJobs, TheTypedNumberIsTakenWhenItFits) {
    // Blanks and zeros in front are accepted; an empty text, a sign, a letter behind the number or
    // a value above the limit of 64 is not. A refusal is an empty optional, which keeps it apart
    // from 0, a valid setting.
    const struct {
        const char* Text;
        std::optional<uint8_t> Want;
    } cases[] = {{"0", 0},
                 {"8", 8},
                 {" 64", 64},
                 {"07", 7},
                 {"65", std::nullopt},
                 {"", std::nullopt},
                 {"-1", std::nullopt},
                 {"4x", std::nullopt},
                 {"  ", std::nullopt}};
    for (const auto& c : cases) EXPECT_EQ(ParseJobsText(c.Text, 64), c.Want) << c.Text;
}

TEST_F(SettingsDialogTest, Fuses) {
    auto* d = Root.Insert(std::make_unique<TFuseDialog>());
    EXPECT_EQ(d->GetBounds(), TRect(7, 2, 73, 19));
    EXPECT_EQ(d->DataSize(), sizeof(FuseDatVal));
    // The members are controller, clock and programmer, in that order: 0 is the ATtiny2313, 1 the
    // second clock and 2 the serial cable on row 5. Three different numbers would show members
    // that were mixed up.
    const FuseDatVal in{0, 1, 2};
    d->SetData(&in);
    ExpectShown(*d, "Fuses",
                {{3, 2, "Controller"},
                 {3, 8, "Clock"},
                 {29, 2, "Programmer"},
                 {3, 3, " (\x07) ATtiny2313"},
                 {3, 9, " ( ) Clock intern 1MHz"},
                 {3, 10, " (\x07) Clock intern 8MHz"},
                 {3, 11, " ( ) Crystal > 8 MHz"},
                 {29, 5, " (\x07) serial cable"},
                 {29, 6, " ( ) Bootloader 115200"},
                 {29, 7, " ( ) Bootloader 57600"},
                 {29, 8, " ( ) Simulator"},
                 {29, 9, " ( ) Arduino as ISP"},
                 {29, 13, " ( ) urboot / urclock"},
                 {6, 13, "Flash"},
                 {19, 13, "Exit"}});
    FuseDatVal out{};
    d->GetData(&out);
    EXPECT_EQ(out, in);
    // "~F~lash" ends with cmCancel, "E~x~it" with cmOK; neither is the
    // default, and the dialog opens on "E~x~it".
    std::vector<TButton*> buttons;
    // Backwards for the same reason as in Clusters: the button inserted first comes first.
    for (auto it = d->Subviews().rbegin(); it != d->Subviews().rend(); ++it)
        if (auto* b = dynamic_cast<TButton*>(it->get())) buttons.push_back(b);
    ASSERT_EQ(buttons.size(), 2u);
    EXPECT_EQ(buttons[0]->Title, "~F~lash");
    // A caller that takes cmOK to mean "go ahead" would have it the wrong way round: here cmCancel
    // asks for flashing and cmOK just leaves.
    EXPECT_EQ(buttons[0]->Command, cmCancel);
    EXPECT_EQ(buttons[1]->Title, "E~x~it");
    EXPECT_EQ(buttons[1]->Command, cmOK);
    EXPECT_EQ(buttons[0]->Flags & bfDefault, 0);
    EXPECT_EQ(buttons[1]->Flags & bfDefault, 0);
    EXPECT_TRUE(buttons[1]->GetState(sfFocused));
}

TEST_F(SettingsDialogTest, AValueOutsideTheListMarksNothingAndStays) {
    auto* d = Root.Insert(std::make_unique<TMcuDialog>());
    const TMcuDialogData in{{7, -1}, 1};
    d->SetData(&in);
    vt::Redraw();
    // No programmer has the index -1, so no radio button may be marked anywhere on the screen. The
    // verify box is ticked all the same, but its mark is an X in square brackets and is not found
    // by this search.
    for (int y = 0; y < 25; ++y) EXPECT_EQ(vt::Row(y).find("(\x07)"), std::string::npos) << y;
    TMcuDialogData out{};
    d->GetData(&out);
    // The -1 comes back as it went in, so opening the dialog and pressing OK does not turn an odd
    // setting into the first programmer.
    EXPECT_EQ(out, in);
}

}  // namespace

namespace {

TEST_F(SettingsDialogTest, ShowCommandLinesIsTheSecondCheckBoxOfTheProgrammerDialog) {
    auto* d = Root.Insert(std::make_unique<TMcuDialog>());
    // The boxes are bits of one number: 1 is verify and 2 is show command lines. A 2 alone ticks
    // the second box and leaves the first empty.
    const TMcuDialogData in{{3, 1}, 2};
    d->SetData(&in);
    ExpectShown(*d, "Controller & Programmers",
                {{3, 17, " [ ] Verify after flashing"}, {3, 18, " [X] Show command lines"}});
    TMcuDialogData out{};
    d->GetData(&out);
    EXPECT_EQ(out, in);
}

TEST_F(SettingsDialogTest, ProjectDialogShowsEveryKeyAndKeepsTheValues) {
    auto* d = Root.Insert(std::make_unique<TProjectDialog>("/home/u/lamp"));
    EXPECT_EQ(d->DataSize(), sizeof(TProjectDialogData));
    TProjectDialogData in;
    // Every field gets its own number as text, so two fields that were swapped on the way in or
    // out would show. snprintf keeps each text inside its array and closes it with a zero.
    for (size_t i = 0; i < ProjectDialogFields; ++i)
        std::snprintf(in.Value[i], sizeof in.Value[i], "v%zu", i);
    d->SetData(&in);
    // Nine fields stand in each column, from row 2 to row 10. Field 9 therefore starts the right
    // column on row 2, and field 17 ends it on row 10.
    ExpectShown(*d, "Project /home/u/lamp",
                {{3, 2, "Name"},
                 {17, 2, " v0"},
                 {3, 4, "Clock (Hz)"},
                 {17, 4, " v2"},
                 {3, 10, "Optimize"},
                 {40, 2, "Warnings"},
                 {54, 2, " v9"},
                 {40, 10, "Link flags"},
                 {54, 10, " v17"}});
    TProjectDialogData out;
    d->GetData(&out);
    for (size_t i = 0; i < ProjectDialogFields; ++i)
        EXPECT_STREQ(out.Value[i], in.Value[i]) << ProjectDialogKeys[i];
}

}  // namespace
