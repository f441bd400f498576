/*
 * Writes texts to recovery files, finds those left by runs that have ended, and tells such runs
 * from live ones by lock files. A recovery file's name carries a prefix made from the text's path,
 * the session tag and a serial number, and its first line repeats the path, so name and content
 * can be checked against each other. TRecoverySession holds a lock on a file named after its tag
 * for as long as it is open. TRecoveryWriter fills a hidden temporary file in steps and renames it
 * into place when it is complete.
 */
#include "app/core/recovery_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <map>
#include <set>

#include "tui/app/path_utils.h"

namespace {

constexpr std::string_view Magic = "tolve-recovery 1 ";
constexpr std::string_view UntitledPrefix = "untitled.";
constexpr std::string_view LockSuffix = ".lock";
// A header holds one path; anything longer is no header of ours.
constexpr size_t MaxHeader = 16 * 1024;
// The readable part of a file's recovery name.
constexpr size_t MaxBaseLength = 40;
// Largest text an editor can hold.
constexpr size_t MaxText = 0x7FFFFF00;

// 64-bit FNV-1a. File names depend on it, so it must give the same value in every run; another
// hash would no longer match the recovery files already on the disk.
uint64_t Fnv1a(std::string_view s) {
    uint64_t h = 0xcbf29ce484222325ULL;
    for (unsigned char c : s) {
        h ^= c;
        h *= 0x100000001b3ULL;
    }
    return h;
}

std::string Hex(uint64_t v, int digits) {
    static constexpr char Digits[] = "0123456789abcdef";
    std::string s(static_cast<size_t>(digits), '0');
    // Fills from the right and keeps leading zeros: Hex(10, 2) is "0a". Bits beyond the given
    // digits are dropped.
    for (int i = digits - 1; i >= 0; --i, v >>= 4) s[static_cast<size_t>(i)] = Digits[v & 15];
    return s;
}

bool IsHex(std::string_view s) {
    // Lower case alone, as Hex writes it.
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
    });
}

bool IsDigits(std::string_view s) {
    return !s.empty() &&
           std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// "BASE.HASH." for a file, "untitled." for an untitled text: what every
// recovery file of that text starts with, whatever run wrote it.
std::string RecoveryPrefix(std::string_view fileName) {
    if (fileName.empty()) return std::string(UntitledPrefix);
    size_t slash = fileName.rfind('/');
    std::string_view base = slash == std::string_view::npos ? fileName : fileName.substr(slash + 1);
    std::string readable;
    for (unsigned char c : base.substr(0, MaxBaseLength)) {
        bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                     c == '-' || c == '_' || c == '.';
        readable += plain ? static_cast<char>(c) : '_';
    }
    // A leading dot would hide the file, and "untitled" is taken.
    if (readable.empty() || readable[0] == '.') readable.insert(0, "_");
    // The hash covers the whole path, so files of the same name in two folders get different
    // prefixes, as do paths whose readable parts were cut or replaced alike.
    return readable + "." + Hex(Fnv1a(fileName), 16) + ".";
}

// A recovery file's name taken apart: what comes before the session tag
// (its prefix) and the tag. False for any other name.
bool SplitName(std::string_view name, std::string_view& prefix, std::string_view& session) {
    // Taken apart from the right, because the readable part may contain dots itself. The
    // leading-dot test also leaves out the writer's temporary files. Both results are views into
    // name and last no longer than its characters do.
    if (name.empty() || name[0] == '.' || !name.ends_with(RecoverySuffix)) return false;
    name.remove_suffix(RecoverySuffix.size());
    size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || !IsDigits(name.substr(dot + 1))) return false;
    name = name.substr(0, dot);
    dot = name.rfind('.');
    if (dot == std::string_view::npos || !IsHex(name.substr(dot + 1))) return false;
    session = name.substr(dot + 1);
    // The dot stays on, to compare equal with what RecoveryPrefix returns.
    prefix = name.substr(0, dot + 1);
    return true;
}

std::string Escape(std::string_view path) {
    std::string out;
    for (unsigned char c : path) {
        // A newline in a path would end the header line early, so it becomes "%0a". The percent
        // sign itself becomes "%25", which keeps Unescape unambiguous.
        if (c < 0x20 || c == 0x7F || c == '%') {
            out += '%';
            out += Hex(c, 2);
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool Unescape(std::string_view s, std::string& out) {
    out.clear();
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '%') {
            out += s[i];
            continue;
        }
        // Two digits must follow the "%", so a text ending in "%4" is refused.
        if (i + 2 >= s.size()) return false;
        int hi = HexValue(s[i + 1]);
        int lo = HexValue(s[i + 2]);
        if (hi < 0 || lo < 0) return false;
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
    }
    return true;
}

// Opens a recovery file for reading, never through a link and never
// waiting on a pipe; -1 unless it is a regular file of this user.
int OpenOwnFile(const std::string& path, struct stat& st) {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) return -1;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != geteuid()) {
        close(fd);
        // Set after close, which may change errno itself; ReadRecoveryText builds its message from
        // this value.
        errno = EINVAL;
        return -1;
    }
    return fd;
}

