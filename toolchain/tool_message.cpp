#include "toolchain/tool_message.h"

#include <array>
#include <charconv>
#include <optional>

namespace {

using std::string_view;

struct TKeyword {
    string_view Word;
    TMessageKind Kind;
};

// What follows a location or a tool's name. GCC writes them in lower case,
// the assembler capitalises them.
constexpr std::array<TKeyword, 8> Keywords{{{"fatal error", TMessageKind::Error},
                                            {"internal compiler error", TMessageKind::Error},
                                            {"sorry, unimplemented", TMessageKind::Error},
                                            {"error", TMessageKind::Error},
                                            {"Error", TMessageKind::Error},
                                            {"warning", TMessageKind::Warning},
                                            {"Warning", TMessageKind::Warning},
                                            {"note", TMessageKind::Note}}};

// The programs of the tool chain that put their own name before a message
// that concerns no file ("collect2: error: ld returned 1 exit status").
constexpr std::array<string_view, 12> ToolNames{"avr-gcc", "gcc",         "cc1",    "collect2",
                                                "lto1",    "lto-wrapper", "as",     "avr-as",
                                                "ld",      "avr-ld",      "ld.bfd", "avr-objcopy"};

// Of those, the binutils print their errors without a kind word.
bool IsBinutils(string_view tool) {
    return tool == "ld" || tool == "avr-ld" || tool == "ld.bfd" || tool == "avr-objcopy";
}

// A message as parts of the line it was read from; strings are made only
// once, where the caller keeps it.
struct TMessageView {
    TMessageKind Kind = TMessageKind::None;
    string_view File;
    int Line = 0;
    int Column = 0;
    string_view Text;
};

TMessageView Message(TMessageKind kind, string_view file, int line, int column, string_view text) {
    return TMessageView{kind, file, line, column, text};
}

string_view BaseName(string_view path) {
    const size_t slash = path.rfind('/');
    return slash == string_view::npos ? path : path.substr(slash + 1);
}

// "error: text" -> kind Error and "text"; also a bare "error:" at the end.
std::optional<TKeyword> KindWord(string_view& rest) {
    for (const TKeyword& k : Keywords) {
        if (!rest.starts_with(k.Word)) continue;
        const string_view after = rest.substr(k.Word.size());
        if (after == ":") {
            rest = {};
            return k;
        }
        if (after.starts_with(": ")) {
            rest = after.substr(2);
            return k;
        }
    }
    return std::nullopt;
}

// Digits at text[at..]: their count (0 when none or too many for an int).
size_t ReadNumber(string_view text, size_t at, int& value) {
    size_t end = at;
    while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
    if (end == at) return 0;
    const auto r = std::from_chars(text.data() + at, text.data() + end, value);
    return r.ec == std::errc() ? end - at : 0;
}

struct TLocation {
    string_view File;
    int Line = 0;
    int Column = 0;
    bool HasColumn = false;
    string_view Rest;  // what follows "file:line[:col]: "
};

// The first "<file>:<digits>[:<digits>]:" that a blank or the line's end
// follows. Scanning for that shape keeps "dir:1/x.c:4:5: ..." in one piece.
std::optional<TLocation> FindLocation(string_view line) {
    for (size_t i = line.find(':', 1); i != string_view::npos; i = line.find(':', i + 1)) {
        TLocation loc;
        const size_t lineDigits = ReadNumber(line, i + 1, loc.Line);
        if (lineDigits == 0) continue;
        size_t end = i + 1 + lineDigits;
        if (end >= line.size() || line[end] != ':') continue;
        if (const size_t colDigits = ReadNumber(line, end + 1, loc.Column); colDigits > 0) {
            if (end + 1 + colDigits < line.size() && line[end + 1 + colDigits] == ':') {
                end += 1 + colDigits;
                loc.HasColumn = true;
            } else {
                loc.Column = 0;
            }
        }
        ++end;  // past the ':' that closes the location
        if (end < line.size() && line[end] != ' ') continue;
        loc.File = line.substr(0, i);
        loc.Rest = end < line.size() ? line.substr(end + 1) : string_view{};
        return loc;
    }
    return std::nullopt;
}

// "x.c:12:3: error: text", "x.c:12: error: text" (no column), the
// assembler's "x.s:16: Error: text" and the linker's "x.c:12: undefined
// reference to `f'" (debug information gives it the line).
std::optional<TMessageView> Located(string_view line) {
    std::optional<TLocation> loc = FindLocation(line);
    if (!loc) return std::nullopt;
    string_view rest = loc->Rest;
    if (const auto k = KindWord(rest))
        return Message(k->Kind, loc->File, loc->Line, loc->Column, rest);
    // Without a kind word only the linker writes "file:line: text"; a
    // "name: " before the location is some other program's chatter with a
    // time or a ratio in it.
    if (loc->HasColumn || rest.empty() || loc->File.find(": ") != string_view::npos)
        return std::nullopt;
    const TMessageKind kind =
        rest.starts_with("first defined here") ? TMessageKind::Note : TMessageKind::Error;
    return Message(kind, loc->File, loc->Line, 0, rest);
}

// The linker without debug information: "x.c:(.text+0x8): text", or
// "(.text+0x8): text" when it knows no file either.
std::optional<TMessageView> SectionLocated(string_view line) {
    size_t open = 0;
    if (line.front() != '(') {
        open = line.find(":(");
        if (open == string_view::npos) return std::nullopt;
        ++open;
    }
    const size_t close = line.find("): ", open);
    if (close == string_view::npos) return std::nullopt;
    const string_view section = line.substr(open + 1, close - open - 1);
    if (section.empty() || section.find(' ') != string_view::npos) return std::nullopt;
    const string_view file = open == 0 ? string_view{} : line.substr(0, open - 1);
    string_view rest = line.substr(close + 3);
    if (const auto k = KindWord(rest)) return Message(k->Kind, file, 0, 0, rest);
    const TMessageKind kind =
        rest.starts_with("first defined here") ? TMessageKind::Note : TMessageKind::Error;
    return Message(kind, file, 0, 0, rest);
}

// "x.c: In function 'main':", "x.c: At top level:", the linker's
// "x.o: In function `main':" and the assembler's "x.s: Assembler messages:".
std::optional<TMessageView> Context(string_view line) {
    static constexpr std::array<string_view, 6> Openings{
        "In function ",  "in function ",     "In member function ",
        "At top level:", "At global scope:", "Assembler messages:"};
    if (!line.ends_with(':')) return std::nullopt;
    for (size_t i = line.find(": ", 1); i != string_view::npos; i = line.find(": ", i + 1)) {
        const string_view rest = line.substr(i + 2);
        for (string_view opening : Openings) {
            if (rest.starts_with(opening))
                return Message(TMessageKind::Context, line.substr(0, i), 0, 0,
                               rest.substr(0, rest.size() - 1));
        }
    }
    return std::nullopt;
}

std::optional<TMessageView> ParseLocatedForms(string_view line) {
    if (line.empty()) return std::nullopt;
    if (auto m = Located(line)) return m;
    if (auto m = SectionLocated(line)) return m;
    return Context(line);
}

// "avr-gcc: error: text", "collect2: error: text", ".../bin/ld: cannot find
// -lm". Newer linkers put their name before located messages as well
// ("/usr/bin/ld: x.c:(.text+0x5): undefined reference to `f'").
std::optional<TMessageView> ToolPrefixed(string_view line) {
    const size_t colon = line.find(": ");
    if (colon == string_view::npos) return std::nullopt;
    const string_view tool = BaseName(line.substr(0, colon));
    bool known = false;
    for (string_view name : ToolNames) known = known || tool == name;
    if (!known) return std::nullopt;
    string_view rest = line.substr(colon + 2);
    if (const auto k = KindWord(rest)) return Message(k->Kind, {}, 0, 0, rest);
    if (!IsBinutils(tool) || rest.empty()) return TMessageView{};
    // avr-objcopy's notice about a section option that found no such
    // section ("--change-section-lma .eeprom=0 never used") is a note.
    if (tool == "avr-objcopy" && rest.starts_with("--"))
        return Message(TMessageKind::Note, {}, 0, 0, rest);
    if (auto m = ParseLocatedForms(rest)) return m;
    return Message(TMessageKind::Error, {}, 0, 0, rest);
}

// "file: error: text": a kind word with a file but no line.
std::optional<TMessageView> FileWithoutLine(string_view line) {
    for (size_t i = line.find(": ", 1); i != string_view::npos; i = line.find(": ", i + 1)) {
        string_view rest = line.substr(i + 2);
        if (const auto k = KindWord(rest)) return Message(k->Kind, line.substr(0, i), 0, 0, rest);
    }
    return std::nullopt;
}

// Linker failures in whatever dress a linker version gives them.
bool IsLinkerFailure(string_view line) {
    return line.find("undefined reference to ") != string_view::npos ||
           line.find(" will not fit in region ") != string_view::npos ||
           (line.starts_with("region ") && line.find(" overflowed by ") != string_view::npos);
}

// "In file included from x.c:3:0," and "                 from x.c:1:":
// the location is the rest of the line, its last ':' or ',' closing it.
TMessageView IncludedFrom(string_view location) {
    if (location.size() < 2 || (location.back() != ':' && location.back() != ',')) return {};
    location.remove_suffix(1);
    int numbers[2] = {0, 0};
    int count = 0;
    while (count < 2) {
        const size_t colon = location.rfind(':');
        if (colon == string_view::npos || colon == 0) break;
        int value = 0;
        const size_t digits = ReadNumber(location, colon + 1, value);
        if (digits == 0 || digits != location.size() - colon - 1) break;
        numbers[count++] = value;
        location = location.substr(0, colon);
    }
    if (count == 0) return {};
    const int line = count == 2 ? numbers[1] : numbers[0];
    const int column = count == 2 ? numbers[0] : 0;
    return Message(TMessageKind::Context, location, line, column, "In file included from");
}

}  // namespace

