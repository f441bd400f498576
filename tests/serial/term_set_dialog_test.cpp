// The "RS-232 Settings" dialog: what it shows where, the order of its data
// record, and that it starts on the port list.
#include "serial/term_set_dialog.h"

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "settings/core/settings.h"
#include "settings/core/settings_ext.h"
#include "tui/widgets/cluster.h"
#include "tui/widgets/view_test_util.h"

namespace {

class TermSetDialogTest : public ::testing::Test {
protected:
    vt::TTestRoot Root{80, 25};
    TTermSetDialog* Dlg = Root.Insert(std::make_unique<TTermSetDialog>());

    // Text at dialog coordinates (x, y).
    static std::string At(int x, int y, int w) { return vt::Text(x, 1 + y, w); }
};

}  // namespace

TEST_F(TermSetDialogTest, Layout) {
    TTermSetData p{{11, 8, 0, 1, 2, 3, 0}, 3, {}};
    Dlg->SetData(&p);
    vt::Redraw();
    // One row below the old place for the devices: here none was found.
    EXPECT_EQ(Dlg->GetBounds(), TRect(0, 1, 80, 19));
    EXPECT_NE(vt::Row(1).find("RS-232 Settings"), std::string::npos);
    const struct {
        int X, Y;
        const char* Text;
    } shown[] = {
        {3, 1, "Serial-Port"},
        {16, 1, "Baudrate"},
        {42, 1, "Databits"},
        {42, 5, "Stopbits"},
        {42, 10, "Parity"},
        {54, 1, "Misc"},
        {54, 5, "Return key"},
        {28, 9, "Other rate"},
        {3, 2, " ( ) COM1"},
        {3, 13, " (\x07) COM12"},
        {16, 2, " ( ) 150"},
        {16, 10, " (\x07) 28800"},
        {16, 13, " ( ) 115200"},
        {28, 2, " ( ) 230400"},
        {28, 6, " ( ) 2000000"},
        {28, 7, " ( ) other"},
        {42, 2, " (\x07) 7"},
        {42, 3, " ( ) 8"},
        {42, 6, " ( ) 1"},
        {42, 7, " (\x07) 2"},
        {42, 11, " ( ) none"},
        {42, 13, " (\x07) odd"},
        {54, 2, " [X] ECHO"},
        {54, 3, " [X] FEEDBACK"},
        {54, 6, " (\x07) CR + LF"},
        {54, 7, " ( ) CR"},
        {69, 1, "Line ends"},
        {69, 2, " ( ) any"},
        {69, 5, " (\x07) CR LF"},
        {69, 6, " ( ) raw"},
        {3, 15, "USB serial devices"},
        {4, 16, "none found (plug the board in first)"},
    };
    for (const auto& s : shown) {
        std::string want = s.Text;
        EXPECT_EQ(At(s.X, s.Y, static_cast<int>(want.size())), want) << s.X << "," << s.Y;
    }
    EXPECT_NE(At(56, 10, 10).find("Cancel"), std::string::npos);
    EXPECT_NE(At(56, 13, 10).find("OK"), std::string::npos);
}

TEST_F(TermSetDialogTest, DataRecordIsTheSevenValuesInOrderThenTheLineEnds) {
    EXPECT_EQ(Dlg->DataSize(), sizeof(TTermSetData));
    const TTermSetData in{{3, 11, 1, 0, 1, 2, 1}, 4, "250000"};
    Dlg->SetData(&in);
    TTermSetData out{};
    Dlg->GetData(&out);
    EXPECT_EQ(out.Para, in.Para);
    EXPECT_EQ(out.LineEnds, 4);
    EXPECT_STREQ(out.OtherBaud, "250000");

    // The clusters in insertion order, as the record maps them.
    std::vector<TCluster*> clusters;
    for (auto it = Dlg->Subviews().rbegin(); it != Dlg->Subviews().rend(); ++it)
        if (auto* c = dynamic_cast<TCluster*>(it->get())) clusters.push_back(c);
    ASSERT_EQ(clusters.size(), 8u);
    const int counts[] = {12, 18, 2, 2, 3, 2, 2, 5};
    const uint32_t values[] = {3, 11, 1, 0, 1, 2, 1, 4};
    for (size_t i = 0; i < 8; ++i) {
        EXPECT_EQ(clusters[i]->Count(), counts[i]) << i;
        EXPECT_EQ(clusters[i]->Value, values[i]) << i;
    }
    EXPECT_TRUE(clusters[0]->GetState(sfFocused)) << "the port list has the focus";
}

