// From the monitor's settings to the port it opens.
#include "serial/port_params.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include "settings/core/settings_ext.h"

// Checks how stored monitor settings become the parameters a serial port is opened with. Each test
// passes a TermSetPara to MonitorPortParams and compares the result field by field. Two further
// inputs are process-wide, the TOLVE_ROOT variable and the global SettingsExt, so a test sets what
// it needs and puts it back at its end. The checks are EXPECTs, which go on after a failure and so
// still reach that cleanup.
TEST(PortParams, SettingsTurnIntoPortParameters) {
    struct Case {
        // Mostly list indexes, in the order port, baud, data bits, stop bits, parity, then echo
        // bits and line-end choice. {11, 0, 0, 1, 1, 1, 0} gives ttyS11, 150 baud, 7 bits, 2 stop
        // bits and even parity. In the sixth value 1 is echo, 2 is feedback and 3 is both; a 0 in
        // the seventh turns CRLF on.
        TermSetPara In;
        const char* Device;
        int Baud, Bits;
        char Parity;
        int Stop;
        bool Echo, Feedback, CRLF;
    };
    const Case cases[] = {
        {{0, 6, 1, 0, 0, 0, 1}, "/dev/ttyS0", 9600, 8, 'N', 1, false, false, false},  // defaults
        {{11, 0, 0, 1, 1, 1, 0}, "/dev/ttyS11", 150, 7, 'E', 2, true, false, true},
        {{3, 8, 1, 0, 2, 2, 0}, "/dev/ttyS3", 28800, 8, 'O', 1, false, true, true},
        {{1, 11, 1, 0, 0, 3, 1}, "/dev/ttyS1", 115200, 8, 'N', 1, true, true, false},
        // The fast rates came after the old ones.
        {{2, 12, 1, 0, 0, 0, 1}, "/dev/ttyS2", 230400, 8, 'N', 1, false, false, false},
        {{2, 16, 1, 0, 0, 0, 1}, "/dev/ttyS2", 2000000, 8, 'N', 1, false, false, false},
        // "other" without a rate typed in, and values a settings file may
        // hold that no list has: refused by the port.
        {{2, 17, 1, 0, 0, 0, 1}, "/dev/ttyS2", 0, 8, 'N', 1, false, false, false},
        {{0, 18, 2, 2, 3, 0, 1}, "/dev/ttyS0", 0, 0, '?', 0, false, false, false},
        {{0, -1, -1, -1, -1, 0, 7}, "/dev/ttyS0", 0, 0, '?', 0, false, false, false},
        {{0, 2147483647, 2147483647, 2147483647, 0, 0, 1},
         "/dev/ttyS0",
         0,
         0,
         'N',
         0,
         false,
         false,
         false},
    };
    // Without a root Path equals Device, which the loop relies on; an inherited value would break
    // every row.
    unsetenv("TOLVE_ROOT");
    for (const Case& c : cases) {
        // Several rows share a device, so the baud index is needed to tell which one failed.
        SCOPED_TRACE(c.Device + std::string(" baud index ") + std::to_string(c.In.Baud));
        TPortParams p = MonitorPortParams(c.In);
        EXPECT_EQ(p.Device, c.Device);
        EXPECT_EQ(p.Path, c.Device);
        EXPECT_EQ(p.Baud, c.Baud);
        EXPECT_EQ(p.DataBits, c.Bits);
        EXPECT_EQ(p.Parity, c.Parity);
        EXPECT_EQ(p.StopBits, c.Stop);
        EXPECT_EQ(p.LocalEcho, c.Echo);
        EXPECT_EQ(p.Feedback, c.Feedback);
        EXPECT_EQ(p.CRLF, c.CRLF);
    }
    // The trailing slash must not be doubled when the device path is joined on.
    setenv("TOLVE_ROOT", "/tmp/root/", 1);
    TPortParams p = MonitorPortParams({4, 6, 1, 0, 0, 0, 1});
    EXPECT_EQ(p.Device, "/dev/ttyS4");
    EXPECT_EQ(p.Path, "/tmp/root/dev/ttyS4");
    unsetenv("TOLVE_ROOT");
}

