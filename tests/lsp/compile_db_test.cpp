/*
 * Checks how an avr-gcc build is turned into a compile database for clang. Include folders are
 * taken from the compiler's own listing, the gcc command is rewritten as a clang command, and
 * entries for a loose file or a project are gathered in a TCompileDb and written as
 * compile_commands.json. Tests that touch the disk work in a temporary folder that is removed when
 * the test ends. Some tests need an installed avr-gcc with its headers, since they look for real
 * folders.
 */
#include "lsp/compile_db.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "project/project_file.h"
#include "toolchain/project_build.h"

namespace fs = std::filesystem;

namespace {

// Owns a fresh folder for one test and removes it with all its content. Path is empty when the
// folder could not be made, so a test should assert on it before building paths from it.
struct TTempDir {
    std::string Path;
    TTempDir() {
        // mkdtemp writes the final name over the X's, so this has to be a writable array and not a
        // pointer to a literal.
        char pattern[] = "/tmp/tolve-cdb-XXXXXX";
        Path = mkdtemp(pattern) ? pattern : "";
    }
    ~TTempDir() {
        // With an error code remove_all reports trouble instead of throwing, and an exception
        // leaving a destructor would end the whole test run.
        std::error_code ec;
        fs::remove_all(Path, ec);
    }
};

// Parses with exceptions off: a missing or broken file gives a discarded value, which is no array,
// so the caller's assertion fails instead of the test throwing.
nlohmann::json ReadDb(const std::string& folder) {
    std::ifstream in(folder + "/compile_commands.json");
    std::stringstream text;
    text << in.rdbuf();
    return nlohmann::json::parse(text.str(), nullptr, false);
}

bool Has(const std::vector<std::string>& v, const std::string& s) {
    return std::find(v.begin(), v.end(), s) != v.end();
}

}  // namespace

TEST(CompileDb, IncludeFoldersFromTheCompilersListing) {
    // Only indented lines between the "<...>" heading and "End of search list." count. The quoted
    // folder, the unindented line and the folder after the end are passed over, which leaves two;
    // the second also loses its trailing blank.
    const std::vector<std::string> listing = {
        "ignoring nonexistent directory \"/usr/lib/gcc/avr/5.4.0/../../../avr/sys-include\"",
        "#include \"...\" search starts here:",
        " /quoted/only",
        "#include <...> search starts here:",
        " /usr/lib/gcc/avr/5.4.0/include",
        " /usr/lib/gcc/avr/5.4.0/include-fixed ",
        "not a folder line",
        "End of search list.",
        " /after/the/end",
    };
    const auto dirs = IncludesOfListing(listing);
    ASSERT_EQ(dirs.size(), 2u);
    EXPECT_EQ(dirs[0], "/usr/lib/gcc/avr/5.4.0/include");
    EXPECT_EQ(dirs[1], "/usr/lib/gcc/avr/5.4.0/include-fixed");
    EXPECT_TRUE(IncludesOfListing({"garbage"}).empty());
}

TEST(CompileDb, AvrGccNamesTheFolderOfAvrIo) {
    const auto dirs = AvrSystemIncludes("avr-gcc", "atmega328p");
    ASSERT_FALSE(dirs.empty());
    bool io = false;
    std::error_code ec;
    // One folder that holds avr/io.h is enough. The error code keeps an unreadable folder from
    // throwing.
    for (const std::string& d : dirs) io = io || fs::exists(fs::path(d) / "avr" / "io.h", ec);
    EXPECT_TRUE(io);
    // A compiler that cannot be started gives an empty list, not an exception.
    EXPECT_TRUE(AvrSystemIncludes("no-such-avr-gcc-here", "atmega328p").empty());
}

TEST(CompileDb, GccCommandBecomesClangs) {
    // Five of these sixteen arguments must go: the two gcc-only switches, the linker option, and
    // --param together with its value. A value left behind alone would look like an input file to
    // clang.
    const std::vector<std::string> gcc = {"avr-gcc",
                                          "-mmcu=atmega328p",
                                          "-DF_CPU=16000000UL",
                                          "-std=gnu99",
                                          "-Os",
                                          "-mcall-prologues",
                                          "-fno-tree-scev-cprop",
                                          "--param",
                                          "max-inline-insns-single=500",
                                          "-Wl,--relax",
                                          "-I/p/inc",
                                          "-Wall",
                                          "-c",
                                          "/p/main.c",
                                          "-o",
                                          "/p/main.o"};
    const auto clang = ClangArguments(gcc, {"/sys/a", "/sys/b"});
    // The target comes right after the driver's name and the system folders come last, in the
    // order given. That makes 16 - 5 + 1 + 4 = 16 arguments again.
    const std::vector<std::string> want = {"clang",
                                           "--target=avr",
                                           "-mmcu=atmega328p",
                                           "-DF_CPU=16000000UL",
                                           "-std=gnu99",
                                           "-Os",
                                           "-I/p/inc",
                                           "-Wall",
                                           "-c",
                                           "/p/main.c",
                                           "-o",
                                           "/p/main.o",
                                           "-isystem",
                                           "/sys/a",
                                           "-isystem",
                                           "/sys/b"};
    EXPECT_EQ(clang, want);
    EXPECT_EQ(ClangArguments({"avr-g++", "-c", "a.cpp"}, {})[0], "clang++");
}

