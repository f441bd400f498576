// Plays the device at the far end of the serial monitor's port in the
// end-to-end scenarios.
//
//   serial_peer ROOT
//
// Makes a pseudo-terminal, links ROOT/dev/ttyS0 to it and then, until
// ROOT/peer.stop appears: appends everything the program sends to
// ROOT/peer.in, and writes the contents of ROOT/peer.out to the port
// whenever that file appears (removing it).
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: serial_peer ROOT\n");
        return 2;
    }
    const std::string root = argv[1];
    int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
        std::perror("serial_peer: no pseudo-terminal");
        return 1;
    }
    const std::string slavePath = ptsname(master);
    // The slave stays open here too, so the master never reads end of file
    // while the program has the port closed.
    int slave = open(slavePath.c_str(), O_RDWR | O_NOCTTY);
    mkdir((root + "/dev").c_str(), 0755);
    const std::string link = root + "/dev/ttyS0";
    unlink(link.c_str());
    if (slave < 0 || symlink(slavePath.c_str(), link.c_str()) != 0) {
        std::perror("serial_peer: cannot link the port");
        return 1;
    }
    const std::string received = root + "/peer.in", outbox = root + "/peer.out",
                      stop = root + "/peer.stop";
    std::ofstream(received, std::ios::binary).close();
    while (access(stop.c_str(), F_OK) != 0) {
        pollfd p{master, POLLIN, 0};
        if (poll(&p, 1, 50) > 0 && (p.revents & POLLIN)) {
            char buf[4096];
            ssize_t n = read(master, buf, sizeof buf);
            if (n > 0) std::ofstream(received, std::ios::binary | std::ios::app).write(buf, n);
        }
        std::ifstream out(outbox, std::ios::binary);
        if (!out) continue;
        std::string data((std::istreambuf_iterator<char>(out)), std::istreambuf_iterator<char>());
        out.close();
        unlink(outbox.c_str());
        for (size_t done = 0; done < data.size();) {
            ssize_t n = write(master, data.data() + done, data.size() - done);
            if (n > 0) done += static_cast<size_t>(n);
        }
    }
    close(slave);
    close(master);
    return 0;
}
