#include "app/core/rescue_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

constexpr int kMaxNumber = 999;

std::string Join(std::string_view dir, std::string_view name) {
    std::string path(dir);
    if (path.empty() || path.back() != '/') path += '/';
    path += name;
    return path;
}

std::string_view BaseName(std::string_view path) {
    size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// Creates the first free name of base, base.1, base.2 ...; the descriptor,
// or -1 with errno from the first failure that was not a taken name.
int CreateFirstFree(const std::string& base, std::string& path) {
    for (int n = 0; n <= kMaxNumber; ++n) {
        path = n == 0 ? base : base + "." + std::to_string(n);
        // O_EXCL with O_NOFOLLOW: neither an old rescue nor a planted link
        // is ever written through.
        int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    errno = EEXIST;
    return -1;
}

bool WriteAll(int fd, const std::vector<TTextSpan>& text) {
    for (const TTextSpan& span : text) {
        const char* p = static_cast<const char*>(span.Data);
        size_t left = span.Size;
        while (left > 0) {
            ssize_t n = write(fd, p, left);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                if (n == 0) errno = EIO;
                return false;
            }
            p += n;
            left -= static_cast<size_t>(n);
        }
    }
    return true;
}

}  // namespace

std::string RescueFileName(std::string_view fileName, std::string_view workDir) {
    if (fileName.empty()) return Join(workDir, "tolve.save");
    return std::string(fileName) + ".save";
}

TRescue WriteRescueFile(std::string_view fileName, std::string_view workDir,
                        const std::vector<TTextSpan>& text) {
    TRescue r;
    int fd = CreateFirstFree(RescueFileName(fileName, workDir), r.Path);
    if (fd < 0 && !fileName.empty()) {
        std::string first = r.Path;
        int firstErr = errno;
        fd = CreateFirstFree(Join(workDir, std::string(BaseName(fileName)) + ".save"), r.Path);
        if (fd < 0) {
            r.Path = first;
            errno = firstErr;
        }
    }
    if (fd < 0) {
        r.Error = std::strerror(errno);
        return r;
    }
    // A file system that cannot sync (EINVAL) still took the text.
    bool written = WriteAll(fd, text) && (fsync(fd) == 0 || errno == EINVAL);
    int err = errno;
    if (close(fd) != 0 && written) {
        written = false;
        err = errno;
    }
    r.Ok = written;
    // A part of the text is still worth more than none: the file stays.
    if (!written) r.Error = std::string("incomplete: ") + std::strerror(err);
    return r;
}

bool RescueFileExists(std::string_view fileName) {
    if (fileName.empty()) return false;
    struct stat st {};
    return lstat((std::string(fileName) + ".save").c_str(), &st) == 0;
}
