/*
 * Searches installed C headers line by line for the declaration of a name and the comment above
 * it; it matches text patterns and does not parse C. LookUpLibc settles the order of the headers,
 * starting with the one ControllerHeader reads out of avr/io.h, and gives each text to
 * FindDeclaration. There Declares picks candidate lines, DeclarationAt collects the whole
 * declaration, and CommentAbove looks over the line where that begins. At both levels the first
 * hit is kept as a fallback while the search goes on for one with a comment.
 */
#include "app/core/libc_help.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "app/core/text_lines.h"

namespace fs = std::filesystem;

namespace {

bool IsIdent(char c) {
    // The cast matters: isalnum is undefined for negative values, which a plain char above 0x7F
    // can have.
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

std::string Lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// A file that cannot be opened reads as an empty text, so callers simply find nothing in it.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Where name stands in line as a whole word, or npos.
size_t FindWord(std::string_view line, std::string_view name, size_t from = 0) {
    // A hit inside a longer word is passed over and the search resumes one character on: for "ms"
    // in "_delay_ms(ms)" the hit at 7 follows "_" and is refused, the one at 10 counts.
    for (size_t at = line.find(name, from); at != std::string_view::npos;
         at = line.find(name, at + 1)) {
        const bool before = at == 0 || !IsIdent(line[at - 1]);
        const size_t end = at + name.size();
        const bool after = end >= line.size() || !IsIdent(line[end]);
        if (before && after) return at;
    }
    return std::string_view::npos;
}

// A line that declares name: "#define name", or a declaration in which
// name is followed by "(" (a function) or ends a declarator ("extern int
// name;"). Comment lines and uses inside other macros do not count.
bool Declares(std::string_view line, std::string_view name) {
    std::string_view t = Trim(line);
    if (t.empty() || t.starts_with("*") || t.starts_with("/*") || t.starts_with("//")) return false;
    if (t.starts_with("#")) {
        // Trimmed again because blanks may stand between "#" and "define", as in nested
        // conditionals.
        t = Trim(t.substr(1));
        if (!t.starts_with("define")) return false;
        t = Trim(t.substr(6));
        // The name must end here as well, so a search for PORTB does not stop at a macro called
        // PORTB0.
        return t.starts_with(name) && (t.size() == name.size() || !IsIdent(t[name.size()]));
    }
    const size_t at = FindWord(t, name);
    if (at == std::string_view::npos) return false;
    // A function's name alone at the start of a line (its type on the line
    // above) stands in the first column; an indented one is a call.
    if (at == 0 && line.find_first_not_of(" \t") != 0) return false;
    // What comes before the name must read as a type: words and stars.
    const std::string_view type = t.substr(0, at);
    // Any of these characters before the name means an expression or an argument list: in "x =
    // foo(1);" the part before foo holds "=", so the line is a use.
    if (type.find_first_of("(=,&|!<>?:+-/%") != std::string_view::npos) return false;
    if (type.starts_with("return") || type.starts_with("if ") || type.starts_with("while "))
        return false;
    const std::string_view rest = Trim(t.substr(at + name.size()));
    if (rest.starts_with("(")) return true;
    // A variable needs something before its name: "extern int count;" declares it, while a bare
    // "count;" does not.
    return at > 0 && (rest.starts_with(";") || rest.starts_with("["));
}

// The documentation's inline commands read as plain words: "\c ms" as
// "ms", "\note" as "Note:".
std::string WithoutMarkup(std::string_view t) {
    std::string out;
    for (size_t i = 0; i < t.size(); ++i) {
        if (t[i] == '\\' && i + 2 < t.size() &&
            std::string_view("cepab").find(t[i + 1]) != std::string_view::npos && t[i + 2] == ' ') {
            // Together with the loop's own step this passes three characters: the backslash, the
            // letter and the blank.
            i += 2;  // the command and its blank
            continue;
        }
        if (t.substr(i).starts_with("\\note")) {
            out += "Note:";
            // "\note" has five characters; the loop's own step takes the fifth.
            i += 4;
            continue;
        }
        out.push_back(t[i]);
    }
    return out;
}

// The comment block that ends right above line i (at most one blank line
// between), its markers removed; empty when there is none.
std::string CommentAbove(const std::vector<std::string_view>& lines, size_t i) {
    // end is one past the comment's last line. The loop steps over one blank line at most, so a
    // comment further up is not taken for this declaration's.
    size_t end = i;
    while (end > 0 && Trim(lines[end - 1]).empty() && i - end < 1) --end;
    if (end == 0) return {};
    std::string_view last = Trim(lines[end - 1]);
    std::vector<std::string_view> body;
    if (last.ends_with("*/")) {
        size_t start = end - 1;
        while (start > 0 && lines[start].find("/*") == std::string_view::npos) --start;
        // The top of the file was reached without an opening marker, so there is no block to
        // quote.
        if (lines[start].find("/*") == std::string_view::npos) return {};
        for (size_t k = start; k < end; ++k) body.push_back(lines[k]);
    } else if (last.starts_with("//")) {
        size_t start = end - 1;
        while (start > 0 && Trim(lines[start - 1]).starts_with("//")) --start;
        for (size_t k = start; k < end; ++k) body.push_back(lines[k]);
    } else {
        return {};
    }
    std::string out;
    for (std::string_view l : body) {
        std::string_view t = Trim(l);
        if (t.starts_with("/**"))
            t.remove_prefix(3);
        else if (t.starts_with("/*"))
            t.remove_prefix(2);
        else if (t.starts_with("//"))
            t.remove_prefix(2);
        if (t.ends_with("*/")) t.remove_suffix(2);
        if (t.starts_with("*")) t.remove_prefix(1);
        t = Trim(t);
        if (t.starts_with("\\ingroup") || t.starts_with("\\file") || t.starts_with("\\def"))
            continue;
        // Blank lines at the start are dropped and several in a row shrink to one; an ending of
        // two newlines means that one is already there.
        if (t.empty() && (out.empty() || out.ends_with("\n\n"))) continue;
        out.append(WithoutMarkup(t));
        out.push_back('\n');
    }
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
}

// The declaring lines from line i: a macro with its continued lines, a
// declaration to its ";" or "{", a function with its type on the line above.
std::string DeclarationAt(const std::vector<std::string_view>& lines, size_t i, size_t& first) {
    // first tells the caller where the declaration begins. With the type on a line of its own the
    // comment stands above that line, not above line i.
    first = i;
    const std::string_view t = Trim(lines[i]);
    if (!t.starts_with("#") && i > 0) {
        const std::string_view above = Trim(lines[i - 1]);
        // The line above counts as the type when it is neither blank nor the end of something
        // else. For "extern void" followed by "foo(int a);" both lines are taken.
        const bool typeAbove = !above.empty() && !above.ends_with(";") && !above.ends_with("}") &&
                               !above.ends_with("*/") && !above.starts_with("#") &&
                               !above.starts_with("//") && !above.ends_with("{");
        if (typeAbove) first = i - 1;
    }
    std::string out;
    // Twelve lines at most, so a declaration whose end is not recognised cannot pull in the rest
    // of the header.
    for (size_t k = first; k < lines.size() && k < first + 12; ++k) {
        std::string_view l = lines[k];
        out.append(l);
        std::string_view lt = Trim(l);
        if (t.starts_with("#")) {
            // A macro goes on for as long as its lines end in a backslash.
            if (!lt.ends_with("\\")) break;
        } else if (k >= i && (lt.ends_with(";") || lt.find('{') != std::string_view::npos ||
                              lt.find(';') != std::string_view::npos || k + 1 >= lines.size() ||
                              Trim(lines[k + 1]).starts_with("{"))) {
            break;
        }
        out.push_back('\n');
    }
    // The body of an inline function is cut off, leaving "static inline int f(int x)". A macro
    // keeps its braces, as they are part of its replacement text.
    if (const size_t brace = out.find('{'); brace != std::string::npos && !t.starts_with("#"))
        out = std::string(Trim(out.substr(0, brace)));
    return out;
}

std::string RelativeName(const fs::path& file, std::string_view includeDir) {
    std::error_code ec;
    fs::path rel = fs::relative(file, fs::path(includeDir), ec);
    return ec ? file.string() : rel.generic_string();
}

bool IsControllerHeader(const fs::path& rel) {
    const std::string name = rel.filename().string();
    // Matches the headers named avr/io*.h other than avr/io.h itself, such as avr/iom8.h.
    return rel.parent_path() == "avr" && name.starts_with("io") && name != "io.h";
}

}  // namespace

bool FindDeclaration(std::string_view text, std::string_view name, std::string& declaration,
                     std::string& comment) {
    // A plain search first spares headers that do not contain the name the split into lines. When
    // the result is false, declaration and comment are left as they were.
    if (name.empty() || text.find(name) == std::string_view::npos) return false;
    const std::vector<std::string_view> lines = SplitLines(text);
    bool found = false;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (!Declares(lines[i], name)) continue;
        size_t first = i;
        std::string d = DeclarationAt(lines, i, first);
        std::string c = CommentAbove(lines, first);
        // A later declaration replaces the first one just when it brings a comment and the first
        // had none.
        if (!found || (comment.empty() && !c.empty())) {
            declaration = std::move(d);
            comment = std::move(c);
            found = true;
        }
        if (!comment.empty()) return true;
    }
    return found;
}

