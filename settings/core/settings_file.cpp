#include "settings/core/settings_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "settings/core/settings.h"
#include "settings/core/settings_ext.h"
#include "settings/core/user_dirs.h"

namespace {

// Reads up to size bytes, going on after short reads and signals.
std::size_t ReadUpTo(int fd, uint8_t* buf, std::size_t size) {
    std::size_t got = 0;
    while (got < size) {
        const ssize_t n = read(fd, buf + got, size - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;  // end of file, or an error: the record stays short
        got += static_cast<std::size_t>(n);
    }
    return got;
}

bool WriteAll(int fd, const uint8_t* buf, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = write(fd, buf + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Opens path, never waiting: a pipe in the file's place would otherwise
// hold up start or end of the program until some other process came along.
// Anything but a regular file counts as a file that cannot be opened.
int OpenRegular(const std::string& path, int flags) {
    const int fd = open(path.c_str(), flags | O_CLOEXEC | O_NONBLOCK, 0666);
    if (fd < 0) return -1;
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return -1;
    }
    return fd;
}

// The record and, when it is there and whole, the extension block after
// it; false when there is no usable file. A missing or damaged block leaves
// the extension settings at their defaults and the record in use.
// Read-write by default on purpose: a file the user may not write is treated
// as missing, so the attempt to recreate it reports the problem now rather
// than losing the settings at the end of the run.
bool ReadRecord(const std::string& path, int flags = O_RDWR) {
    const int fd = OpenRegular(path, flags);
    if (fd < 0) return false;
    // Room for the largest block there can be, and one byte more.
    std::vector<uint8_t> bytes(SettingsRecordSize + SettingsExtMaxFields + 64);
    const std::size_t got = ReadUpTo(fd, bytes.data(), bytes.size());
    close(fd);
    const std::span<const uint8_t> all(bytes.data(), got);
    if (!DecodeSettings(all, AllSettings)) return false;
    SettingsExt = TSettingsExt{};
    DecodeSettingsExt(all.subspan(SettingsRecordSize), SettingsExt);
    return true;
}

// True only when there is no entry of that name at all; a dangling link,
// a pipe or a file that may not be read are all something there.
bool NothingAt(const std::string& path) {
    struct stat st {};
    return lstat(path.c_str(), &st) != 0 && errno == ENOENT;
}

}  // namespace

std::string SettingsFilePath() {
    return ConfigFolder() + "/" + std::string(SettingsFileName);
}

std::string ShownSettingsFilePath() {
    return PlainConfigFolder() + "/" + std::string(SettingsFileName);
}

TLoadResult LoadSettings(const std::string& path, const std::string& formerPath) {
    if (!formerPath.empty() && NothingAt(path) && ReadRecord(formerPath, O_RDONLY)) {
        UnpackSettings();
        return SaveSettings(path) ? TLoadResult::Moved : TLoadResult::WriteFailed;
    }
    return LoadSettings(path);
}

TLoadResult LoadSettings(const std::string& path) {
    if (ReadRecord(path)) {
        UnpackSettings();
        return TLoadResult::Loaded;
    }
    SetDefaultSettings();
    SettingsExt = TSettingsExt{};
    return SaveSettings(path) ? TLoadResult::Created : TLoadResult::WriteFailed;
}

bool PeekSettings(const std::string& path) {
    if (ReadRecord(path, O_RDONLY)) {
        UnpackSettings();
        return true;
    }
    SetDefaultSettings();
    SettingsExt = TSettingsExt{};
    return false;
}

bool SaveSettings(const std::string& path) {
    PackSettings();
    const SettingsBytes record = EncodeSettings(AllSettings);
    std::vector<uint8_t> bytes(record.begin(), record.end());
    const std::vector<uint8_t> block = EncodeSettingsExt(SettingsExt);
    bytes.insert(bytes.end(), block.begin(), block.end());
    // O_TRUNC only once the file is known to be a regular one: a device in
    // its place is left alone.
    const int fd = OpenRegular(path, O_WRONLY | O_CREAT);
    if (fd < 0) return false;
    if (ftruncate(fd, 0) != 0) {
        close(fd);
        return false;
    }
    const bool written = WriteAll(fd, bytes.data(), bytes.size());
    // close() can be where a full disk or a network file system reports.
    const bool closed = close(fd) == 0;
    return written && closed;
}
