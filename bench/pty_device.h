// For the benchmarks of the monitor: a pseudo-terminal under a private
// $TOLVE_ROOT as /dev/ttyS0, the benchmark playing the device at its master
// side. Plug and Unplug make the device node come and go.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

// A wait as the real terminal does it: until timeoutMs has passed or one of
// the descriptors the program wakes on is readable.
inline void WaitForWake(const std::vector<int>& wakeFds, int timeoutMs) {
    std::vector<pollfd> fds;
    for (const int fd : wakeFds) fds.push_back({fd, POLLIN, 0});
    poll(fds.data(), fds.size(), timeoutMs);
}

struct TDevice {
    int Master = posix_openpt(O_RDWR | O_NOCTTY);
    std::string Root, Link;
    TDevice() {
        grantpt(Master);
        unlockpt(Master);
        char tmpl[] = "/tmp/tolve-bench-XXXXXX";
        Root = mkdtemp(tmpl);
        Link = Root + "/dev/ttyS0";
        std::filesystem::create_directories(Root + "/dev");
        Plug();
        setenv("TOLVE_ROOT", Root.c_str(), 1);
    }
    ~TDevice() {
        close(Master);
        std::filesystem::remove_all(Root);
        unsetenv("TOLVE_ROOT");
    }
    TDevice(const TDevice&) = delete;
    TDevice& operator=(const TDevice&) = delete;

    void Plug() const {
        // Without the device the figure would measure nothing.
        if (symlink(ptsname(Master), Link.c_str()) != 0) {
            std::perror(Link.c_str());
            std::abort();
        }
    }
    void Unplug() const { unlink(Link.c_str()); }
    // Writes all of it as the device, waiting while the terminal is full.
    void Write(const char* p, size_t n) const {
        while (n > 0) {
            const ssize_t w = write(Master, p, n);
            if (w > 0) {
                p += w;
                n -= static_cast<size_t>(w);
            } else {
                pollfd f{Master, POLLOUT, 0};
                poll(&f, 1, 10);
            }
        }
    }
};
