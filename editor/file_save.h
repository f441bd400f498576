// Writing a text to disk so that a failure never costs the last good
// version: the new text goes completely into a fresh file beside the
// target, is flushed to the disk, and only then takes the target's place.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>

enum class TSaveResult {
    Saved,
    CreateError,  // no file can be made there (no right, a directory, no such path)
    NotAFile,     // the name belongs to a pipe, a socket or a device: refused
    WriteError,   // the text could not be written whole (disk full, file too large)
};

// Writes Parts, one after the other, to the file Name.
// - A symbolic link is followed: its final target gets the text, the link
//   stays a link.
// - The text is written to a new file in the target's directory, flushed,
//   given the old file's permission bits (and owner, where allowed), then
//   renamed onto the target. A file with several hard links therefore
//   leaves the other names on the previous text, as the backup rename
//   always did.
// - With KeepBackup the previous version stays under BackupFileName of the
//   target; that happens only after the new text is safely on disk.
// - On any failure the half-written new file is removed and the target and
//   its backup are as they were.
// - An existing file the user may not write is refused; one in a directory
//   where no new file can be made is rewritten in place, the only way left.
TSaveResult WriteFileSafely(const std::string& Name,
                            std::initializer_list<std::span<const uint8_t>> Parts, bool KeepBackup);

// The name a chain of symbolic links starting at Name ends at (Name itself
// when it is no link, or when the end does not exist yet); nothing when the
// chain loops or cannot be read.
std::optional<std::string> ResolveLinks(const std::string& Name);

// The name of the backup file of FileName: its extension replaced by
// ".bak" ("/x/prog.c" -> "/x/prog.bak", "/x/Makefile" -> "/x/Makefile.bak").
std::string BackupFileName(std::string_view FileName);

// What tells one version of a file on disk from another: its identity
// (device and inode: a file renamed into its place is another file), its
// size and its modification time to the nanosecond.
struct TFileStamp {
    bool Exists = false;
    dev_t Device = 0;
    ino_t Inode = 0;
    off_t Size = 0;
    time_t Seconds = 0;
    long Nanoseconds = 0;

    bool operator==(const TFileStamp&) const = default;
};

// The stamp of what St describes.
TFileStamp StampOf(const struct stat& St);
// The stamp of the file Name (a link's target). Only a regular file has
// versions worth telling apart: anything else there, nothing there, or a
// name that cannot be looked at, answers Exists = false.
TFileStamp StampOfFile(const std::string& Name);