namespace {

TMessageView ParseView(string_view line) {
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.remove_suffix(1);
    if (line.empty()) return {};
    // Indented lines are GCC's echo of the source line and its caret, or the
    // continuation of an include chain.
    if (line.front() == ' ' || line.front() == '\t') {
        const size_t text = line.find_first_not_of(" \t");
        if (text == string_view::npos || !line.substr(text).starts_with("from ")) return {};
        return IncludedFrom(line.substr(text + 5));
    }
    if (line.starts_with("In file included from ")) return IncludedFrom(line.substr(22));
    if (auto m = ToolPrefixed(line)) return *m;
    if (auto m = ParseLocatedForms(line)) return *m;
    if (auto m = FileWithoutLine(line)) return *m;
    if (IsLinkerFailure(line)) return Message(TMessageKind::Error, {}, 0, 0, line);
    return {};
}

void Store(const TMessageView& v, TToolMessage& out) {
    out.Kind = v.Kind;
    out.File.assign(v.File);
    out.Line = v.Line;
    out.Column = v.Column;
    out.Text.assign(v.Text);
}

}  // namespace

TToolMessage ParseToolLine(string_view line) {
    TToolMessage m;
    Store(ParseView(line), m);
    return m;
}

namespace {

// make's own name: "make", "gmake", "/usr/bin/make", each maybe with its
// level ("make[2]").
bool IsMakeName(string_view name) {
    if (name.ends_with(']')) {
        const size_t open = name.rfind('[');
        if (open == string_view::npos || open + 2 > name.size() - 1) return false;
        for (char c : name.substr(open + 1, name.size() - open - 2))
            if (c < '0' || c > '9') return false;
        name = name.substr(0, open);
    }
    name = BaseName(name);
    return name == "make" || name == "gmake";
}

// The folder make quotes: '/x', `/x' (older makes) or ‘/x’ (a UTF-8
// locale). Empty when the quotes are not there.
string_view Unquoted(string_view text) {
    for (string_view open : {"'", "`", "\u2018"}) {
        if (!text.starts_with(open)) continue;
        text.remove_prefix(open.size());
        for (string_view close : {"'", "\u2019"})
            if (text.ends_with(close)) return text.substr(0, text.size() - close.size());
        return {};
    }
    return {};
}

}  // namespace

