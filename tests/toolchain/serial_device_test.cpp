// The programmer's port setting as the device avrdude gets: the fixed
// serial ports, USB, the device chosen from the found ones, and values
// outside the list.
#include <gtest/gtest.h>
#include <stdlib.h>

#include "settings/core/settings_ext.h"
#include "toolchain/settings_check.h"

TEST(SerialDevice, PortSettingToDevice) {
    setenv("TOLVE_ROOT", "/tmp/r", 1);
    const TSettingsExt before = SettingsExt;
    const struct {
        int32_t Port;
        const char* Stored;  // SettingsExt.ProgrammerDevice
        std::optional<std::string> Want;
    } cases[] = {
        {1, "", "/tmp/r/dev/ttyS0"},
        {8, "/dev/ttyUSB0", "/tmp/r/dev/ttyS7"},  // a fixed port: the device does not count
        {ProgPortDevice, "/dev/ttyUSB0", "/tmp/r/dev/ttyUSB0"},
        {ProgPortDevice, "/dev/ttyACM1", "/tmp/r/dev/ttyACM1"},
        {ProgPortDevice, "", std::nullopt},  // a device, but none named
        // No absolute path: damage, and never something avrdude would read
        // as another kind of port.
        {ProgPortDevice, "usb", std::nullopt},
        {ProgPortDevice, "net:example.org:2000", std::nullopt},
        {0, "/dev/ttyUSB0", std::nullopt},  // USB
        {10, "/dev/ttyUSB0", std::nullopt},
        {-1, "", std::nullopt},
    };
    for (const auto& c : cases) {
        SettingsExt.ProgrammerDevice = c.Stored;
        EXPECT_EQ(SerialDevice(c.Port), c.Want) << c.Port << " " << c.Stored;
    }
    SettingsExt = before;
    unsetenv("TOLVE_ROOT");
}
