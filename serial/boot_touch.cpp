#include "serial/boot_touch.h"

#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <set>
#include <thread>
#include <vector>

#include "serial/block_serial.h"
#include "serial/port_discovery.h"
#include "settings/core/rooted_path.h"

namespace {

using TClock = std::chrono::steady_clock;

struct TSeenPort {
    std::string Path;  // as it is opened
    dev_t Rdev = 0;
    ino_t Ino = 0;
};

// The USB serial devices there now, each with what its node is.
std::vector<TSeenPort> SeenPorts() {
    std::vector<TSeenPort> ports;
    for (const TSerialDevice& d : DiscoverSerialDevices()) {
        TSeenPort p{RootedPath(d.Device)};
        struct stat st;
        if (stat(p.Path.c_str(), &st) != 0) continue;
        p.Rdev = st.st_rdev;
        p.Ino = st.st_ino;
        ports.push_back(std::move(p));
    }
    return ports;
}

const TSeenPort* Find(const std::vector<TSeenPort>& ports, const std::string& path) {
    for (const TSeenPort& p : ports)
        if (p.Path == path) return &p;
    return nullptr;
}

// Opens the port at 1200 baud and closes it with DTR dropped: the board's
// USB code reads that as the request to start its boot loader.
std::string Touch(const std::string& device) {
    TBlockSerial port;
    if (!port.Connect(device))
        return "Cannot open " + device + " for the 1200-baud touch: " + port.LastErrorDesc();
    if (!port.Config(1200, 8, 'N', 1, false, false))
        return "Cannot set " + device + " to 1200 baud: " + port.LastErrorDesc();
    // Closing drops DTR only with HUPCL set; dropped here as well, for a
    // driver that keeps it. A pseudo-terminal has no modem lines to drop.
    termios t{};
    if (tcgetattr(port.Handle(), &t) == 0) {
        t.c_cflag |= HUPCL;
        tcsetattr(port.Handle(), TCSANOW, &t);
    }
    int dtr = TIOCM_DTR;
    ioctl(port.Handle(), TIOCMBIC, &dtr);
    port.CloseSocket();
    return "";
}

}  // namespace

TTouchResult TouchForBootLoader(const std::string& device,
                                const std::function<void(const std::string&)>& say,
                                const std::function<bool()>& pump, TTouchTiming timing) {
    TTouchResult result;
    const std::vector<TSeenPort> before = SeenPorts();
    if (say) say("Touching " + device + " at 1200 baud...");
    result.Problem = Touch(device);
    if (!result.Problem.empty()) return result;

    // Names seen missing since the touch: one that comes back is the boot
    // loader's, even when its node looks the same.
    std::set<std::string> gone;
    const auto deadline = TClock::now() + std::chrono::milliseconds(timing.WaitMs);
    for (;;) {
        if (pump && pump()) {
            result.Cancelled = true;
            result.Problem = "The wait for the boot loader was cancelled";
            return result;
        }
        const std::vector<TSeenPort> now = SeenPorts();
        for (const TSeenPort& b : before)
            if (!Find(now, b.Path)) gone.insert(b.Path);
        for (const TSeenPort& p : now) {
            const TSeenPort* was = Find(before, p.Path);
            const bool appeared =
                !was || was->Rdev != p.Rdev || was->Ino != p.Ino || gone.count(p.Path) != 0;
            // A node just made may not have its rights yet: looked at again.
            if (!appeared || access(p.Path.c_str(), R_OK | W_OK) != 0) continue;
            result.Found = true;
            result.Device = p.Path;
            result.Problem.clear();
            if (say) say("Boot loader found at " + p.Path);
            return result;
        }
        if (TClock::now() >= deadline) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(timing.PollMs));
    }
    result.Problem = "No boot loader port appeared within " +
                     std::to_string((timing.WaitMs + 999) / 1000) + " s after the touch of " +
                     device + ": is that the port of a Leonardo or Pro Micro with its boot loader?";
    return result;
}
