/*
 * Opens a Unix stream socket for one debugger at a time and moves packet bytes over it without
 * blocking, save for a short wait when the peer is slow to read. Listen must succeed before Accept
 * can take a client. From then on Read feeds what arrives to the packet reader, while Send, Ack
 * and Resend all go out through Write. Any failure ends in Drop, which leaves the listener open,
 * so another debugger can be accepted later.
 */
#include "sim/engine/gdb_link.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

// A folder that only we can enter or change.
bool Private(const std::string& folder) {
    struct stat st {};
    // The mask 077 covers every group and other bit: mode 0750 leaves 050 and is refused, 0700
    // leaves 0 and passes.
    return stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid() &&
           (st.st_mode & 077) == 0;
}

// A folder of ours where a private one may be made.
bool Usable(const char* folder) {
    struct stat st {};
    return folder && *folder == '/' && stat(folder, &st) == 0 && S_ISDIR(st.st_mode) &&
           access(folder, W_OK | X_OK) == 0;
}

}  // namespace

TGdbLink::~TGdbLink() {
    Drop();
    if (Listener >= 0) {
        close(Listener);
        unlink(SocketPath.c_str());
    }
    // rmdir only removes an empty folder, so the socket file has to be unlinked first.
    if (!MadeFolder.empty()) rmdir(MadeFolder.c_str());
}

bool TGdbLink::Listen(const std::string& path, std::string& error) {
    std::string socketPath = path;
    if (socketPath.empty()) {
        const char* runtime = std::getenv("XDG_RUNTIME_DIR");
        std::string base = Usable(runtime) ? runtime : "/tmp";
        std::string folder = base + "/tolve-sim-XXXXXX";
        // mkdtemp makes the folder with mode 0700.
        if (!mkdtemp(folder.data())) {
            error =
                "cannot make a folder for the debug link in " + base + ": " + std::strerror(errno);
            return false;
        }
        // Stored before any later step can fail, so the destructor removes the folder even when
        // Listen returns false.
        MadeFolder = folder;
        socketPath = folder + "/gdb";
    } else {
        const auto slash = socketPath.rfind('/');
        // "gdb" gives ".", "/gdb" gives "/" because a slash at index 0 still keeps one character,
        // and "/run/x/gdb" gives "/run/x".
        const std::string folder =
            slash == std::string::npos ? "." : socketPath.substr(0, slash ? slash : 1);
        if (!Private(folder)) {
            error = "the folder of the debug link " + socketPath +
                    " must be yours and closed to others (mode 0700)";
            return false;
        }
    }
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // A path exactly as long as sun_path is refused too, since the copy below includes the closing
    // NUL.
    if (socketPath.size() >= sizeof addr.sun_path) {
        error = "the path of the debug link is too long: " + socketPath;
        return false;
    }
    std::memcpy(addr.sun_path, socketPath.c_str(), socketPath.size() + 1);
    Listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (Listener < 0) {
        error = std::string("cannot make the debug link: ") + std::strerror(errno);
        return false;
    }
    // A socket left behind by an earlier run that was killed.
    struct stat st {};
    // lstat does not follow a symbolic link, and only a socket is removed: an ordinary file at the
    // path stays, and bind then fails.
    if (lstat(socketPath.c_str(), &st) == 0 && S_ISSOCK(st.st_mode)) unlink(socketPath.c_str());
    if (bind(Listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        listen(Listener, 1) != 0) {
        error = "cannot listen at " + socketPath + ": " + std::strerror(errno);
        close(Listener);
        Listener = -1;
        return false;
    }
    chmod(socketPath.c_str(), 0600);
    SocketPath = socketPath;
    return true;
}

bool TGdbLink::Accept() {
    if (Listener < 0) return false;
    const int fd = accept4(Listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd < 0) return false;
    // A lingering client gives way here, before the test of Client below would turn the new one
    // away.
    if (Lingering) Drop();
    // Only a debugger run by the same user; and one at a time.
    ucred cred{};
    socklen_t size = sizeof cred;
    if (Client >= 0 || getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &size) != 0 ||
        cred.uid != geteuid()) {
        close(fd);
        return false;
    }
    Client = fd;
    // A half-read packet or an old reply must not carry over: the new client starts with an idle
    // reader, and Resend has nothing to send.
    Reader = TGdbReader();
    LastSent.clear();
    return true;
}

bool TGdbLink::Read(std::vector<TGdbEvent>& events) {
    if (Client < 0) return false;
    char buf[4096];
    for (;;) {
        const ssize_t n = read(Client, buf, sizeof buf);
        // Bytes from a lingering client are thrown away, but reading goes on so that its closing
        // is noticed.
        if (n > 0 && Lingering) continue;
        if (n > 0) {
            Reader.Feed(std::string_view(buf, static_cast<std::size_t>(n)), events);
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;
        if (n < 0 && errno == EINTR) continue;
        // Reached at end of stream (n is 0) or on a real error.
        Drop();
        return false;
    }
}

void TGdbLink::Write(const std::string& bytes) {
    std::size_t done = 0;
    while (Client >= 0 && done < bytes.size()) {
        const ssize_t n = write(Client, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // A debugger that reads nothing for two seconds is gone.
            pollfd p{Client, POLLOUT, 0};
            // Any event, a hang-up included, leads back to write, which then reports the error
            // itself.
            if (poll(&p, 1, 2000) > 0) continue;
        }
        Drop();
    }
}

void TGdbLink::Send(const std::string& payload) {
    // The whole frame is kept, checksum included, so Resend repeats it byte for byte.
    LastSent = GdbFrame(payload);
    Write(LastSent);
}

void TGdbLink::Ack(bool good) {
    Write(good ? "+" : "-");
}

void TGdbLink::Resend() {
    if (!LastSent.empty()) Write(LastSent);
}

void TGdbLink::Drop() {
    if (Client >= 0) close(Client);
    Client = -1;
    Lingering = false;
}

void TGdbLink::Linger() {
    if (Client >= 0) Lingering = true;
}