namespace {

// Three devices found, the last one stored earlier and gone now.
class TermSetDialogDevicesTest : public ::testing::Test {
protected:
    vt::TTestRoot Root{80, 25};
    TTermSetDialog* Dlg = Root.Insert(std::make_unique<TTermSetDialog>(std::vector<std::string>{
        "ttyACM0", "ttyUSB0  FTDI FT232R USB UART", "ttyUSB1  (not connected)"}));

    static std::string At(int x, int y, int w) { return vt::Text(x, 1 + y, w); }
    void Send(std::deque<TEvent> input) {
        Root.Queue = std::move(input);
        Root.Run();
    }
    int32_t Port() {
        TTermSetData p{};
        Dlg->GetData(&p);
        return p.Para.Port;
    }
    // The marked lines among the ports and the devices, by their text.
    std::string Marked() {
        vt::Redraw();
        std::string marked;
        for (int y = 2; y < 14; ++y)
            if (At(3, y, 3) == " (\x07") marked += At(8, y, 5) + ";";
        for (int y = 16; y < 19; ++y)
            if (At(3, y, 3) == " (\x07") marked += At(8, y, 7) + ";";
        return marked;
    }
    // Where a row of the dialog is on the screen.
    static TPoint Screen(int x, int y) { return {x, 1 + y}; }
};

}  // namespace

TEST_F(TermSetDialogDevicesTest, DevicesFollowTheFixedPortsAsOneChoice) {
    EXPECT_EQ(Dlg->GetBounds(), TRect(0, 1, 80, 21)) << "fits a 23-row desktop";
    EXPECT_EQ(Dlg->DataSize(), sizeof(TTermSetData)) << "the record only grew at its end";

    // A device stored: marked below, no fixed port marked.
    TTermSetData in{{13, 6, 1, 0, 0, 0, 1}, 0, {}};
    Dlg->SetData(&in);
    vt::Redraw();
    EXPECT_EQ(At(3, 15, 18), "USB serial devices");
    EXPECT_EQ(At(3, 16, 12), " ( ) ttyACM0");
    EXPECT_EQ(At(3, 17, 34), " (\x07) ttyUSB0  FTDI FT232R USB UART");
    EXPECT_EQ(At(3, 18, 29), " ( ) ttyUSB1  (not connected)");
    EXPECT_EQ(Marked(), "ttyUSB0;");

    // The dialog opens on the port list; Shift+Tab reaches the devices, the
    // cursor on the marked one; Down marks the next, the gone one.
    Send({vt::Key(kbShiftTab), vt::Key(kbDown)});
    EXPECT_EQ(Port(), 14);
    EXPECT_EQ(Marked(), "ttyUSB1;");

    // A fixed port clicked: the device is no longer marked.
    Send({vt::MouseDown(Screen(5, 4)), vt::MouseUp(Screen(5, 4))});
    EXPECT_EQ(Port(), 2);
    EXPECT_EQ(Marked(), "COM3 ;");

    // A device clicked: the fixed port is no longer marked.
    Send({vt::MouseDown(Screen(6, 16)), vt::MouseUp(Screen(6, 16))});
    EXPECT_EQ(Port(), 12);
    EXPECT_EQ(Marked(), "ttyACM0;");

    // Back in the fixed list (Tab wraps to it), a key marks from where its
    // cursor stood.
    Send({vt::Key(kbTab), vt::Key(kbDown)});
    EXPECT_EQ(Port(), 3);
    EXPECT_EQ(Marked(), "COM4 ;");
}

TEST_F(TermSetDialogDevicesTest, AValueOutsideBothListsMarksNothingAndStays) {
    TTermSetData in{{-1, 6, 1, 0, 0, 0, 1}, 0, {}};
    Dlg->SetData(&in);
    EXPECT_EQ(Marked(), "");
    EXPECT_EQ(Port(), -1);
}

TEST(TermSetDialogManyDevices, HiddenDevicesAreMentionedAndTheDialogStillFits) {
    vt::TTestRoot root{80, 25};
    std::vector<std::string> five;
    for (int i = 0; i < TTermSetDialog::MaxDevices; ++i)
        five.push_back("ttyUSB" + std::to_string(i));
    auto* d = root.Insert(std::make_unique<TTermSetDialog>(five, 59));
    EXPECT_EQ(d->GetBounds(), TRect(0, 1, 80, 23)) << "the whole desktop of 80 x 25, no more";
    vt::Redraw();
    EXPECT_NE(vt::Text(0, 16, 59).find("(59 more not shown)"), std::string::npos)
        << vt::Text(0, 16, 59);
    EXPECT_EQ(vt::Text(3, 21, 12), " ( ) ttyUSB4");
}

