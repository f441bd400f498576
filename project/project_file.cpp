/*
 * Reads, checks, finds and edits project files. LoadProject reads the file and avr/io.h and hands
 * both texts to ParseProject, which goes through the lines and lets one TValueReader fill a
 * TProject; the first problem ends the parse and the half-filled project is dropped. List values
 * are taken apart by SplitWords, and JoinWords is its inverse. SetProjectValue and ProjectValue
 * work on the raw text instead and check no values, so comments and unknown keys survive an edit.
 * FindProject and InProject answer questions about paths.
 */
#include "project/project_file.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include "project/chips/chips.h"

namespace fs = std::filesystem;

namespace {

// A project file is a few dozen lines; anything far larger is no project file.
constexpr size_t MaxProjectBytes = 256 * 1024;

// Entries must be lower case, because KnownController compares them with a lowered name.
constexpr std::array<std::string_view, 4> BuiltInControllers{"attiny2313", "atmega8", "atmega168",
                                                             "atmega328p"};
// Matched exactly as written in the file: Read does not lower the value, so "GNU99" is refused.
constexpr std::array<std::string_view, 14> CStandards{"c89",   "c90",   "c99",   "c11",   "c17",
                                                      "c18",   "c2x",   "gnu89", "gnu90", "gnu99",
                                                      "gnu11", "gnu17", "gnu18", "gnu2x"};
constexpr std::array<std::string_view, 12> CxxStandards{"c++98",   "c++03",   "c++11",   "c++14",
                                                        "c++17",   "c++20",   "gnu++98", "gnu++03",
                                                        "gnu++11", "gnu++14", "gnu++17", "gnu++20"};

std::string Lower(std::string_view s) {
    std::string out(s);
    // The cast to unsigned char is needed because std::tolower is undefined for negative values,
    // which a signed char holds for bytes from 0x80 up.
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

std::string_view Trim(std::string_view s) {
    // Removing '\r' lets a file with CRLF line ends parse, since SplitLines cuts at '\n' and
    // leaves the '\r' on the line.
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

bool IsIdentifier(std::string_view s) {
    // An empty name is refused here; std::all_of below would accept it.
    if (s.empty() || std::isdigit(static_cast<unsigned char>(s.front()))) return false;
    return std::all_of(s.begin(), s.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
    });
}

// A word that becomes one tool argument by itself: it must not be taken
// for an option.
bool IsPlainName(std::string_view s) {
    if (s.empty() || s.front() == '-') return false;
    return std::all_of(s.begin(), s.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '.' ||
               c == '+';
    });
}

template <size_t N>
bool OneOf(const std::array<std::string_view, N>& list, std::string_view s) {
    return std::find(list.begin(), list.end(), s) != list.end();
}

std::optional<uint64_t> Number(std::string_view s) {
    uint64_t v = 0;
    // from_chars takes no sign, blank or prefix for an unsigned value and reports overflow through
    // ec. The check of end refuses trailing text: "16000000Hz" stops at 'H', so it gives nothing
    // rather than 16000000.
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (s.empty() || ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
    return v;
}

std::string Quoted(std::string_view s) {
    return "\"" + std::string(s) + "\"";
}

// The lines are views into text and live no longer than it does. A final '\n' adds no empty line:
// "a\nb\n" gives two lines, and so does "a\nb".
std::vector<std::string_view> SplitLines(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const size_t end = text.find('\n');
        lines.push_back(text.substr(0, end));
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return lines;
}

// The key of a "key = value" line; empty for comments, blank lines and
// lines without '='.
std::string_view KeyOf(std::string_view line) {
    const std::string_view t = Trim(line);
    if (t.empty() || t.front() == '#') return {};
    // The first '=' ends the key, so "defines = A=1" has the key "defines". This must stay in step
    // with how ParseProject splits a line, or edits would touch other lines than the parser reads.
    const size_t eq = t.find('=');
    return eq == std::string_view::npos ? std::string_view{} : Trim(t.substr(0, eq));
}

std::string ReadFile(const fs::path& path, bool& tooLarge) {
    tooLarge = false;
    std::ifstream f(path, std::ios::binary);
    if (!f) return {};
    // One byte more than the limit is asked for, so a file of exactly MaxProjectBytes still passes
    // while a longer one shows up as too large without being read whole.
    std::string text(MaxProjectBytes + 1, '\0');
    f.read(text.data(), static_cast<std::streamsize>(text.size()));
    // gcount is what was really read; without the cut, a short file would be followed by '\0'
    // bytes.
    text.resize(static_cast<size_t>(f.gcount()));
    tooLarge = text.size() > MaxProjectBytes;
    return text;
}

// Checks one known key's value into project; the message when it is wrong.
class TValueReader {
public:
    // Keeps a reference and a view, so the project and the header text must outlive the reader.
    TValueReader(TProject& project, std::string_view ioHeader)
        : Project(project), IoHeader(ioHeader) {}

    // False for a key this program does not know.
    bool Read(std::string_view key, std::string_view value, std::string& problem);

private:
    bool Words(std::string_view key, std::string_view value, std::vector<std::string>& out,
               std::string& problem);
    bool Folders(std::string_view key, std::string_view value, std::vector<std::string>& out,
                 std::string& problem);

    TProject& Project;
    std::string_view IoHeader;
};

// The result says that the key is known, so it is true even for a bad value; errors are told
// through problem. On an unclosed quote out keeps what it held.
bool TValueReader::Words(std::string_view key, std::string_view value,
                         std::vector<std::string>& out, std::string& problem) {
    std::string why;
    auto words = SplitWords(value, why);
    if (!words) {
        problem = std::string(key) + ": " + why;
        return true;
    }
    out = std::move(*words);
    return true;
}

bool TValueReader::Folders(std::string_view key, std::string_view value,
                           std::vector<std::string>& out, std::string& problem) {
    Words(key, value, out, problem);
    // A leading '-' would let a folder be taken for an option. When Words has failed, out was not
    // filled, so its message normally stands.
    for (const std::string& folder : out)
        if (!folder.empty() && folder.front() == '-') {
            problem = std::string(key) + " names folders, not options like " + Quoted(folder);
            return true;
        }
    return true;
}

bool TValueReader::Read(std::string_view key, std::string_view value, std::string& problem) {
    const std::string k(key);
    if (key == "name") {
        // The name becomes part of file names in the project's folder, hence no '/', "." or "..".
        // The test for empty comes first because front() needs a character.
        if (value.empty() || value == "." || value == ".." ||
            value.find('/') != std::string_view::npos || value.front() == '-')
            problem = "name must be a file name without '/', not " + Quoted(value);
        else
            Project.Name = std::string(value);
    } else if (key == "controller") {
        // Lowered before both lookups and stored that way, so "ATmega8" in the file becomes
        // "atmega8". The chip must pass two tests: an available entry in the table, and a name
        // that KnownController accepts.
        const std::string mcu = Lower(value);
        // Only a chip of the table that can be built for is taken; one it
        // lists as unavailable says why.
        const TChip* chip = FindChip(mcu);
        if (chip && !chip->Available())
            problem = "controller " + Quoted(value) + " cannot be chosen: " + chip->Unavailable;
        else if (!chip || !KnownController(IoHeader, mcu))
            problem = "controller " + Quoted(value) + " is no controller avr-libc knows";
        else
            Project.Controller = mcu;
    } else if (key == "clock") {
        const auto hz = Number(value);
        // Number gives nothing for text that is no number, and that has to be tested before *hz is
        // read. The range taken is 1 to 1000000000 Hz.
        if (!hz || *hz == 0 || *hz > 1000000000)
            problem = "clock must be a number of Hz (like 16000000), not " + Quoted(value);
        else
            Project.Clock = *hz;
    } else if (key == "programmer") {
        if (!IsPlainName(value))
            problem = "programmer must be an avrdude programmer id, not " + Quoted(value);
        else
            Project.Programmer = std::string(value);
    } else if (key == "port") {
        // "usb" is recognised in upper or lower case, but the value is stored as it was written.
        if (Lower(value) != "usb" && (value.empty() || value.front() != '/'))
            problem = "port must be a device path like /dev/ttyUSB0 or usb, not " + Quoted(value);
        else
            Project.Port = std::string(value);
    } else if (key == "baud") {
        const auto baud = Number(value);
        // The upper limit also makes the narrowing to uint32_t below lossless.
        if (!baud || *baud == 0 || *baud > 4000000)
            problem = "baud must be a speed like 115200, not " + Quoted(value);
        else
            Project.Baud = static_cast<uint32_t>(*baud);
    } else if (key == "std") {
        if (!OneOf(CStandards, value))
            problem = "std must be a C standard like gnu99 or c11, not " + Quoted(value);
        else
            Project.Std = std::string(value);
    } else if (key == "cxxstd") {
        if (!OneOf(CxxStandards, value))
            problem = "cxxstd must be a C++ standard like gnu++11, not " + Quoted(value);
        else
            Project.CxxStd = std::string(value);
    } else if (key == "optimize") {
        if (value.size() != 1 ||
            std::string_view("0123sg").find(value[0]) == std::string_view::npos)
            problem = "optimize must be one of 0 1 2 3 s g, not " + std::string(value);
        else
            Project.Optimize = value[0];
    } else if (key == "warnings") {
        if (value == "none")
            Project.Warnings = TWarnings::None;
        else if (value == "all")
            Project.Warnings = TWarnings::All;
        else if (value == "extra")
            Project.Warnings = TWarnings::Extra;
        else
            problem = "warnings must be one of none all extra, not " + std::string(value);
    } else if (key == "debug") {
        if (value == "yes" || value == "no")
            Project.Debug = value == "yes";
        else
            problem = "debug must be yes or no, not " + std::string(value);
    } else if (key == "defines") {
        Words(key, value, Project.Defines, problem);
        // Only the part before '=' must be an identifier: "LEVEL=2" is tested as "LEVEL", and
        // "LEVEL" alone is tested whole because find then gives npos. The problem.empty() test
        // keeps the first message, including one from Words.
        for (const std::string& d : Project.Defines)
            if (problem.empty() && !IsIdentifier(std::string_view(d).substr(0, d.find('='))))
                problem = "defines must be NAME or NAME=VALUE, not " + Quoted(d);
    } else if (key == "include") {
        Folders(key, value, Project.Include, problem);
    } else if (key == "sources") {
        Folders(key, value, Project.Sources, problem);
    } else if (key == "exclude") {
        Words(key, value, Project.Exclude, problem);
    } else if (key == "libraries") {
        Words(key, value, Project.Libraries, problem);
        for (const std::string& l : Project.Libraries)
            if (problem.empty() && !IsPlainName(l))
                problem = "libraries must be names like m (for -lm), not " + Quoted(l);
    } else if (key == "cflags") {
        Words(key, value, Project.CFlags, problem);
    } else if (key == "ldflags") {
        Words(key, value, Project.LdFlags, problem);
    } else if (key == "debugtarget") {
        if (value == "simulator" || value == "serial" || value == "network")
            Project.DebugTarget = std::string(value);
        else
            problem = "debugtarget must be one of simulator serial network, not " + Quoted(value);
    } else if (key == "debugport") {
        // Blanks and control characters are refused anywhere in the path. The cast keeps UTF-8
        // bytes from 0x80 up out of that range; as signed chars they would count as below ' '.
        if (value.empty() || value.front() != '/' ||
            std::any_of(value.begin(), value.end(),
                        [](char c) { return static_cast<unsigned char>(c) <= ' '; }))
            problem = "debugport must be a device path like /dev/ttyACM0, not " + Quoted(value);
        else
            Project.DebugPort = std::string(value);
    } else if (key == "debugbaud") {
        const auto baud = Number(value);
        if (!baud || *baud < 50 || *baud > 4000000)
            problem = "debugbaud must be a speed like 115200, not " + Quoted(value);
        else
            Project.DebugBaud = static_cast<uint32_t>(*baud);
    } else if (key == "debugserver") {
        // The host part must not be empty, so ":4242" is refused, and a value starting with '|' is
        // not taken for a host.
        const size_t colon = value.rfind(':');
        if (colon == std::string_view::npos || colon == 0 || value.front() == '|' ||
            value.find_first_of(" \t") != std::string_view::npos)
            problem = "debugserver must be HOST:PORT like localhost:4242, not " + Quoted(value);
        else
            Project.DebugServer = std::string(value);
    } else if (key == "debugstart") {
        // Made before the words are read so that an empty value gives an empty list. That differs
        // from a missing key, which leaves the optional unset and the setting in charge.
        Project.DebugStart.emplace();
        Words(key, value, *Project.DebugStart, problem);
    } else if (key == "debugload") {
        if (value == "yes" || value == "no")
            Project.DebugLoad = value == "yes";
        else
            problem = "debugload must be yes or no, not " + std::string(value);
    } else {
        // No problem is set for an unknown key, so ParseProject passes over the line and does not
        // note it as seen. Such a key may therefore occur more than once.
        return false;
    }
    return true;
}

std::string FolderName(const std::string& folder) {
    const std::string name = fs::path(folder).filename().string();
    // filename() is empty for "/" and for a path that ends in '/', which is why LoadProject strips
    // trailing slashes before the folder gets here.
    return name.empty() || name == "." || name == ".." ? std::string("program") : name;
}

}  // namespace

std::optional<std::vector<std::string>> SplitWords(std::string_view text, std::string& problem) {
    std::vector<std::string> words;
    std::string word;
    // Tells an empty word from no word: '' sets it without adding a character, so an empty
    // argument is kept, while a run of blanks adds nothing.
    bool inWord = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            if (inWord) words.push_back(std::move(word));
            word.clear();
            inWord = false;
        } else if (c == '\'') {
            // Quoted text is appended to the current word rather than starting a new one, so a'b
            // c'd is the single word "ab cd". A backslash has no meaning in here.
            const size_t close = text.find('\'', i + 1);
            if (close == std::string_view::npos) {
                problem = "a ' is not closed";
                return std::nullopt;
            }
            word.append(text.substr(i + 1, close - i - 1));
            i = close;
            inWord = true;
        } else if (c == '"') {
            size_t j = i + 1;
            for (; j < text.size() && text[j] != '"'; ++j) {
                // Only a backslash before one of these four characters is dropped. In "a\"b" it is
                // skipped and the quote is stored without ending the string, while in "a\nb" both
                // the backslash and the n stay.
                if (text[j] == '\\' && j + 1 < text.size() &&
                    std::string_view("\"\\$`").find(text[j + 1]) != std::string_view::npos)
                    ++j;
                word.push_back(text[j]);
            }
            // The loop ran to the end without meeting a closing quote.
            if (j >= text.size()) {
                problem = "a \" is not closed";
                return std::nullopt;
            }
            i = j;
            inWord = true;
        } else if (c == '\\' && i + 1 < text.size()) {
            // The next character loses its meaning, so a backslash and a blank put a blank inside
            // the word. A backslash that ends the text has nothing to escape and is kept by the
            // branch below.
            word.push_back(text[++i]);
            inWord = true;
        } else {
            word.push_back(c);
            inWord = true;
        }
    }
    if (inWord) words.push_back(std::move(word));
    return words;
}

