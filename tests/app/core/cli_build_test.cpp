// The terminal-free build's own choices: which file is the front one, and
// the compile commands database it writes for other tools.
#include "app/core/cli_build.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "toolchain/build_all_plan.h"

namespace {

namespace fs = std::filesystem;

// A fresh folder for one test, removed with all its files when the object goes out of scope, also
// when an assertion ends the test early.
class TFolder {
public:
    TFolder() {
        std::string pattern = (fs::temp_directory_path() / "tolve-cli-XXXXXX").string();
        // mkdtemp writes the unique name over the X's in place, so the pattern holds the real path
        // only after this call.
        if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        Dir = pattern;
    }
    ~TFolder() {
        // The overload with an error code does not throw on file system errors, which a destructor
        // must not let out.
        std::error_code ignored;
        fs::remove_all(Dir, ignored);
    }
    void Write(const std::string& name, const std::string& text) const {
        // The temporary stream is closed at the end of the statement, so the file is complete
        // before the code under test reads it.
        std::ofstream(Dir / name, std::ios::binary) << text;
    }
    fs::path Dir;
};

// Covers main as a whole word followed by blanks and a parenthesis: "domain(" and "remain (" do
// not count, nor does a main in a header.
TEST(CliBuild, TheFrontFileIsTheOneWithMainOrTheOnlyOne) {
    const struct {
        const char* What;
        std::map<std::string, std::string> Files;
        std::string Front;  // empty: none, and a problem said
    } cases[] = {
        {"main among others",
         {{"a.c", "int a;"}, {"m.c", "int main(void) {}"}, {"z.c", "int z;"}},
         "m.c"},
        {"blanks before the parenthesis", {{"a.c", "int a;"}, {"b.c", "int main (void)"}}, "b.c"},
        {"only C file, no main", {{"lib.c", "int f(void);"}, {"x.h", "int main(void);"}}, "lib.c"},
        {"names that only end in main",
         {{"a.c", "void domain(void); int remain (void);"}, {"b.c", "int b;"}},
         ""},
        {"two mains", {{"a.c", "int main(void)"}, {"b.c", "int\tmain\t(void)"}}, ""},
        {"no C file", {{"notes.txt", "main("}}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        // A new folder for each case, so files of an earlier one cannot affect the choice.
        TFolder folder;
        for (const auto& [name, text] : c.Files) folder.Write(name, text);
        std::string problem;
        const std::string front = FindFrontFile(folder.Dir.string(), problem);
        // Either a path or a problem comes back, never both.
        if (!c.Front.empty()) {
            EXPECT_EQ(front, (folder.Dir / c.Front).string());
            EXPECT_EQ(problem, "");
        } else {
            EXPECT_EQ(front, "");
            EXPECT_NE(problem, "");
        }
    }
    // The message lists the candidates by name, so its exact text also pins their order.
    TFolder two;
    two.Write("a.c", "int main(void)");
    two.Write("b.c", "int main(void)");
    std::string problem;
    FindFrontFile(two.Dir.string(), problem);
    EXPECT_EQ(problem, "several C files in " + two.Dir.string() + " have main( in them: a.c b.c");
    FindFrontFile((two.Dir / "missing").string(), problem);
    // rfind from position 0 tests for a prefix; the reason after the colon is left open. The
    // string still held the previous message, so this also shows that it is replaced.
    EXPECT_EQ(problem.rfind("cannot read the folder " + (two.Dir / "missing").string() + ": ", 0),
              0u);
}

TEST(CliBuild, CompileCommandsAreTheBuildsArgumentsAsJson) {
    TFolder folder;
    // A quote and a backslash in a name must come out escaped.
    folder.Write("main.c", "int main(void) {}");
    folder.Write("we\"ird\\.c", "int w;");
    const std::string front = (folder.Dir / "main.c").string();
    const TBuildAllPlan plan = MakeBuildAllPlan(front, 1, 0);
    // Stops here if planning failed, as the JSON would then say nothing useful.
    ASSERT_EQ(plan.Problem, "");
    const std::string json = CompileCommandsJson(plan, "/work dir", 1, 0);
    const std::string dir = folder.Dir.string();
    // The name we"ird\.c becomes we\"ird\\.c in JSON, and each of those characters is escaped once
    // more for the C++ literal. The temporary path goes in as it is, so it must hold nothing that
    // JSON escapes.
    const std::string want =
        "[\n"
        "  {\n"
        "    \"directory\": \"/work dir\",\n"
        "    \"file\": \"" +
        dir +
        "/main.c\",\n"
        "    \"arguments\": [\"avr-gcc\", \"" +
        dir + "/main.c\", \"-c\", \"-std=c99\", \"-o\", \"" + dir +
        "/.tolve-objects/main.o\", \"-Os\", \"-mmcu=atmega8\"]\n"
        "  },\n"
        "  {\n"
        "    \"directory\": \"/work dir\",\n"
        "    \"file\": \"" +
        dir +
        "/we\\\"ird\\\\.c\",\n"
        "    \"arguments\": [\"avr-gcc\", \"" +
        dir +
        "/we\\\"ird\\\\.c\", \"-c\", \"-std=c99\", "
        "\"-o\", \"" +
        dir +
        "/.tolve-objects/we\\\"ird\\\\.o\", \"-Os\", \"-mmcu=atmega8\"]\n"
        "  }\n"
        "]\n";
    // Compares the whole text, so layout, file order and argument order are all fixed by this
    // test.
    EXPECT_EQ(json, want);
}

}  // namespace
