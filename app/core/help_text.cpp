/*
 * Turns the text of the help file into topics with plain lines and a separate list of links, and
 * finds that file on the disk. ParseHelpText walks the lines once, opening a topic at each
 * "@topic" and passing the lines below it to AddLine, which takes out the link markup. Link
 * targets are checked in a second pass, when the topics are all known. LoadHelpFile puts file
 * reading in front of this, and treats a text without topics as an error but not the entries in
 * Problems.
 */
#include "app/core/help_text.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "app/core/text_lines.h"

namespace {

// Characters (not bytes) in a UTF-8 piece: continuation bytes do not count.
int Chars(std::string_view s) {
    int n = 0;
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

// One line of a topic: the markup of its links taken out.
void AddLine(THelpTopic& topic, std::string_view raw) {
    std::string shown;
    // The index this line will have once it is pushed at the end.
    const int line = static_cast<int>(topic.Lines.size());
    size_t i = 0;
    while (i < raw.size()) {
        const size_t open = raw.find('{', i);
        if (open == std::string_view::npos) {
            shown.append(raw.substr(i));
            break;
        }
        shown.append(raw.substr(i, open - i));
        const size_t bar = raw.find('|', open);
        const size_t close = raw.find('}', open);
        // A brace with no "|" before its "}" is text (C code shows them).
        if (bar == std::string_view::npos || close == std::string_view::npos || bar > close) {
            // Just the brace is taken as text and the search goes on right behind it, so a link
            // later in the line is still found: "{x} {Go|id}" shows "{x} Go", with a link at
            // column 4 of length 2.
            shown.append(raw.substr(open, 1));
            i = open + 1;
            continue;
        }
        const std::string_view text = raw.substr(open + 1, bar - open - 1);
        const std::string_view target = Trim(raw.substr(bar + 1, close - bar - 1));
        // Recorded before the text is appended, since the length of shown at this moment is the
        // link's column.
        topic.Links.push_back({line, Chars(shown), Chars(text), std::string(target)});
        shown.append(text);
        i = close + 1;
    }
    topic.Lines.push_back(std::move(shown));
}

}  // namespace

// With two topics of the same id the first one wins. The pointer leads into Topics and is no
// longer valid once that vector grows.
const THelpTopic* THelpText::Find(std::string_view id) const {
    for (const THelpTopic& t : Topics)
        if (t.Id == id) return &t;
    return nullptr;
}

THelpText ParseHelpText(std::string_view text) {
    THelpText help;
    std::vector<int> linkFileLines;  // per link of every topic, in order
    const std::vector<std::string_view> lines = SplitLines(text);
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string_view raw = lines[i];
        const int fileLine = static_cast<int>(i) + 1;
        // Skipped lines get no place in a topic, so a link's Line cannot be turned back into a
        // file line; linkFileLines keeps that number.
        if (raw.starts_with("#")) continue;
        if (raw.starts_with("@topic ") || raw == "@topic") {
            // 6 is the length of "@topic". "@topic uart The UART" gives the id "uart" and the
            // title "The UART"; without a title the id serves as one.
            std::string_view rest = Trim(raw.substr(6));
            const size_t blank = rest.find(' ');
            THelpTopic topic;
            topic.Id = std::string(rest.substr(0, blank));
            topic.Title =
                blank == std::string_view::npos ? topic.Id : std::string(Trim(rest.substr(blank)));
            if (topic.Id.empty()) {
                help.Problems.push_back("line " + std::to_string(fileLine) +
                                        ": a topic without an id");
            } else if (help.Find(topic.Id)) {
                help.Problems.push_back("line " + std::to_string(fileLine) + ": topic \"" +
                                        topic.Id + "\" is defined twice");
            }
            // A topic with a missing or repeated id is added all the same, so the lines that
            // follow do not end up in the topic before it.
            help.Topics.push_back(std::move(topic));
        } else if (!help.Topics.empty()) {
            const size_t before = help.Topics.back().Links.size();
            AddLine(help.Topics.back(), raw);
            for (size_t k = before; k < help.Topics.back().Links.size(); ++k)
                linkFileLines.push_back(fileLine);
        }
    }
    // A topic's trailing blank lines are only the gap before the next one.
    for (THelpTopic& t : help.Topics)
        while (!t.Lines.empty() && Trim(t.Lines.back()).empty()) t.Lines.pop_back();
    // k counts links across the topics in the order the first loop stored them, which keeps it in
    // step with linkFileLines. It must advance for good links too.
    size_t k = 0;
    for (const THelpTopic& t : help.Topics)
        for (const THelpLink& l : t.Links) {
            if (!help.Find(l.Target))
                help.Problems.push_back("line " + std::to_string(linkFileLines[k]) +
                                        ": link to \"" + l.Target + "\", which is no topic");
            ++k;
        }
    return help;
}

bool LoadHelpFile(const std::string& path, THelpText& help, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot read the help file " + path;
        return false;
    }
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) {
        error = "cannot read the help file " + path;
        return false;
    }
    // help is replaced before the check below, so a file without topics leaves it empty rather
    // than as it was.
    help = ParseHelpText(text);
    if (help.Topics.empty()) {
        error = "the help file " + path + " holds no topic";
        return false;
    }
    return true;
}

std::string FindHelpFile() {
    namespace fs = std::filesystem;
    std::vector<fs::path> candidates;
    std::error_code ec;
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        // For a program at /usr/bin/tolve the candidates are /usr/bin/tolve.help and then
        // /usr/share/tolve/tolve.help. The first readable one wins.
        const fs::path dir = self.parent_path();
        candidates.push_back(dir / "tolve.help");
        candidates.push_back(dir.parent_path() / "share" / "tolve" / "tolve.help");
    }
#ifdef TOLVE_HELP_DIR
    candidates.push_back(fs::path(TOLVE_HELP_DIR) / "tolve.help");
#endif
    for (const fs::path& p : candidates)
        if (access(p.c_str(), R_OK) == 0) return p.string();
    return {};
}
