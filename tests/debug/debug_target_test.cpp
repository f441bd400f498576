// The words the debugger says to avr-gdb for a hardware target, and how it
// reads what such a target refuses.
#include "debug/debug_target.h"

#include <gtest/gtest.h>

namespace {

// Sets only the three fields that tell targets apart and leaves the rest of TDebugStart at its
// defaults. The default speed lets a network target leave the baud rate out.
TDebugStart Target(TDebugTargetKind kind, const std::string& port, uint32_t baud = 115200) {
    TDebugStart s;
    s.Kind = kind;
    s.Port = port;
    s.Baud = baud;
    return s;
}

// Runs one table through CheckDebugTarget, whose answer is an empty string for a place it takes
// and a reason for one it refuses. The port numbers sit on the edges of the range: 1 is taken, 0
// and 65536 are not. A speed of 0 is refused for a serial port but accepted for a network server,
// which has no use for one.
TEST(DebugTarget, PlacesThatAreTakenAndThoseThatAreNot) {
    using K = TDebugTargetKind;
    struct TCase {
        K Kind;
        const char* Port;
        uint32_t Baud;
        const char* Problem;  // a part of the reason; empty: taken
    } cases[] = {
        {K::SerialServer, "/dev/ttyACM0", 115200, ""},
        {K::SerialServer, "/dev/serial/by-id/usb-probe_01-if00", 38400, ""},
        {K::SerialServer, "", 115200, "choose the serial port"},
        {K::SerialServer, "ttyACM0", 115200, "device path"},
        // gdb reads "remote | cmd" as a command to run, and stops at a blank.
        {K::SerialServer, "|sh -c reboot", 115200, "device path"},
        {K::SerialServer, "/dev/tty ACM0", 115200, "blank"},
        {K::SerialServer, "/dev/ttyACM0", 0, "speed"},
        {K::NetworkServer, "localhost:4242", 0, ""},
        {K::NetworkServer, "192.168.1.7:1", 0, ""},
        {K::NetworkServer, "[::1]:4242", 0, ""},
        {K::NetworkServer, "localhost", 0, "HOST:PORT"},
        {K::NetworkServer, ":4242", 0, "HOST:PORT"},
        {K::NetworkServer, "localhost:0", 0, "1 to 65535"},
        {K::NetworkServer, "localhost:65536", 0, "1 to 65535"},
        {K::NetworkServer, "localhost:42a", 0, "1 to 65535"},
        {K::NetworkServer, "|nc evil:4242", 0, "no host name"},
        {K::NetworkServer, "local host:4242", 0, "no host name"},
        {K::NetworkServer, "-oProxy:4242", 0, "no host name"},
        {K::NetworkServer, "[::1:4242", 0, "no host name"},
        {K::Simulator, "", 0, ""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Port);
        const std::string why = CheckDebugTarget(Target(c.Kind, c.Port, c.Baud));
        // The empty case needs its own comparison: find("") succeeds at position 0 of any string,
        // so the search below would pass even when a good place was refused.
        if (std::string(c.Problem).empty())
            EXPECT_EQ(why, "");
        else
            EXPECT_NE(why.find(c.Problem), std::string::npos) << why;
    }
}

TEST(DebugTarget, CommandsAndNamesForEachKind) {
    const TDebugStart serial = Target(TDebugTargetKind::SerialServer, "/dev/ttyACM0", 38400);
    EXPECT_EQ(TargetSetup(serial), std::vector<std::string>{"-gdb-set serial baud 38400"});
    EXPECT_EQ(TargetSelect(serial), "remote /dev/ttyACM0");
    EXPECT_EQ(TargetName(serial), "the gdb server on /dev/ttyACM0");

    // With auto-retry off, gdb reports a refused TCP connection at once instead of trying again
    // for a while.
    const TDebugStart net = Target(TDebugTargetKind::NetworkServer, "localhost:4242");
    EXPECT_EQ(TargetSetup(net), std::vector<std::string>{"-gdb-set tcp auto-retry off"});
    EXPECT_EQ(TargetSelect(net), "remote localhost:4242");
    EXPECT_EQ(TargetName(net), "the gdb server at localhost:4242");

    // Kind keeps its default here. Target already holds the whole argument of the select command,
    // so it comes back unchanged and no setup command goes before it.
    TDebugStart sim;
    sim.Target = "remote /run/link";
    EXPECT_TRUE(TargetSetup(sim).empty());
    EXPECT_EQ(TargetSelect(sim), "remote /run/link");
}

TEST(DebugTarget, WhatATargetRefusedInOneMessage) {
    const std::vector<TBreakpointSpec> bps{{"/src/loop.c", 10, "", 0, true},
                                           {"/src/loop.c", 12, "", 0, true}};
    // Runs parallel to bps: numbers[i] is gdb's number for bps[i]. So "breakpoint 3" is found at
    // index 1 and named loop.c:12, while 7 is in neither place and keeps gdb's number.
    const std::vector<int> numbers{1, 3};
    struct TCase {
        const char* Gdb;
        const char* Says;  // a part of the message; empty: none
    } cases[] = {
        {"Warning:\nCannot insert breakpoint 3.\nCannot access memory at address 0xac\n\nCommand "
         "aborted.",
         "no more breakpoints (the breakpoint at loop.c:12 was refused"},
        // One gdb has no number for: named by its own.
        {"Cannot insert breakpoint 7.\n", "(breakpoint 7 was refused"},
        {"Could not insert hardware watchpoint 4.\nCould not insert hardware breakpoints:\n",
         "no data watchpoint"},
        {"You may have requested too many hardware breakpoints/watchpoints.", "no data watchpoint"},
        {"The program is not being run.", ""},
        {"Cannot access memory at address 0x800100", ""},
    };
    // The last two rows must give no message. "Cannot access memory" also appears in the first
    // row, but there it follows a breakpoint that could not be inserted; alone it is an ordinary
    // failed read.
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Gdb);
        const std::string says = RefusedMessage(c.Gdb, bps, numbers);
        if (std::string(c.Says).empty())
            EXPECT_EQ(says, "");
        else
            EXPECT_NE(says.find(c.Says), std::string::npos) << says;
    }
}

// A refused connection does not count as a lost link, since no link was ever open, and neither
// does an error about an expression, which a working session can produce.
TEST(DebugTarget, TheWordsOfALostLink) {
    EXPECT_TRUE(LinkLost("Remote connection closed"));
    EXPECT_TRUE(LinkLost("Remote communication error.  Target disconnected.: Input/output error."));
    EXPECT_FALSE(LinkLost("127.0.0.1:4299: Connection refused."));
    EXPECT_FALSE(LinkLost("No symbol \"x\" in current context."));
}

}  // namespace