std::string JoinWords(const std::vector<std::string>& words) {
    std::string out;
    for (const std::string& w : words) {
        if (!out.empty()) out += ' ';
        // An empty word needs quotes too, or it would vanish when read back. Characters like '$'
        // may stand bare because SplitWords expands nothing.
        const bool plain = !w.empty() && std::all_of(w.begin(), w.end(), [](char c) {
            return std::string_view(" \t\r\n'\"\\").find(c) == std::string_view::npos;
        });
        if (plain) {
            out += w;
            continue;
        }
        out += '\'';
        // A single quote cannot stand inside single quotes, so the quotes are closed, an escaped
        // one is added and they are opened again: it's becomes 'it'\''s', which SplitWords joins
        // back to one word.
        for (char c : w) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
        out += '\'';
    }
    return out;
}

bool KnownController(std::string_view ioHeader, std::string_view mcu) {
    const std::string name = Lower(mcu);
    // These four need no header text, so they are accepted even when avr/io.h could not be read
    // and ioHeader is empty.
    if (OneOf(BuiltInControllers, name)) return true;
    // Keeps text that cannot be part of a macro name out of the search below.
    if (!IsIdentifier(name)) return false;
    // avr/io.h picks each controller's header with
    // "#elif defined (__AVR_ATmega328P__)".
    const std::string want = "__avr_" + name + "__";
    for (std::string_view line : SplitLines(ioHeader)) {
        const std::string l = Lower(line);
        const size_t at = l.find(want);
        if (at == std::string::npos || l.find("defined") == std::string::npos) continue;
        // The macro must end here: a letter, digit or '_' right after it means that the line names
        // a longer one. At the end of the line there is nothing to test, which counts as a match.
        const size_t after = at + want.size();
        if (after >= l.size() ||
            !(std::isalnum(static_cast<unsigned char>(l[after])) || l[after] == '_'))
            return true;
    }
    return false;
}

