// A pseudo-terminal pair for serial tests: the test plays the device on
// the master side, the code under test opens the slave by its path. With
// Rooted, a private $TOLVE_ROOT is made in which dev/ttyS<n> leads to the
// slave, so the monitor finds it under its usual name.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>
#include <thread>

class TPtyPair {
public:
    TPtyPair() {
        Master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (Master < 0 || grantpt(Master) != 0 || unlockpt(Master) != 0) return;
        const char* name = ptsname(Master);
        if (name) SlavePath = name;
    }
    ~TPtyPair() {
        CloseMaster();
        if (!Root.empty()) {
            std::error_code ec;
            std::filesystem::remove_all(Root, ec);
            if (HadRoot)
                setenv("TOLVE_ROOT", OldRoot.c_str(), 1);
            else
                unsetenv("TOLVE_ROOT");
        }
    }
    TPtyPair(const TPtyPair&) = delete;
    TPtyPair& operator=(const TPtyPair&) = delete;

    bool Ok() const { return Master >= 0 && !SlavePath.empty(); }

    // Makes $TOLVE_ROOT/dev/ttyS<port> a link to the slave and sets
    // TOLVE_ROOT for this process (until this pair goes).
    void Rooted(int port = 0) {
        if (const char* old = getenv("TOLVE_ROOT")) {
            HadRoot = true;
            OldRoot = old;
        }
        char tmpl[] = "/tmp/tolve-serial-XXXXXX";
        Root = mkdtemp(tmpl);
        std::filesystem::create_directories(Root + "/dev");
        std::filesystem::create_symlink(SlavePath, Root + "/dev/ttyS" + std::to_string(port));
        setenv("TOLVE_ROOT", Root.c_str(), 1);
    }

    void Write(std::string_view bytes) const {
        size_t done = 0;
        while (done < bytes.size()) {
            ssize_t n = write(Master, bytes.data() + done, bytes.size() - done);
            if (n > 0)
                done += static_cast<size_t>(n);
            else if (n < 0 && errno != EINTR && errno != EAGAIN)
                return;  // the other side is gone
            else
                WaitFor(POLLOUT, 100);
        }
    }

    // What the code under test sent, collected until nothing more comes
    // for quietMs.
    std::string Read(int quietMs = 100) const {
        std::string got;
        char buf[4096];
        while (WaitFor(POLLIN, quietMs)) {
            ssize_t n = read(Master, buf, sizeof buf);
            if (n <= 0) break;
            got.append(buf, static_cast<size_t>(n));
        }
        return got;
    }

    // Gives the kernel a moment to move written bytes to the slave side.
    static void Settle(int ms = 50) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

    void CloseMaster() {
        if (Master >= 0) close(Master);
        Master = -1;
    }

    int Master = -1;
    std::string SlavePath;
    std::string Root;

private:
    bool HadRoot = false;
    std::string OldRoot;

    bool WaitFor(short events, int ms) const {
        pollfd p{Master, events, 0};
        return poll(&p, 1, ms) > 0 && (p.revents & events);
    }
};
