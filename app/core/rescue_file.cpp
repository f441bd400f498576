/*
 * Saves a text under a name not yet in use, trying one place after another until one takes it
 * whole. WriteRescueFile lists the places and hands each to WriteRescueRaw, which walks the
 * numbered names, creates the first free one and removes it again when the text did not get in
 * completely. The raw functions work in fixed or caller-supplied buffers and allocate nothing, as
 * a signal handler needs; WriteRescueFile builds strings and vectors, so it does not belong in
 * one.
 */
#include "app/core/rescue_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "tui/app/path_utils.h"

namespace {

constexpr int kMaxNumber = 999;

// base, or base.N, into path; false when it does not fit.
bool NumberedName(const char* base, size_t baseLen, int n, char* path, size_t room) {
    // The digits come out lowest first and are copied back in reverse: 120 is stored as 0, 2, 1.
    char digits[8];
    size_t len = 0;
    for (int v = n; v > 0; v /= 10) digits[len++] = static_cast<char>('0' + v % 10);
    // Counts the dot, the digits and the closing NUL before anything is copied: "a.save" with n =
    // 12 needs 6 + 3 + 1 = 10 bytes.
    size_t need = baseLen + (n > 0 ? 1 + len : 0) + 1;
    if (need > room) return false;
    std::memcpy(path, base, baseLen);
    size_t at = baseLen;
    if (n > 0) {
        path[at++] = '.';
        while (len > 0) path[at++] = digits[--len];
    }
    path[at] = '\0';
    return true;
}

// A write may take only part of a span, so p and left move on by what was taken until the span is
// used up. On false, errno holds the reason.
bool WriteAll(int fd, const TTextSpan* spans, size_t count, TRescueWrite writer) {
    for (size_t i = 0; i < count; ++i) {
        const char* p = static_cast<const char*>(spans[i].Data);
        size_t left = spans[i].Size;
        while (left > 0) {
            ssize_t n = writer(fd, p, left);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                // A write that returns 0 sets no errno; without this the caller would report a
                // stale one.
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
    if (fileName.empty()) return JoinPath(workDir, "tolve.save");
    return std::string(fileName) + ".save";
}

int WriteRescueRaw(const char* base, const TTextSpan* spans, size_t count, char* path, size_t room,
                   TRescueWrite writer) {
    if (!writer) writer = write;
    const size_t baseLen = std::strlen(base);
    int fd = -1;
    for (int n = 0; n <= kMaxNumber; ++n) {
        if (!NumberedName(base, baseLen, n, path, room)) {
            if (room > 0) path[0] = '\0';
            return ENAMETOOLONG;
        }
        // O_EXCL with O_NOFOLLOW: neither an old rescue nor a planted link
        // is ever written through.
        fd = open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0) break;
        // Only a taken name leads on to the next number; another error ends the attempt in this
        // place.
        if (errno != EEXIST) return errno;
    }
    if (fd < 0) return EEXIST;
    // A file system that cannot sync (EINVAL) still took the text.
    bool written = WriteAll(fd, spans, count, writer) && (fsync(fd) == 0 || errno == EINVAL);
    // Kept before close and unlink, which may overwrite errno. A failing close also counts as a
    // failed rescue, since a write error can surface only there.
    int err = errno;
    if (close(fd) != 0 && written) {
        written = false;
        err = errno;
    }
    if (written) return 0;
    // Half a text next to the file looks like a rescue and is not one; the
    // next place may take all of it.
    unlink(path);
    return err != 0 ? err : EIO;
}

bool MakeFoldersRaw(const char* dir) {
    char path[4096];
    size_t len = std::strlen(dir);
    if (len == 0 || len >= sizeof path) return false;
    std::memcpy(path, dir, len + 1);
    // Cuts the path at each slash in turn: "/a/b" makes "/a", then "/a/b" at the closing NUL.
    // Starting at 1 keeps a leading slash from leaving an empty path.
    for (size_t i = 1; i <= len; ++i) {
        if (path[i] != '/' && path[i] != '\0') continue;
        char kept = path[i];
        path[i] = '\0';
        if (mkdir(path, 0700) != 0 && errno != EEXIST) return false;
        path[i] = kept;
    }
    // EEXIST also comes up for a plain file of that name, so only this check proves a folder.
    struct stat st {};
    return stat(dir, &st) == 0 && S_ISDIR(st.st_mode);
}

TRescue WriteRescueFile(std::string_view fileName, std::string_view workDir,
                        const std::vector<TTextSpan>& text,
                        const std::function<std::string()>& stateFolder, TRescueWrite writer) {
    TRescue r;
    const std::string name =
        fileName.empty() ? "tolve.save" : NameOfPath(fileName) + ".save";
    std::vector<std::string> places{RescueFileName(fileName, workDir)};
    if (!fileName.empty() && JoinPath(workDir, name) != places[0])
        places.push_back(JoinPath(workDir, name));
    bool askedState = false;
    std::string path(places[0].size() + 16, '\0');
    // No end condition here, because the list can grow by the state folder once the other places
    // have failed; askedState keeps that to a single time.
    for (size_t i = 0;; ++i) {
        if (i == places.size()) {
            if (askedState || !stateFolder) break;
            askedState = true;
            std::string folder = stateFolder();
            if (folder.empty()) break;
            places.push_back(JoinPath(folder, name));
        }
        path.assign(places[i].size() + 16, '\0');
        int err = WriteRescueRaw(places[i].c_str(), text.data(), text.size(), path.data(),
                                 path.size(), writer);
        std::string tried = path.c_str();
        if (tried.empty()) tried = places[i];
        if (err == 0) {
            r.Ok = true;
            r.Path = tried;
            r.Error.clear();
            return r;
        }
        r.Failed.push_back(tried + ": " + std::strerror(err));
        // The first place's path and error are the ones kept if nothing works; later failures go
        // only to Failed.
        if (i == 0) {
            r.Path = tried;
            r.Error = std::strerror(err);
        }
    }
    return r;
}

bool RescueFileExists(std::string_view fileName) {
    if (fileName.empty()) return false;
    struct stat st {};
    return lstat((std::string(fileName) + ".save").c_str(), &st) == 0;
}