// Reads up to limit bytes (fewer at the end of the file); false on an error.
bool ReadUpTo(int fd, std::string& into, size_t limit) {
    into.clear();
    char block[65536];
    while (into.size() < limit) {
        ssize_t n = read(fd, block, std::min(sizeof block, limit - into.size()));
        // Interrupted by a signal before any byte was read: try again.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) break;
        into.append(block, static_cast<size_t>(n));
    }
    return true;
}

bool HeaderOf(const std::string& path, std::string& fileName, bool& untitled, int64_t& mtime) {
    struct stat st {};
    int fd = OpenOwnFile(path, st);
    if (fd < 0) return false;
    std::string head;
    // The header is all that is needed, so a large text is not read in full. Without a newline in
    // these first bytes the file is refused.
    bool ok = ReadUpTo(fd, head, MaxHeader);
    close(fd);
    size_t end = head.find('\n');
    if (!ok || end == std::string::npos) return false;
    // Seconds and nanoseconds in one number, so files written within the same second still sort by
    // age.
    mtime = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    return ParseRecoveryHeader(std::string_view(head).substr(0, end), fileName, untitled);
}

std::string RandomTag() {
    uint64_t v = 0;
    // With GRND_NONBLOCK the call fails rather than waits when the random pool is not ready. Time
    // and process id then have to do; a clash with an existing lock file is caught by O_EXCL in
    // TRecoverySession::Open.
    if (getrandom(&v, sizeof v, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof v)) {
        timespec now{};
        clock_gettime(CLOCK_REALTIME, &now);
        v = (static_cast<uint64_t>(now.tv_sec) << 32) ^ static_cast<uint64_t>(now.tv_nsec) ^
            (static_cast<uint64_t>(getpid()) << 16);
    }
    return Hex(v, 16);
}

}  // namespace

// The reverse of SplitName, which accepts the session just as lower-case hex digits; a file with
// any other tag would not be found again.
std::string RecoveryFileName(std::string_view fileName, std::string_view session, unsigned serial) {
    return RecoveryPrefix(fileName) + std::string(session) + "." + std::to_string(serial) +
           std::string(RecoverySuffix);
}

std::string RecoveryHeader(std::string_view fileName) {
    if (fileName.empty()) return std::string(Magic) + "untitled\n";
    return std::string(Magic) + "file " + Escape(fileName) + "\n";
}

bool ParseRecoveryHeader(std::string_view line, std::string& fileName, bool& untitled) {
    if (!line.starts_with(Magic)) return false;
    line.remove_prefix(Magic.size());
    if (line == "untitled") {
        untitled = true;
        fileName.clear();
        return true;
    }
    // The slash is part of the test, so a relative path is refused. Skipping 5 characters leaves
    // it in place: "file /p/a%25b" gives "/p/a%b".
    if (!line.starts_with("file /")) return false;
    untitled = false;
    return Unescape(line.substr(5), fileName);
}