TEST(CompileDb, LooseFileAndProjectEntries) {
    TTempDir dir;
    ASSERT_FALSE(dir.Path.empty());
    fs::create_directories(dir.Path + "/src");
    fs::create_directories(dir.Path + "/inc");
    // start.S is there to be left out of the project, and blink.c lies outside src, so the project
    // must not pick it up either.
    for (const char* f : {"/src/main.c", "/src/uart.c", "/src/start.S", "/blink.c"})
        std::ofstream(dir.Path + f) << "int x;\n";

    TCompileDb loose;
    std::string problem;
    ASSERT_TRUE(loose.AddFile(dir.Path + "/blink.c", McuTypOf("atmega8"), problem)) << problem;
    ASSERT_EQ(loose.Entries().size(), 1u);
    EXPECT_EQ(loose.Entries()[0].File, dir.Path + "/blink.c");
    EXPECT_EQ(loose.Entries()[0].Directory, dir.Path);
    EXPECT_TRUE(Has(loose.Entries()[0].Arguments, "-mmcu=atmega8"));
    EXPECT_TRUE(Has(loose.Entries()[0].Arguments, "-isystem"));
    // A negative type names no controller: the file is refused and the reason filled in.
    EXPECT_FALSE(loose.AddFile(dir.Path + "/blink.c", -5, problem));
    EXPECT_FALSE(problem.empty());

    TProject project;
    project.Folder = dir.Path;
    project.Name = "p";
    project.Controller = "atmega328p";
    project.Clock = 8000000;
    project.Sources = {"src"};
    project.Include = {"inc"};
    project.Defines = {"LED=5"};
    TCompileDb db;
    // Clears the refusal's text, so that a failure below prints its own reason.
    problem.clear();
    // The type passed in is atmega8 but the project names atmega328p; the arguments checked below
    // show that the project's own controller wins.
    ASSERT_TRUE(db.AddProject(project, McuTypOf("atmega8"), problem)) << problem;
    ASSERT_EQ(db.Entries().size(), 2u);  // the assembler source is not clangd's
    EXPECT_EQ(db.Entries()[0].File, dir.Path + "/src/main.c");
    EXPECT_EQ(db.Entries()[1].File, dir.Path + "/src/uart.c");
    const auto& args = db.Entries()[0].Arguments;
    // The clock of 8000000 arrives as F_CPU with the suffix UL, and the relative "inc" is joined
    // to the project's folder.
    for (const std::string& want :
         std::vector<std::string>{"--target=avr", "-mmcu=atmega328p", "-DF_CPU=8000000UL",
                                  "-DLED=5", "-I" + dir.Path + "/inc", "-std=gnu99"})
        EXPECT_TRUE(Has(args, want)) << want;

    // This folder does not exist yet, so the writer has to create it.
    const std::string out = dir.Path + "/db";
    ASSERT_TRUE(WriteCompileDb(out, db.Entries(), problem)) << problem;
    const auto json = ReadDb(out);
    ASSERT_TRUE(json.is_array());
    ASSERT_EQ(json.size(), 2u);
    EXPECT_EQ(json[1]["file"], dir.Path + "/src/uart.c");
    EXPECT_EQ(json[1]["directory"], dir.Path);
    EXPECT_EQ(json[1]["arguments"][0], "clang");
    EXPECT_FALSE(fs::exists(out + "/compile_commands.json.new"));
    // The folder it made and the file are the user's alone.
    const auto others = fs::perms::group_all | fs::perms::others_all;
    EXPECT_EQ(fs::status(out).permissions() & others, fs::perms::none);
    EXPECT_EQ(fs::status(out + "/compile_commands.json").permissions() & others, fs::perms::none);
}

TEST(CompileDb, WhereTheDatabaseGoes) {
    TTempDir dir, state;
    // A later setenv may invalidate the pointer from getenv, so the text is copied first.
    // Afterwards the pointer only tells whether the variable was set at all, which an empty copy
    // could not.
    const char* old = std::getenv("XDG_STATE_HOME");
    const std::string saved = old ? old : "";
    setenv("XDG_STATE_HOME", state.Path.c_str(), 1);
    // Starts as true, so that the false below must come from the call.
    bool own = true;
    const std::string a = CompileDbFolderFor(dir.Path + "/a", own);
    EXPECT_FALSE(own);
    EXPECT_EQ(a.rfind(state.Path + "/", 0), 0u) << a;  // never into the user's folder
    // The folder depends on the project's path alone: the same path gives the same answer, another
    // path another one.
    EXPECT_EQ(CompileDbFolderFor(dir.Path + "/a", own), a);
    EXPECT_NE(CompileDbFolderFor(dir.Path + "/b", own), a);
    // A project that has its own database keeps it.
    std::ofstream(dir.Path + "/compile_commands.json") << "[]";
    EXPECT_EQ(CompileDbFolderFor(dir.Path, own), dir.Path);
    EXPECT_TRUE(own);
    // The environment belongs to the whole process, so later tests would otherwise see the removed
    // folder.
    if (old)
        setenv("XDG_STATE_HOME", saved.c_str(), 1);
    else
        unsetenv("XDG_STATE_HOME");
}

// A plain file stands where the folder should be, so the folder cannot be made. The reason has to
// name that path.
TEST(CompileDb, WriteFailsWithAReason) {
    TTempDir dir;
    std::ofstream(dir.Path + "/file") << "x";
    std::string problem;
    EXPECT_FALSE(WriteCompileDb(dir.Path + "/file", {}, problem));
    EXPECT_NE(problem.find(dir.Path + "/file"), std::string::npos) << problem;
}
