// Where the text of a modified editor goes when the program is ended by a
// signal: NAME.save next to its file, tolve.save in the working directory
// for an untitled one; NAME.save.1, .2 ... when the name is taken. An
// existing file is never overwritten (it may be the rescue of an earlier
// run). When a place takes no file, or not the whole text (a full disk),
// the partial file is removed and the next place is tried: the working
// directory, then the user's state folder.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// Pieces of the text, written one after the other (an editor's text lies on
// both sides of its gap).
struct TTextSpan {
    const void* Data;
    size_t Size;
};

struct TRescue {
    bool Ok = false;
    std::string Path;   // where the text went; the first place tried when nowhere
    std::string Error;  // what went wrong, for a message
    // Each place that was tried and failed, as "PATH: reason", in order.
    std::vector<std::string> Failed;
};

// The first name tried for fileName (absolute, or empty for an untitled
// text) with workDir as the working directory.
std::string RescueFileName(std::string_view fileName, std::string_view workDir);

// The write(2) that the rescue uses; tests put a failing one in its place.
using TRescueWrite = ssize_t (*)(int fd, const void* data, size_t size);

// Writes the text to the first free name of the series (readable by the
// owner only: it may hold anything) in the first place that takes it
// whole. stateFolder is asked only when the file's folder and the working
// directory both failed; it returns the folder (made if need be), or ""
// when there is none.
TRescue WriteRescueFile(std::string_view fileName, std::string_view workDir,
                        const std::vector<TTextSpan>& text,
                        const std::function<std::string()>& stateFolder = {},
                        TRescueWrite writer = nullptr);

// The same for a signal handler: only open, write, fsync, close and unlink,
// no allocation. Writes count spans to the first free name of base, base.1
// ... base.999, the name tried last left in path (room bytes). Returns 0, or
// the errno of the failure (the partial file is gone again).
int WriteRescueRaw(const char* base, const TTextSpan* spans, size_t count, char* path, size_t room,
                   TRescueWrite writer = nullptr);

// Makes dir and its missing parents (mode 0700) with mkdir alone, for a
// signal handler. True when dir is there afterwards.
bool MakeFoldersRaw(const char* dir);

// True when the file has a rescued text waiting: NAME.save exists.
bool RescueFileExists(std::string_view fileName);
