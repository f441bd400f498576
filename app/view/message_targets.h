// Where the messages of the last tool run point. Each output line that names
// a place keeps the file as found when the run ended and, while that file is
// open in an editor, a mark in its text: inserting or deleting lines above a
// message moves its mark, so that a jump still lands on the line the message
// is about. A file opened later starts from the line as the tool printed it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "toolchain/tool_message.h"

struct TMessageTarget {
    std::string Shown;       // the output line it was read from
    TToolMessage Message;    // File as printed, joined to make's folder
    std::string Path;        // the file it names, absolute; empty: none found
    uint64_t EditorTag = 0;  // AppTag of the editor holding Mark; 0: none
    size_t Mark = 0;
    // The file was open with unsaved changes when the run ended: the tool
    // read the saved file, and its line numbers are that file's.
    bool SavedFileLines = false;
};

using TMessageTargets = std::vector<TMessageTarget>;