TProjectLoad ParseProject(std::string_view text, const std::string& folder,
                          std::string_view ioHeader) {
    TProject project;
    project.Folder = folder;
    project.Name = FolderName(folder);
    TValueReader reader(project, ioHeader);
    // Known keys already read, with their line numbers counted from 1 for the message about a
    // second setting.
    std::vector<std::pair<std::string, size_t>> seen;
    const std::vector<std::string_view> lines = SplitLines(text);
    for (size_t i = 0; i < lines.size(); ++i) {
        // Blank and comment lines are counted as well, so the number agrees with what an editor
        // shows.
        const std::string where = std::string(ProjectFileName) + ":" + std::to_string(i + 1) + ": ";
        const std::string_view line = Trim(lines[i]);
        if (line.empty() || line.front() == '#') continue;
        const size_t eq = line.find('=');
        const std::string_view key = eq == std::string_view::npos ? line : Trim(line.substr(0, eq));
        if (eq == std::string_view::npos || key.empty())
            return {std::nullopt, where + "expected key = value, not " + Quoted(line)};
        // Tested before the value is read, so a second line is reported as a repeat even when its
        // value is wrong too.
        const auto twice =
            std::find_if(seen.begin(), seen.end(), [&](const auto& s) { return s.first == key; });
        if (twice != seen.end())
            return {std::nullopt, where + std::string(key) + " is set twice (first on line " +
                                      std::to_string(twice->second) + ")"};
        std::string problem;
        // The value is everything after the first '=', so "defines = A=1" passes on "A=1".
        if (reader.Read(key, Trim(line.substr(eq + 1)), problem))
            seen.emplace_back(std::string(key), i + 1);
        if (!problem.empty()) return {std::nullopt, where + problem};
    }
    return {std::move(project), {}};
}

