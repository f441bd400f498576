/*
 * Checks how project text turns into compiler and linker flags, source lists and output paths.
 * Each test parses a short settings text into a project and compares what the library derives from
 * it with exact expected values, order included. The flag tests use a made-up project folder and
 * touch no disk. The source and object tests run in a fixture that builds a small real folder tree
 * for each test and removes it afterwards.
 */
#include "project/project_flags.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

using TWords = std::vector<std::string>;

// A failed parse is recorded without stopping the test, so an empty project stands in for the
// missing value and the comparisons that follow can still run. The folder /p/lamp is what relative
// includes resolve against: ../shared/inc becomes /p/shared/inc.
TProject Project(std::string_view text) {
    TProjectLoad load = ParseProject(text, "/p/lamp", "");
    EXPECT_TRUE(load.Project) << load.Message;
    return load.Project.value_or(TProject{});
}

TEST(ProjectFlags, KeysGiveTheirFlags) {
    const struct {
        const char* Text;
        TSourceKind Kind;
        TWords Flags;
    } cases[] = {
        {"",
         TSourceKind::C,
         {"-mmcu=atmega8", "-DF_CPU=16000000UL", "-std=gnu99", "-Os", "-Wall", "-g"}},
        {"",
         TSourceKind::Cxx,
         {"-mmcu=atmega8", "-DF_CPU=16000000UL", "-std=gnu++11", "-Os", "-Wall", "-g"}},
        {"",
         TSourceKind::Asm,
         {"-mmcu=atmega8", "-DF_CPU=16000000UL", "-x", "assembler-with-cpp", "-Os", "-Wall", "-g"}},
        {"clock = 1000000\nstd = c11\noptimize = g\nwarnings = none\ndebug = no\n",
         TSourceKind::C,
         {"-mmcu=atmega8", "-DF_CPU=1000000UL", "-std=c11", "-Og"}},
        {"cxxstd = c++17\nwarnings = extra\n",
         TSourceKind::Cxx,
         {"-mmcu=atmega8", "-DF_CPU=16000000UL", "-std=c++17", "-Os", "-Wall", "-Wextra", "-g"}},
        {"debug = no\ndefines = A B=2\ninclude = include ../shared/inc\ncflags = -fshort-enums "
         "'-DS=a b'\n",
         TSourceKind::C,
         {"-mmcu=atmega8", "-DF_CPU=16000000UL", "-std=gnu99", "-Os", "-Wall", "-DA", "-DB=2",
          "-I/p/lamp/include", "-I/p/shared/inc", "-fshort-enums", "-DS=a b"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text);
        EXPECT_EQ(ProjectCompileFlags(Project(c.Text), "atmega8", c.Kind), c.Flags);
    }
    // Raw ldflags come before the -l options, although the text names libraries first.
    EXPECT_EQ(ProjectLinkFlags(Project("libraries = m printf_flt\nldflags = -Wl,-u,vfprintf\n")),
              (TWords{"-Wl,-u,vfprintf", "-lm", "-lprintf_flt"}));
}

TEST(ProjectFlags, SourceKindsAndTheirCompilers) {
    // The extension is case-sensitive, so a.S is a source and a.s is not; a bare "c" has no
    // extension at all.
    const struct {
        const char* File;
        TSourceKind Kind;
    } cases[] = {{"a.c", TSourceKind::C},   {"a.cpp", TSourceKind::Cxx}, {"a.cc", TSourceKind::Cxx},
                 {"a.S", TSourceKind::Asm}, {"a.s", TSourceKind::None},  {"a.h", TSourceKind::None},
                 {"c", TSourceKind::None}};
    for (const auto& c : cases) EXPECT_EQ(SourceKindOf(c.File), c.Kind) << c.File;
    EXPECT_EQ(CompilerOf(TSourceKind::C), "avr-gcc");
    EXPECT_EQ(CompilerOf(TSourceKind::Asm), "avr-gcc");
    EXPECT_EQ(CompilerOf(TSourceKind::Cxx), "avr-g++");
}

class ProjectTree : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp overwrites the X characters in place, so this must be a writable array.
        char name[] = "/tmp/tolve-tree-XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        Root = name;
        for (const char* file :
             {"main.c", "notes.txt", "src/a.c", "src/b.cpp", "src/c.S", "src/c.h", "src/a_test.c",
              "lib/old/x.c", "lib/lcd/lcd.cc", ".tolve-objects/src/a.c", ".git/hook.c"}) {
            // An ofstream does not create missing folders, so the parent has to exist first.
            fs::create_directories((Root / file).parent_path());
            std::ofstream(Root / file) << "\n";
        }
    }
    void TearDown() override { fs::remove_all(Root); }
    TProject At(std::string_view text) {
        TProjectLoad load = ParseProject(text, Root.string(), "");
        EXPECT_TRUE(load.Project) << load.Message;
        return load.Project.value_or(TProject{});
    }
    // Paths are returned relative to Root, because its random name would otherwise make them
    // differ on every run.
    TWords Sources(std::string_view text, std::string* problemOut = nullptr) {
        std::string problem;
        TWords files = ProjectSourceFiles(At(text), problem);
        for (std::string& f : files) f = fs::path(f).lexically_relative(Root).string();
        if (problemOut) *problemOut = problem;
        return files;
    }

    fs::path Root;
};

TEST_F(ProjectTree, SourcesAreFoundBelowTheirFolders) {
    EXPECT_EQ(Sources(""), (TWords{"lib/lcd/lcd.cc", "lib/old/x.c", "main.c", "src/a.c",
                                   "src/a_test.c", "src/b.cpp", "src/c.S"}));
    // A pattern without a folder matches at depth: *_test.c drops src/a_test.c. main.c goes too,
    // since it lies under neither src nor lib.
    EXPECT_EQ(Sources("sources = src lib\nexclude = lib/old/ *_test.c\n"),
              (TWords{"lib/lcd/lcd.cc", "src/a.c", "src/b.cpp", "src/c.S"}));
    // Naming one folder twice, with and without the slash, still lists each file once.
    EXPECT_EQ(Sources("sources = src src/\n"),
              (TWords{"src/a.c", "src/a_test.c", "src/b.cpp", "src/c.S"}));
    std::string problem;
    EXPECT_TRUE(Sources("sources = ../elsewhere\n", &problem).empty());
    EXPECT_EQ(problem, "sources folder ../elsewhere lies outside the project folder");
    EXPECT_TRUE(Sources("sources = gone\n", &problem).empty());
    EXPECT_EQ(problem, "sources folder gone is not there");
}

TEST_F(ProjectTree, ObjectsMirrorTheSourceFolders) {
    const TProject p = At("name = lamp\n");
    // Keeping the subfolder stops equal file names in different folders from sharing one object
    // file.
    EXPECT_EQ(ProjectObjectOf(p, (Root / "src/b.cpp").string()),
              (Root / ".tolve-objects/src/b.o").string());
    EXPECT_EQ(ProjectObjectOf(p, (Root / "main.c").string()),
              (Root / ".tolve-objects/main.o").string());
    EXPECT_EQ(ProjectElf(p), (Root / "lamp.elf").string());
    EXPECT_EQ(ProjectHex(p), (Root / "lamp.hex").string());
}

}  // namespace