bool TMessageReader::FolderLine(string_view line) {
    // Every line of a run comes here: most are not make's, and say so
    // without a word about a directory.
    if (line.find("ing directory ") == string_view::npos) return false;
    const size_t colon = line.find(": ");
    if (colon == string_view::npos || !IsMakeName(line.substr(0, colon))) return false;
    string_view rest = line.substr(colon + 2);
    if (rest.starts_with("Leaving directory ")) {
        if (Untracked > 0)
            --Untracked;
        else if (!Folders.empty())
            Folders.pop_back();
        return true;
    }
    if (!rest.starts_with("Entering directory ")) return false;
    const string_view folder = Unquoted(rest.substr(19));
    if (Folders.size() == MaxDepth) {
        ++Untracked;
    } else if (!folder.empty() && folder.front() == '/') {
        Folders.emplace_back(folder);
    } else {
        // A folder make could not name as a whole path tells nothing; the
        // names go on as printed until it is left.
        Folders.push_back(Folder());
    }
    return true;
}

TToolMessage TMessageReader::Read(string_view line) {
    TToolMessage m;
    ReadInto(line, m);
    return m;
}

void TMessageReader::ReadInto(string_view line, TToolMessage& out) {
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.remove_suffix(1);
    Store(FolderLine(line) ? TMessageView{} : ParseView(line), out);
    if (!out.File.empty() && out.File.front() != '/' && !Folders.empty() &&
        !Folders.back().empty()) {
        const std::string& folder = Folders.back();
        out.File.insert(0, folder.back() == '/' ? folder : folder + "/");
    }
}
