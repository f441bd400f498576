#include "serial/same_device.h"

#include <sys/stat.h>

bool SameDevice(int fd, const std::string& path) {
    struct stat open {
    }, named{};
    if (fd < 0 || fstat(fd, &open) != 0 || stat(path.c_str(), &named) != 0) return false;
    // A device node is known by its device number, wherever the node lies;
    // anything else (a file standing in for a port) by the file itself.
    if (S_ISCHR(open.st_mode) && S_ISCHR(named.st_mode)) return open.st_rdev == named.st_rdev;
    return open.st_dev == named.st_dev && open.st_ino == named.st_ino;
}
