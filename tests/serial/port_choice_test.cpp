// From a stored port setting to the marked item of a port list and back:
// fixed entries, devices, a stored device that is gone or unnamed, and
// values outside every list.
#include "serial/port_choice.h"

#include <gtest/gtest.h>

#include "settings/core/settings_ext.h"

namespace {

const std::vector<TSerialDevice> Devices{{"/dev/ttyACM0", "", true},
                                         {"/dev/ttyUSB0", "FTDI FT232R USB UART", true},
                                         {"/dev/ttyUSB1", "", false}};

}  // namespace

TEST(PortChoice, StoredSettingMarksItsItem) {
    const struct {
        TPortChoice Stored;
        int32_t Item;
    } cases[] = {
        {{0, ""}, 0},
        {{11, ""}, 11},
        {{11, "/dev/ttyUSB0"}, 11},  // a fixed port: the device does not count
        {{MonitorPortDevice, "/dev/ttyACM0"}, 12},
        {{MonitorPortDevice, "/dev/ttyUSB1"}, 14},  // gone, still listed
        {{MonitorPortDevice, ""}, -1},              // a device, but none named
        {{MonitorPortDevice, "/dev/ttyUSB7"}, -1},  // not in the list
        {{13, "/dev/ttyUSB0"}, -1},                 // outside every list
        {{-3, ""}, -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PortItemOf(c.Stored, MonitorPortDevice, Devices), c.Item)
            << c.Stored.Value << " " << c.Stored.Device;
}

TEST(PortChoice, MarkedItemBecomesTheSetting) {
    const TPortChoice device{ProgPortDevice, "/dev/ttyUSB0"};
    const TPortChoice garbage{42, "x"};
    const struct {
        int32_t Item;
        TPortChoice Stored, Want;
    } cases[] = {
        {0, device, {0, ""}},  // a fixed entry clears the device
        {8, device, {8, ""}},
        {9, {1, ""}, {ProgPortDevice, "/dev/ttyACM0"}},
        {11, {1, ""}, {ProgPortDevice, "/dev/ttyUSB1"}},
        {12, device, device},    // past the devices: nothing was marked
        {-1, garbage, garbage},  // unmarked keeps what was stored
        {-1, {ProgPortDevice, ""}, {ProgPortDevice, ""}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PortChoiceOf(c.Item, c.Stored, ProgPortDevice, Devices), c.Want) << c.Item;

    // Every item of the list survives the way there and back.
    for (int32_t item = 0; item < ProgPortDevice + 3; ++item) {
        const TPortChoice c = PortChoiceOf(item, garbage, ProgPortDevice, Devices);
        EXPECT_EQ(PortItemOf(c, ProgPortDevice, Devices), item);
    }
}

TEST(PortChoice, LabelsInListOrder) {
    EXPECT_EQ(DeviceLabels(Devices),
              (std::vector<std::string>{"ttyACM0", "ttyUSB0  FTDI FT232R USB UART",
                                        "ttyUSB1  (not connected)"}));
}
