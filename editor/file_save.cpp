#include "editor/file_save.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>

#include "tui/app/path_utils.h"

namespace {

// Largest block one write call is asked to move.
constexpr size_t IoChunk = size_t{1} << 30;
// As many links as the kernel itself follows before it gives up.
constexpr int MaxLinks = 40;

bool WriteAll(int Fd, const uint8_t* From, size_t N) {
    while (N > 0) {
        const ssize_t Put = write(Fd, From, std::min(N, IoChunk));
        if (Put < 0 && errno == EINTR) continue;
        if (Put <= 0) return false;
        From += Put;
        N -= static_cast<size_t>(Put);
    }
    return true;
}

// Writes every part and flushes it to the disk; close() counts too, since
// some file systems report a failed write only there.
bool WriteAndClose(int Fd, std::initializer_list<std::span<const uint8_t>> Parts) {
    bool Ok = true;
    for (const auto& P : Parts) Ok = Ok && WriteAll(Fd, P.data(), P.size());
    Ok = Ok && fsync(Fd) == 0;
    if (close(Fd) != 0) Ok = false;
    return Ok;
}

std::optional<std::string> ReadLink(const std::string& Path) {
    std::string To(256, '\0');
    for (;;) {
        const ssize_t N = readlink(Path.c_str(), To.data(), To.size());
        if (N < 0) return std::nullopt;
        if (static_cast<size_t>(N) < To.size()) {
            To.resize(static_cast<size_t>(N));
            return To;
        }
        To.resize(To.size() * 2);  // maybe cut: try again with more room
    }
}

// A new, empty file in Dir under a name nobody uses; -1 with errno set when
// the directory takes no new file. The leading dot keeps it out of the file
// dialog's lists for the moment it exists.
int CreateTemp(const std::string& Dir, mode_t Mode, std::string& Name) {
    static unsigned Counter = 0;
    for (int Try = 0; Try < 100; ++Try) {
        timespec Now{};
        clock_gettime(CLOCK_REALTIME, &Now);
        const unsigned long Tag = static_cast<unsigned long>(getpid()) * 7919UL +
                                  static_cast<unsigned long>(Now.tv_nsec) + ++Counter;
        Name = JoinPath(Dir, ".tolve-save-" + std::to_string(Tag % 1000000007UL));
        const int Fd =
            open(Name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, Mode);
        if (Fd >= 0 || errno != EEXIST) return Fd;
    }
    errno = EEXIST;
    return -1;
}

// Gives the new file what the old one had: owner and group where we may
// (root, or a group we belong to), then the permission bits, which a change
// of owner may have cleared.
void CopyOwnerAndMode(int Fd, const struct stat& Old) {
    if (fchown(Fd, Old.st_uid, Old.st_gid) != 0)
        (void)!fchown(Fd, static_cast<uid_t>(-1), Old.st_gid);  // the group alone, where we may
    (void)fchmod(Fd, Old.st_mode & 07777);
}

// Makes the renames of a save last even if the machine goes down just after.
void SyncDirectory(const std::string& Dir) {
    const int Fd = open(Dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (Fd < 0) return;
    (void)fsync(Fd);
    close(Fd);
}

// The last resort for a file in a directory we may not add to: no new file
// can be made beside it, so it is truncated and written where it is.
TSaveResult RewriteInPlace(const std::string& Target,
                           std::initializer_list<std::span<const uint8_t>> Parts) {
    const int Fd = open(Target.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NONBLOCK);
    if (Fd < 0) return TSaveResult::CreateError;
    return WriteAndClose(Fd, Parts) ? TSaveResult::Saved : TSaveResult::WriteError;
}

}  // namespace

TFileStamp StampOf(const struct stat& St) {
    return {true, St.st_dev, St.st_ino, St.st_size, St.st_mtim.tv_sec, St.st_mtim.tv_nsec};
}

TFileStamp StampOfFile(const std::string& Name) {
    struct stat St {};
    if (stat(Name.c_str(), &St) != 0 || !S_ISREG(St.st_mode)) return {};
    return StampOf(St);
}

std::string BackupFileName(std::string_view FileName) {
    const size_t Slash = FileName.rfind('/');
    const size_t NameStart = Slash == std::string_view::npos ? 0 : Slash + 1;
    size_t Dot = FileName.rfind('.');
    if (Dot == std::string_view::npos || Dot < NameStart) Dot = FileName.size();
    return std::string(FileName.substr(0, Dot)) + ".bak";
}

std::optional<std::string> ResolveLinks(const std::string& Name) {
    std::string Path = Name;
    for (int Hop = 0; Hop <= MaxLinks; ++Hop) {
        struct stat St {};
        if (lstat(Path.c_str(), &St) != 0 || !S_ISLNK(St.st_mode)) return Path;
        const auto To = ReadLink(Path);
        if (!To || To->empty()) return std::nullopt;
        // A relative link is read from the directory that holds it. The
        // result is not tidied up: ".." after a linked directory means what
        // the kernel says it means, not what the text suggests.
        Path = (*To)[0] == '/' ? *To : DirOfPath(Path) + "/" + *To;
    }
    return std::nullopt;
}

TSaveResult WriteFileSafely(const std::string& Name,
                            std::initializer_list<std::span<const uint8_t>> Parts,
                            bool KeepBackup) {
    const auto Resolved = ResolveLinks(Name);
    if (!Resolved) return TSaveResult::CreateError;
    const std::string& Target = *Resolved;

    struct stat Old {};
    const bool Exists = stat(Target.c_str(), &Old) == 0;
    if (!Exists && errno != ENOENT) return TSaveResult::CreateError;
    if (Exists && S_ISDIR(Old.st_mode)) return TSaveResult::CreateError;
    // Writing into a pipe or a device would block or do what the user never
    // meant; putting a file in its place would be worse.
    if (Exists && !S_ISREG(Old.st_mode)) return TSaveResult::NotAFile;
    // Renaming a new file over a write-protected one would get round the
    // protection: the old file's rights decide, as they would in place.
    if (Exists && access(Target.c_str(), W_OK) != 0) return TSaveResult::CreateError;

    const std::string Dir = DirOfPath(Target).empty() ? "." : DirOfPath(Target);
    std::string Temp;
    // A new file gets 0666 less the umask, as any created file; a replaced
    // one starts private and is given the old bits before the text goes in.
    const int Fd = CreateTemp(Dir, Exists ? 0600 : 0666, Temp);
    if (Fd < 0) {
        if (Exists && (errno == EACCES || errno == EPERM)) return RewriteInPlace(Target, Parts);
        return TSaveResult::CreateError;
    }
    if (Exists) CopyOwnerAndMode(Fd, Old);
    if (!WriteAndClose(Fd, Parts)) {
        unlink(Temp.c_str());
        return TSaveResult::WriteError;
    }

    // The new text is whole on the disk: only now is anything old touched.
    // The backup is a second name for the old file, so the target never
    // goes missing; where the file system has no hard links it is renamed.
    std::string MovedTo;
    if (KeepBackup && Exists) {
        const std::string Backup = BackupFileName(Target);
        if (Backup != Target) {
            (void)unlink(Backup.c_str());
            if (link(Target.c_str(), Backup.c_str()) != 0 &&
                rename(Target.c_str(), Backup.c_str()) == 0)
                MovedTo = Backup;
        }
    }
    if (rename(Temp.c_str(), Target.c_str()) != 0) {
        unlink(Temp.c_str());
        if (!MovedTo.empty()) (void)rename(MovedTo.c_str(), Target.c_str());
        return TSaveResult::WriteError;
    }
    SyncDirectory(Dir);
    return TSaveResult::Saved;
}
