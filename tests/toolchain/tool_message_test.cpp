// What the message parser makes of the lines the real avr-gcc 5.4 and
// binutils 2.26 print for small broken programs built with the build's own
// command lines, and, when the tools are installed, a fresh build of each
// program to show that the tools still print lines of those kinds.
#include "toolchain/tool_message.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "toolchain/build_all_plan.h"
#include "toolchain/build_all_run.h"
#include "toolchain/build_plan.h"
#include "toolchain/output_lines.h"
#include "toolchain/real_tools.h"
#include "toolchain/tool_report.h"

namespace {

using K = TMessageKind;

// Name is the key that ties a program to its rows in BuildReports, so both must be spelled alike.
// McuTyp 0 builds for the attiny2313 and 1 for the atmega8, as the Compile lines show. Some
// sources are sized for their controller: a 1500-byte buffer against the atmega8's 1024 bytes of
// RAM gives the 476 bytes of overflow in the table.
struct TProgram {
    std::string_view Name;
    int32_t McuTyp;
    std::string_view Source;  // blink.c
    std::string_view Header;  // blink.h, when the source includes it
};

// Each built as /home/u/blink.c with linker option 0.
const TProgram Programs[] = {
    {"missing semicolon", 0, "int main(void)\n{\n    int a = 1\n    return a;\n}\n", ""},
    {"undeclared name", 0, "int main(void)\n{\n    return counter;\n}\n", ""},
    {"pointer from integer warning", 0, "int main(void)\n{\n    char *p = 5;\n    return *p;\n}\n",
     ""},
    {"missing header", 0, "#include <avr/missing.h>\nint main(void) { return 0; }\n", ""},
    {"error in an included header", 1,
     "#include <avr/io.h>\n#include \"blink.h\"\nint main(void) { return helper(); }\n",
     "int helper(void)\n{\n    return 1\n}\n"},
    {"undefined reference", 0,
     "void blink(void);\nint main(void)\n{\n    blink();\n    return 0;\n}\n", ""},
    {"text region overflow", 0,
     "#include <avr/pgmspace.h>\nconst char table[2000] PROGMEM = {1};\nchar buffer[100] = {1, 2, "
     "3};\nint main(void)\n{\n    return pgm_read_byte(&table[PINB]) + buffer[PINB];\n}\n",
     ""},
    {"data region overflow", 1,
     "#include <avr/io.h>\nchar buffer[1500] = {1, 2, 3};\nint main(void)\n{\n    return "
     "buffer[PINB];\n}\n",
     ""},
    {"zeroed data beyond the RAM", 1,
     "#include <avr/io.h>\nvolatile char buffer[1100];\nint main(void)\n{\n    buffer[PINB] = "
     "1;\n    return buffer[PORTB];\n}\n",
     ""},
    {"instruction the controller lacks", 0,
     "int main(void)\n{\n    __asm__ volatile (\"mul r16, r17\");\n    return 0;\n}\n", ""},
};

// One printed line and what the parser must read from it. Text is what remains after the place and
// the kind: "/home/u/blink.c:4:5: error: expected..." gives that file, row 4, column 5, Error and
// the text from "expected" on. Row and Column are 0 and File is empty where the line names none;
// rows of kind None leave all four blank. In BuildReports, Program must match a TProgram name and
// the rows must stand in printing order; in the other tables it is just a label for failure
// messages.
struct TPrinted {
    std::string_view Program;
    std::string_view Line;
    K Kind;
    std::string_view File;
    int Row;
    int Column;
    std::string_view Text;
};

// A macro and not a constant, because it has to join the string literal that follows it. The
// parser drops this prefix: the rows that use it expect an empty File and a Text that starts
// behind it. The linker's own path is therefore never compared with that of an installed linker.
#define LD "/usr/lib/gcc/avr/5.4.0/../../../avr/bin/ld: "

// The whole report of each program's build, in order, as the build shows it
// under a UTF-8 locale.
const TPrinted BuildReports[] = {
    {"missing semicolon", "Compile: blink.c   Target-Controller: attiny2313", K::None, "", 0, 0,
     ""},
    {"missing semicolon", "/home/u/blink.c: In function ‘main’:", K::Context, "/home/u/blink.c", 0,
     0, "In function ‘main’"},
    {"missing semicolon", "/home/u/blink.c:4:5: error: expected ‘,’ or ‘;’ before ‘return’",
     K::Error, "/home/u/blink.c", 4, 5, "expected ‘,’ or ‘;’ before ‘return’"},
    {"missing semicolon", "     return a;", K::None, "", 0, 0, ""},
    {"missing semicolon", "     ^", K::None, "", 0, 0, ""},

    {"undeclared name", "Compile: blink.c   Target-Controller: attiny2313", K::None, "", 0, 0, ""},
    {"undeclared name", "/home/u/blink.c: In function ‘main’:", K::Context, "/home/u/blink.c", 0, 0,
     "In function ‘main’"},
    {"undeclared name",
     "/home/u/blink.c:3:12: error: ‘counter’ undeclared (first use in this function)", K::Error,
     "/home/u/blink.c", 3, 12, "‘counter’ undeclared (first use in this function)"},
    {"undeclared name", "     return counter;", K::None, "", 0, 0, ""},
    {"undeclared name", "            ^", K::None, "", 0, 0, ""},
    {"undeclared name",
     "/home/u/blink.c:3:12: note: each undeclared identifier is reported only once for each "
     "function it appears in",
     K::Note, "/home/u/blink.c", 3, 12,
     "each undeclared identifier is reported only once for each function it appears in"},

    {"pointer from integer warning", "Compile: blink.c   Target-Controller: attiny2313", K::None,
     "", 0, 0, ""},
    {"pointer from integer warning", "/home/u/blink.c: In function ‘main’:", K::Context,
     "/home/u/blink.c", 0, 0, "In function ‘main’"},
    {"pointer from integer warning",
     "/home/u/blink.c:3:15: warning: initialization makes pointer from integer without a cast "
     "[-Wint-conversion]",
     K::Warning, "/home/u/blink.c", 3, 15,
     "initialization makes pointer from integer without a cast [-Wint-conversion]"},
    {"pointer from integer warning", "     char *p = 5;", K::None, "", 0, 0, ""},
    {"pointer from integer warning", "               ^", K::None, "", 0, 0, ""},
    {"pointer from integer warning", "Generate .elf file from: blink.o", K::None, "", 0, 0, ""},
    {"pointer from integer warning", "Generate .hex file from: blink.elf", K::None, "", 0, 0, ""},
    {"pointer from integer warning", "----------------", K::None, "", 0, 0, ""},
    {"pointer from integer warning", "AVR Memory Usage", K::None, "", 0, 0, ""},
    {"pointer from integer warning", "----------------", K::None, "", 0, 0, ""},
    {"pointer from integer warning", "Device: attiny2313", K::None, "", 0, 0, ""},
    {"pointer from integer warning", "", K::None, "", 0, 0, ""},
    {"pointer from integer warning", "Program:      68 bytes (3.3% Full)", K::None, "", 0, 0, ""},
    {"pointer from integer warning", "(.text + .data + .bootloader)", K::None, "", 0, 0, ""},
    {"pointer from integer warning", "", K::None, "", 0, 0, ""},
    {"pointer from integer warning", "Data:          0 bytes (0.0% Full)", K::None, "", 0, 0, ""},
    {"pointer from integer warning", "(.data + .bss + .noinit)", K::None, "", 0, 0, ""},

    {"missing header", "Compile: blink.c   Target-Controller: attiny2313", K::None, "", 0, 0, ""},
    {"missing header",
     "/home/u/blink.c:1:25: fatal error: avr/missing.h: No such file or directory", K::Error,
     "/home/u/blink.c", 1, 25, "avr/missing.h: No such file or directory"},
    {"missing header", "compilation terminated.", K::None, "", 0, 0, ""},

    {"error in an included header", "Compile: blink.c   Target-Controller: atmega8", K::None, "", 0,
     0, ""},
    {"error in an included header", "In file included from /home/u/blink.c:2:0:", K::Context,
     "/home/u/blink.c", 2, 0, "In file included from"},
    {"error in an included header", "/home/u/blink.h: In function ‘helper’:", K::Context,
     "/home/u/blink.h", 0, 0, "In function ‘helper’"},
    {"error in an included header", "/home/u/blink.h:4:1: error: expected ‘;’ before ‘}’ token",
     K::Error, "/home/u/blink.h", 4, 1, "expected ‘;’ before ‘}’ token"},
    {"error in an included header", " }", K::None, "", 0, 0, ""},
    {"error in an included header", " ^", K::None, "", 0, 0, ""},

    {"undefined reference", "Compile: blink.c   Target-Controller: attiny2313", K::None, "", 0, 0,
     ""},
    {"undefined reference", "Generate .elf file from: blink.o", K::None, "", 0, 0, ""},
    {"undefined reference", "/home/u/.tolve-objects/blink.o: In function `main':", K::Context,
     "/home/u/.tolve-objects/blink.o", 0, 0, "In function `main'"},
    {"undefined reference", "blink.c:(.text.startup+0x0): undefined reference to `blink'", K::Error,
     "blink.c", 0, 0, "undefined reference to `blink'"},
    {"undefined reference", "collect2: error: ld returned 1 exit status", K::Error, "", 0, 0,
     "ld returned 1 exit status"},

    {"text region overflow", "Compile: blink.c   Target-Controller: attiny2313", K::None, "", 0, 0,
     ""},
    {"text region overflow", "Generate .elf file from: blink.o", K::None, "", 0, 0, ""},
    {"text region overflow", LD "/home/u/blink.elf section `.text' will not fit in region `text'",
     K::Error, "", 0, 0, "/home/u/blink.elf section `.text' will not fit in region `text'"},
    {"text region overflow", LD "region `text' overflowed by 162 bytes", K::Error, "", 0, 0,
     "region `text' overflowed by 162 bytes"},
    {"text region overflow", "collect2: error: ld returned 1 exit status", K::Error, "", 0, 0,
     "ld returned 1 exit status"},

    {"data region overflow", "Compile: blink.c   Target-Controller: atmega8", K::None, "", 0, 0,
     ""},
    {"data region overflow", "Generate .elf file from: blink.o", K::None, "", 0, 0, ""},
    {"data region overflow", LD "/home/u/blink.elf section `.data' will not fit in region `data'",
     K::Error, "", 0, 0, "/home/u/blink.elf section `.data' will not fit in region `data'"},
    {"data region overflow", LD "region `data' overflowed by 476 bytes", K::Error, "", 0, 0,
     "region `data' overflowed by 476 bytes"},
    {"data region overflow", "collect2: error: ld returned 1 exit status", K::Error, "", 0, 0,
     "ld returned 1 exit status"},

    {"zeroed data beyond the RAM", "Compile: blink.c   Target-Controller: atmega8", K::None, "", 0,
     0, ""},
    {"zeroed data beyond the RAM", "Generate .elf file from: blink.o", K::None, "", 0, 0, ""},
    {"zeroed data beyond the RAM",
     LD "address 0x8004ac of /home/u/blink.elf section `.bss' is not within region `data'",
     K::Error, "", 0, 0,
     "address 0x8004ac of /home/u/blink.elf section `.bss' is not within region `data'"},
    {"zeroed data beyond the RAM",
     LD "address 0x8004ac of /home/u/blink.elf section `.bss' is not within region `data'",
     K::Error, "", 0, 0,
     "address 0x8004ac of /home/u/blink.elf section `.bss' is not within region `data'"},
    {"zeroed data beyond the RAM", "collect2: error: ld returned 1 exit status", K::Error, "", 0, 0,
     "ld returned 1 exit status"},

    {"instruction the controller lacks", "Compile: blink.c   Target-Controller: attiny2313",
     K::None, "", 0, 0, ""},
    {"instruction the controller lacks", "/tmp/ccwDhKQD.s: Assembler messages:", K::Context,
     "/tmp/ccwDhKQD.s", 0, 0, "Assembler messages"},
    {"instruction the controller lacks",
     "/tmp/ccwDhKQD.s:16: Error: illegal opcode or for mcu avr25", K::Error, "/tmp/ccwDhKQD.s", 16,
     0, "illegal opcode or for mcu avr25"},
};

// What the same tools print in other settings: without a UTF-8 locale
// (plain quotes), with other options than the build's, for other mistakes,
// and avrdude's chatter, which holds no message.
const TPrinted OtherLines[] = {
    {"missing semicolon, plain quotes", "/home/u/blink.c: In function 'main':", K::Context,
     "/home/u/blink.c", 0, 0, "In function 'main'"},
    {"missing semicolon, plain quotes",
     "/home/u/blink.c:4:5: error: expected ',' or ';' before 'return'", K::Error, "/home/u/blink.c",
     4, 5, "expected ',' or ';' before 'return'"},
    {"undeclared name, plain quotes",
     "/home/u/blink.c:3:12: note: each undeclared identifier is reported only once for each "
     "function it appears in",
     K::Note, "/home/u/blink.c", 3, 12,
     "each undeclared identifier is reported only once for each function it appears in"},
    {"missing semicolon, without columns",
     "/home/u/blink.c:4: error: expected ',' or ';' before 'return'", K::Error, "/home/u/blink.c",
     4, 0, "expected ',' or ';' before 'return'"},
    {"missing semicolon, blank and colon in the directory",
     "/home/u/my projects/v1:2/blink.c: In function 'main':", K::Context,
     "/home/u/my projects/v1:2/blink.c", 0, 0, "In function 'main'"},
    {"missing semicolon, blank and colon in the directory",
     "/home/u/my projects/v1:2/blink.c:4:5: error: expected ',' or ';' before 'return'", K::Error,
     "/home/u/my projects/v1:2/blink.c", 4, 5, "expected ',' or ';' before 'return'"},
    {"undefined reference, with debug information",
     "/home/u/blink.c:4: undefined reference to `blink'", K::Error, "/home/u/blink.c", 4, 0,
     "undefined reference to `blink'"},
    {"missing library", LD "cannot find -lnosuchlib", K::Error, "", 0, 0,
     "cannot find -lnosuchlib"},
    {"missing object file", "avr-gcc: error: /home/u/gone.o: No such file or directory", K::Error,
     "", 0, 0, "/home/u/gone.o: No such file or directory"},
    {"missing object file", "avr-gcc: fatal error: no input files", K::Error, "", 0, 0,
     "no input files"},
    {"warning in a nested header", "In file included from /home/u/blink.h:1:0,", K::Context,
     "/home/u/blink.h", 1, 0, "In file included from"},
    {"warning in a nested header", "                 from /home/u/blink.c:1:", K::Context,
     "/home/u/blink.c", 1, 0, "In file included from"},
    {"warning in a nested header",
     "/home/u/inner.h:1:2: warning: #warning \"inner header warns\" [-Wcpp]", K::Warning,
     "/home/u/inner.h", 1, 2, "#warning \"inner header warns\" [-Wcpp]"},
    {"warning in a nested header", " #warning \"inner header warns\"", K::None, "", 0, 0, ""},
    {"multiple definition", "a.o:(.data+0x0): multiple definition of `x'", K::Error, "a.o", 0, 0,
     "multiple definition of `x'"},
    {"multiple definition", "/home/u/blink.o:(.data+0x0): first defined here", K::Note,
     "/home/u/blink.o", 0, 0, "first defined here"},
    {"unused function warning with -Wall",
     "/home/u/blink.c:1:12: warning: 'unused' defined but not used [-Wunused-function]", K::Warning,
     "/home/u/blink.c", 1, 12, "'unused' defined but not used [-Wunused-function]"},
    {"avrdude without a programmer",
     "avrdude error: cannot find USB device with vid=0x16c0 pid=0x5dc vendor='www.fischl.de' "
     "product='USBasp'",
     K::None, "", 0, 0, ""},
    {"avrdude without a programmer",
     "avrdude error: unable to open programmer usbasp on port /dev/ttyS0", K::None, "", 0, 0, ""},
    {"avrdude without a programmer", "avrdude OS error: /dev/nonexist: No such file or directory",
     K::None, "", 0, 0, ""},
    {"avrdude without a programmer", "avrdude done.  Thank you.", K::None, "", 0, 0, ""},
    {"EEPROM image of a program without EEPROM data",
     "avr-objcopy: --change-section-lma .eeprom=0x0000000000000000 never used", K::Note, "", 0, 0,
     "--change-section-lma .eeprom=0x0000000000000000 never used"},
    {"HEX file of a missing ELF file", "avr-objcopy: 'nosuch.elf': No such file", K::Error, "", 0,
     0, "'nosuch.elf': No such file"},
};

// Shapes no installed tool printed here but that a line may take: later
// linkers name themselves before every message, and lines arrive with a
// carriage return or a bare kind.
const TPrinted LineShapes[] = {
    {"later linker", "/usr/bin/ld: /home/u/blink.o: in function `main':", K::Context,
     "/home/u/blink.o", 0, 0, "in function `main'"},
    {"later linker", "/usr/bin/ld: blink.c:(.text.startup+0x2): undefined reference to `blink'",
     K::Error, "blink.c", 0, 0, "undefined reference to `blink'"},
    {"later linker", "/usr/bin/ld: /home/u/blink.c:4: undefined reference to `blink'", K::Error,
     "/home/u/blink.c", 4, 0, "undefined reference to `blink'"},
    {"later linker", "/usr/bin/ld: warning: cannot find entry symbol _start", K::Warning, "", 0, 0,
     "cannot find entry symbol _start"},
    {"section without file", "(.text+0x8): undefined reference to `f'", K::Error, "", 0, 0,
     "undefined reference to `f'"},
    {"carriage return", "blink.c:7:3: warning: unused variable 'x'\r", K::Warning, "blink.c", 7, 3,
     "unused variable 'x'"},
    {"kind without text", "blink.c:7:3: error:", K::Error, "blink.c", 7, 3, ""},
    {"echoed source that looks like a message", "  blink.c:7:3: error: in a string", K::None, "", 0,
     0, ""},
    {"file without line", "blink.c: warning: no newline at end of file", K::Warning, "blink.c", 0,
     0, "no newline at end of file"},
    {"progress line", "Generate .hex file from: blink.elf", K::None, "", 0, 0, ""},
    {"digits in a directory", "/home/u/v2:14/blink.c:9:1: error: expected '}'", K::Error,
     "/home/u/v2:14/blink.c", 9, 1, "expected '}'"},
    {"include chain without numbers", "In file included from somewhere:", K::None, "", 0, 0, ""},
    {"programmer chatter with a time", "avrdude: started at 12:30: reading fuses", K::None, "", 0,
     0, ""},
    {"linker name alone", "/usr/bin/ld: ", K::None, "", 0, 0, ""},
    {"empty line", "", K::None, "", 0, 0, ""},
};

// Reads one line by itself, with no folder or earlier line to lean on, and checks all five fields.
// They are EXPECTs, so a wrong split shows every field it upset, such as a column taken for the
// row. The trace names the row, since the callers loop over whole tables.
void ExpectParsed(const TPrinted& c) {
    SCOPED_TRACE(std::string(c.Program) + ": " + std::string(c.Line));
    const TToolMessage m = ParseToolLine(c.Line);
    EXPECT_EQ(m.Kind, c.Kind);
    EXPECT_EQ(m.File, c.File);
    EXPECT_EQ(m.Line, c.Row);
    EXPECT_EQ(m.Column, c.Column);
    EXPECT_EQ(m.Text, c.Text);
}

// Works on the stored text, so it runs without the AVR tools. The rows also fix what is not a
// place: in "blink.c:(.text.startup+0x0):" the offset lies in a section, so the file is read but
// the row stays 0.
TEST(ParseToolLine, BuildReportsOfBrokenPrograms) {
    for (const TPrinted& c : BuildReports) ExpectParsed(c);
}

// A line that continues an include chain, "from /home/u/blink.c:1:", still counts as Context with
// the same text as the chain's first line. The word error is not enough for a message: avrdude's
// "avrdude error:" lines stay None.
TEST(ParseToolLine, LinesOfOtherSettingsAndTools) {
    for (const TPrinted& c : OtherLines) ExpectParsed(c);
}

// The row and column are the last numbers before the kind, so "/home/u/v2:14/blink.c:9:1" keeps
// v2:14 in its file and gives 9 and 1. Leading blanks mark echoed source, which is None even if it
// reads like an error. An error without text is still an Error, so Kind and not Text tells whether
// there is a message.
TEST(ParseToolLine, OtherLineShapes) {
    for (const TPrinted& c : LineShapes) ExpectParsed(c);
}

// --- The same programs through the installed tools -------------------------

// Typographic quotes as plain ones, the build's directory as /home/u.
std::string Normalised(std::string text, const std::string& dir) {
    // Each round replaces the first match and searches again from the start. The test for an empty
    // dir has to come first: an empty string is found at position 0 every time, and the loop would
    // not end. Callers pass an empty dir for table text, which already says /home/u.
    for (size_t at; !dir.empty() && (at = text.find(dir)) != std::string::npos;)
        text.replace(at, dir.size(), "/home/u");
    // A typographic quote is 3 bytes in UTF-8, hence quote.size() and not 1. The opening and the
    // closing one both become a plain quote; the backquote the linker prints is left as it is,
    // because the table has it too.
    for (std::string_view quote : {"‘", "’"}) {
        for (size_t at; (at = text.find(quote)) != std::string::npos;)
            text.replace(at, quote.size(), "'");
    }
    return text;
}

// The assembler's input is a temporary file with a new name every time.
bool SameFile(std::string_view expected, const std::string& actual) {
    // The table holds one such name, /tmp/ccwDhKQD.s, from the run it was taken from. Any name
    // that starts with cc and ends in .s is accepted in its place.
    if (expected.starts_with("/tmp/cc") && expected.ends_with(".s")) {
        // The folder is left out of the comparison, as the compiler may put its temporary files
        // elsewhere than /tmp.
        const std::string name = std::filesystem::path(actual).filename().string();
        return name.starts_with("cc") && name.ends_with(".s");
    }
    return expected == actual;
}

// Builds small programs with the installed tools in a scratch folder of its own for each test. The
// tests switch LC_ALL, which belongs to the whole process and is inherited by the tools they
// start, so the fixture notes the old value and puts it back.
class RealTools : public ::testing::Test {
protected:
    void SetUp() override {
        // The macro leaves the function it stands in when it skips or fails, so it has to be
        // written here directly; in a helper it would just end the helper.
        REQUIRE_REAL_TOOL("avr-gcc");
        // Copied into a string because a later setenv may invalidate the pointer getenv returned.
        // No value means LC_ALL was not set, which differs from being set to an empty string.
        const char* locale = getenv("LC_ALL");
        OldLocale = locale ? std::optional<std::string>(locale) : std::nullopt;
    }
    void TearDown() override {
        // A variable that was not set is removed again: an empty LC_ALL would be a different
        // environment for the tests that follow.
        if (OldLocale)
            setenv("LC_ALL", OldLocale->c_str(), 1);
        else
            unsetenv("LC_ALL");
    }

