#include "serial/port_discovery.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <utility>

#include "settings/core/rooted_path.h"

namespace {

constexpr std::string_view DevDir = "/dev/";
constexpr std::string_view ByIdDir = "/dev/serial/by-id/";

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// "ttyUSB" or "ttyACM" and a number, nothing else.
bool IsUsbSerialName(std::string_view name) {
    for (std::string_view prefix : {"ttyUSB", "ttyACM"}) {
        if (name.size() <= prefix.size() || name.substr(0, prefix.size()) != prefix) continue;
        return std::all_of(name.begin() + static_cast<std::ptrdiff_t>(prefix.size()), name.end(),
                           IsDigit);
    }
    return false;
}

struct TDirCloser {
    void operator()(DIR* d) const { closedir(d); }
};

// Entry names of a directory; none when it cannot be read.
template <typename Keep>
std::vector<std::string> DirNames(const std::string& dir, Keep keep) {
    std::vector<std::string> names;
    std::unique_ptr<DIR, TDirCloser> d(opendir(dir.c_str()));
    if (!d) return names;
    while (const dirent* e = readdir(d.get())) {
        std::string_view name = e->d_name;
        if (name != "." && name != ".." && keep(name)) names.emplace_back(name);
    }
    return names;
}

// What a path leads to, links followed; a device node, or a plain file or
// link standing in for one in a test tree. Directories and dangling links
// are no devices. Only stat, never open: opening the port of a board with
// its own USB chip restarts the board.
bool DeviceIdentity(const std::string& path, dev_t& dev, ino_t& ino) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return false;
    dev = st.st_dev;
    ino = st.st_ino;
    return true;
}

// Serial numbers are letters and digits, at least four, one of them a digit.
bool LooksLikeSerialNumber(std::string_view s) {
    return s.size() >= 4 &&
           std::all_of(s.begin(), s.end(),
                       [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; }) &&
           std::any_of(s.begin(), s.end(), IsDigit);
}

// A trailing "-<prefix><digits>" goes.
void DropSuffix(std::string_view& s, std::string_view prefix) {
    const size_t dash = s.rfind('-');
    if (dash == std::string_view::npos) return;
    std::string_view tail = s.substr(dash + 1);
    if (tail.size() <= prefix.size() || tail.substr(0, prefix.size()) != prefix) return;
    if (!std::all_of(tail.begin() + static_cast<std::ptrdiff_t>(prefix.size()), tail.end(),
                     IsDigit))
        return;
    s = s.substr(0, dash);
}

// A character a list can show as it is: printable ASCII, and not the
// hot-letter mark.
char Shown(char c) {
    const auto u = static_cast<unsigned char>(c);
    return u < 0x20 || u > 0x7E || c == '~' ? '?' : c;
}

std::string_view BaseName(std::string_view device) {
    return device.substr(0, DevDir.size()) == DevDir ? device.substr(DevDir.size()) : device;
}

}  // namespace

std::string TSerialDevice::Label() const {
    // A stored device comes from the settings file and may hold anything.
    std::string label;
    for (char c : BaseName(Device)) label += Shown(c);
    if (!Present) return label + "  (not connected)";
    if (!Name.empty()) label += "  " + Name;
    return label;
}

std::string ReadableById(std::string_view s) {
    if (s.substr(0, 4) == "usb-") s.remove_prefix(4);
    DropSuffix(s, "port");
    DropSuffix(s, "if");
    const size_t lastSep = s.rfind('_');
    if (lastSep != std::string_view::npos && lastSep > 0 &&
        LooksLikeSerialNumber(s.substr(lastSep + 1)))
        s = s.substr(0, lastSep);

    std::string out;
    for (char c : s) {
        if (c == '_') {
            if (!out.empty() && out.back() != ' ') out += ' ';
        } else {
            out += Shown(c);
        }
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

bool NaturalLess(std::string_view a, std::string_view b) {
    size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (IsDigit(a[i]) && IsDigit(b[j])) {
            // Compare the numbers: leading zeros skipped, then the longer
            // run is larger, then digit by digit.
            size_t ei = i, ej = j;
            while (ei < a.size() && IsDigit(a[ei])) ++ei;
            while (ej < b.size() && IsDigit(b[ej])) ++ej;
            size_t si = i, sj = j;
            while (si + 1 < ei && a[si] == '0') ++si;
            while (sj + 1 < ej && b[sj] == '0') ++sj;
            std::string_view na = a.substr(si, ei - si), nb = b.substr(sj, ej - sj);
            if (na.size() != nb.size()) return na.size() < nb.size();
            if (na != nb) return na < nb;
            // Equal numbers: fewer leading zeros first, so the order is total.
            if (ei - i != ej - j) return ei - i < ej - j;
            i = ei;
            j = ej;
        } else {
            if (a[i] != b[j])
                return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[j]);
            ++i;
            ++j;
        }
    }
    return a.size() - i < b.size() - j;
}

std::vector<TSerialDevice> DiscoverSerialDevices(std::string_view chosen) {
    const std::string devDir = RootedPath(DevDir);
    struct TFound {
        TSerialDevice Dev;
        dev_t StDev;
        ino_t StIno;
    };
    std::vector<TFound> found;
    for (const std::string& name : DirNames(devDir, IsUsbSerialName)) {
        TFound f{{std::string(DevDir) + name, "", true}, 0, 0};
        if (DeviceIdentity(devDir + name, f.StDev, f.StIno)) found.push_back(std::move(f));
    }

    if (!found.empty()) {
        // by-id links are named after what the device says it is; the one
        // that leads to the same node names it. Sorted, so that when two
        // links lead to one device the same one wins every time.
        const std::string byIdDir = RootedPath(ByIdDir);
        std::vector<std::string> links =
            DirNames(byIdDir, [](std::string_view n) { return n[0] != '.'; });
        std::sort(links.begin(), links.end());
        for (const std::string& link : links) {
            dev_t d;
            ino_t i;
            if (!DeviceIdentity(byIdDir + link, d, i)) continue;  // a dangling link
            for (TFound& f : found)
                if (f.Dev.Name.empty() && f.StDev == d && f.StIno == i)
                    f.Dev.Name = ReadableById(link);
        }
    }

    std::vector<TSerialDevice> devices;
    devices.reserve(found.size() + 1);
    for (TFound& f : found) devices.push_back(std::move(f.Dev));
    if (chosen.starts_with('/') &&
        std::none_of(devices.begin(), devices.end(),
                     [&](const TSerialDevice& d) { return d.Device == chosen; })) {
        // A device stored earlier that is no USB serial device by name (the
        // settings file allows any path) is still shown; present or not as
        // its node says.
        dev_t d;
        ino_t i;
        const bool there = DeviceIdentity(RootedPath(chosen), d, i);
        devices.push_back({std::string(chosen), "", there});
    }
    std::sort(devices.begin(), devices.end(), [](const TSerialDevice& a, const TSerialDevice& b) {
        return NaturalLess(a.Device, b.Device);
    });
    return devices;
}

size_t CapDevices(std::vector<TSerialDevice>& devices, std::string_view chosen, size_t room) {
    if (devices.size() <= room) return 0;
    const size_t hidden = devices.size() - room;
    auto it = std::find_if(devices.begin(), devices.end(),
                           [&](const TSerialDevice& d) { return d.Device == chosen; });
    if (room > 0 && !chosen.empty() && it != devices.end() &&
        it - devices.begin() >= static_cast<std::ptrdiff_t>(room)) {
        TSerialDevice keep = std::move(*it);
        devices.resize(room);
        devices.back() = std::move(keep);
    } else {
        devices.resize(room);
    }
    return hidden;
}