TEST(TermSetDialogManyDevices, EightDevicesAreAllReachableByKeysAndMouse) {
    vt::TTestRoot root{80, 25};
    std::vector<std::string> eight;
    for (int i = 0; i < 8; ++i) eight.push_back("ttyACM" + std::to_string(i));
    auto* d = root.Insert(std::make_unique<TTermSetDialog>(eight));
    EXPECT_EQ(d->GetBounds(), TRect(0, 1, 80, 23)) << "five rows, the whole desktop";
    TTermSetData data{{MonitorPortDevice, 6, 1, 0, 0, 0, 1}, 0, {}};
    d->SetData(&data);
    auto port = [&] {
        TTermSetData out{};
        d->GetData(&out);
        return out.Para.Port;
    };
    auto send = [&](std::deque<TEvent> input) {
        root.Queue = std::move(input);
        root.Run();
        vt::Redraw();
    };
    // The device rows are screen rows 17..21, the arrow in the last column.
    auto rows = [] {
        std::string s;
        for (int y = 17; y <= 21; ++y) s += vt::Text(4, y, 11) + "|";
        return s;
    };
    auto arrows = [] { return vt::Text(55, 17, 1) + vt::Text(55, 21, 1); };
    vt::Redraw();
    EXPECT_EQ(rows(), "(\x07) ttyACM0|( ) ttyACM1|( ) ttyACM2|( ) ttyACM3|( ) ttyACM4|");
    EXPECT_EQ(arrows(), " \x1F") << "more below";
    EXPECT_EQ(vt::Text(0, 16, 69).find("not shown"), std::string::npos);

    // Down, one device at a time, reaches every one; the list follows.
    send({vt::Key(kbShiftTab)});
    for (int i = 1; i < 8; ++i) {
        send({vt::Key(kbDown)});
        EXPECT_EQ(port(), MonitorPortDevice + i) << i;
        EXPECT_NE(rows().find("(\x07) ttyACM" + std::to_string(i)), std::string::npos) << rows();
    }
    EXPECT_EQ(rows(), "( ) ttyACM3|( ) ttyACM4|( ) ttyACM5|( ) ttyACM6|(\x07) ttyACM7|");
    EXPECT_EQ(arrows(), "\x1E ") << "more above";
    // Down on the last wraps to the first, as in any cluster.
    send({vt::Key(kbDown)});
    EXPECT_EQ(port(), MonitorPortDevice);
    send({vt::Key(kbEnd)});
    EXPECT_EQ(port(), MonitorPortDevice + 7);
    send({vt::Key(kbHome), vt::Key(kbPgDn)});
    EXPECT_EQ(port(), MonitorPortDevice + 5);
    send({vt::Key(kbPgUp)});
    EXPECT_EQ(port(), MonitorPortDevice);

    // The wheel scrolls without choosing; a click chooses what it hits.
    send({vt::Wheel({20, 19}, 1), vt::Wheel({20, 19}, 1), vt::Wheel({20, 19}, 1)});
    EXPECT_EQ(port(), MonitorPortDevice);
    EXPECT_EQ(rows(), "( ) ttyACM3|( ) ttyACM4|( ) ttyACM5|( ) ttyACM6|( ) ttyACM7|");
    send({vt::MouseDown({6, 21}), vt::MouseUp({6, 21})});
    EXPECT_EQ(port(), MonitorPortDevice + 7);
    // A click on the arrow above scrolls back one row.
    send({vt::MouseDown({55, 17}), vt::MouseUp({55, 17})});
    EXPECT_EQ(rows(), "( ) ttyACM2|( ) ttyACM3|( ) ttyACM4|( ) ttyACM5|( ) ttyACM6|");
    EXPECT_EQ(port(), MonitorPortDevice + 7) << "scrolling chose nothing";
    // Opened on a device out of sight, the list shows it.
    data.Para.Port = MonitorPortDevice + 6;
    d->SetData(&data);
    vt::Redraw();
    EXPECT_NE(rows().find("(\x07) ttyACM6"), std::string::npos) << rows();
}

TEST(TypedBaud, AnyRateTheSettingsTake) {
    const struct {
        const char* Digits;
        std::optional<uint32_t> Rate;
    } Cases[] = {{"250000", 250000u}, {" 74880 ", 74880u}, {"50", 50u}, {"4000000", 4000000u},
                 {"49", std::nullopt}, {"4000001", std::nullopt}, {"", std::nullopt},
                 {"9600x", std::nullopt}, {"-9600", std::nullopt}};
    for (const auto& c : Cases) {
        SCOPED_TRACE(c.Digits);
        EXPECT_EQ(ParseTypedBaud(c.Digits), c.Rate);
    }
}