TEST(PortParams, OtherTakesTheRateTypedIn) {
    const TSettingsExt saved = SettingsExt;
    SettingsExt.MonitorBaud = 74880;
    EXPECT_EQ(MonitorPortParams({1, BaudOther, 1, 0, 0, 0, 1}).Baud, 74880);
    // 74880 is still stored here, yet index 6 keeps its listed rate.
    EXPECT_EQ(MonitorPortParams({1, 6, 1, 0, 0, 0, 1}).Baud, 9600) << "only with other";
    SettingsExt.MonitorBaud = 7;  // damage: refused
    EXPECT_EQ(MonitorPortParams({1, BaudOther, 1, 0, 0, 0, 1}).Baud, 0);
    // The table test above expects 0 for "other", so a rate left behind here could change its
    // result.
    SettingsExt = saved;
}

TEST(PortParams, TheDevicePortTakesTheStoredDevice) {
    setenv("TOLVE_ROOT", "/tmp/root", 1);
    // A stored name must begin with a slash to count: "ttyUSB0" gives the same empty result as no
    // name.
    const struct {
        int32_t Port;
        const char* Stored;
        const char *Device, *Path;
    } cases[] = {
        {MonitorPortDevice, "/dev/ttyUSB0", "/dev/ttyUSB0", "/tmp/root/dev/ttyUSB0"},
        {MonitorPortDevice, "/dev/ttyACM3", "/dev/ttyACM3", "/tmp/root/dev/ttyACM3"},
        // None named: nothing to open, and the monitor says so.
        {MonitorPortDevice, "", "", ""},
        {MonitorPortDevice, "ttyUSB0", "", ""},
        // A fixed port ignores the stored device.
        {0, "/dev/ttyUSB0", "/dev/ttyS0", "/tmp/root/dev/ttyS0"},
        {11, "/dev/ttyUSB0", "/dev/ttyS11", "/tmp/root/dev/ttyS11"},
    };
    const TSettingsExt before = SettingsExt;
    for (const auto& c : cases) {
        SettingsExt.MonitorDevice = c.Stored;
        const TPortParams p = MonitorPortParams({c.Port, 6, 1, 0, 0, 0, 1});
        EXPECT_EQ(p.Device, c.Device) << c.Port << " " << c.Stored;
        // With no device Path stays empty too, not the bare root directory.
        EXPECT_EQ(p.Path, c.Path) << c.Port << " " << c.Stored;
        EXPECT_EQ(p.Baud, 9600);
    }
    SettingsExt = before;
    unsetenv("TOLVE_ROOT");
}

TEST(PortParams, TheSimulatorPortIsTheTerminalGivenNeverUnderTheRoot) {
    setenv("TOLVE_ROOT", "/tmp/root", 1);
    const TermSetPara p{MonitorPortSimulator, 6, 1, 0, 0, 0, 1};
    // The terminal's path comes in as an argument, while Device carries a fixed name for it.
    const TPortParams running = MonitorPortParams(p, "/dev/pts/7");
    EXPECT_EQ(running.Device, SimulatorPortName);
    EXPECT_EQ(running.Path, "/dev/pts/7");
    EXPECT_TRUE(running.Simulated);
    EXPECT_EQ(running.Baud, 9600);
    // No simulation: nothing to open.
    EXPECT_EQ(MonitorPortParams(p).Path, "");
    // A terminal passed along with a fixed port does not make that port simulated.
    EXPECT_FALSE(MonitorPortParams({0, 6, 1, 0, 0, 0, 1}, "/dev/pts/7").Simulated);
    unsetenv("TOLVE_ROOT");
}

TEST(PortParams, LineEndsComeFromTheExtensionBlockAndADamagedOneIsAny) {
    const TSettingsExt before = SettingsExt;
    // The last 0 means CRLF on, yet LineEnds must follow only the stored byte.
    const TermSetPara p{0, 6, 1, 0, 0, 0, 0};
    // 5 is the first value past the known ones and 255 the largest a byte holds.
    const struct {
        uint8_t Stored;
        TLineEnds Want;
    } cases[] = {{0, TLineEnds::Any},  {1, TLineEnds::LF},  {2, TLineEnds::CR},
                 {3, TLineEnds::CRLF}, {4, TLineEnds::Raw}, {5, TLineEnds::Any},
                 {255, TLineEnds::Any}};
    for (const auto& c : cases) {
        SettingsExt.MonitorLineEnds = c.Stored;
        // Widened to int because a uint8_t would be printed as a character.
        EXPECT_EQ(MonitorPortParams(p).LineEnds, c.Want) << int{c.Stored};
    }
    SettingsExt = before;
}
