// The on-line help: topics read from the help file. A topic starts at a
// line "@topic ID Title" and runs to the next; lines starting with "#" are
// comments. In a topic's text, {Text|ID} is a link that shows Text and leads
// to the topic ID; a brace without a "|" before its "}" is plain text.
// Everything else is shown as it stands (UTF-8).
#pragma once

#include <string>
#include <string_view>
#include <vector>

struct THelpLink {
    int Line;  // in the topic's lines
    int Col;   // of the first character of the shown text, in characters
    int Len;   // of the shown text, in characters
    std::string Target;
};

struct THelpTopic {
    std::string Id;
    std::string Title;
    std::vector<std::string> Lines;  // the links' markup replaced by their text
    std::vector<THelpLink> Links;    // in reading order
};

struct THelpText {
    std::vector<THelpTopic> Topics;
    // A message for each link to a missing topic and each topic defined
    // twice (or without an id), with its line in the file.
    std::vector<std::string> Problems;

    // The topic with this id, or null.
    const THelpTopic* Find(std::string_view id) const;
};

// Reads the help file's text; never fails (what it cannot read is reported
// in Problems and shown as plain text).
THelpText ParseHelpText(std::string_view text);

// Loads the help file at path; false with a message when it cannot be read.
bool LoadHelpFile(const std::string& path, THelpText& help, std::string& error);

// Where the help file is: beside the program (a build tree), in the share
// folder of the installation the program belongs to, or the folder it was
// configured to be installed in. Empty when none has it.
std::string FindHelpFile();
