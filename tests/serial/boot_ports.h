// USB serial devices that come and go, for the 1200-baud touch: a private
// $TOLVE_ROOT whose dev/ttyACM<n> and dev/ttyUSB<n> are links to
// pseudo-terminals. Plug makes one appear under a name, Unplug takes it
// away and closes its far end, as a board that restarts into its boot
// loader does. The test watches the touch through Watch: its own open
// end of the port shows the speed the port was set to, and whether
// anyone else still holds it.
#pragma once

#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <termios.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "serial/pty_pair.h"

class TBootPorts {
public:
    TBootPorts() {
        if (const char* old = getenv("TOLVE_ROOT")) {
            HadRoot = true;
            OldRoot = old;
        }
        char tmpl[] = "/tmp/tolve-touch-XXXXXX";
        Root = mkdtemp(tmpl);
        std::filesystem::create_directories(Root + "/dev");
        setenv("TOLVE_ROOT", Root.c_str(), 1);
    }
    ~TBootPorts() {
        if (WatchFd >= 0) close(WatchFd);
        Ports.clear();
        std::error_code ec;
        std::filesystem::remove_all(Root, ec);
        if (HadRoot)
            setenv("TOLVE_ROOT", OldRoot.c_str(), 1);
        else
            unsetenv("TOLVE_ROOT");
    }
    TBootPorts(const TBootPorts&) = delete;
    TBootPorts& operator=(const TBootPorts&) = delete;

    // The path a name ("ttyACM0") is opened by.
    std::string Path(const std::string& name) const { return Root + "/dev/" + name; }

    // A new device under name; one there before under that name is
    // replaced at once (no moment without it).
    bool Plug(const std::string& name) {
        auto pty = std::make_unique<TPtyPair>();
        if (!pty->Ok()) return false;
        const std::string link = Path(name), part = link + ".new";
        std::error_code ec;
        std::filesystem::create_symlink(pty->SlavePath, part, ec);
        if (ec) return false;
        std::filesystem::rename(part, link, ec);
        if (ec) return false;
        Ports[name] = std::move(pty);
        return true;
    }

    void Unplug(const std::string& name) {
        std::error_code ec;
        std::filesystem::remove(Path(name), ec);
        Ports.erase(name);
    }

    // Opens our own end of name's port to watch it; false when it cannot.
    bool Watch(const std::string& name) {
        WatchFd = open(Path(name).c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        return WatchFd >= 0;
    }
    // The watched port's output speed now (B1200, ...).
    speed_t WatchedSpeed() const {
        termios t{};
        if (tcgetattr(WatchFd, &t) != 0) return B0;
        return cfgetospeed(&t);
    }
    // Nobody else holds the watched port's lock: the touch has closed it.
    bool WatchedFree() const {
        if (flock(WatchFd, LOCK_EX | LOCK_NB) != 0) return false;
        flock(WatchFd, LOCK_UN);
        return true;
    }
    void StopWatching() {
        if (WatchFd >= 0) close(WatchFd);
        WatchFd = -1;
    }

    std::string Root;

private:
    std::map<std::string, std::unique_ptr<TPtyPair>> Ports;
    int WatchFd = -1;
    bool HadRoot = false;
    std::string OldRoot;
};
