/*
 * Feeds argument lists to ParseCommandLine and checks the result it hands back: the action, the
 * files with their start lines, the build settings and the exact error text. Parse puts the
 * program name in front of a list and makes the call, and the tables of cases run through it one
 * row at a time. The arguments of the row in hand are put into the trace, so a failure shows which
 * row it came from. The last test checks how the usage, help and version texts begin and what they
 * must mention.
 */
#include "app/core/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using TAction = TCommandLine::TAction;

// Takes the list by value, so inserting the name that stands for argv[0] leaves the caller's table
// as it was. Unlike the argv of main, the array has no null pointer after its last element, so the
// parser has to stop at the count.
TCommandLine Parse(std::vector<const char*> args) {
    args.insert(args.begin(), "tolve");
    return ParseCommandLine(static_cast<int>(args.size()), args.data());
}

// A start line of 0 in Want means that no +N was given for that file. A given number lands between
// 1 and 2147483647: "+0" becomes 1, and a number too large for an int becomes the largest int.
struct TFileCase {
    std::vector<const char*> Args;
    std::vector<TStartFile> Want;
};

TEST(CommandLine, FilesAndTheLinesTheyStartOn) {
    const TFileCase cases[] = {
        {{}, {}},
        {{"blink.c"}, {{"blink.c", 0}}},
        {{"a.c", "b.h", "dir/c.c"}, {{"a.c", 0}, {"b.h", 0}, {"dir/c.c", 0}}},
        {{"+12", "a.c", "b.c"}, {{"a.c", 12}, {"b.c", 0}}},  // +N belongs to the next file only
        {{"a.c", "+3", "b.c"}, {{"a.c", 0}, {"b.c", 3}}},
        {{"+1", "+7", "a.c"}, {{"a.c", 7}}},  // the last one counts
        {{"+0", "a.c"}, {{"a.c", 1}}},
        {{"+99999999999999", "a.c"}, {{"a.c", 2147483647}}},
        {{"--", "-x.c", "+5"}, {{"-x.c", 0}, {"+5", 0}}},
        {{"my file.c"}, {{"my file.c", 0}}},  // one argument, one file, blanks and all
    };
    for (const TFileCase& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.Args));
        TCommandLine cl = Parse(c.Args);
        EXPECT_EQ(cl.Action, TAction::Run);
        // This has to stop the test on a mismatch, because the loop below indexes cl.Files by the
        // size of Want.
        ASSERT_EQ(cl.Files.size(), c.Want.size());
        for (size_t i = 0; i < c.Want.size(); ++i) {
            EXPECT_EQ(cl.Files[i].Name, c.Want[i].Name);
            EXPECT_EQ(cl.Files[i].Line, c.Want[i].Line);
        }
    }
}

TEST(CommandLine, HelpVersionAndMistakes) {
    // The arguments are taken from left to right and the first decisive one settles the action.
    // With "a.c --help -q" the help wins before the unknown -q is seen, while "--frobnicate
    // --help" is already an error. After "--" the same "--help" is a plain file name, so the
    // program runs.
    struct TCase {
        std::vector<const char*> Args;
        TAction Want;
        std::string Error;
    } cases[] = {
        {{"--help"}, TAction::Help, ""},
        {{"-h"}, TAction::Help, ""},
        {{"a.c", "--help", "-q"}, TAction::Help, ""},
        {{"--version"}, TAction::Version, ""},
        {{"-V"}, TAction::Version, ""},
        {{"-q"}, TAction::Error, "tolve: unknown option '-q'"},
        {{"--frobnicate", "--help"}, TAction::Error, "tolve: unknown option '--frobnicate'"},
        {{"-"}, TAction::Error, "tolve: unknown option '-'"},
        {{"+x", "a.c"}, TAction::Error, "tolve: '+x' is not a line number"},
        {{"+", "a.c"}, TAction::Error, "tolve: '+' is not a line number"},
        {{"+5"}, TAction::Error, "tolve: '+5' must be followed by a file name"},
        {{""}, TAction::Error, "tolve: an empty file name"},
        {{"--", "--help"}, TAction::Run, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.Args));
        TCommandLine cl = Parse(c.Args);
        EXPECT_EQ(cl.Action, c.Want);
        // Rows that are no mistake compare against an empty text, so an action other than Error
        // must leave no message behind.
        EXPECT_EQ(cl.Error, c.Error);
    }
}

