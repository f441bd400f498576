#include "serial/rs232_log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

TRS232Log::TRS232Log()
    : TRS232Log([](int fd, const void* data, size_t size) { return ::write(fd, data, size); }) {}

TRS232Log::TRS232Log(TWriteFn write) : WriteFn(std::move(write)) {}

TRS232Log::~TRS232Log() {
    Close();
}

const char* NotARegularFile(mode_t mode) {
    if (S_ISREG(mode)) return nullptr;
    if (S_ISDIR(mode)) return "A folder, not a regular file";
    if (S_ISFIFO(mode)) return "A FIFO, not a regular file";
    if (S_ISSOCK(mode)) return "A socket, not a regular file";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "A device, not a regular file";
    return "Not a regular file";
}

bool TRS232Log::Open(const std::string& path) {
    Close();
    // Only a regular file: a device is not opened at all (opening some has
    // effects), and a FIFO would hold the program in open() until a reader
    // comes, and in every write once that reader stops reading.
    struct stat st {};
    if (stat(path.c_str(), &st) == 0)
        if (const char* why = NotARegularFile(st.st_mode)) {
            Why = why;
            return false;
        }
    const int fd = ::open(path.c_str(),
                          O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0666);
    if (fd < 0) {
        Why = std::strerror(errno);
        return false;
    }
    // The name may have changed between the look and the open.
    const char* why = fstat(fd, &st) != 0 ? std::strerror(errno) : NotARegularFile(st.st_mode);
    if (why) {
        ::close(fd);
        Why = why;
        return false;
    }
    Fd = fd;
    FilePath = path;
    Why.clear();
    return true;
}

void TRS232Log::Close() {
    if (Fd >= 0) ::close(Fd);
    Fd = -1;
}

bool TRS232Log::Write(std::string_view bytes) {
    if (Fd < 0) return false;
    while (!bytes.empty()) {
        const ssize_t n = WriteFn(Fd, bytes.data(), bytes.size());
        // A signal interrupted the call before anything was written, so the same bytes are tried
        // again.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // A write that takes nothing and names no error would repeat
            // forever: it counts as a full disk.
            Why = n < 0 ? std::strerror(errno) : std::strerror(ENOSPC);
            Close();
            return false;
        }
        // A write may take only part: 100 bytes with 60 taken leave 40 for the next round.
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

std::string TRS232Log::DefaultName(std::time_t when) {
    std::tm t{};
    localtime_r(&when, &t);
    char name[64];
    std::strftime(name, sizeof name, "monitor-%Y%m%d-%H%M%S.log", &t);
    return name;
}
