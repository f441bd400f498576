// Plays the device at the far end of the serial monitor's port in the
// end-to-end scenarios.
//
//   serial_peer ROOT
//
// Makes a pseudo-terminal, links ROOT/dev/ttyS0 to it and then, until
// ROOT/peer.stop appears: appends everything the program sends to
// ROOT/peer.in, and writes the contents of ROOT/peer.out to the port
// whenever that file appears (removing it). ROOT/peer.unplug pulls the
// device out (the pseudo-terminal closes, the link goes); ROOT/peer.plug
// puts a new one in under the same name. Each is removed once done.
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

namespace {

struct TDevice {
    int Master = -1;
    int Slave = -1;
};

// A new pseudo-terminal behind link. The slave stays open here too, so the
// master never reads end of file while the program has the port closed.
bool PlugIn(TDevice& d, const std::string& link) {
    d.Master = posix_openpt(O_RDWR | O_NOCTTY);
    if (d.Master < 0 || grantpt(d.Master) != 0 || unlockpt(d.Master) != 0) {
        std::perror("serial_peer: no pseudo-terminal");
        return false;
    }
    const std::string slavePath = ptsname(d.Master);
    d.Slave = open(slavePath.c_str(), O_RDWR | O_NOCTTY);
    unlink(link.c_str());
    if (d.Slave < 0 || symlink(slavePath.c_str(), link.c_str()) != 0) {
        std::perror("serial_peer: cannot link the port");
        return false;
    }
    return true;
}

void PullOut(TDevice& d, const std::string& link) {
    unlink(link.c_str());
    if (d.Slave >= 0) close(d.Slave);
    if (d.Master >= 0) close(d.Master);
    d = {};
}

// True once when the control file is there (it is removed).
bool Asked(const std::string& file) {
    return access(file.c_str(), F_OK) == 0 && unlink(file.c_str()) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: serial_peer ROOT\n");
        return 2;
    }
    const std::string root = argv[1];
    mkdir((root + "/dev").c_str(), 0755);
    const std::string link = root + "/dev/ttyS0";
    TDevice dev;
    if (!PlugIn(dev, link)) return 1;
    const std::string received = root + "/peer.in", outbox = root + "/peer.out",
                      stop = root + "/peer.stop", unplug = root + "/peer.unplug",
                      plug = root + "/peer.plug";
    std::ofstream(received, std::ios::binary).close();
    while (access(stop.c_str(), F_OK) != 0) {
        if (Asked(unplug)) PullOut(dev, link);
        if (Asked(plug) && dev.Master < 0 && !PlugIn(dev, link)) return 1;
        if (dev.Master < 0) {
            usleep(50'000);
            continue;
        }
        pollfd p{dev.Master, POLLIN, 0};
        if (poll(&p, 1, 50) > 0 && (p.revents & POLLIN)) {
            char buf[4096];
            ssize_t n = read(dev.Master, buf, sizeof buf);
            if (n > 0) std::ofstream(received, std::ios::binary | std::ios::app).write(buf, n);
        }
        std::ifstream out(outbox, std::ios::binary);
        if (!out) continue;
        std::string data((std::istreambuf_iterator<char>(out)), std::istreambuf_iterator<char>());
        out.close();
        unlink(outbox.c_str());
        for (size_t done = 0; done < data.size();) {
            ssize_t n = write(dev.Master, data.data() + done, data.size() - done);
            if (n > 0) done += static_cast<size_t>(n);
        }
    }
    PullOut(dev, link);
    return 0;
}