TProjectLoad LoadProject(const std::string& folder, std::string_view libcInclude) {
    const fs::path file = fs::path(folder) / ProjectFileName;
    std::error_code ec;
    // The form with an error code does not throw when the path cannot be examined; that case ends
    // in the same message as a missing file.
    if (!fs::is_regular_file(file, ec))
        return {std::nullopt, std::string(ProjectFileName) + ": there is no " + file.string()};
    bool tooLarge = false;
    // ReadFile gives empty text both for an empty file and for one it cannot open. Opening the
    // file here first tells them apart, since an empty project file is valid and yields the
    // defaults.
    std::ifstream probe(file, std::ios::binary);
    if (!probe)
        return {std::nullopt, std::string(ProjectFileName) + ": cannot read " + file.string()};
    const std::string text = ReadFile(file, tooLarge);
    if (tooLarge) return {std::nullopt, std::string(ProjectFileName) + ": the file is too large"};
    // A header that cannot be opened gives empty text and no message of its own; a controller
    // outside the built-in four is then refused by the parse.
    const std::string ioHeader = ReadFile(fs::path(libcInclude) / "avr" / "io.h", tooLarge);
    std::string root = folder;
    while (root.size() > 1 && root.back() == '/') root.pop_back();
    return ParseProject(text, root, ioHeader);
}

