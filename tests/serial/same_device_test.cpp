// What the monitor knows a port by, to open only that device again: its
// device number and by-id name, a pseudo-terminal told apart from a device.
#include "serial/same_device.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "pty_pair.h"

namespace {

namespace fs = std::filesystem;

// Checks how a port is recognised again: PortIdentityOf describes an open descriptor,
// PortIdentityAt a path, and SamePort compares two such results. Pseudo-terminals take the place
// of serial devices, and symbolic links in a scratch tree take the place of the system's device
// names. The by-id directory is passed in, so the adapters plugged into the machine do not affect
// the outcome. The tree is removed when its object goes out of scope.
struct TTree {
    TTree() {
        char tmpl[] = "/tmp/tolve-identity-XXXXXX";
        Dir = mkdtemp(tmpl);
        fs::create_directories(Dir + "/by-id");
    }
    ~TTree() {
        std::error_code ec;
        fs::remove_all(Dir, ec);
    }
    std::string Dir;
};

}  // namespace

TEST(PortIdentity, KindsOfPortAreToldApart) {
    TTree tree;
    TPtyPair pty;
    ASSERT_TRUE(pty.Ok());
    const std::string file = tree.Dir + "/plain", link = tree.Dir + "/ttyS0";
    std::ofstream(file).close();
    ASSERT_EQ(symlink(pty.SlavePath.c_str(), link.c_str()), 0);
    // A link is judged by its target. A plain file is known without being a character device,
    // while a missing path leaves all three flags false.
    const struct {
        const char* Name;
        std::string Path;
        bool Known, CharDevice, PseudoTerminal;
    } cases[] = {
        {"pseudo-terminal", pty.SlavePath, true, true, true},
        {"link to it", link, true, true, true},
        {"device", "/dev/null", true, true, false},
        {"plain file", file, true, false, false},
        {"nothing", tree.Dir + "/missing", false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const TPortIdentity id = PortIdentityAt(c.Path, tree.Dir + "/by-id");
        EXPECT_EQ(id.Known, c.Known);
        EXPECT_EQ(id.CharDevice, c.CharDevice);
        EXPECT_EQ(id.PseudoTerminal, c.PseudoTerminal);
    }
}

TEST(PortIdentity, TheSamePortIsTheSameDeviceUnderTheSameById) {
    TTree tree;
    TPtyPair pty, other;
    ASSERT_TRUE(pty.Ok());
    ASSERT_TRUE(other.Ok());
    const std::string byId = tree.Dir + "/by-id", link = tree.Dir + "/ttyUSB0";
    const std::string name = "usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0";
    ASSERT_EQ(symlink(pty.SlavePath.c_str(), link.c_str()), 0);
    // The by-id name leads to the terminal through two links, by way of ttyUSB0.
    ASSERT_EQ(symlink(link.c_str(), (byId + "/" + name).c_str()), 0);
    // O_NOCTTY keeps the terminal from becoming the test's controlling terminal.
    const int fd = open(pty.SlavePath.c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(fd, 0);
    const TPortIdentity opened = PortIdentityOf(fd, byId);
    EXPECT_EQ(opened.ById, name);
    EXPECT_TRUE(SamePort(opened, PortIdentityAt(link, byId)));
    EXPECT_TRUE(SamePort(opened, PortIdentityAt(pty.SlavePath, byId)));
    EXPECT_FALSE(SamePort(opened, PortIdentityAt(other.SlavePath, byId)));
    // Another adapter with the same device number: another by-id name.
    ASSERT_EQ(rename((byId + "/" + name).c_str(), (byId + "/usb-other-if00-port0").c_str()), 0);
    EXPECT_FALSE(SamePort(opened, PortIdentityAt(link, byId)));
    // Nothing known is the same as nothing.
    EXPECT_FALSE(SamePort(TPortIdentity{}, TPortIdentity{}));
    close(fd);
}
