// Where the text of a modified editor goes when the program is ended by a
// signal: NAME.save next to its file, tolve.save in the working directory
// for an untitled one; NAME.save.1, .2 ... when the name is taken. An
// existing file is never overwritten (it may be the rescue of an earlier
// run).
#pragma once

#include <cstddef>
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
    std::string Path;   // where the text went (also when incomplete)
    std::string Error;  // what went wrong, for a message
};

// The first name tried for fileName (absolute, or empty for an untitled
// text) with workDir as the working directory.
std::string RescueFileName(std::string_view fileName, std::string_view workDir);

// Writes the text to the first free name of the series (readable by the
// owner only: it may hold anything). When the file's directory takes no
// new file, the working directory gets NAME.save instead.
TRescue WriteRescueFile(std::string_view fileName, std::string_view workDir,
                        const std::vector<TTextSpan>& text);

// True when the file has a rescued text waiting: NAME.save exists.
bool RescueFileExists(std::string_view fileName);
