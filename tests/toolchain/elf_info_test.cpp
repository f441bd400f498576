// The ELF reader on programs the installed avr-gcc builds for each
// controller, and on files that are no such program or are damaged.
#include "toolchain/elf_info.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "toolchain/real_tools.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Copies the file byte for byte through stream buffer iterators, which skip no whitespace. A file
// that cannot be opened gives an empty vector, the same result BuildElf returns for a failed
// build.
Bytes ReadBytes(const std::filesystem::path& p) {
    std::ifstream f(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

// An ELF of a tiny program for mcu, built by the real compiler.
Bytes BuildElf(const TScratchDir& dir, const std::string& mcu) {
    // The output carries the controller's name, so a test can find the file again in dir after
    // BuildElf returns.
    const auto source = dir.Path / "m.c", elf = dir.Path / (mcu + ".elf");
    std::ofstream(source) << "int main(void) { for (;;); }\n";
    const std::string command =
        "avr-gcc -Os -mmcu=" + mcu + " -o '" + elf.string() + "' '" + source.string() + "'";
    // A non-zero status means there is no usable program; the callers assert that the result is
    // not empty before they read it.
    if (std::system(command.c_str()) != 0) return {};
    return ReadBytes(elf);
}

TEST(ElfInfo, NamesTheControllerAndSizesOfRealPrograms) {
    REQUIRE_REAL_TOOL("avr-gcc");
    const TScratchDir dir;
    const struct {
        std::string Mcu;
        // RamStart is a data address, the sizes are in bytes, and Arch is the number behind names
        // such as avr5 and avr25.
        uint32_t Arch, Flash, RamStart, Ram, Eeprom;
    } Cases[] = {
        {"attiny2313", 25, 2048, 0x60, 128, 128},  {"atmega8", 4, 8192, 0x60, 1024, 512},
        {"atmega168", 5, 16384, 0x100, 1024, 512}, {"atmega328p", 5, 32768, 0x100, 2048, 1024},
        {"atmega16", 5, 16384, 0x60, 1024, 512},
    };
    for (const auto& c : Cases) {
        SCOPED_TRACE(c.Mcu);
        const Bytes elf = BuildElf(dir, c.Mcu);
        ASSERT_FALSE(elf.empty());
        std::string problem;
        const auto info = ReadElfInfo(elf, &problem);
        ASSERT_TRUE(info) << problem;
        EXPECT_EQ(info->Device, c.Mcu);
        EXPECT_EQ(info->Arch(), c.Arch);
        EXPECT_EQ(ElfArchName(info->Arch()), "avr" + std::to_string(c.Arch));
        EXPECT_EQ(info->FlashSize, c.Flash);
        EXPECT_EQ(info->RamStart, c.RamStart);
        EXPECT_EQ(info->RamSize, c.Ram);
        EXPECT_EQ(info->EepromSize, c.Eeprom);
        EXPECT_TRUE(ElfFitsController(*info, c.Mcu));
        // The atmega168 and atmega16 programs are also architecture 5, yet they must be refused
        // for an atmega328p: when the file names its device, the name decides.
        EXPECT_EQ(ElfFitsController(*info, "atmega328p"), c.Mcu == "atmega328p");
        EXPECT_EQ(ReadElfInfoFile((dir.Path / (c.Mcu + ".elf")).string()), info);
    }
}

TEST(ElfInfo, WithoutADeviceNoteTheArchitectureJudges) {
    TElfInfo avr5;
    // Device stays empty, so the architecture is all there is to compare. Number 5 fits the
    // atmega328p and the atmega168, but not the atmega8 (4) or the attiny2313 (25).
    avr5.Flags = 5;
    EXPECT_TRUE(ElfFitsController(avr5, "atmega328p"));
    EXPECT_TRUE(ElfFitsController(avr5, "atmega168"));
    EXPECT_FALSE(ElfFitsController(avr5, "atmega8"));
    EXPECT_FALSE(ElfFitsController(avr5, "attiny2313"));
    EXPECT_EQ(ElfArchName(77), "avr?");
}

// A minimal AVR ELF header with no sections, to damage field by field.
Bytes Header() {
    // 52 bytes is the exact size of a 32-bit ELF header.
    Bytes b(52, 0);
    // After the four magic bytes come the class (1 is 32-bit), the byte order (1 is little-endian)
    // and the version. Being little-endian, the wider fields below can be set through their lowest
    // byte.
    b[0] = 0x7F, b[1] = 'E', b[2] = 'L', b[3] = 'F', b[4] = 1, b[5] = 1, b[6] = 1;
    b[18] = 83;  // EM_AVR
    b[36] = 5;   // avr5
    return b;
}

TEST(ElfInfo, RefusesWhatIsNoSoundAvrElf) {
    // The undamaged header must be accepted first; otherwise the cases below could be refused for
    // a reason other than their own damage.
    ASSERT_TRUE(ReadElfInfo(Header()));
    EXPECT_EQ(ReadElfInfo(Header())->Arch(), 5u);
    EXPECT_EQ(ReadElfInfo(Header())->Device, "");
    struct TCase {
        const char* What;
        Bytes Data;
        std::string Problem;
    };
    std::vector<TCase> cases{{"empty", {}, "not an ELF file"},
                             {"text", Bytes{'h', 'e', 'l', 'l', 'o'}, "not an ELF file"}};
    // Each case edits a fresh copy of the header, so damage does not add up from one case to the
    // next.
    auto changed = [&](const char* what, const std::string& problem, auto edit) {
        Bytes b = Header();
        edit(b);
        cases.push_back({what, b, problem});
    };
    changed("cut header", "not an ELF file", [](Bytes& b) { b.resize(51); });
    changed("64-bit", "not a 32-bit little-endian ELF file", [](Bytes& b) { b[4] = 2; });
    changed("big-endian", "not a 32-bit little-endian ELF file", [](Bytes& b) { b[5] = 2; });
    changed("x86", "not a program for AVR controllers", [](Bytes& b) { b[18] = 3; });
    // Bytes 32, 46, 48 and 50 start the table's offset, entry size, entry count and names index.
    // Offset 0xF0 is 240, far past the 52 bytes there are.
    changed("section table past the end", "damaged section table",
            [](Bytes& b) { b[32] = 0xF0, b[46] = 40, b[48] = 2, b[50] = 1; });
    // The table lies whole inside the file, right behind the header; its 8-byte entry is the
    // fault, as a 32-bit section header takes 40.
    changed("sections too small", "damaged section table", [](Bytes& b) {
        b[32] = 52, b[46] = 8, b[48] = 1;
        b.resize(52 + 8);
    });
    // With one section the highest valid index is 0, so index 1 points past the table.
    changed("names index past the sections", "damaged section table", [](Bytes& b) {
        b[32] = 52, b[46] = 40, b[48] = 1, b[50] = 1;
        b.resize(52 + 40);
    });
    // The table itself is sound here, but the names would run from 255 to 271 in a file of 92
    // bytes.
    changed("names section past the end", "damaged section names", [](Bytes& b) {
        b[32] = 52, b[46] = 40, b[48] = 1, b[50] = 0;
        b.resize(52 + 40);
        b[52 + 4] = 3;      // string table
        b[52 + 16] = 0xFF;  // offset
        b[52 + 20] = 0x10;  // size
    });
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        std::string problem;
        EXPECT_FALSE(ReadElfInfo(c.Data, &problem));
        EXPECT_EQ(problem, c.Problem);
    }
    const TScratchDir dir;
    EXPECT_FALSE(ReadElfInfoFile((dir.Path / "none.elf").string()));
    EXPECT_FALSE(ReadElfInfoFile(dir.Path.string())) << "a folder";
}

TEST(ElfInfo, ACutProgramIsNeverReadPastItsEnd) {
    REQUIRE_REAL_TOOL("avr-gcc");
    const TScratchDir dir;
    const Bytes elf = BuildElf(dir, "atmega8");
    ASSERT_FALSE(elf.empty());
    // Every cut of the file: its section table is at the end, so no cut
    // has a whole one, and none may give a name read from past the end.
    for (size_t n = 0; n < elf.size(); ++n) {
        // The copy has exactly n bytes, so the reader gets the cut length and not that of the
        // whole program.
        const Bytes cut(elf.begin(), elf.begin() + static_cast<std::ptrdiff_t>(n));
        const auto info = ReadElfInfo(cut);
        // A cut may still yield the facts held in the header, such as the architecture, but then
        // Device must be empty.
        EXPECT_TRUE(!info || info->Device.empty()) << n;
    }
}

}  // namespace
