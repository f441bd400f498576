#include "serial/same_device.h"

#include <dirent.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

// The kernel's pseudo-terminal slaves, the nodes in /dev/pts: major
// numbers 136 to 143.
constexpr unsigned PtySlaveMajorFirst = 136;
constexpr unsigned PtySlaveMajorLast = 143;

struct TDirCloser {
    void operator()(DIR* d) const { closedir(d); }
};

// The first by-id link, in name order, that leads to the device rdev; so
// that where two links lead to one device the same one is taken every time.
std::string ByIdNameOf(dev_t rdev, const std::string& byIdDir) {
    std::vector<std::string> names;
    std::unique_ptr<DIR, TDirCloser> d(opendir(byIdDir.c_str()));
    if (!d) return {};
    while (const dirent* e = readdir(d.get()))
        if (e->d_name[0] != '.') names.emplace_back(e->d_name);
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        struct stat st {};
        if (stat((byIdDir + "/" + name).c_str(), &st) == 0 && S_ISCHR(st.st_mode) &&
            st.st_rdev == rdev)
            return name;
    }
    return {};
}

TPortIdentity IdentityOf(const struct stat& st, const std::string& byIdDir) {
    TPortIdentity id;
    id.Known = true;
    id.CharDevice = S_ISCHR(st.st_mode);
    if (id.CharDevice) {
        id.Rdev = st.st_rdev;
        const unsigned m = major(st.st_rdev);
        id.PseudoTerminal = m >= PtySlaveMajorFirst && m <= PtySlaveMajorLast;
        id.ById = ByIdNameOf(st.st_rdev, byIdDir);
    } else {
        id.Dev = st.st_dev;
        id.Ino = st.st_ino;
    }
    return id;
}

}  // namespace

bool SameDevice(int fd, const std::string& path) {
    struct stat open {
    }, named{};
    if (fd < 0 || fstat(fd, &open) != 0 || stat(path.c_str(), &named) != 0) return false;
    // A device node is known by its device number, wherever the node lies;
    // anything else (a file standing in for a port) by the file itself.
    if (S_ISCHR(open.st_mode) && S_ISCHR(named.st_mode)) return open.st_rdev == named.st_rdev;
    return open.st_dev == named.st_dev && open.st_ino == named.st_ino;
}

TPortIdentity PortIdentityOf(int fd, const std::string& byIdDir) {
    struct stat st {};
    if (fd < 0 || fstat(fd, &st) != 0) return {};
    return IdentityOf(st, byIdDir);
}

TPortIdentity PortIdentityAt(const std::string& path, const std::string& byIdDir) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) return {};
    return IdentityOf(st, byIdDir);
}

bool SamePort(const TPortIdentity& a, const TPortIdentity& b) {
    if (!a.Known || !b.Known || a.CharDevice != b.CharDevice) return false;
    if (a.CharDevice) return a.Rdev == b.Rdev && a.ById == b.ById;
    return a.Dev == b.Dev && a.Ino == b.Ino;
}