std::string FindProject(const std::string& file, const std::string& home) {
    std::error_code ec;
    // A relative path is completed from the current folder, so that the climb below can reach the
    // root.
    fs::path dir = fs::absolute(fs::path(file), ec).parent_path();
    if (ec) return {};
    const fs::path stop = home.empty() ? fs::path() : fs::path(home).lexically_normal();
    for (;;) {
        if (fs::is_regular_file(dir / ProjectFileName, ec)) return dir.string();
        // Tested after the look for the file, so a project file in home itself is still found.
        // When file does not lie below home this does not match, and the climb goes on to the
        // root.
        if (!stop.empty() && dir.lexically_normal() == stop) return {};
        const fs::path parent = dir.parent_path();
        // The root is its own parent; without this test the loop would not end there.
        if (parent == dir || parent.empty()) return {};
        dir = parent;
    }
}

std::string FindProject(const std::string& file) {
    const char* home = std::getenv("HOME");
    // An unset or relative HOME becomes an empty string, which means no stop below the root.
    return FindProject(file, home && home[0] == '/' ? home : "");
}

bool InProject(const TProject& project, const std::string& file) {
    std::error_code ec;
    const fs::path abs = fs::absolute(fs::path(file), ec).lexically_normal();
    if (ec || project.Folder.empty()) return false;
    const fs::path root = fs::path(project.Folder).lexically_normal();
    const fs::path rel = abs.lexically_relative(root);
    // Compared by path parts, not by characters: for the folder /p/blink, /p/blink2/a.c gives
    // ../blink2/a.c and is outside. The folder itself gives "." and counts as inside. Symbolic
    // links are not followed, as the paths are compared as text.
    return !rel.empty() && *rel.begin() != "..";
}

