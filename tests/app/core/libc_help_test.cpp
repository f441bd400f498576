// Help on avr-libc's names, read from the installed headers (avr-libc is
// installed with the tool chain; in CI these must run).
#include "app/core/libc_help.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace {

// One readable header, avr/io.h, stands for the whole library.
bool HaveAvrLibc() {
    return access((std::string(AvrLibcIncludeDir) + "/avr/io.h").c_str(), R_OK) == 0;
}

// This has to be a macro: FAIL and GTEST_SKIP return from the function they stand in, so inside a
// helper function they would leave only the helper and the test would go on. The do-while makes it
// one statement that takes a semicolon.
#define NEED_AVR_LIBC()                                                   \
    do {                                                                  \
        if (!HaveAvrLibc()) {                                             \
            if (std::getenv("CI")) FAIL() << "avr-libc is not installed"; \
            GTEST_SKIP() << "avr-libc is not installed";                  \
        }                                                                 \
    } while (0)

TEST(LibcHelp, DeclarationsCommentsAndNonDeclarations) {
    // wait_ms stands here twice, as a commented declaration and as a definition with its return
    // type on a line of its own. The calls inside that definition are there to be passed over.
    const char* header =
        "/** Waits.\n"
        "    \\ingroup delay\n"
        "    For \\c ms milliseconds. */\n"
        "static inline void wait_ms(double ms);\n"
        "\n"
        "void\n"
        "wait_ms(double ms)\n"
        "{\n"
        "    helper(ms);\n"
        "    if (other(ms)) return;\n"
        "}\n"
        "// The port.\n"
        "#define PORTQ _SFR_IO8(0x05)\n"
        "extern int counter;\n"
        "#define LONG(a) \\\n"
        "    ((a) + 1)\n";
    // The comment is expected cleaned of its markup: the \ingroup line is gone and "\c ms" has
    // become "ms". A macro continued with a backslash keeps both of its lines.
    struct {
        const char* Name;
        bool Found;
        const char* Declaration;
        const char* Comment;
    } const cases[] = {
        {"wait_ms", true, "static inline void wait_ms(double ms);",
         "Waits.\nFor ms milliseconds."},
        {"PORTQ", true, "#define PORTQ _SFR_IO8(0x05)", "The port."},
        {"counter", true, "extern int counter;", ""},
        {"LONG", true, "#define LONG(a) \\\n    ((a) + 1)", ""},
        {"helper", false, "", ""},  // a call, not a declaration
        {"other", false, "", ""},
        {"ms", false, "", ""},
        {"PORT", false, "", ""},  // only whole names
    };
    for (const auto& c : cases) {
        std::string decl, comment;
        EXPECT_EQ(FindDeclaration(header, c.Name, decl, comment), c.Found) << c.Name;
        // What the two strings hold after a failed search is left open, so it is not compared.
        if (!c.Found) continue;
        EXPECT_EQ(decl, c.Declaration) << c.Name;
        EXPECT_EQ(comment, c.Comment) << c.Name;
    }
}

TEST(LibcHelp, NamesOfTheInstalledLibrary) {
    NEED_AVR_LIBC();
    const std::string dir(AvrLibcIncludeDir);
    // The result is relative to the include folder. The header's name shortens the controller's,
    // atmega to iom and attiny to iotn, and an unknown controller gives an empty string.
    EXPECT_EQ(ControllerHeader(dir, "atmega328p"), "avr/iom328p.h");
    EXPECT_EQ(ControllerHeader(dir, "attiny2313"), "avr/iotn2313.h");
    EXPECT_EQ(ControllerHeader(dir, "nosuchchip"), "");
    // Declaration and comment are compared by a fragment only, since their full wording belongs to
    // the installed library. The controller matters for register names: UCSRA is looked up for the
    // atmega8, whose own header defines it.
    struct {
        const char* Mcu;
        const char* Name;
        const char* Header;
        const char* InDeclaration;
        const char* InComment;  // nullptr: no comment expected
    } const cases[] = {
        {"atmega328p", "_delay_ms", "util/delay.h", "_delay_ms(double __ms)", "milliseconds"},
        {"atmega328p", "printf", "stdio.h", "printf(const char *__fmt, ...)", "stdout"},
        {"atmega328p", "PORTB", "avr/iom328p.h", "#define PORTB _SFR_IO8(0x05)", nullptr},
        {"atmega8", "UCSRA", "avr/iom8.h", "#define UCSRA", nullptr},
        {"atmega328p", "eeprom_read_byte", "avr/eeprom.h", "eeprom_read_byte", "byte"},
    };
    for (const auto& c : cases) {
        TLibcHelp help;
        // The fields of help are read only after a successful look-up; the first name not found
        // ends the test.
        ASSERT_TRUE(LookUpLibc(dir, c.Mcu, c.Name, help)) << c.Name;
        EXPECT_EQ(help.Header, c.Header) << c.Name;
        EXPECT_NE(help.Declaration.find(c.InDeclaration), std::string::npos)
            << c.Name << ": " << help.Declaration;
        // With nullptr the comment is not looked at.
        if (c.InComment) {
            EXPECT_NE(help.Comment.find(c.InComment), std::string::npos)
                << c.Name << ": " << help.Comment;
        }
    }
    TLibcHelp none;
    // A name that no header declares is a plain false. The second one is no C name at all and is
    // turned down likewise.
    EXPECT_FALSE(LookUpLibc(dir, "atmega328p", "no_such_function_here", none));
    EXPECT_FALSE(LookUpLibc(dir, "atmega328p", "../etc", none)) << "only names are looked up";
}

}  // namespace