std::string ControllerHeader(std::string_view includeDir, std::string_view mcu) {
    if (mcu.empty()) return {};
    const std::string text = ReadFile(fs::path(includeDir) / "avr" / "io.h");
    // For "atmega328p" this is "__avr_atmega328p__", compared with lines in lower case too. The
    // closing underscores keep "atmega328" from matching the line of the 328P.
    const std::string want = "__avr_" + Lower(mcu) + "__";
    const std::vector<std::string_view> lines = SplitLines(text);
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string l = Lower(lines[i]);
        const size_t at = l.find(want);
        if (at == std::string::npos || l.find("defined") == std::string::npos) continue;
        // The first #include that follows names its header.
        for (size_t k = i + 1; k < lines.size() && k < i + 3; ++k) {
            // Looked for on the two lines after the condition; without a name in angle brackets
            // there, the outer search goes on.
            const size_t open = lines[k].find('<'), close = lines[k].find('>');
            if (lines[k].find("include") != std::string_view::npos &&
                open != std::string_view::npos && close != std::string_view::npos && close > open)
                return std::string(lines[k].substr(open + 1, close - open - 1));
        }
    }
    return {};
}

bool LookUpLibc(std::string_view includeDir, std::string_view mcu, std::string_view name,
                TLibcHelp& help) {
    if (name.empty() || !std::all_of(name.begin(), name.end(), IsIdent)) return false;
    std::vector<fs::path> files;
    // Put in front so that the controller's own declaration of a register comes first. It can
    // still give way to a commented one from a later header.
    if (const std::string own = ControllerHeader(includeDir, mcu); !own.empty())
        files.push_back(fs::path(includeDir) / own);
    std::vector<fs::path> others;
    std::error_code ec;
    // The error code form does not throw: a folder that is missing or cannot be opened gives no
    // entries, and the search is left with the controller's header, if there is one.
    for (fs::recursive_directory_iterator it(fs::path(includeDir), ec), end; !ec && it != end;
         it.increment(ec)) {
        if (!it->is_regular_file(ec) || it->path().extension() != ".h") continue;
        // Register headers of other controllers declare the same names with different values, so a
        // hit in one of them could be wrong for this controller.
        if (IsControllerHeader(fs::path(RelativeName(it->path(), includeDir)))) continue;
        others.push_back(it->path());
    }
    // The same answer whatever order the folder lists its files in.
    std::sort(others.begin(), others.end());
    files.insert(files.end(), others.begin(), others.end());
    bool found = false;
    for (const fs::path& f : files) {
        std::string decl, comment;
        if (!FindDeclaration(ReadFile(f), name, decl, comment)) continue;
        // The same rule as in FindDeclaration, now between headers: the first hit stays unless it
        // lacks a comment and a later one has it.
        if (!found || (help.Comment.empty() && !comment.empty())) {
            help = {RelativeName(f, includeDir), decl, comment};
            found = true;
        }
        if (!help.Comment.empty()) return true;
    }
    return found;
}