bool ReadRecoveryText(const std::string& path, std::string& text, std::string& error) {
    struct stat st {};
    int fd = OpenOwnFile(path, st);
    if (fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    bool ok = ReadUpTo(fd, text, MaxHeader + MaxText);
    // Saved before close can overwrite it.
    int err = errno;
    close(fd);
    if (!ok) {
        error = std::strerror(err);
        return false;
    }
    size_t end = text.find('\n');
    std::string fileName;
    bool untitled = false;
    if (end == std::string::npos ||
        !ParseRecoveryHeader(std::string_view(text).substr(0, end), fileName, untitled)) {
        error = "not a recovery file";
        return false;
    }
    text.erase(0, end + 1);
    // Reading stops at MaxHeader + MaxText bytes. After a header shorter than MaxHeader, a file
    // beyond that limit still leaves more than MaxText here, so it is refused and not silently cut
    // short.
    if (text.size() > MaxText) {
        error = "too large for the editor";
        return false;
    }
    return true;
}

// An empty fileName sets no filter by file, and untitledOnly narrows the list to untitled texts. A
// folder that cannot be opened gives an empty list.
std::vector<TRecoveryFile> LeftRecoveryFiles(const std::string& folder, std::string_view fileName,
                                             bool untitledOnly) {
    std::vector<TRecoveryFile> found;
    DIR* dir = opendir(folder.c_str());
    if (!dir) return found;
    const std::string wanted = fileName.empty() ? std::string() : RecoveryPrefix(fileName);
    // Remembers the answer for each tag, so a session with many files has its lock tried once.
    std::map<std::string, bool, std::less<>> running;
    while (const dirent* e = readdir(dir)) {
        std::string_view name = e->d_name, prefix, session;
        if (!SplitName(name, prefix, session)) continue;
        if (!wanted.empty() && prefix != wanted) continue;
        if (untitledOnly && prefix != UntitledPrefix) continue;
        auto live = running.find(session);
        if (live == running.end())
            live = running.emplace(std::string(session), RecoverySessionRunning(folder, session))
                       .first;
        // The run that wrote this file is still alive, so the file is not left over.
        if (live->second) continue;
        TRecoveryFile f;
        f.Path = JoinPath(folder, name);
        f.Session = std::string(session);
        bool untitled = false;
        if (!HeaderOf(f.Path, f.FileName, untitled, f.MTimeNs)) continue;
        // The name and the header must tell the same story.
        if (untitled != (prefix == UntitledPrefix)) continue;
        if (!untitled && RecoveryPrefix(f.FileName) != prefix) continue;
        // An equal prefix is not proof: two paths can share a hash, so the full path from the
        // header decides.
        if (!fileName.empty() && f.FileName != fileName) continue;
        found.push_back(std::move(f));
    }
    closedir(dir);
    std::sort(found.begin(), found.end(),
              [](const TRecoveryFile& a, const TRecoveryFile& b) { return a.MTimeNs > b.MTimeNs; });
    return found;
}

std::string RecoveryContent(std::string_view fileName,
                            std::initializer_list<std::span<const uint8_t>> parts) {
    std::string content = RecoveryHeader(fileName);
    size_t size = content.size();
    for (const auto& p : parts) size += p.size();
    content.reserve(size);
    for (const auto& p : parts) content.append(reinterpret_cast<const char*>(p.data()), p.size());
    return content;
}

TRecoveryWriter::TState TRecoveryWriter::Begin(const std::string& folder, const std::string& name,
                                               std::string content) {
    // A write still under way is dropped together with its temporary file.
    Abort();
    Error.clear();
    Path = JoinPath(folder, name);
    // In the same folder as the target, as rename cannot cross file systems. The leading dot keeps
    // SplitName from taking an unfinished file for a recovery file.
    Temp = JoinPath(folder, "." + name + ".tmp");
    Content = std::move(content);
    Done = 0;
    // The second try is for the case where the first met a leftover and removed it. O_EXCL makes
    // sure the file opened is a new one.
    for (int attempt = 0; attempt < 2 && Fd < 0; ++attempt) {
        Fd = open(Temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        // The name is this run's own: one left over is an earlier try's.
        if (Fd < 0 && errno == EEXIST) unlink(Temp.c_str());
    }
    if (Fd < 0) return Fail("cannot make");
    return TState::Writing;
}

TRecoveryWriter::TState TRecoveryWriter::Step(size_t maxBytes) {
    if (Fd < 0) return TState::Idle;
    // At least one byte per call, so a maxBytes of 0 still gets on. With 100 bytes and steps of
    // 40, Done goes 40, 80, 100, and the third call also syncs and renames.
    size_t end = std::min(Content.size(), Done + std::max<size_t>(maxBytes, 1));
    while (Done < end) {
        ssize_t n = write(Fd, Content.data() + Done, end - Done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // A write of 0 bytes sets no errno, and the message in Fail needs one.
            if (n == 0) errno = EIO;
            return Fail("cannot write");
        }
        Done += static_cast<size_t>(n);
    }
    if (Done < Content.size()) return TState::Writing;
    // On the disk before the name says it is there: a power cut leaves the
    // old file or the new one, never an empty one. A file system that
    // cannot sync (EINVAL) still took the text.
    if (fdatasync(Fd) != 0 && errno != EINVAL) return Fail("cannot write");
    int fd = Fd;
    // Cleared before close, whatever its result, so that a later Abort does not close the same
    // number again when it may belong to another file.
    Fd = -1;
    if (close(fd) != 0) {
        unlink(Temp.c_str());
        Error = "cannot write " + Path + ": " + std::strerror(errno);
        return TState::Failed;
    }
    // rename replaces an existing file of that name in one step, so a reader sees the old text or
    // the new one in full.
    if (rename(Temp.c_str(), Path.c_str()) != 0) {
        Error = "cannot write " + Path + ": " + std::strerror(errno);
        unlink(Temp.c_str());
        return TState::Failed;
    }
    Content = std::string();
    return TState::Done;
}

void TRecoveryWriter::Abort() {
    // Fd is -1 after success and after failure alike, so a late Abort does nothing and leaves a
    // finished file alone.
    if (Fd < 0) return;
    close(Fd);
    Fd = -1;
    unlink(Temp.c_str());
    Content = std::string();
}

TRecoveryWriter::TState TRecoveryWriter::Fail(const char* what) {
    // The message comes first, because close and unlink may change errno.
    Error = std::string(what) + " " + Temp + ": " + std::strerror(errno);
    if (Fd >= 0) {
        close(Fd);
        Fd = -1;
        unlink(Temp.c_str());
    }
    Content = std::string();
    return TState::Failed;
}

bool TRecoverySession::Open(const std::string& folder, std::string& error) {
    Close();
    for (int attempt = 0; attempt < 8; ++attempt) {
        std::string tag = RandomTag();
        std::string path = JoinPath(folder, tag + std::string(LockSuffix));
        int fd = open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        // The tag is in use already; the next round draws another.
        if (fd < 0 && errno == EEXIST) continue;
        if (fd < 0) {
            error = "cannot make " + path + ": " + std::strerror(errno);
            return false;
        }
        // Another run that tidies up stale locks may have removed the name
        // between the open and the lock: then the lock guards nothing.
        struct stat mine {
        }, named{};
        // Device and inode number together identify a file. If the name now leads to a different
        // one, or to none, other runs would test a lock that is not this one.
        if (flock(fd, LOCK_EX | LOCK_NB) != 0 || fstat(fd, &mine) != 0 ||
            lstat(path.c_str(), &named) != 0 || mine.st_ino != named.st_ino ||
            mine.st_dev != named.st_dev) {
            close(fd);
            continue;
        }
        // The descriptor stays open for the whole session, since the lock lives as long as it
        // does. The kernel drops the lock when the process dies, which is how a crashed run is
        // recognised.
        LockFd = fd;
        SessionTag = std::move(tag);
        Dir = folder;
        return true;
    }
    error = "cannot lock a session in " + folder;
    return false;
}

bool TRecoverySession::Held() const {
    if (LockFd < 0) return false;
    struct stat mine {
    }, named{};
    // Holding the descriptor is not enough: if the lock file was deleted or replaced, other runs
    // see this session as ended.
    return fstat(LockFd, &mine) == 0 &&
           lstat(JoinPath(Dir, SessionTag + std::string(LockSuffix)).c_str(), &named) == 0 &&
           mine.st_ino == named.st_ino && mine.st_dev == named.st_dev;
}

void TRecoverySession::Close() {
    if (LockFd < 0) return;
    // Removed while the lock is still held, so there is no moment at which the file stands there
    // unlocked.
    unlink(JoinPath(Dir, SessionTag + std::string(LockSuffix)).c_str());
    close(LockFd);
    LockFd = -1;
}

bool RecoverySessionRunning(const std::string& folder, std::string_view session) {
    std::string path = JoinPath(folder, std::string(session) + std::string(LockSuffix));
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) return false;
    // A shared lock, so two runs asking at once do not take each other for the owner. Just
    // EWOULDBLOCK means that someone holds it; other errors count as not running. The brief lock
    // can make an Open on the same file fail, which then tries a new tag.
    bool held = flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    close(fd);
    return held;
}

void RemoveStaleRecoveryLocks(const std::string& folder) {
    DIR* dir = opendir(folder.c_str());
    if (!dir) return;
    // Collected over the whole folder before anything is removed, because a lock file may be
    // listed ahead of the recovery files with its tag.
    std::set<std::string, std::less<>> used, locks;
    while (const dirent* e = readdir(dir)) {
        std::string_view name = e->d_name, prefix, session;
        if (SplitName(name, prefix, session)) {
            used.emplace(session);
        } else if (name.ends_with(LockSuffix) && name[0] != '.') {
            name.remove_suffix(LockSuffix.size());
            // Other files ending in the lock suffix are left alone unless the rest of the name is
            // a hex tag.
            if (IsHex(name)) locks.emplace(name);
        }
    }
    closedir(dir);
    for (const std::string& tag : locks) {
        // Recovery files with this tag still exist, so its lock file stays for now.
        if (used.contains(tag)) continue;
        std::string path = JoinPath(folder, tag + std::string(LockSuffix));
        int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        if (fd < 0) continue;
        // Removed only while locked by us: a run that holds it stays, and
        // one that just made it sees the name gone and picks another.
        if (flock(fd, LOCK_EX | LOCK_NB) == 0) unlink(path.c_str());
        close(fd);
    }
}
