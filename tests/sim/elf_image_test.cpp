// Reading a program from its ELF file: against what the tool chain itself
// extracts from the same file, and on every damaged form of it.
#include "sim/engine/elf_image.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "sim/engine/source_line.h"
#include "toolchain/real_tools.h"

namespace {

std::vector<uint8_t> Bytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class ElfImage : public ::testing::Test {
protected:
    void SetUp() override {
        REQUIRE_REAL_TOOL("avr-gcc");
        std::ofstream(Dir.Path / "p.c") << R"(
#include <avr/eeprom.h>
uint8_t EEMEM table[3] = {1, 2, 3};
volatile int counter = 7;  /* initialised: .data follows .text in flash */
int main(void) { for (;;) ++counter; }
)";
        Elf = Dir.Path / "p.elf";
        Run("avr-gcc -mmcu=atmega8 -Os -g -o '" + Elf.string() + "' '" +
            (Dir.Path / "p.c").string() + "'");
        // What the tool chain puts into flash and EEPROM.
        Run("avr-objcopy -O binary -R .eeprom '" + Elf.string() + "' '" +
            (Dir.Path / "flash.bin").string() + "'");
        Run("avr-objcopy -O binary -j .eeprom --change-section-lma .eeprom=0 '" + Elf.string() +
            "' '" + (Dir.Path / "ee.bin").string() + "'");
    }
    void Run(const std::string& cmd) { ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd; }

    TScratchDir Dir;
    std::filesystem::path Elf;
};

TEST_F(ElfImage, ReadsWhatTheToolChainPutsIntoTheChip) {
    const std::vector<uint8_t> bytes = Bytes(Elf);
    TSimImage image;
    ASSERT_EQ(ReadSimElf(bytes.data(), bytes.size(), image), TSimElfError::None);
    EXPECT_EQ(image.Flash, Bytes(Dir.Path / "flash.bin"));
    EXPECT_EQ(image.Eeprom, (std::vector<uint8_t>{1, 2, 3}));
    EXPECT_EQ(image.Eeprom, Bytes(Dir.Path / "ee.bin"));
    EXPECT_EQ(image.NoteDevice, "atmega8");
    EXPECT_EQ(image.Arch, 4);
    EXPECT_EQ(ElfDevice(image).Source, "its .note.gnu.avr.deviceinfo");
}

// Cut short anywhere, or with any one header byte changed: never a read
// outside the bytes (the sanitizer build watches), and whatever is read of
// the program is the program.
TEST_F(ElfImage, DamagedFilesAreRefusedOrReadForWhatTheyHold) {
    const std::vector<uint8_t> whole = Bytes(Elf);
    const std::vector<uint8_t> flash = Bytes(Dir.Path / "flash.bin");
    for (std::size_t n = 0; n < whole.size(); ++n) {
        std::vector<uint8_t> cut(whole.begin(), whole.begin() + static_cast<long>(n));
        TSimImage image;
        const TSimElfError e = ReadSimElf(cut.data(), cut.size(), image);
        if (n < 52) {
            EXPECT_EQ(e, TSimElfError::NotElf) << n;
        }
        if (e == TSimElfError::None) {
            EXPECT_EQ(image.Flash, flash) << "cut at " << n;
        }
    }
    // The ELF header and the program headers after it.
    for (std::size_t at = 0; at < 52 + 2 * 32; ++at)
        for (uint8_t flip : {0x01, 0x80, 0xFF}) {
            std::vector<uint8_t> bad = whole;
            bad[at] ^= flip;
            TSimImage image;
            const TSimElfError e = ReadSimElf(bad.data(), bad.size(), image);
            if (at < 4) {
                EXPECT_EQ(e, TSimElfError::NotElf);
            }
            if (at >= 36 && at < 40) {  // e_flags: the program is the same
                EXPECT_EQ(e, TSimElfError::None);
                EXPECT_EQ(image.Flash, flash);
                EXPECT_EQ(image.NoteDevice, "atmega8");
            }
        }
}

TEST(SourceLine, TheToolsAnswerAsFileAndLine) {
    struct TCase {
        std::string Output, Line;
    };
    const std::vector<TCase> cases{
        {"main\n/home/ann/blink/blink.c:12\n", "blink.c:12"},
        {"deep\nblink.c:7 (discriminator 2)\n", "blink.c:7"},
        {"deep\n??:?\n", "deep()"},
        {"??\n??:0\n", ""},
        {"__vectors\n/usr/lib/avr/crt.S:0\n", "__vectors()"},
        {"main\n", "main()"},
        {"", ""},
    };
    for (const TCase& c : cases) EXPECT_EQ(ParseAddr2Line(c.Output), c.Line) << c.Output;
}

}  // namespace
