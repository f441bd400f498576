// The menu paths that the README, the manual page and the help name
// ("Compile" > "Programmer-Port") are the program's real menus.
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>
#include <vector>

#include "app/view/tolve_app.h"
#include "docs/doc_source.h"
#include "scripted_terminal.h"
#include "tui/app/menu.h"
#include "tui/app/menu_bar.h"

namespace {

std::string WithoutTilde(std::string s) {
    std::erase(s, '~');
    return s;
}

// Every path of the menu tree, its names joined by " > ".
void CollectPaths(const TMenu& menu, const std::string& prefix, std::set<std::string>& paths) {
    for (const TMenuItem& item : menu.Items) {
        if (item.IsSeparator()) continue;
        const std::string path = prefix + WithoutTilde(item.Name);
        paths.insert(path);
        if (item.SubMenu) CollectPaths(*item.SubMenu, path + " > ", paths);
    }
}

// The quoted menu paths of a text: "A" > "B" (> "C" ...), also across lines.
std::vector<std::string> PathsNamedIn(std::string text) {
    text = std::regex_replace(text, std::regex(R"(\s+)"), " ");
    static const std::regex path(R"re("([^"]+)"((?: > "[^"]+")+))re");
    std::vector<std::string> found;
    for (std::sregex_iterator i(text.begin(), text.end(), path), end; i != end; ++i) {
        std::string joined = (*i)[1];
        const std::string rest = (*i)[2];
        static const std::regex next(R"re( > "([^"]+)")re");
        for (std::sregex_iterator j(rest.begin(), rest.end(), next); j != end; ++j)
            joined += " > " + (*j)[1].str();
        found.push_back(joined);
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
    ASSERT_TRUE(paths.contains("Compile > Microcontroller & Programmer"));
    for (const char* doc : {"README.md", "tolve.1", "doc/tolve.help"}) {
        const std::vector<std::string> named = PathsNamedIn(ReadSource(doc));
        EXPECT_FALSE(named.empty()) << doc << " names no menu";
        for (const std::string& p : named)
            EXPECT_TRUE(paths.contains(p))
                << doc << " names \"" << p << "\", no menu of the program";
    }
}

}  // namespace
