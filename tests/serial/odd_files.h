// Files that are not regular files, in a private folder: what the monitor
// must refuse as a log or as a file to send, without waiting in open() or
// in a read or write. A FIFO comes twice: with nobody at its other end, and
// with its other end held open (a reader or writer that never stops).
#pragma once

#include <fcntl.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

class TOddFiles {
public:
    struct TFile {
        std::string Name, Path, Why;
    };

    TOddFiles() {
        char tmpl[] = "/tmp/tolve-odd-XXXXXX";
        Dir = mkdtemp(tmpl);
        const std::string lone = Dir + "/lone.fifo", held = Dir + "/held.fifo";
        const std::string sock = Dir + "/port.sock";
        mkfifo(lone.c_str(), 0600);
        mkfifo(held.c_str(), 0600);
        // Read-write: both ends held, so either side of the monitor's open
        // would find its partner.
        HeldFd = open(held.c_str(), O_RDWR | O_NONBLOCK);
        SockFd = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un a{};
        a.sun_family = AF_UNIX;
        std::strncpy(a.sun_path, sock.c_str(), sizeof a.sun_path - 1);
        bind(SockFd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        listen(SockFd, 1);
        Files = {
            {"FIFO alone", lone, "A FIFO, not a regular file"},
            {"FIFO with its other end", held, "A FIFO, not a regular file"},
            {"socket", sock, "A socket, not a regular file"},
            {"device", "/dev/zero", "A device, not a regular file"},
            {"folder", Dir, "A folder, not a regular file"},
        };
    }
    ~TOddFiles() {
        if (HeldFd >= 0) close(HeldFd);
        if (SockFd >= 0) close(SockFd);
        std::error_code ec;
        std::filesystem::remove_all(Dir, ec);
    }
    TOddFiles(const TOddFiles&) = delete;
    TOddFiles& operator=(const TOddFiles&) = delete;

    // Bytes waiting in the held FIFO (what a log wrote into it).
    size_t Held() const {
        int n = 0;
        return ioctl(HeldFd, FIONREAD, &n) == 0 ? static_cast<size_t>(n) : 0;
    }

    std::string Dir;
    std::vector<TFile> Files;

private:
    int HeldFd = -1;
    int SockFd = -1;
};
