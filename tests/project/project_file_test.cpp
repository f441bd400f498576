/*
 * Checks how the text of a tolve.project file becomes a TProject, how single values in it are
 * rewritten, and how the file is found on disk. The first tests hand text straight to the parser
 * with a small made-up avr/io.h, so their results do not depend on the installed avr-libc. The
 * ProjectFolders tests build a temporary directory tree for the search and for loading, and the
 * last test holds the installed header against the chip table. A load that succeeds carries a
 * Project; one that fails has none and explains itself in Message, which is why the tests assert
 * Project before using it.
 */
#include "project/project_file.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "project/chips/chips.h"

namespace fs = std::filesystem;

namespace {

// A piece of avr/io.h as avr-libc writes it.
constexpr std::string_view IoHeader =
    "#if defined (__AVR_AT94K__)\n"
    "#  include <avr/ioat94k.h>\n"
    "#elif defined (__AVR_ATmega644P__)\n"
    "#  include <avr/iom644p.h>\n"
    "#elif defined (__AVR_ATtiny85__)\n"
    "#  include <avr/iotn85.h>\n"
    "#endif\n";

// The fixed folder matters to the defaults test, which expects its last part, "blinky", as the
// project's name.
TProjectLoad Parse(std::string_view text) {
    return ParseProject(text, "/home/u/blinky", IoHeader);
}

TEST(ProjectFile, DefaultsComeFromTheFolderAndTheList) {
    // A text of nothing but a comment and a blank line is a valid project, so no key is
    // compulsory.
    const TProjectLoad load = Parse("# nothing set\n\n");
    ASSERT_TRUE(load.Project) << load.Message;
    const TProject& p = *load.Project;
    EXPECT_EQ(p.Folder, "/home/u/blinky");
    EXPECT_EQ(p.Name, "blinky");
    EXPECT_EQ(p.Clock, 16000000u);
    EXPECT_EQ(p.Std, "gnu99");
    EXPECT_EQ(p.CxxStd, "gnu++11");
    EXPECT_EQ(p.Optimize, 's');
    EXPECT_EQ(p.Warnings, TWarnings::All);
    EXPECT_TRUE(p.Debug);
    EXPECT_TRUE(p.Controller.empty());
    EXPECT_TRUE(p.Sources.empty());
    // The debug target is the setting's.
    EXPECT_TRUE(p.DebugTarget.empty());
    // A speed of 0 stands for "not set"; a file cannot ask for it, as "debugbaud = 0" is refused
    // below.
    EXPECT_EQ(p.DebugBaud, 0u);
    EXPECT_FALSE(p.DebugStart);
    EXPECT_FALSE(p.DebugLoad);
}

TEST(ProjectFile, ReadsEveryKey) {
    // The spacing varies on purpose: "clock" has no blanks around the sign and "programmer" has
    // some at both ends. The last key is unknown and must not make the load fail.
    const TProjectLoad load = Parse(
        "name = lamp\n"
        "controller = ATmega644P\n"
        "clock=8000000\n"
        "  programmer = usbasp  \n"
        "port = /dev/ttyUSB0\n"
        "baud = 57600\n"
        "std = c11\n"
        "cxxstd = gnu++17\n"
        "optimize = 2\n"
        "warnings = extra\n"
        "debug = no\n"
        "defines = LED=5 'MSG=\"hi there\"' FAST\n"
        "include = include lib/inc\n"
        "sources = src lib\n"
        "exclude = lib/old *_test.c\n"
        "libraries = m printf_flt\n"
        "cflags = -ffunction-sections \"-fstack-usage\"\n"
        "ldflags = -Wl,--gc-sections\n"
        "debugtarget = network\n"
        "debugport = /dev/ttyACM0\n"
        "debugbaud = 38400\n"
        "debugserver = localhost:4242\n"
        "debugstart = avarice --debugwire --jtag usb ':4242'\n"
        "debugload = no\n"
        "colour = blue\n");
    ASSERT_TRUE(load.Project) << load.Message;
    const TProject& p = *load.Project;
    EXPECT_EQ(p.Name, "lamp");
    // The name is stored in lower case whatever the file says, the form in which the chip table
    // spells it.
    EXPECT_EQ(p.Controller, "atmega644p");
    EXPECT_EQ(p.Clock, 8000000u);
    EXPECT_EQ(p.Programmer, "usbasp");
    EXPECT_EQ(p.Port, "/dev/ttyUSB0");
    EXPECT_EQ(p.Baud, 57600u);
    EXPECT_EQ(p.Std, "c11");
    EXPECT_EQ(p.CxxStd, "gnu++17");
    EXPECT_EQ(p.Optimize, '2');
    EXPECT_EQ(p.Warnings, TWarnings::Extra);
    EXPECT_FALSE(p.Debug);
    // Single quotes hold the blank inside one define and are then dropped, while the double quotes
    // within them stay because they belong to the value.
    EXPECT_EQ(p.Defines, (std::vector<std::string>{"LED=5", "MSG=\"hi there\"", "FAST"}));
    EXPECT_EQ(p.Include, (std::vector<std::string>{"include", "lib/inc"}));
    EXPECT_EQ(p.Sources, (std::vector<std::string>{"src", "lib"}));
    EXPECT_EQ(p.Exclude, (std::vector<std::string>{"lib/old", "*_test.c"}));
    EXPECT_EQ(p.Libraries, (std::vector<std::string>{"m", "printf_flt"}));
    EXPECT_EQ(p.CFlags, (std::vector<std::string>{"-ffunction-sections", "-fstack-usage"}));
    EXPECT_EQ(p.LdFlags, (std::vector<std::string>{"-Wl,--gc-sections"}));
    EXPECT_EQ(p.DebugTarget, "network");
    EXPECT_EQ(p.DebugPort, "/dev/ttyACM0");
    EXPECT_EQ(p.DebugBaud, 38400u);
    EXPECT_EQ(p.DebugServer, "localhost:4242");
    // The command is kept as separate words with the quotes already removed, so ':4242' arrives as
    // :4242.
    EXPECT_EQ(p.DebugStart,
              (std::vector<std::string>{"avarice", "--debugwire", "--jtag", "usb", ":4242"}));
    EXPECT_EQ(p.DebugLoad, false);
}

TEST(ProjectFile, AWrongLineIsOneMessageNamingIt) {
    // The messages are compared whole, so a change of wording in the parser must be made here too.
    // The atmega644 case is refused because IoHeader names just the ATmega644P: part of a name
    // does not count.
    const struct {
        const char* Line;
        const char* Message;
    } cases[] = {
        {"optimize = 4", "tolve.project:2: optimize must be one of 0 1 2 3 s g, not 4"},
        {"warnings = some", "tolve.project:2: warnings must be one of none all extra, not some"},
        {"debug = 1", "tolve.project:2: debug must be yes or no, not 1"},
        {"clock = 16MHz",
         "tolve.project:2: clock must be a number of Hz (like 16000000), not \"16MHz\""},
        {"clock = 0", "tolve.project:2: clock must be a number of Hz (like 16000000), not \"0\""},
        {"controller = atmega9999",
         "tolve.project:2: controller \"atmega9999\" is no controller avr-libc knows"},
        {"controller = atmega644",
         "tolve.project:2: controller \"atmega644\" is no controller "
         "avr-libc knows"},
        {"name = ../x", "tolve.project:2: name must be a file name without '/', not \"../x\""},
        {"name =", "tolve.project:2: name must be a file name without '/', not \"\""},
        {"programmer = -U flash",
         "tolve.project:2: programmer must be an avrdude programmer id, "
         "not \"-U flash\""},
        {"port = ttyUSB0",
         "tolve.project:2: port must be a device path like /dev/ttyUSB0 or usb, not \"ttyUSB0\""},
        {"baud = fast", "tolve.project:2: baud must be a speed like 115200, not \"fast\""},
        {"std = c99x", "tolve.project:2: std must be a C standard like gnu99 or c11, not \"c99x\""},
        {"cxxstd = gnu99",
         "tolve.project:2: cxxstd must be a C++ standard like gnu++11, not \"gnu99\""},
        {"defines = 1X=2", "tolve.project:2: defines must be NAME or NAME=VALUE, not \"1X=2\""},
        {"libraries = -lm",
         "tolve.project:2: libraries must be names like m (for -lm), not \"-lm\""},
        {"include = -Iinc", "tolve.project:2: include names folders, not options like \"-Iinc\""},
        {"ldflags = -Wl,'a", "tolve.project:2: ldflags: a ' is not closed"},
        {"just words", "tolve.project:2: expected key = value, not \"just words\""},
        {"= 5", "tolve.project:2: expected key = value, not \"= 5\""},
        {"cflags = -O1", "tolve.project:2: cflags is set twice (first on line 1)"},
        {"debugtarget = board",
         "tolve.project:2: debugtarget must be one of simulator serial network, not \"board\""},
        {"debugport = |sh",
         "tolve.project:2: debugport must be a device path like /dev/ttyACM0, "
         "not \"|sh\""},
        {"debugbaud = 0", "tolve.project:2: debugbaud must be a speed like 115200, not \"0\""},
        {"debugserver = 4242",
         "tolve.project:2: debugserver must be HOST:PORT like localhost:4242, not \"4242\""},
        {"debugserver = |nc x:1",
         "tolve.project:2: debugserver must be HOST:PORT like localhost:4242, not \"|nc x:1\""},
        {"debugstart = avarice \"", "tolve.project:2: debugstart: a \" is not closed"},
        {"debugload = 1", "tolve.project:2: debugload must be yes or no, not 1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Line);
        const TProjectLoad load = Parse(std::string("cflags = -O2\n") + c.Line + "\nstd = c11\n");
        EXPECT_FALSE(load.Project);
        EXPECT_EQ(load.Message, c.Message);
    }
}

TEST(ProjectFile, ControllersAreTheFourAndThoseWithAnIoHeader) {
    // These four are accepted with an empty header, so they do not depend on what avr-libc lists.
    for (const char* mcu : {"attiny2313", "atmega8", "atmega168", "atmega328p"})
        EXPECT_TRUE(KnownController("", mcu)) << mcu;
    EXPECT_TRUE(KnownController(IoHeader, "attiny85"));
    EXPECT_TRUE(KnownController(IoHeader, "ATtiny85"));
    // A prefix of a known name is no name.
    EXPECT_FALSE(KnownController(IoHeader, "attiny8"));
    // An empty name and one with an option behind it are refused even though the header is there:
    // the whole text has to be a controller's name.
    EXPECT_FALSE(KnownController(IoHeader, ""));
    EXPECT_FALSE(KnownController(IoHeader, "attiny85 -v"));
}

TEST(ProjectFile, SplitsWordsAsAShellDoes) {
    // Quotes join what touches them, so x'y z'w is the one word "xy zw". A backslash escapes
    // within double quotes but is an ordinary character within single ones. '' gives an empty word
    // rather than none, and $( ) and backticks are plain text that nothing expands.
    const struct {
        const char* Text;
        std::vector<std::string> Words;
    } cases[] = {
        {"", {}},
        {"  a   b\tc ", {"a", "b", "c"}},
        {"'a b' \"c d\"", {"a b", "c d"}},
        {"x'y z'w", {"xy zw"}},
        {"\"a\\\"b\" 'a\\b'", {"a\"b", "a\\b"}},
        {"a\\ b", {"a b"}},
        {"'' x", {"", "x"}},
        {"$(rm -rf ~) `id`", {"$(rm", "-rf", "~)", "`id`"}},
    };
    for (const auto& c : cases) {
        std::string problem;
        const auto words = SplitWords(c.Text, problem);
        ASSERT_TRUE(words) << c.Text;
        EXPECT_EQ(*words, c.Words) << c.Text;
        // JoinWords must quote so that splitting gives back the same words, including the empty
        // one and those with blanks, quotes or backslashes.
        EXPECT_EQ(SplitWords(JoinWords(c.Words), problem), c.Words) << c.Text;
    }
    std::string problem;
    // An open quote yields no words at all, and the reason goes into problem. The parser's
    // messages for ldflags and debugstart end in the same words.
    EXPECT_FALSE(SplitWords("a \"b", problem));
    EXPECT_EQ(problem, "a \" is not closed");
}

TEST(ProjectFile, RewriteKeepsCommentsAndUnknownKeys) {
    const std::string text =
        "# my lamp\n"
        "controller = atmega8\n"
        "  # the crystal on the board\n"
        "clock = 8000000\n"
        "colour = blue\n";
    // Just the value's line changes. The comments, the order and the unknown key "colour" come
    // through as they were.
    EXPECT_EQ(SetProjectValue(text, "clock", "16000000"),
              "# my lamp\n"
              "controller = atmega8\n"
              "  # the crystal on the board\n"
              "clock = 16000000\n"
              "colour = blue\n");
    EXPECT_EQ(SetProjectValue(text, "optimize", "2"), text + "optimize = 2\n");
    // An empty value takes the whole line out instead of leaving "controller =" behind. The
    // comment lines around it stay.
    EXPECT_EQ(SetProjectValue(text, "controller", ""),
              "# my lamp\n"
              "  # the crystal on the board\n"
              "clock = 8000000\n"
              "colour = blue\n");
    // A last line without a newline stays so; an added key starts a line.
    EXPECT_EQ(SetProjectValue("a = 1", "a", "2"), "a = 2");
    EXPECT_EQ(SetProjectValue("a = 1", "b", "2"), "a = 1\nb = 2\n");
    // A comment that looks like a key is not one.
    EXPECT_EQ(SetProjectValue("# clock = 1\n", "clock", "2"), "# clock = 1\nclock = 2\n");
}

// Gives each test a fresh directory tree of its own, so a project file written by one test cannot
// be found by another.
class ProjectFolders : public ::testing::Test {
protected:
    void SetUp() override {
        // An array and not a pointer to a literal, because mkdtemp writes the name it chose over
        // the X's.
        char name[] = "/tmp/tolve-project-XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        Root = name;
        fs::create_directories(Root / "home/u/lamp/src/deep");
        fs::create_directories(Root / "home/u/other");
        fs::create_directories(Root / "outside");
    }
    void TearDown() override { fs::remove_all(Root); }
    // The temporary stream is closed at the end of the statement, so the next line of a test
    // already finds the text on disk. It creates no folders: the parent must come from SetUp.
    void Write(const fs::path& file, const std::string& text) { std::ofstream(file) << text; }

    fs::path Root;
};

TEST_F(ProjectFolders, FindsTheNearestProjectUpToHome) {
    const std::string home = (Root / "home/u").string();
    // main.c itself is not created; the search starts from its path alone.
    const std::string front = (Root / "home/u/lamp/src/deep/main.c").string();
    // The writes below build on one another, so their order matters. With no project file yet the
    // answer is an empty string; then one appears in lamp, and then a nearer one in lamp/src,
    // which must win.
    EXPECT_EQ(FindProject(front, home), "");
    Write(Root / "home/u/lamp/tolve.project", "");
    EXPECT_EQ(FindProject(front, home), (Root / "home/u/lamp").string());
    Write(Root / "home/u/lamp/src/tolve.project", "");
    EXPECT_EQ(FindProject(front, home), (Root / "home/u/lamp/src").string());
    // Above home is not looked at; home itself is.
    Write(Root / "tolve.project", "");
    // The file just written lies above home, so a search that starts below home must stop before
    // reaching it. The last check of this test finds that same file from outside.
    EXPECT_EQ(FindProject((Root / "home/u/other/a.c").string(), home), "");
    Write(Root / "home/u/tolve.project", "");
    EXPECT_EQ(FindProject((Root / "home/u/other/a.c").string(), home), home);
    // Outside home the search goes up to the root.
    EXPECT_EQ(FindProject((Root / "outside/a.c").string(), home), Root.string());
}

TEST_F(ProjectFolders, LoadReadsTheFileAndSaysWhatIsWrong) {
    const std::string folder = (Root / "home/u/lamp").string();
    const TProjectLoad none = LoadProject(folder);
    EXPECT_FALSE(none.Project);
    EXPECT_NE(none.Message.find("there is no"), std::string::npos) << none.Message;
    Write(Root / "home/u/lamp/tolve.project", "optimize = 3\n");
    // The slash at the end must not count: Folder comes back without it, and Name is "lamp" and
    // not empty.
    const TProjectLoad good = LoadProject(folder + "/");
    ASSERT_TRUE(good.Project) << good.Message;
    EXPECT_EQ(good.Project->Folder, folder);
    EXPECT_EQ(good.Project->Name, "lamp");
    EXPECT_EQ(good.Project->Optimize, '3');
    EXPECT_TRUE(InProject(*good.Project, folder + "/src/deep/main.c"));
    // "lamp-old" begins with the same letters as the project's folder but is another one, so
    // comparing the start of the text is not enough; the match has to end at a slash.
    EXPECT_FALSE(InProject(*good.Project, folder + "-old/main.c"));
    EXPECT_FALSE(InProject(*good.Project, (Root / "home/u/other/a.c").string()));
}

TEST_F(ProjectFolders, ControllersFromTheInstalledLibrary) {
    if (!fs::exists(fs::path(LibcIncludeDir) / "avr/io.h")) {
        // On a developer's machine a missing avr-libc skips the test, but with CI set to "true" it
        // fails, so the test cannot drop out there unnoticed. getenv gives null for an unset
        // variable, hence the check of ci first.
        const char* ci = getenv("CI");
        if (ci && std::string_view(ci) == "true") FAIL() << "avr-libc is not installed";
        GTEST_SKIP() << "avr-libc is not installed";
    }
    // attiny85 is not one of the four accepted without a header, so this load succeeds through the
    // installed library.
    Write(Root / "home/u/lamp/tolve.project", "controller = attiny85\n");
    const TProjectLoad load = LoadProject((Root / "home/u/lamp").string());
    ASSERT_TRUE(load.Project) << load.Message;
    EXPECT_EQ(load.Project->Controller, "attiny85");
}

}  // namespace

namespace {

std::string InstalledIoHeader() {
    std::ifstream f(std::string(LibcIncludeDir) + "/avr/io.h");
    // A file that cannot be opened gives an empty string, which the test below catches before it
    // parses anything.
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

TEST(ProjectFile, AnyChipThatCanBeChosenIsAControllerAndNoOtherIs) {
    const std::string io = InstalledIoHeader();
    ASSERT_FALSE(io.empty()) << "avr-libc's avr/io.h";
    for (const char* mcu : {"atmega2560", "ATmega328", "attiny85", "atmega328p"}) {
        const TProjectLoad load =
            ParseProject(std::string("\ncontroller = ") + mcu + "\n", "/p", io);
        ASSERT_TRUE(load.Project) << load.Message;
        EXPECT_EQ(load.Project->Controller, FindChip(mcu)->Mmcu);
    }
    EXPECT_EQ(ParseProject("\ncontroller = atmega9999\n", "/p", io).Message,
              "tolve.project:2: controller \"atmega9999\" is no controller avr-libc knows");
    const TChip* off = nullptr;
    // Keeps the last unavailable chip of the table; any would do, as the expected message is built
    // from its own name and reason.
    for (const TChip& c : Chips())
        if (!c.Available()) off = &c;
    ASSERT_NE(off, nullptr) << "the tool chain lists chips it cannot build for";
    const TProjectLoad refused =
        ParseProject(std::string("controller = ") + off->Mmcu + "\n", "/p", io);
    EXPECT_FALSE(refused.Project);
    EXPECT_EQ(refused.Message, std::string("tolve.project:1: controller \"") + off->Mmcu +
                                   "\" cannot be chosen: " + off->Unavailable);
}

}  // namespace
