// The manual pages against the sources: every environment variable the
// programs read is in their ENVIRONMENT section, and every variable named
// there is one they read (or one the C library, the terminal library or the
// tools read on their behalf).
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "docs/doc_source.h"

namespace {

namespace fs = std::filesystem;

bool IsWordChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

size_t SkipBlanks(const std::string& s, size_t i) {
    while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
    return i;
}

struct TCall {
    std::string Callee, Argument;
};

// Every call with a string literal for its first argument:
// Callee("Argument") or Callee("Argument", ...).
std::vector<TCall> LiteralCalls(const std::string& text) {
    std::vector<TCall> calls;
    for (size_t paren = text.find('('); paren != std::string::npos;
         paren = text.find('(', paren + 1)) {
        size_t open = SkipBlanks(text, paren + 1);
        if (open >= text.size() || text[open] != '"') continue;
        const size_t close = text.find('"', open + 1);
        if (close == std::string::npos) break;
        const size_t after = SkipBlanks(text, close + 1);
        if (after >= text.size() || (text[after] != ')' && text[after] != ',')) continue;
        size_t end = paren;
        while (end > 0 && std::isspace(static_cast<unsigned char>(text[end - 1]))) --end;
        size_t begin = end;
        while (begin > 0 && IsWordChar(text[begin - 1])) --begin;
        calls.push_back({text.substr(begin, end - begin), text.substr(open + 1, close - open - 1)});
    }
    return calls;
}

// A getenv whose argument is a variable: the file has a helper that reads
// the environment for its callers.
bool HasGetenvHelper(const std::string& text) {
    for (size_t at = text.find("getenv"); at != std::string::npos;
         at = text.find("getenv", at + 1)) {
        const size_t paren = SkipBlanks(text, at + 6);
        if (paren >= text.size() || text[paren] != '(') continue;
        const size_t arg = SkipBlanks(text, paren + 1);
        if (arg < text.size() &&
            (std::isalpha(static_cast<unsigned char>(text[arg])) || text[arg] == '_'))
            return true;
    }
    return false;
}

// PATH, TOLVE_ROOT: a capital letter, then capitals, digits and underscores.
bool IsCapitalWord(const std::string& s) {
    if (s.empty() || !std::isupper(static_cast<unsigned char>(s[0]))) return false;
    for (char c : s)
        if (!std::isupper(static_cast<unsigned char>(c)) &&
            !std::isdigit(static_cast<unsigned char>(c)) && c != '_')
            return false;
    return true;
}

// What a helper's literal argument must look like to count as a variable
// name: a capital word with an underscore (TOLVE_ROOT, XDG_STATE_HOME).
bool LooksLikeVariable(const std::string& s) {
    return IsCapitalWord(s) && s.find('_') != std::string::npos;
}

// Names read through getenv("NAME"), or through a helper of the file that
// hands its argument on to getenv: then Helper("NAME") counts as well.
std::set<std::string> NamesReadIn(const std::string& text) {
    const bool helper = HasGetenvHelper(text);
    std::set<std::string> names;
    for (const TCall& c : LiteralCalls(text))
        if (c.Callee.ends_with("getenv") ||
            (helper && !c.Callee.empty() && LooksLikeVariable(c.Argument)))
            names.insert(c.Argument);
    return names;
}

struct TProgramNames {
    std::set<std::string> Tolve, TolveSim;
};

// tolve-sim is built from sim/engine; everything else is tolve's.
TProgramNames NamesReadBySources() {
    TProgramNames found;
    for (const char* dir :
         {"app", "debug", "editor", "project", "serial", "settings", "sim", "toolchain", "tools",
          "tui"}) {
        std::error_code ec;
        for (fs::recursive_directory_iterator it(fs::path(TOLVE_SOURCE_DIR) / dir, ec), end;
             !ec && it != end; it.increment(ec)) {
            const fs::path& p = it->path();
            if (p.extension() != ".cpp" && p.extension() != ".h") continue;
            const std::string rel = fs::relative(p, TOLVE_SOURCE_DIR).string();
            auto& into = rel.starts_with("sim/engine/") ? found.TolveSim : found.Tolve;
            for (const std::string& n : NamesReadIn(ReadSource(rel))) into.insert(n);
        }
    }
    return found;
}

// The names that head the .TP entries of a page's ENVIRONMENT section:
// ".B NAME", or ".BR NAME1 ", " NAME2" for several.
std::set<std::string> DocumentedNames(const std::string& page) {
    const std::string section = ManSection(page, "ENVIRONMENT");
    std::set<std::string> names;
    for (size_t tp = section.find(".TP\n"); tp != std::string::npos;
         tp = section.find(".TP\n", tp + 1)) {
        const size_t from = tp + 4, to = section.find('\n', from);
        const std::string head = section.substr(from, to == std::string::npos ? to : to - from);
        if (!head.starts_with(".B ") && !head.starts_with(".BR ")) continue;
        // The words of the head after the macro: LANG, LC_ALL but not ", ".
        std::string word;
        for (size_t i = head.find(' '); i <= head.size(); ++i) {
            if (i < head.size() && IsWordChar(head[i])) {
                word += head[i];
                continue;
            }
            if (IsCapitalWord(word)) names.insert(word);
            word.clear();
        }
    }
    return names;
}

// Named in the pages although no getenv of ours reads them: PATH is how the
// tools (avr-gcc, avrdude, make, avr-addr2line) are found when they are
// started; the locale variables are read by setlocale for the terminal's
// character set.
const std::set<std::string> ReadOnOurBehalf{"PATH", "LANG", "LC_ALL", "LC_CTYPE"};

TEST(Environment, TheScanFindsGetenvAndItsHelpers) {
    const std::set<std::string> names = NamesReadIn(
        "const char* Value(const char* n) { return std::getenv(n); }\n"
        "auto a = std::getenv( \"TOLVE_ROOT\" );\n"
        "auto b = Value(\"XDG_STATE_HOME\");\n"
        "Say(\"NOT\"); Log(\"nope\");\n");
    EXPECT_EQ(names, (std::set<std::string>{"TOLVE_ROOT", "XDG_STATE_HOME"}));
    // Without a helper in the file, a capital literal is just a text.
    EXPECT_TRUE(NamesReadIn("Show(\"TOLVE_ROOT\");").empty());
}

TEST(Environment, TheManualPageEntriesAreRead) {
    const std::string page =
        ".SH ENVIRONMENT\n.TP\n.B HOME\nThe home.\n.TP\n.BR LANG \", \" LC_ALL\nThe set.\n"
        ".B NOT_AN_ENTRY\n.SH EXIT STATUS\n.TP\n.B AFTER\n";
    EXPECT_EQ(DocumentedNames(page), (std::set<std::string>{"HOME", "LANG", "LC_ALL"}));
}

TEST(Environment, EveryVariableReadIsDocumentedAndEveryDocumentedOneIsRead) {
    const TProgramNames read = NamesReadBySources();
    ASSERT_TRUE(read.Tolve.contains("TOLVE_ROOT")) << "the sources were not found";
    ASSERT_TRUE(read.TolveSim.contains("TOLVE_SIM_VERBOSE"))
        << "tolve-sim's sources were not found";
    const struct {
        const char* Page;
        const std::set<std::string>& Read;
    } pages[] = {{"tolve.1", read.Tolve}, {"sim/tolve-sim.1", read.TolveSim}};
    for (const auto& p : pages) {
        const std::set<std::string> documented = DocumentedNames(ReadSource(p.Page));
        for (const std::string& n : p.Read)
            EXPECT_TRUE(documented.contains(n)) << n << " is read but not in " << p.Page;
        for (const std::string& n : documented)
            EXPECT_TRUE(p.Read.contains(n) || ReadOnOurBehalf.contains(n))
                << n << " is in " << p.Page << " but nothing reads it";
    }
}

}  // namespace
