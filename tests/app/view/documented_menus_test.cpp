// The menu paths that the README, the manual page and the help name
// ("Compile" > "Programmer-Port") are the program's real menus.
#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <string>
#include <vector>

#include "app/view/tolve_app.h"
#include "docs/doc_source.h"
#include "scripted_terminal.h"
#include "tui/app/menu.h"
#include "tui/app/menu_bar.h"

namespace {

// Item names carry tildes that the documents do not write: "~F~uses" becomes "Fuses". The text is
// taken by value, so the menu itself stays as it is.
std::string WithoutTilde(std::string s) {
    std::erase(s, '~');
    return s;
}

// Every path of the menu tree, its names joined by " > ".
void CollectPaths(const TMenu& menu, const std::string& prefix, std::set<std::string>& paths) {
    for (const TMenuItem& item : menu.Items) {
        if (item.IsSeparator()) continue;
        const std::string path = prefix + WithoutTilde(item.Name);
        // A submenu is entered under its own name as well as through its items, so "Compile" and
        // "Compile > Fuses" are both paths.
        paths.insert(path);
        if (item.SubMenu) CollectPaths(*item.SubMenu, path + " > ", paths);
    }
}

// The quoted menu paths of a text: "A" > "B" (> "C" ...), also across lines.
std::vector<std::string> PathsNamedIn(const std::string& raw) {
    // Each run of white space becomes one blank, so a path broken after its ">" still matches the
    // separator.
    std::string text;
    for (char c : raw) {
        const bool blank = std::isspace(static_cast<unsigned char>(c)) != 0;
        if (!blank)
            text += c;
        else if (!text.empty() && text.back() != ' ')
            text += ' ';
    }
    const std::string sep = "\" > \"";
    std::vector<std::string> found;
    // Here at is the closing quote of the first name. In "A" > "B" it is 2, the opening quote is
    // found at 0, and the name between them is A. The test for at > 0 keeps at - 1 from wrapping
    // around.
    for (size_t at = text.find(sep); at != std::string::npos && at > 0; at = text.find(sep, at)) {
        const size_t open = text.rfind('"', at - 1);
        if (open == std::string::npos) break;
        std::string path = text.substr(open + 1, at - open - 1);
        while (text.compare(at, sep.size(), sep) == 0) {
            const size_t start = at + sep.size(), close = text.find('"', start);
            if (close == std::string::npos) return found;
            path += " > " + text.substr(start, close - start);
            // Moves to the closing quote of the name just added, where a further separator would
            // start; this is how "C" joins "A > B".
            at = close;
        }
        found.push_back(path);
    }
    return found;
}

TEST(DocumentedMenus, PathsAreFoundAcrossLines) {
    EXPECT_EQ(PathsNamedIn("choose \"Compile\" >\n  \"Fuses\", then \"A\" > \"B\" > \"C\"."),
              (std::vector<std::string>{"Compile > Fuses", "A > B > C"}));
}

TEST(DocumentedMenus, EveryMenuPathTheDocumentsNameIsInTheMenuBar) {
    TScriptedTerminal term;
    term.Then([](TScriptedTerminal& t) { t.PushKey(kbEnter); });  // the about box
    TTOLVE app(term);
    ASSERT_NE(TProgram::MenuBar, nullptr);
    std::set<std::string> paths;
    CollectPaths(*TProgram::MenuBar->Menu, "", paths);
    // A path known to exist shows that the tree was really walked before the documents are
    // measured against it.
    ASSERT_TRUE(paths.contains("Compile > Microcontroller & Programmer"));
    for (const char* doc : {"README.md", "tolve.1", "doc/tolve.help"}) {
        const std::vector<std::string> named = PathsNamedIn(ReadSource(doc));
        // Without this check a document in which no path is recognised would pass, as the loop
        // below would have nothing to compare.
        EXPECT_FALSE(named.empty()) << doc << " names no menu";
        for (const std::string& p : named)
            EXPECT_TRUE(paths.contains(p))
                << doc << " names \"" << p << "\", no menu of the program";
    }
}

}  // namespace
