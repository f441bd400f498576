// The USB serial devices in the whole application: a pseudo-terminal at
// $TOLVE_ROOT/dev/ttyUSB0 with a by-id name is offered in both port
// dialogs; choosing it stores the path, and the monitor opens it; a fixed
// port chosen again forgets it; a stored device that is gone still shows;
// a device port naming nothing is refused with a clear message.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "app/view/tolve_app.h"
#include "scripted_terminal.h"
#include "serial/pty_pair.h"
#include "serial/rs232_window.h"
#include "settings/core/settings.h"
#include "settings/core/settings_ext.h"
#include "toolchain/output_lines.h"

namespace {

class SerialDevicesTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetStartupLines();
        SetDefaultSettings();
        SettingsExt = {};
        ASSERT_TRUE(Pty.Ok());
        Pty.Rooted(0);
        std::filesystem::remove(Pty.Root + "/dev/ttyS0");
        std::filesystem::create_symlink(Pty.SlavePath, Pty.Root + "/dev/ttyUSB0");
        std::filesystem::create_directories(Pty.Root + "/dev/serial/by-id");
        std::filesystem::create_symlink(
            "../../ttyUSB0",
            Pty.Root + "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0");
        Term.Then([](TScriptedTerminal& t) { t.PushKey(kbEnter); });  // about box
        App = std::make_unique<TTOLVE>(Term);
    }
    void TearDown() override {
        App.reset();
        SettingsExt = {};
    }
    // Runs a dialog: the step sees the screen, then types keys.
    std::string Dialog(void (TTOLVE::*open)(), std::initializer_list<uint16_t> keys) {
        std::string seen;
        Term.Then([&seen, keys](TScriptedTerminal& t) {
            seen = t.Text();
            for (uint16_t k : keys) t.PushKey(k);
        });
        (App.get()->*open)();
        return seen;
    }

    TPtyPair Pty;
    TScriptedTerminal Term{100, 30};
    std::unique_ptr<TTOLVE> App;
};

}  // namespace

TEST_F(SerialDevicesTest, MonitorDeviceChosenOpenedAndForgotten) {
    // Shift+Tab from the port list reaches the devices; Space marks the one
    // under the cursor; Alt+K confirms.
    std::string seen = Dialog(&TTOLVE::SetTermPara, {kbShiftTab, ' ', kbAltK});
    EXPECT_NE(seen.find("ttyUSB0  FTDI FT232R USB UART"), std::string::npos) << seen;
    EXPECT_EQ(TermParams.Port, MonitorPortDevice);
    EXPECT_EQ(SettingsExt.MonitorDevice, "/dev/ttyUSB0");
    EXPECT_EQ(TermParams.Baud, 6) << "the rest of the record as it was";

    App->RS232Window();
    ASSERT_NE(OutWinP, nullptr);
    ASSERT_TRUE(TRS232Window::GetState());
    Pty.Write("from the board");
    for (int i = 0; i < 100 && OutWinP->Port.Ser->WaitingDataEx() < 14; ++i) TPtyPair::Settle(10);
    App->Idle();
    App->Flush();
    EXPECT_NE(Term.Text().find("from the board"), std::string::npos) << Term.Text();
    App->RS232WindowClose();

    // Opened again with the device stored, it is marked; Esc keeps it all.
    seen = Dialog(&TTOLVE::SetTermPara, {kbEsc});
    EXPECT_NE(seen.find("(•) ttyUSB0"), std::string::npos) << seen;
    EXPECT_EQ(SettingsExt.MonitorDevice, "/dev/ttyUSB0");

    // A fixed port chosen (the port list has the focus, COM1 its cursor):
    // the device is forgotten.
    Dialog(&TTOLVE::SetTermPara, {kbDown, kbAltK});
    EXPECT_EQ(TermParams.Port, 1);
    EXPECT_EQ(SettingsExt.MonitorDevice, "");
}

TEST_F(SerialDevicesTest, ProgrammerDeviceChosen) {
    // The dialog opens on the port list; Tab goes on to the devices.
    std::string seen = Dialog(&TTOLVE::SetPort, {kbTab, ' ', kbEnter});
    EXPECT_NE(seen.find("Programmer-Port"), std::string::npos) << seen;
    EXPECT_NE(seen.find("ttyUSB0  FTDI FT232R USB UART"), std::string::npos) << seen;
    EXPECT_EQ(ProgPortSetting, ProgPortDevice);
    EXPECT_EQ(SettingsExt.ProgrammerDevice, "/dev/ttyUSB0");
    EXPECT_EQ(SettingsExt.MonitorDevice, "") << "each list keeps its own device";

    // Back to COM1: forgotten.
    Dialog(&TTOLVE::SetPort, {kbUp, kbUp, kbUp, kbUp, kbUp, kbUp, kbUp, kbUp, kbEnter});
    EXPECT_EQ(ProgPortSetting, 1);
    EXPECT_EQ(SettingsExt.ProgrammerDevice, "");
}

TEST_F(SerialDevicesTest, AStoredDeviceThatIsGoneStaysChosen) {
    TermParams.Port = MonitorPortDevice;
    SettingsExt.MonitorDevice = "/dev/ttyUSB1";
    const std::string seen = Dialog(&TTOLVE::SetTermPara, {kbAltK});
    EXPECT_NE(seen.find("(•) ttyUSB1  (not connected)"), std::string::npos) << seen;
    EXPECT_NE(seen.find("( ) ttyUSB0  FTDI"), std::string::npos) << seen;
    EXPECT_EQ(TermParams.Port, MonitorPortDevice);
    EXPECT_EQ(SettingsExt.MonitorDevice, "/dev/ttyUSB1");

    // Opening it says which device and why.
    std::string said;
    Term.Then([&](TScriptedTerminal& t) {
        said = t.Text();
        t.PushKey(kbEnter);
    });
    App->RS232Window();
    EXPECT_NE(said.find("Cannot open /dev/ttyUSB1:"), std::string::npos) << said;
    EXPECT_FALSE(TRS232Window::GetState());
}

TEST_F(SerialDevicesTest, ADevicePortNamingNoDeviceIsRefusedClearly) {
    TermParams.Port = MonitorPortDevice;
    std::string said;
    Term.Then([&](TScriptedTerminal& t) {
        said = t.Text();
        t.PushKey(kbEnter);
    });
    App->RS232Window();
    EXPECT_NE(said.find("No serial device chosen."), std::string::npos) << said;
    EXPECT_FALSE(TRS232Window::GetState());
    EXPECT_EQ(OutWinP, nullptr);
}
