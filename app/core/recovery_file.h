// Recovery files: while a text has unsaved changes, a copy of it lives in the
// user's state folder, so that a kill, a crash or a power cut costs at most
// the last seconds of typing.
//
// A recovery file is one header line and then the text, byte for byte:
//   "tolve-recovery 1 file /abs/path\n"   for the text of a file
//   "tolve-recovery 1 untitled\n"         for an untitled text
// Bytes below 32, DEL and "%" in the path are written as %XX.
//
// Its name tells whose it is without opening it:
//   BASE.HASH.SESSION.N.rec     (BASE: the file's name with odd characters
//                                made "_", HASH: 16 hex digits of the whole
//                                absolute path)
//   untitled.SESSION.N.rec
// SESSION is the running program's random tag, N counts the texts of that
// run; so no two texts ever share a file. Each running program holds a
// lock on SESSION.lock in the folder; a recovery file whose session lock is
// not held was left by a run that ended without cleaning up.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

inline constexpr std::string_view RecoverySuffix = ".rec";

// The name (no folder) of text number serial of session; fileName is
// absolute, or empty for an untitled text.
std::string RecoveryFileName(std::string_view fileName, std::string_view session, unsigned serial);

// The header line (with its "\n") for the text of fileName.
std::string RecoveryHeader(std::string_view fileName);

// Takes a header line apart (without its "\n"): false when it is none.
bool ParseRecoveryHeader(std::string_view line, std::string& fileName, bool& untitled);

// What the folder's listing knows of one recovery file.
struct TRecoveryFile {
    std::string Path;      // the recovery file
    std::string FileName;  // the text's file; empty for an untitled text
    std::string Session;   // the tag of the run that wrote it
    int64_t MTimeNs = 0;   // when it was last written
};

// Reads the text of a recovery file (the header checked and dropped); false
// with a message when it cannot be had.
bool ReadRecoveryText(const std::string& path, std::string& text, std::string& error);

// The recovery files in folder that runs no longer running left behind,
// newest first. With fileName set, only those of that file; untitledOnly
// gives only untitled texts. Anything that is no regular file of ours or
// whose header does not fit its name is left out.
std::vector<TRecoveryFile> LeftRecoveryFiles(const std::string& folder,
                                             std::string_view fileName = {},
                                             bool untitledOnly = false);

// Writes one recovery file atomically: header and text go to a temporary
// file (mode 0600) in the folder, are flushed to the disk and only then
// renamed to their name, so a reader never sees half a file. The work can
// be spread over several calls of Step, so that a text of megabytes does
// not hold up the typing.
class TRecoveryWriter {
public:
    enum class TState { Idle, Writing, Done, Failed };

    TRecoveryWriter() = default;
    ~TRecoveryWriter() { Abort(); }
    TRecoveryWriter(const TRecoveryWriter&) = delete;
    TRecoveryWriter& operator=(const TRecoveryWriter&) = delete;

    // Starts writing content (header and text) to folder/name; a write
    // still going is abandoned. Failed when no temporary file can be made.
    TState Begin(const std::string& folder, const std::string& name, std::string content);
    // Writes up to maxBytes more; at the end flushes and renames. Done or
    // Failed (with Error) once over; then the writer is Idle again for the
    // next Begin.
    TState Step(size_t maxBytes);
    // Drops the write going on and its temporary file.
    void Abort();

    bool Busy() const { return Fd >= 0; }
    // The final path of the write going on (or of the last one).
    const std::string& Target() const { return Path; }
    std::string Error;

private:
    TState Fail(const char* what);

    int Fd = -1;
    std::string Path;
    std::string Temp;
    std::string Content;
    size_t Done = 0;
};

// The header and the text's parts in one block, ready for the writer.
std::string RecoveryContent(std::string_view fileName,
                            std::initializer_list<std::span<const uint8_t>> parts);

// The run's claim on the folder: a random tag and the lock on its lock file,
// held until the object goes (or the process ends in any way).
class TRecoverySession {
public:
    TRecoverySession() = default;
    ~TRecoverySession() { Close(); }
    TRecoverySession(const TRecoverySession&) = delete;
    TRecoverySession& operator=(const TRecoverySession&) = delete;

    // Picks a tag no lock file uses and locks it; false with a message when
    // the folder takes no file.
    bool Open(const std::string& folder, std::string& error);
    // Unlocks and removes the lock file.
    void Close();
    bool IsOpen() const { return LockFd >= 0; }
    // Open, and the lock file still there under its name: a folder removed
    // and made anew under a running program has lost it.
    bool Held() const;
    const std::string& Tag() const { return SessionTag; }
    const std::string& Folder() const { return Dir; }

private:
    int LockFd = -1;
    std::string SessionTag;
    std::string Dir;
};

// True while the run with this tag still holds its lock in folder.
bool RecoverySessionRunning(const std::string& folder, std::string_view session);

// Removes the lock files that runs no longer running left in folder and
// that no recovery file names any more.
void RemoveStaleRecoveryLocks(const std::string& folder);