std::string SetProjectValue(std::string_view text, std::string_view key, std::string_view value) {
    std::vector<std::string_view> lines = SplitLines(text);
    // Remembered because the loop ends each line it writes with '\n', including a last line that
    // had none.
    const bool endsWithNewline = text.empty() || text.back() == '\n';
    std::ostringstream out;
    bool done = false;
    for (std::string_view line : lines) {
        // key must not be empty, since KeyOf gives an empty key for comments and blank lines. Once
        // done is set, later lines of the same key are copied as they are.
        if (!done && KeyOf(line) == key) {
            done = true;
            // The value is written as given, so a list should come from JoinWords. Nothing is
            // written for an empty one, which removes the line.
            if (!value.empty()) out << key << " = " << value << "\n";
            continue;
        }
        out << line << "\n";
    }
    std::string result = out.str();
    // Takes back the added line end after a replacement: "baud = 9600" without '\n' set to 19200
    // gives "baud = 19200", again without one.
    if (!endsWithNewline && !result.empty() && done) result.pop_back();
    if (!done && !value.empty()) {
        if (!result.empty() && result.back() != '\n') result += '\n';
        result += std::string(key) + " = " + std::string(value) + "\n";
    }
    return result;
}

std::string ProjectValue(std::string_view text, std::string_view key) {
    // A match with a key that is not empty proves that the line has an '=', so find cannot fail
    // below. The text comes back unchecked, with the quotes of a list still in it.
    for (std::string_view line : SplitLines(text))
        if (KeyOf(line) == key)
            return std::string(Trim(Trim(line).substr(Trim(line).find('=') + 1)));
    return {};
}