    std::vector<std::string> Build(const TProgram& p) const {
        // Each stream is a temporary that closes at the end of its statement, so the text is on
        // disk before the compiler starts. Opening also empties the file, so nothing of the
        // program built before is left. A program without a header gets an empty blink.h, which
        // its source does not include.
        std::ofstream(Dir / "blink.c", std::ios::binary) << p.Source;
        std::ofstream(Dir / "blink.h", std::ios::binary) << p.Header;
        TToolReport report(MaxLines);
        // The result is not checked, because most of these programs are meant to fail; the callers
        // judge the printed lines.
        RunBuild(MakeBuildPlan((Dir / "blink.c").string(), p.McuTyp, 0), report);
        // The memory bar under a good build knows its kinds without parsing.
        std::vector<std::string> printed;
        // Leaves out lines that were added with a kind of their own. Without this the one program
        // that builds would have its Flash and RAM bars at the end, while its rows in the table
        // stop at "(.data + .bss + .noinit)", and the line counts would differ.
        for (const TReportLine& line : report.Lines())
            if (!line.Kind) printed.push_back(line.Text);
        return printed;
    }

    // Must come before Dir, which is a reference to its Path. Its destructor removes the folder
    // with whatever the builds left there.
    TScratchDir Scratch;
    const std::filesystem::path& Dir = Scratch.Path;
    std::optional<std::string> OldLocale;
};

TEST_F(RealTools, EveryLineOfEachBuildParsesToTheKindInTheTable) {
    // Under C the compiler prints plain quotes, under C.UTF-8 typographic ones. One table serves
    // both, because the quotes on either side are made plain before texts are compared.
    for (const char* locale : {"C", "C.UTF-8"}) {
        // Has to happen before Build, since the tools take over the environment when they start.
        setenv("LC_ALL", locale, 1);
        for (const TProgram& p : Programs) {
            SCOPED_TRACE(std::string(p.Name) + " under LC_ALL=" + locale);
            std::vector<const TPrinted*> expected;
            // Pointers into the static table, collected in table order, which is the order in
            // which the lines must be printed.
            for (const TPrinted& c : BuildReports)
                if (c.Program == p.Name) expected.push_back(&c);
            const std::vector<std::string> report = Build(p);
            std::string printed;
            for (const std::string& line : report) printed += line + "\n";
            // Rows and lines are paired by position, so with different counts the pairs below
            // would be meaningless or run past the end. The test stops here and shows the whole
            // report instead.
            ASSERT_EQ(report.size(), expected.size()) << printed;
            for (size_t i = 0; i < report.size(); ++i) {
                SCOPED_TRACE(report[i]);
                const TToolMessage m = ParseToolLine(report[i]);
                const TPrinted& e = *expected[i];
                EXPECT_EQ(m.Kind, e.Kind);
                // Just the printed name needs its folder replaced: the scratch folder's blink.c
                // turns into the /home/u/blink.c of the table.
                EXPECT_TRUE(SameFile(e.File, Normalised(m.File, Dir.string())));
                EXPECT_EQ(m.Line, e.Row);
                EXPECT_EQ(m.Column, e.Column);
                // Both sides go through Normalised, as the table has typographic quotes and the
                // tool may have printed plain ones. The texts hold figures, such as "overflowed by
                // 162 bytes", so a compiler that makes code of another size fails here.
                EXPECT_EQ(Normalised(m.Text, Dir.string()), Normalised(std::string(e.Text), ""));
            }
        }
    }
}

// The real make running itself in lib/ and the real compiler there: the
// error's name is lib's lcd.c, not the top folder's file of that name.
TEST_F(RealTools, ARecursiveMakeNamesTheFilesOfItsSubfolder) {
    // SetUp asked for avr-gcc alone; this test needs make as well.
    REQUIRE_REAL_TOOL("make");
    // The folder must exist first: an ofstream does not create it and would fail without a word.
    std::filesystem::create_directories(Dir / "lib");
    std::ofstream(Dir / "main.c") << "int main(void) { return 0; }\n";
    // A valid file with the same name as the broken one. If the reader missed the change of
    // folder, the error would be pinned on this one.
    std::ofstream(Dir / "lcd.c") << "int top;\n";
    // With -C, make prints the Entering and Leaving lines that the reader relies on. The tab is
    // part of the syntax: a recipe line has to start with one.
    std::ofstream(Dir / "Makefile") << "all:\n\t$(MAKE) -C lib\n";
    // Neither Makefile sets MCU, so its value has to reach make from outside. The compiler gets
    // the bare name lcd.c and prints it that way, without lib.
    std::ofstream(Dir / "lib/Makefile")
        << "lcd.o: lcd.c\n\tavr-gcc -mmcu=$(MCU) -c lcd.c -o lcd.o\n";
    // The one mistake is on the third line, which is the line number expected below.
    std::ofstream(Dir / "lib/lcd.c") << "int a;\nint b;\nint c = ;\n";
    // The quotes around make's folder names can change with the locale too. The second round
    // compiles again, because the failed compile of the first left no lcd.o.
    for (const char* locale : {"C", "C.UTF-8"}) {
        SCOPED_TRACE(locale);
        setenv("LC_ALL", locale, 1);
        const TBuildAllPlan plan = MakeBuildAllPlan((Dir / "main.c").string(), 1, 0);
        // Without make there would be no change of folder, and the checks below would say nothing
        // about it.
        ASSERT_TRUE(plan.UsesMake) << plan.Problem;
        TToolReport report(MaxLines);
        RunBuildAll(plan, report);
        std::string printed;
        std::optional<TToolMessage> error;
        for (const TReportLine& line : report.Lines()) {
            printed += line.Text + "\n";
            // Keeps the first error only. Message is what the report's reader made of the line,
            // with the folder already worked in, so the text is not parsed again here.
            if (!error && line.Message.Kind == K::Error) error = line.Message;
        }
        ASSERT_TRUE(error.has_value()) << printed;
        // The expected name ends in .c, so SameFile compares the full path exactly, lib included.
        EXPECT_TRUE(SameFile(error->File, (Dir / "lib/lcd.c").string())) << printed;
        EXPECT_EQ(error->Line, 3);
        // make adds its own lines about the failed recipe, one for each level. They must not be
        // counted as errors beside the compiler's.
        EXPECT_EQ(report.Errors(), 1u) << printed;
    }
}

// make -C lib (or -w) says where it runs the tools; the names they print
// are that folder's until make leaves it again.
TEST(TMessageReader, MakeFoldersSetWhatNamesAreRelativeTo) {
    // The rows are one conversation and their order matters. Entering /x/lib and then its sub
    // folder stacks two folders; leaving the inner one makes lcd.h /x/lib/lcd.h again, and leaving
    // the outer one makes lcd.c plain lcd.c. Absolute names stay as they are, and a slash at the
    // end of a folder is not doubled. The rows also vary make's name, its level number and the
    // three styles of quotes.
    const struct {
        std::string_view Line;
        std::string_view File;  // of the message read; empty: no message
    } Cases[] = {
        {"main.c:1:1: error: a", "main.c"},
        {"make[1]: Entering directory '/x/lib'", ""},
        {"lcd.c:3:1: error: b", "/x/lib/lcd.c"},
        {"/abs/inc.h:2:1: warning: c", "/abs/inc.h"},
        {"make[2]: Entering directory \u2018/x/lib/sub folder/\u2019", ""},
        {"w\u0142/e.c:4:2: error: d", "/x/lib/sub folder/w\u0142/e.c"},
        {"make[2]: Leaving directory \u2018/x/lib/sub folder/\u2019", ""},
        {"In file included from lcd.h:1:0,", "/x/lib/lcd.h"},
        {"gmake[1]: Leaving directory `/x/lib'", ""},
        {"lcd.c:3:1: error: e", "lcd.c"},
        {"/usr/bin/make: Entering directory '/y'", ""},
        {"a.c:1:1: error: f", "/y/a.c"},
        // Not make's, or not about a folder: read as they are.
        {"maker: Entering directory '/z'", ""},
        {"a.c:2:1: error: g", "/y/a.c"},
        {"make[1]: *** [Makefile:3: lcd.o] Error 1", ""},
        {"make: Leaving directory '/y'", ""},
        {"make: Leaving directory '/never/entered'", ""},
        {"a.c:3:1: error: h", "a.c"},
    };
    // One reader for all rows, as the folder it remembers is what is being tested.
    TMessageReader reader;
    for (const auto& c : Cases) {
        SCOPED_TRACE(c.Line);
        const TToolMessage m = reader.Read(c.Line);
        EXPECT_EQ(m.File, c.File);
        // A row without a file must give no message at all, so make's folder lines are taken in
        // silently and are never shown as errors or context.
        EXPECT_EQ(m.Kind == K::None, c.File.empty());
    }
    // Each folder entered above was left again. The extra Leaving for /never/entered met an empty
    // stack and had to change nothing.
    EXPECT_EQ(reader.Folder(), "");
}

TEST(TMessageReader, DeepNestingStillPairsEveryLeavingWithItsEntering) {
    TMessageReader reader;
    // Ten levels more than the reader keeps, so the limit is passed whatever its value.
    const size_t depth = TMessageReader::MaxDepth + 10;
    for (size_t i = 0; i < depth; ++i)
        reader.Read("make[" + std::to_string(i) + "]: Entering directory '/d" + std::to_string(i) +
                    "'");
    // The folders are /d0, /d1 and so on. The last one kept is number MaxDepth - 1; the ten deeper
    // ones are counted but not stored, so the folder stays there.
    EXPECT_EQ(reader.Folder(), "/d" + std::to_string(TMessageReader::MaxDepth - 1));
    // These ten pair off with the ten that were not stored, so the folder must not move. They name
    // /x, which was never entered: the pairing goes by count and not by name.
    for (size_t i = 0; i < 10; ++i) reader.Read("make[1]: Leaving directory '/x'");
    // Had the reader forgotten the levels beyond its limit, these leavings would have removed ten
    // stored folders and the name would begin with a shallower one.
    EXPECT_EQ(reader.Read("a.c:1:1: error: x").File,
              "/d" + std::to_string(TMessageReader::MaxDepth - 1) + "/a.c");
    // As many again as there are stored folders, which empties the stack.
    for (size_t i = 0; i < TMessageReader::MaxDepth; ++i)
        reader.Read("make[1]: Leaving directory '/x'");
    // Back outside every folder, so the name comes out as printed.
    EXPECT_EQ(reader.Read("a.c:1:1: error: x").File, "a.c");
}

}  // namespace
