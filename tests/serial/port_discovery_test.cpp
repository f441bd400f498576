// Finding the USB serial devices under $TOLVE_ROOT/dev: which names count,
// their order, their readable names from serial/by-id, the stored device
// that is gone, and lists with more devices than a dialog has room for.
#include "serial/port_discovery.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "serial/pty_pair.h"

namespace fs = std::filesystem;

namespace {

// A private $TOLVE_ROOT; the variable is restored when it goes.
class TRootTree {
public:
    TRootTree() {
        if (const char* old = getenv("TOLVE_ROOT")) Old = old, HadOld = true;
        char tmpl[] = "/tmp/tolve-ports-XXXXXX";
        Root = mkdtemp(tmpl);
        setenv("TOLVE_ROOT", Root.c_str(), 1);
    }
    ~TRootTree() {
        std::error_code ec;
        fs::remove_all(Root, ec);
        if (HadOld)
            setenv("TOLVE_ROOT", Old.c_str(), 1);
        else
            unsetenv("TOLVE_ROOT");
    }
    void File(const std::string& rel) {
        fs::create_directories(fs::path(Root + rel).parent_path());
        std::ofstream(Root + rel) << "";
    }
    void Link(const std::string& rel, const std::string& target) {
        fs::create_directories(fs::path(Root + rel).parent_path());
        fs::create_symlink(target, Root + rel);
    }
    std::string Root;

private:
    std::string Old;
    bool HadOld = false;
};

std::vector<std::string> Labels(const std::vector<TSerialDevice>& devices) {
    std::vector<std::string> out;
    for (const auto& d : devices) out.push_back(d.Label());
    return out;
}

}  // namespace

TEST(PortDiscovery, FindsUsbSerialNodesInNaturalOrderWithTheirNames) {
    TRootTree t;
    TPtyPair pty;
    ASSERT_TRUE(pty.Ok());
    t.File("/dev/ttyUSB0");
    t.File("/dev/ttyUSB10");
    t.File("/dev/ttyUSB2");
    t.File("/dev/ttyACM0");
    t.Link("/dev/ttyACM1", pty.SlavePath);  // a pseudo terminal standing in
    // Not USB serial devices, or not there.
    t.File("/dev/ttyS0");
    t.File("/dev/ttyUSB");
    t.File("/dev/ttyUSB1x");
    t.File("/dev/xttyUSB4");
    t.Link("/dev/ttyUSB3", t.Root + "/dev/nothing");
    fs::create_directories(t.Root + "/dev/ttyACM5");
    // Names: a relative link as the system makes them, an absolute one to
    // the pseudo terminal, a link to nothing and one to a device not listed.
    t.Link("/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0", "../../ttyUSB0");
    t.Link("/dev/serial/by-id/usb-Arduino__www.arduino.cc__0043_75833353035351A0E1C1-if00",
           pty.SlavePath);
    t.Link("/dev/serial/by-id/usb-Gone_Chip_12345678-if00-port0", "../../ttyUSB7");
    t.Link("/dev/serial/by-id/usb-Other_Thing_0001-if00-port0", "../../ttyS0");

    EXPECT_EQ(Labels(DiscoverSerialDevices()),
              (std::vector<std::string>{"ttyACM0", "ttyACM1  Arduino www.arduino.cc 0043",
                                        "ttyUSB0  FTDI FT232R USB UART", "ttyUSB2", "ttyUSB10"}));
    const auto devices = DiscoverSerialDevices();
    ASSERT_EQ(devices.size(), 5u);
    EXPECT_EQ(devices[2], (TSerialDevice{"/dev/ttyUSB0", "FTDI FT232R USB UART", true}))
        << "the path as the user knows it, not under the root";
}

TEST(PortDiscovery, AStoredDeviceIsAlwaysListedAndMarkedWhenGone) {
    TRootTree t;
    t.File("/dev/ttyUSB0");
    t.File("/dev/ttyUSB2");
    // Gone: listed in its place of the order.
    EXPECT_EQ(Labels(DiscoverSerialDevices("/dev/ttyUSB1")),
              (std::vector<std::string>{"ttyUSB0", "ttyUSB1  (not connected)", "ttyUSB2"}));
    // There: listed once.
    EXPECT_EQ(Labels(DiscoverSerialDevices("/dev/ttyUSB2")),
              (std::vector<std::string>{"ttyUSB0", "ttyUSB2"}));
    // A stored device of another kind (the settings file allows any path)
    // shows whether its node is there.
    t.File("/dev/ttyAMA0");
    EXPECT_EQ(Labels(DiscoverSerialDevices("/dev/ttyAMA0")),
              (std::vector<std::string>{"ttyAMA0", "ttyUSB0", "ttyUSB2"}));
    EXPECT_EQ(Labels(DiscoverSerialDevices("/dev/ttyAMA1")),
              (std::vector<std::string>{"ttyAMA1  (not connected)", "ttyUSB0", "ttyUSB2"}));
    // Only an absolute path names a device.
    EXPECT_EQ(Labels(DiscoverSerialDevices("ttyUSB5")),
              (std::vector<std::string>{"ttyUSB0", "ttyUSB2"}));
    // Nothing in it becomes a hot letter or a control byte on the screen.
    EXPECT_EQ(Labels(DiscoverSerialDevices("/dev/tty~A\x1b")),
              (std::vector<std::string>{"ttyUSB0", "ttyUSB2", "tty?A?  (not connected)"}));
}