TEST(CommandLine, BuildWithoutATerminal) {
    // In a build the one plain argument is the folder and goes to Directory, so Files stays empty.
    // An empty Directory means that none was named.
    struct TCase {
        std::vector<const char*> Args;
        std::string Directory;
        bool Compile, Flash, CompileCommands;
    } cases[] = {
        {{"--build"}, "", true, false, false},
        {{"--build", "proj"}, "proj", true, false, false},
        {{"proj", "--build"}, "proj", true, false, false},
        {{"--build", "--flash", "proj"}, "proj", true, true, false},
        {{"--flash", "--build"}, "", true, true, false},
        {{"--build", "--compile-commands", "my proj"}, "my proj", true, false, true},
        {{"--compile-commands"}, "", false, false, true},
        {{"--build", "--", "-dir"}, "-dir", true, false, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.Args));
        const TCommandLine cl = Parse(c.Args);
        // The parser's own message is printed on failure, since a wrong action here is likely to
        // be an error with a text.
        ASSERT_EQ(cl.Action, TAction::Build) << cl.Error;
        EXPECT_EQ(cl.Directory, c.Directory);
        EXPECT_EQ(cl.Compile, c.Compile);
        EXPECT_EQ(cl.Flash, c.Flash);
        EXPECT_EQ(cl.CompileCommands, c.CompileCommands);
        EXPECT_TRUE(cl.Files.empty());
    }
    // That --flash needs --build can be judged only after the last argument, because "--flash
    // --build" is accepted above. The complaint about +LINE comes before the one about a missing
    // file name: "--build +3" gets the former, while "+5" alone gets the latter.
    const struct {
        std::vector<const char*> Args;
        std::string Error;
    } wrong[] = {
        {{"--flash"}, "tolve: --flash needs --build"},
        {{"--flash", "--compile-commands"}, "tolve: --flash needs --build"},
        {{"--build", "a", "b"}, "tolve: --build takes one folder, not several"},
        {{"--build", "+3", "a"}, "tolve: +LINE does not go with --build or --compile-commands"},
        {{"--build", "+3"}, "tolve: +LINE does not go with --build or --compile-commands"},
        {{"--build", "--jobs"}, "tolve: unknown option '--jobs'"},
        {{"--build", ""}, "tolve: an empty file name"},
    };
    for (const auto& c : wrong) {
        SCOPED_TRACE(testing::PrintToString(c.Args));
        const TCommandLine cl = Parse(c.Args);
        EXPECT_EQ(cl.Action, TAction::Error);
        EXPECT_EQ(cl.Error, c.Error);
    }
}

TEST(CommandLine, TextsNameTheProgramAndItsOptions) {
    // Searching backwards from position 0 can match only at the very start, so a result of 0 means
    // the text begins with these words.
    EXPECT_EQ(UsageLine().rfind("Usage: tolve ", 0), 0u);
    EXPECT_EQ(HelpText().rfind(UsageLine() + "\n", 0), 0u);
    for (const char* option : {"--help", "--version", "+LINE", "--build", "--flash",
                               "--compile-commands", "~/.config/tolve/tolve.conf"})
        EXPECT_NE(HelpText().find(option), std::string::npos) << option;
    // Pins the major version to 0; a release numbered 1 or higher has to change this line.
    EXPECT_EQ(VersionText().rfind("tolve 0.", 0), 0u);
    EXPECT_NE(VersionText().find("GPL-3.0-or-later"), std::string::npos);
}

}  // namespace
