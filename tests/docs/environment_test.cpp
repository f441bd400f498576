// The manual pages against the sources: every environment variable the
// programs read is in their ENVIRONMENT section, and every variable named
// there is one they read (or one the C library, the terminal library or the
// tools read on their behalf).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <string>

#include "docs/doc_source.h"

namespace {

namespace fs = std::filesystem;

// Names read through getenv("NAME"), or through a helper of the file that
// hands its argument on to getenv: then Helper("NAME") counts as well.
std::set<std::string> NamesReadIn(const std::string& text) {
    static const std::regex direct(R"re(getenv\s*\(\s*"([A-Za-z_][A-Za-z0-9_]*)"\s*\))re");
    static const std::regex byHelper(R"re(getenv\s*\(\s*[A-Za-z_])re");
    static const std::regex helperCall(
        R"re(\b[A-Za-z_]\w*\s*\(\s*"([A-Z][A-Z0-9]*_[A-Z0-9_]+)"\s*\))re");
    std::set<std::string> names;
    for (std::sregex_iterator i(text.begin(), text.end(), direct), end; i != end; ++i)
        names.insert((*i)[1]);
    if (std::regex_search(text, byHelper))
        for (std::sregex_iterator i(text.begin(), text.end(), helperCall), end; i != end; ++i)
            names.insert((*i)[1]);
    return names;
}

struct TProgramNames {
    std::set<std::string> Tolve, TolveSim;
};

// tolve-sim is built from sim/engine; everything else is tolve's.
TProgramNames NamesReadBySources() {
    TProgramNames found;
    for (const char* dir :
         {"app", "editor", "serial", "settings", "sim", "toolchain", "tools", "tui"}) {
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
    static const std::regex entry(R"re(\.TP\n\.BR? ([^\n]*)\n)re");
    static const std::regex name(R"re(\b[A-Z][A-Z0-9_]*\b)re");
    std::set<std::string> names;
    for (std::sregex_iterator i(section.begin(), section.end(), entry), end; i != end; ++i) {
        const std::string head = (*i)[1];
        for (std::sregex_iterator j(head.begin(), head.end(), name); j != end; ++j)
            names.insert(j->str());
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