TEST(PortDiscovery, NoDevDirectoryGivesOnlyTheStoredDevice) {
    TRootTree t;
    EXPECT_TRUE(DiscoverSerialDevices().empty());
    const auto devices = DiscoverSerialDevices("/dev/ttyACM0");
    ASSERT_EQ(devices.size(), 1u);
    EXPECT_FALSE(devices[0].Present);
    EXPECT_EQ(devices[0].Device, "/dev/ttyACM0");
}

TEST(PortDiscovery, ReadableNamesFromById) {
    const struct {
        const char* ById;
        const char* Readable;
    } cases[] = {
        {"usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0", "FTDI FT232R USB UART"},
        {"usb-1a86_USB2.0-Serial-if00-port0", "1a86 USB2.0-Serial"},
        {"usb-Silicon_Labs_CP2102_USB_to_UART_Bridge_Controller_0001-if00-port0",
         "Silicon Labs CP2102 USB to UART Bridge Controller"},
        {"usb-Arduino__www.arduino.cc__0043_75833353035351A0E1C1-if00",
         "Arduino www.arduino.cc 0043"},
        // A serial number needs a digit and four characters, and something
        // before it; the suffixes go only when they are what they say.
        {"usb-Prolific_Technology_Inc._USB-Serial_Controller-if00-port0",
         "Prolific Technology Inc. USB-Serial Controller"},
        {"usb-ACME_X12-if00", "ACME X12"},
        {"usb-A12345678-if00", "A12345678"},
        {"usb-Foo_Bar-ifxx", "Foo Bar-ifxx"},
        {"pci-Thing_1234", "pci-Thing"},
        // Nothing a list would take as a hot letter or cannot show.
        {"usb-We~ird_\x01"
         "Chip\xC3\xA4-if00",
         "We?ird ?Chip??"},
        {"usb-_-if00", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(ReadableById(c.ById), c.Readable) << c.ById;
}

TEST(PortDiscovery, NaturalOrder) {
    // Each name comes before the next.
    const char* ordered[] = {"",        "ttyACM0",  "ttyACM1", "ttyACM9",  "ttyACM10",
                             "ttyUSB0", "ttyUSB00", "ttyUSB2", "ttyUSB10", "ttyUSB10a"};
    for (size_t i = 0; i + 1 < std::size(ordered); ++i) {
        EXPECT_TRUE(NaturalLess(ordered[i], ordered[i + 1]))
            << ordered[i] << " < " << ordered[i + 1];
        EXPECT_FALSE(NaturalLess(ordered[i + 1], ordered[i]))
            << ordered[i + 1] << " !< " << ordered[i];
    }
    EXPECT_FALSE(NaturalLess("ttyUSB2", "ttyUSB2"));
    EXPECT_TRUE(NaturalLess("ttyUSB99999999999999999999", "ttyUSB100000000000000000000"))
        << "numbers longer than any integer";
}

TEST(PortDiscovery, CappingKeepsTheStoredDevice) {
    auto list = [](int n) {
        std::vector<TSerialDevice> d;
        for (int i = 0; i < n; ++i) d.push_back({"/dev/ttyUSB" + std::to_string(i), "", true});
        return d;
    };
    auto names = [](const std::vector<TSerialDevice>& d) {
        std::string s;
        for (const auto& x : d) s += x.Label() + " ";
        return s;
    };
    auto d = list(3);
    EXPECT_EQ(CapDevices(d, "", 5), 0u);
    EXPECT_EQ(d.size(), 3u);

    d = list(8);
    EXPECT_EQ(CapDevices(d, "/dev/ttyUSB1", 5), 3u);
    EXPECT_EQ(names(d), "ttyUSB0 ttyUSB1 ttyUSB2 ttyUSB3 ttyUSB4 ");

    d = list(8);
    EXPECT_EQ(CapDevices(d, "/dev/ttyUSB6", 5), 3u);
    EXPECT_EQ(names(d), "ttyUSB0 ttyUSB1 ttyUSB2 ttyUSB3 ttyUSB6 ");

    d = list(8);
    EXPECT_EQ(CapDevices(d, "/dev/ttyUSB9", 5), 3u);
    EXPECT_EQ(names(d), "ttyUSB0 ttyUSB1 ttyUSB2 ttyUSB3 ttyUSB4 ");
}
