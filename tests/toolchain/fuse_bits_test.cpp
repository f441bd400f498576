// The fuse tables: every preset of the Fuses dialog decodes to the clock it
// is named for, fields by name, clock sources in words, the change between
// two values, the values that would lock the programmer out, and the words
// of the confirmation and of the check after writing.
#include "toolchain/fuse_bits.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "toolchain/fuse_read.h"
#include "toolchain/fuse_text.h"

namespace {

using Strings = std::vector<std::string>;

// Gives the bytes in the order low, high, extended. An absent byte is one not given, which differs
// from a byte of 0, where every bit is programmed.
TFuseValues Values(std::optional<uint8_t> low, std::optional<uint8_t> high,
                   std::optional<uint8_t> extended = std::nullopt) {
    return TFuseValues{{low, high, extended}};
}

// Throws for an unknown number instead of returning null, so tests can use the reference unchecked
// and a missing layout fails the test that asked for it.
const TFuseLayout& Layout(int32_t mcuTyp) {
    const TFuseLayout* layout = FuseLayout(mcuTyp);
    if (!layout) throw std::runtime_error("no fuse layout");
    return *layout;
}

// The order is a contract: these values are the controller numbers passed to FuseLayout and the
// preset functions, and they index LibcHeaders. Number 4 serves below as the first unknown one.
enum { Tiny2313, Mega8, Mega168, Mega328 };

// What avr-libc's header for a controller says about its fuses and its
// signature.
struct TLibcChip {
    // How many fuse bytes the header declares; bytes from this index on do not exist on the chip.
    size_t FuseBytes = 0;
    std::array<std::map<int, std::string>, FuseByteCount> BitNames;  // bit -> "CKSEL0"
    // Holds 0 for a byte until its default has been read from the header.
    std::array<uint8_t, FuseByteCount> Default{};
    uint32_t Signature01 = 0;         // the first two signature bytes
    std::vector<uint8_t> Signature2;  // the third, for each variant the header covers
};

// "#define NAME VALUE" (the "#" may stand apart): NAME and what follows it,
// comments cut off.
bool ReadDefine(const std::string& line, std::string& name, std::string& value) {
    std::istringstream in(line);
    std::string word;
    if (!(in >> word) || word[0] != '#') return false;
    // A lone "#" is followed by the directive as the next word, so that word is read in its place.
    if (word == "#" && !(in >> word)) return false;
    if (word != "define" && word != "#define") return false;
    if (!(in >> name)) return false;
    std::getline(in, value);
    // Without a comment find gives npos, and substr then keeps the whole value.
    value = value.substr(0, value.find("/*"));
    const size_t first = value.find_first_not_of(" \t");
    const size_t last = value.find_last_not_of(" \t");
    // A name defined with no value is still a define: it gives an empty value and a true result.
    value = first == std::string::npos ? "" : value.substr(first, last - first + 1);
    return true;
}

// Scans the header as text, without running the preprocessor, so defines from every conditional
// branch are seen. It depends on the order of the lines: the bit names of a byte come first, then
// its default, which closes the byte and moves on to the next.
TLibcChip ReadLibcHeader(const std::string& header) {
    TLibcChip chip;
    std::ifstream in("/usr/lib/avr/include/avr/" + header);
    // EXPECT is used because ASSERT cannot return from a function with a result. If the header is
    // missing the loop does not run and the chip comes back empty.
    EXPECT_TRUE(in) << "avr-libc's " << header << " is not installed";
    // A bit's define begins with this text and the bit number follows at once, so stoi on the rest
    // reads the number and stops at the bracket.
    static const std::string BitValue = "(unsigned char)~_BV(";
    size_t byte = 0;
    std::string line, name, value;
    while (std::getline(in, line)) {
        if (!ReadDefine(line, name, value)) continue;
        if (name == "FUSE_MEMORY_SIZE") {
            chip.FuseBytes = std::stoul(value);
        } else if (name.rfind("FUSE_", 0) == 0 && value.rfind(BitValue, 0) == 0) {
            // Names found after the last byte has been closed have no slot in BitNames and are
            // dropped.
            if (byte < FuseByteCount)
                chip.BitNames[byte][std::stoi(value.substr(BitValue.size()))] = name.substr(5);
        } else if (name.size() == 13 && name.substr(1) == "FUSE_DEFAULT" && byte < FuseByteCount) {
            // "(0xFF)" or programmed bits joined by "&": "(FUSE_SPIEN & FUSE_BOOTSZ0)".
            uint8_t bits = 0xFF;
            // A literal is taken from its "0x" on, and stoul stops at the closing bracket.
            if (value.find("0x") != std::string::npos) {
                bits =
                    static_cast<uint8_t>(std::stoul(value.substr(value.find("0x")), nullptr, 16));
            } else {
                // A programmed bit reads 0, so each name found clears its bit from 0xFF. With
                // SPIEN at bit 5 and BOOTSZ0 at bit 1, the result is 0xFF less 0x20 less 0x02,
                // which is 0xDD.
                for (const auto& [b, n] : chip.BitNames[byte])
                    for (size_t at = value.find("FUSE_" + n); at != std::string::npos;
                         at = value.find("FUSE_" + n, at + 1)) {
                        // Five is the length of "FUSE_". A letter or digit right behind the name
                        // means a longer name, as BODLEVEL is found inside BODLEVEL0, and that is
                        // a different fuse.
                        const size_t end = at + 5 + n.size();
                        if (end < value.size() &&
                            std::isalnum(static_cast<unsigned char>(value[end])))
                            continue;
                        bits = static_cast<uint8_t>(bits & ~(1u << b));
                    }
            }
            // Moving byte on here is what assigns the bit names that follow to the next fuse byte.
            chip.Default[byte++] = bits;
        } else if (name.rfind("SIGNATURE_", 0) == 0 && name.size() == 11) {
            const auto v = static_cast<uint8_t>(std::stoul(value, nullptr, 16));
            // The third byte may appear once per variant, so those are collected in file order.
            // The other two are shifted together: 0x1E and then 0x95 give 0x1E95.
            if (name[10] == '2')
                chip.Signature2.push_back(v);
            else
                chip.Signature01 = (chip.Signature01 << 8) | v;
        }
    }
    return chip;
}

// Indexed by the controller numbers above, so both lists must keep the same order.
const std::array<const char*, 4> LibcHeaders{"iotn2313.h", "iom8.h", "iom168.h", "iom328p.h"};

// The bit names a layout gives a byte: "CKSEL3..0" at bits 3..0 is CKSEL3
// down to CKSEL0.
std::map<int, std::string> LayoutBitNames(const TFuseByteLayout& byte) {
    // The result has the same form as TLibcChip's BitNames, so the two maps can be compared
    // directly.
    std::map<int, std::string> names;
    for (const TFuseField& f : byte.Fields) {
        // A field without a name ends the list, as a byte may have fewer fields than the array has
        // room for.
        if (!f.Name) break;
        const std::string name = f.Name;
        const size_t dots = name.find("..");
        if (dots == std::string::npos) {
            // A name without dots stands for one bit.
            names[f.Shift] = name;
            continue;
        }
        // The digits before the dots count down to those after them.
        size_t digits = dots;
        while (digits > 0 && std::isdigit(static_cast<unsigned char>(name[digits - 1]))) --digits;
        // For CKSEL3..0 the stem is CKSEL and low is 0, so the loop names the bits upwards from
        // Shift: CKSEL0, CKSEL1, CKSEL2, CKSEL3.
        const std::string stem = name.substr(0, digits);
        const int low = std::stoi(name.substr(dots + 2));
        for (int i = 0; i < f.Width; ++i) names[f.Shift + i] = stem + std::to_string(low + i);
    }
    return names;
}

TEST(FusePresets, EachDecodesToTheClockItIsNamedFor) {
    const struct {
        int32_t Mcu, Clock;
        TClockKind Kind;
        int MHz;  // what the internal oscillator gives after the divider; 0 for a crystal
        std::string Words;
    } Cases[] = {
        {Tiny2313, 0, TClockKind::InternalRC, 1, "internal RC 8 MHz, divided by 8"},
        {Tiny2313, 1, TClockKind::InternalRC, 8, "internal RC 8 MHz"},
        {Tiny2313, 2, TClockKind::Crystal, 0, "external crystal above 8 MHz"},
        {Mega8, 0, TClockKind::InternalRC, 1, "internal RC 1 MHz"},
        {Mega8, 1, TClockKind::InternalRC, 8, "internal RC 8 MHz"},
        // Above 8 MHz the ATmega8 needs CKOPT programmed.
        {Mega8, 2, TClockKind::Crystal, 0, "external crystal 1 MHz and above (CKOPT programmed)"},
        {Mega168, 0, TClockKind::InternalRC, 1, "internal RC 8 MHz, divided by 8"},
        {Mega168, 1, TClockKind::InternalRC, 8, "internal RC 8 MHz"},
        {Mega168, 2, TClockKind::Crystal, 0, "external crystal above 8 MHz"},
        {Mega328, 0, TClockKind::InternalRC, 1, "internal RC 8 MHz, divided by 8"},
        {Mega328, 1, TClockKind::InternalRC, 8, "internal RC 8 MHz"},
        {Mega328, 2, TClockKind::Crystal, 0, "external crystal above 8 MHz"},
    };
    for (const auto& c : Cases) {
        SCOPED_TRACE(testing::Message() << "controller " << c.Mcu << ", clock " << c.Clock);
        const auto values = PresetFuseValues(c.Mcu, c.Clock);
        ASSERT_TRUE(values);
        const auto clock = DecodeClock(Layout(c.Mcu), *values);
        // The optional is dereferenced from here on, so the test must stop if there is no clock.
        ASSERT_TRUE(clock);
        EXPECT_EQ(clock->Kind, c.Kind);
        if (c.Kind == TClockKind::InternalRC) {
            // Compares the speed the chip really runs at. The ATtiny2313 reaches 1 MHz as 8
            // divided by 8, the ATmega8 by a 1 MHz oscillator without a divider.
            EXPECT_EQ(clock->RCMHz / (clock->DividedBy8 ? 8 : 1), c.MHz);
        }
        EXPECT_EQ(clock->Words, c.Words);
        // Clock 2 is the crystal preset on all four controllers; the other two run from the
        // internal oscillator.
        EXPECT_EQ(clock->NeedsExternalParts(), c.Clock == 2);
        EXPECT_TRUE(FuseLockOuts(Layout(c.Mcu), *values).empty());
    }
}

TEST(FuseLayouts, MatchAvrLibcsFuseBitsAndSignatures) {
    for (int32_t mcu = Tiny2313; mcu <= Mega328; ++mcu) {
        const TFuseLayout& layout = Layout(mcu);
        SCOPED_TRACE(layout.Controller);
        const TLibcChip chip = ReadLibcHeader(LibcHeaders[static_cast<size_t>(mcu)]);
        for (size_t b = 0; b < FuseByteCount; ++b) {
            // A layout must have a memory name for exactly the bytes the chip has: the ATmega8 has
            // two, so its third must be null.
            EXPECT_EQ(layout.Bytes[b].Memory != nullptr, b < chip.FuseBytes) << "byte " << b;
            EXPECT_EQ(LayoutBitNames(layout.Bytes[b]), chip.BitNames[b]) << "byte " << b;
        }
        // The layout holds all three signature bytes in one number, so 0x1E950F shifted by 8 gives
        // 0x1E95, the part the header's variants share.
        EXPECT_EQ(layout.Signature >> 8, chip.Signature01);
        EXPECT_STREQ(ChipOfSignature(layout.Signature), layout.Controller);
        // The cast keeps the third byte. It needs to match one of the variants, because iom328p.h
        // covers both the ATmega328 and the ATmega328P.
        EXPECT_NE(std::find(chip.Signature2.begin(), chip.Signature2.end(),
                            static_cast<uint8_t>(layout.Signature)),
                  chip.Signature2.end());
    }
}

TEST(FusePresets, EveryByteIsOneTheDataSheetDefines) {
    for (int32_t mcu = Tiny2313; mcu <= Mega328; ++mcu) {
        const TFuseLayout& layout = Layout(mcu);
        const TLibcChip chip = ReadLibcHeader(LibcHeaders[static_cast<size_t>(mcu)]);
        for (int32_t clock = 0; clock < 3; ++clock) {
            SCOPED_TRACE(testing::Message() << layout.Controller << ", clock " << clock);
            const auto values = PresetFuseValues(mcu, clock);
            ASSERT_TRUE(values);
            for (size_t b = 0; b < FuseByteCount; ++b) {
                // No byte the chip lacks (the ATtiny2313's self-programming
                // byte is left alone).
                if (!values->Byte[b]) continue;
                // A preset must not write a byte the chip does not have; stopping here also keeps
                // the comparison below to bytes whose default was read.
                ASSERT_LT(b, chip.FuseBytes);
                const uint8_t used = layout.Bytes[b].Used();
                // Masking with the complement of Used leaves the bits without a function. For the
                // ATmega168's extended byte 0xf9, bits 2 to 0 are used, so 0xf8 is what gets
                // compared.
                EXPECT_EQ(*values->Byte[b] & ~used, chip.Default[b] & ~used)
                    << "unused bits of byte " << b << ", " << FuseHex(*values->Byte[b]);
            }
            // No reserved clock; the internal RC oscillator has no start-up
            // time 11; no reserved brown-out level (0xx on the three-bit field).
            const auto clockSource = DecodeClock(layout, *values);
            ASSERT_TRUE(clockSource);
            EXPECT_NE(clockSource->Kind, TClockKind::Reserved) << clockSource->Words;
            // Field reports through this variable which byte holds the field. That differs by
            // controller: BODLEVEL2..0 is in the high byte of the ATmega168 but in the extended
            // byte of the ATmega328P.
            TFuseByte byte;
            const TFuseField* sut = layout.Field("SUT1..0", &byte);
            if (clockSource->Kind == TClockKind::InternalRC) {
                EXPECT_NE(sut->Value(*values->Byte[byte]), 0b11u);
            }
            // The ATmega8 has a single BODLEVEL bit and no field of this name, so the lookup gives
            // null and the check is skipped.
            if (const TFuseField* bod = layout.Field("BODLEVEL2..0", &byte)) {
                EXPECT_GE(bod->Value(*values->Byte[byte]), 0b100u) << FuseHex(*values->Byte[byte]);
            }
            EXPECT_TRUE(FuseLockOuts(layout, *values).empty());
        }
    }
}

TEST(FusePresets, ValuesComeFromTheWriteArguments) {
    EXPECT_EQ(PresetFuseValues(Mega168, 2), Values(0xcf, 0xd5, 0xf9));
    EXPECT_EQ(PresetFuseValues(Mega328, 0), Values(0x52, 0xd9, 0xff));
    // Neither of these two presets writes an extended byte, so it stays absent and is not 0xff.
    EXPECT_EQ(PresetFuseValues(Tiny2313, 0), Values(0x54, 0xdb));
    EXPECT_EQ(PresetFuseValues(Mega8, 2), Values(0xcf, 0xc9));
    // Controller 4 and clock 3 are each the first number past the valid range.
    EXPECT_FALSE(PresetFuseValues(4, 0));
    EXPECT_FALSE(PresetFuseValues(Mega168, 3));

    EXPECT_FALSE(FuseValuesFromArgs({"avrdude", "-c", "usbtiny", "-p", "m168"}));
    EXPECT_FALSE(FuseValuesFromArgs({"-U", "lfuse:w:0xzz:m"}));
    // 0x162 is a valid number but does not fit in a byte; it must be refused, not cut down to
    // 0x62.
    EXPECT_FALSE(FuseValuesFromArgs({"-U", "lfuse:w:0x162:m"}));
    EXPECT_FALSE(FuseValuesFromArgs({"-U", "flash:w:blink.hex:i"}));
    // Decimal is accepted too: 217 is 0xd9. The lfuse item is a read, so it sets no value and the
    // low byte stays absent.
    EXPECT_EQ(FuseValuesFromArgs({"-U", "hfuse:w:217:m", "-U", "lfuse:r:-:h"}),
              Values(std::nullopt, 217));
}

TEST(FuseReport, NamesEveryFieldOfEachByteAndTheClock) {
    const struct {
        int32_t Mcu;
        TFuseValues Values;
        // Field values are printed in binary, highest bit first: 0x62 is 0110 0010, hence
        // CKDIV8=0, CKOUT=1, SUT1..0=10 and CKSEL3..0=0010. Unused bits are not shown, and the
        // ATmega8, having no extended byte, gets no efuse line.
        Strings Lines;
    } Cases[] = {
        {Mega168,
         Values(0x62, 0xdf, 0xf9),
         {"lfuse 0x62  CKDIV8=0 CKOUT=1 SUT1..0=10 CKSEL3..0=0010",
          "hfuse 0xdf  RSTDISBL=1 DWEN=1 SPIEN=0 WDTON=1 EESAVE=1 BODLEVEL2..0=111",
          "efuse 0xf9  BOOTSZ1..0=00 BOOTRST=1", "            (0 = programmed, 1 = unprogrammed)",
          "Clock source: internal RC 8 MHz, divided by 8"}},
        {Mega328,
         Values(0xff, 0xde, 0xfd),
         {"lfuse 0xff  CKDIV8=1 CKOUT=1 SUT1..0=11 CKSEL3..0=1111",
          "hfuse 0xde  RSTDISBL=1 DWEN=1 SPIEN=0 WDTON=1 EESAVE=1 BOOTSZ1..0=11 BOOTRST=0",
          "efuse 0xfd  BODLEVEL2..0=101", "            (0 = programmed, 1 = unprogrammed)",
          "Clock source: external crystal above 8 MHz"}},
        {Tiny2313,
         Values(0x64, 0xdb, 0xff),
         {"lfuse 0x64  CKDIV8=0 CKOUT=1 SUT1..0=10 CKSEL3..0=0100",
          "hfuse 0xdb  DWEN=1 EESAVE=1 SPIEN=0 WDTON=1 BODLEVEL2..0=101 RSTDISBL=1",
          "efuse 0xff  SELFPRGEN=1", "            (0 = programmed, 1 = unprogrammed)",
          "Clock source: internal RC 8 MHz, divided by 8"}},
        {Mega8,
         Values(0xe1, 0xd9),
         {"lfuse 0xe1  BODLEVEL=1 BODEN=1 SUT1..0=10 CKSEL3..0=0001",
          "hfuse 0xd9  RSTDISBL=1 WDTON=1 SPIEN=0 CKOPT=1 EESAVE=1 BOOTSZ1..0=00 BOOTRST=1",
          "            (0 = programmed, 1 = unprogrammed)", "Clock source: internal RC 1 MHz"}},
    };
    for (const auto& c : Cases) {
        SCOPED_TRACE(Layout(c.Mcu).Controller);
        EXPECT_EQ(FuseReport(Layout(c.Mcu), c.Values), c.Lines);
    }
}

TEST(DecodeClock, NamesEachSourceTheClockFieldsSelect) {
    const struct {
        int32_t Mcu;
        // The same bits can mean different clocks: CKSEL 0010 is 8 MHz on the ATmega168 and 4 MHz
        // on the ATtiny2313. The high byte matters on the ATmega8, where bit 4 is CKOPT: 0xd9
        // leaves it unprogrammed, 0xc9 programs it. Where CKDIV8 exists, a 0 in bit 7 adds
        // "divided by 8", as in 0x7d.
        uint8_t Low, High;
        TClockKind Kind;
        std::string Words;
    } Cases[] = {
        {Mega168, 0xe0, 0xdf, TClockKind::ExternalClock, "external clock on XTAL1"},
        {Mega168, 0x61, 0xdf, TClockKind::Reserved,
         "reserved clock setting (CKSEL3..0 = 0001), divided by 8"},
        {Mega168, 0xe3, 0xdf, TClockKind::Internal128kHz, "internal 128 kHz oscillator"},
        {Mega168, 0xe5, 0xdf, TClockKind::LowFrequencyCrystal, "external 32.768 kHz watch crystal"},
        {Mega168, 0xf7, 0xdf, TClockKind::Crystal, "external crystal, full swing, 0.4 to 20 MHz"},
        {Mega328, 0xf8, 0xd9, TClockKind::Crystal, "external ceramic resonator 0.4 to 0.9 MHz"},
        {Mega328, 0x7d, 0xd9, TClockKind::Crystal, "external crystal 3 to 8 MHz, divided by 8"},
        {Tiny2313, 0xe2, 0xdf, TClockKind::InternalRC, "internal RC 4 MHz"},
        {Tiny2313, 0xe6, 0xdf, TClockKind::Internal128kHz, "internal 128 kHz oscillator"},
        {Tiny2313, 0xeb, 0xdf, TClockKind::Crystal, "external crystal 0.9 to 3 MHz"},
        {Tiny2313, 0xe1, 0xdf, TClockKind::Reserved, "reserved clock setting (CKSEL3..0 = 0001)"},
        {Mega8, 0xe3, 0xd9, TClockKind::InternalRC, "internal RC 4 MHz"},
        {Mega8, 0xe7, 0xd9, TClockKind::ExternalRC, "external RC oscillator 3 to 8 MHz"},
        {Mega8, 0xe9, 0xd9, TClockKind::LowFrequencyCrystal, "external 32.768 kHz watch crystal"},
        {Mega8, 0xeb, 0xd9, TClockKind::Crystal,
         "external ceramic resonator 0.4 to 0.9 MHz (CKOPT unprogrammed)"},
        {Mega8, 0xef, 0xc9, TClockKind::Crystal,
         "external crystal 1 MHz and above (CKOPT programmed)"},
    };
    for (const auto& c : Cases) {
        SCOPED_TRACE(c.Words);
        // The extended byte is left out: the clock must decode without it on each of these
        // controllers.
        const auto clock = DecodeClock(Layout(c.Mcu), Values(c.Low, c.High));
        ASSERT_TRUE(clock);
        EXPECT_EQ(clock->Kind, c.Kind);
        EXPECT_EQ(clock->Words, c.Words);
        // A reserved setting names no source, so it does not count as needing outside parts.
        EXPECT_EQ(clock->NeedsExternalParts(), c.Kind != TClockKind::InternalRC &&
                                                   c.Kind != TClockKind::Internal128kHz &&
                                                   c.Kind != TClockKind::Reserved);
    }
    // Without the low byte there are no CKSEL bits to decode, so the answer is no clock and not a
    // guess.
    EXPECT_FALSE(DecodeClock(Layout(Mega168), Values(std::nullopt, 0xdf)));
}

TEST(FuseChanges, ListsTheFieldsThatDifferWithTheirBits) {
    const TFuseLayout& m168 = Layout(Mega168);
    // 0x62 is 0110 0010 and 0xcf is 1100 1111: CKOUT is 1 in both and so is missing from the list.
    // Changes come in order from the highest bit down.
    EXPECT_EQ(FuseChanges(m168.Bytes[FuseLow], 0x62, 0xcf),
              (std::vector<TFieldChange>{
                  {"CKDIV8", "0", "1"}, {"SUT1..0", "10", "00"}, {"CKSEL3..0", "0010", "1111"}}));
    EXPECT_EQ(FuseChanges(m168.Bytes[FuseHigh], 0xdf, 0xd5),
              (std::vector<TFieldChange>{{"EESAVE", "1", "0"}, {"BODLEVEL2..0", "111", "101"}}));
    EXPECT_TRUE(FuseChanges(m168.Bytes[FuseHigh], 0xd9, 0xd9).empty());
    // Bits the controller does not use are no change.
    EXPECT_TRUE(FuseChanges(m168.Bytes[FuseExtended], 0xf9, 0x01).empty());
}

TEST(FuseLockOuts, RefusesWhatShutsTheProgrammerOut) {
    const struct {
        int32_t Mcu;
        TFuseValues Values;
        // The two kinds of bit work in opposite directions. SPIEN locks out when it is 1, as in
        // 0xff, while RSTDISBL and DWEN do so when they are 0, as in 0x5f and 0x9f. 0x39 has all
        // three wrong, and its reasons come in this fixed order, not in the order of the bits.
        Strings Fields;  // the reasons start with these names
    } Cases[] = {
        {Mega168, Values(0x62, 0xff, 0xf9), {"SPIEN"}},
        {Mega168, Values(0x62, 0x5f, 0xf9), {"RSTDISBL"}},
        {Mega168, Values(0x62, 0x9f, 0xf9), {"DWEN"}},
        {Mega328, Values(0x62, 0x39, 0xff), {"SPIEN", "RSTDISBL", "DWEN"}},
        {Tiny2313, Values(0x64, 0x5b), {"DWEN"}},
        {Tiny2313, Values(0x64, 0xda), {"RSTDISBL"}},
        {Tiny2313, Values(0x64, 0xfb), {"SPIEN"}},
        {Mega8, Values(0xe1, 0x59), {"RSTDISBL"}},
        // The ATmega8 has no debugWIRE: its bit 6 is WDTON.
        {Mega8, Values(0xe1, 0x99), {}},
        // A clock signal fed to XTAL1, unless the chip runs on one already.
        {Mega168, Values(0x00, 0xdf, 0x00), {"CKSEL3..0"}},
        {Mega8, Values(0xe0, 0xd9), {"CKSEL3..0"}},
        // Values that do not write the high byte cannot lock anything out.
        {Mega168, Values(0x62, std::nullopt), {}},
    };
    for (const auto& c : Cases) {
        // The 0 stands in for an absent high byte in the trace text; the check itself gets the
        // values unchanged.
        SCOPED_TRACE(testing::Message() << Layout(c.Mcu).Controller << " "
                                        << FuseHex(c.Values.Byte[FuseHigh].value_or(0)));
        const Strings reasons = FuseLockOuts(Layout(c.Mcu), c.Values);
        // The sizes must agree before the loop, which indexes both lists with one counter.
        ASSERT_EQ(reasons.size(), c.Fields.size());
        for (size_t i = 0; i < reasons.size(); ++i)
            EXPECT_EQ(reasons[i].rfind(c.Fields[i] + " ", 0), 0u) << reasons[i];
    }
    // The third argument is what the chip holds now. 0x20 and 0xe0 both have CKSEL 0000, so the
    // chip already runs from an outside clock and loses nothing; from 0x62, the internal
    // oscillator, the same write must give one reason.
    EXPECT_TRUE(
        FuseLockOuts(Layout(Mega168), Values(0x20, 0xdf, 0xf9), Values(0xe0, 0xdf, 0xf9)).empty());
    EXPECT_EQ(
        FuseLockOuts(Layout(Mega168), Values(0x20, 0xdf, 0xf9), Values(0x62, 0xdf, 0xf9)).size(),
        1u);
}

TEST(FuseEdit, APresetChangesOnlyTheClockFields) {
    // An Arduino Uno's fuses: full-swing crystal, boot loader, BOD 2.7 V.
    const TFuseValues uno = Values(0xff, 0xde, 0xfd);
    const struct {
        int32_t Mcu, Clock;
        // A byte absent from Written is one the edit leaves alone. From 0xff, the 1 MHz preset on
        // the ATmega328P gives 0x52 and does not touch the boot loader and brown-out settings in
        // the other two bytes.
        TFuseValues Chip, Written;
    } Cases[] = {
        {Mega328, 0, uno, Values(0x52, std::nullopt)},
        {Mega328, 1, uno, Values(0xd2, std::nullopt)},
        {Mega328, 2, uno, Values(0xcf, std::nullopt)},
        // CKOUT programmed stays programmed.
        {Mega168, 1, Values(0x22, 0xdf, 0xf8), Values(0x92, std::nullopt)},
        {Tiny2313, 2, Values(0x64, 0xdf, 0xfe), Values(0xfe, std::nullopt)},
        // CKOPT lives in the ATmega8's high byte, next to BOOTRST.
        {Mega8, 2, Values(0xe1, 0xd8), Values(0xcf, 0xc8)},
        {Mega8, 0, Values(0xef, 0xc8), Values(0xd1, 0xd8)},
    };
    for (const auto& c : Cases) {
        SCOPED_TRACE(testing::Message() << Layout(c.Mcu).Controller << ", clock " << c.Clock);
        // The edit is made without knowing the chip; ApplyFuseEdit then merges it into the values
        // read. For 0x22 on the ATmega168, CKOUT's 0 in bit 6 survives, giving 0x92 where the
        // Uno's 0xff gives 0xd2.
        const auto edit = PresetFuseEdit(c.Mcu, c.Clock);
        ASSERT_TRUE(edit);
        EXPECT_EQ(ApplyFuseEdit(*edit, c.Chip), c.Written);
    }
    EXPECT_FALSE(PresetFuseEdit(4, 0));
    EXPECT_FALSE(PresetFuseEdit(Mega8, 3));
    // A byte the edit changes must have been read.
    EXPECT_FALSE(ApplyFuseEdit(*PresetFuseEdit(Mega8, 2), Values(0xe1, std::nullopt)));
}

TEST(ChipSignatures, NameTheCommonControllersAsAvrLibcKnowsThem) {
    // A header that covers two variants lists the third byte of each, in
    // the order of the names.
    const struct {
        const char* Header;
        Strings Names;
    } Cases[] = {
        {"iom8.h", {"ATmega8"}},         {"iom48.h", {"ATmega48"}},
        {"iom48p.h", {"ATmega48P"}},     {"iom88.h", {"ATmega88"}},
        {"iom88p.h", {"ATmega88P"}},     {"iom168.h", {"ATmega168"}},
        {"iom168p.h", {"ATmega168P"}},   {"iom328p.h", {"ATmega328", "ATmega328P"}},
        {"iotn13.h", {"ATtiny13"}},      {"iotn25.h", {"ATtiny25"}},
        {"iotn45.h", {"ATtiny45"}},      {"iotn85.h", {"ATtiny85"}},
        {"iotn2313.h", {"ATtiny2313"}},  {"iotn4313.h", {"ATtiny4313"}},
        {"iotn24.h", {"ATtiny24"}},      {"iotn44.h", {"ATtiny44"}},
        {"iotn84.h", {"ATtiny84"}},      {"iom16.h", {"ATmega16"}},
        {"iom32.h", {"ATmega32"}},       {"iom644.h", {"ATmega644"}},
        {"iom644p.h", {"ATmega644P"}},   {"iom1284.h", {"ATmega1284"}},
        {"iom1284p.h", {"ATmega1284P"}}, {"iom1280.h", {"ATmega1280"}},
        {"iom2560.h", {"ATmega2560"}},   {"iom32u4.h", {"ATmega32U4"}},
    };
    for (const auto& c : Cases) {
        SCOPED_TRACE(c.Header);
        const TLibcChip chip = ReadLibcHeader(c.Header);
        // Equal counts are needed because names and third bytes are paired by position.
        ASSERT_EQ(chip.Signature2.size(), c.Names.size());
        for (size_t i = 0; i < c.Names.size(); ++i) {
            // The shared first two bytes move up by 8 bits to make room for the variant's own
            // third byte.
            const char* name = ChipOfSignature((chip.Signature01 << 8) | chip.Signature2[i]);
            // Constructing a std::string from null is undefined behaviour, so the test must stop
            // here for an unknown signature.
            ASSERT_NE(name, nullptr) << c.Names[i];
            EXPECT_EQ(std::string(name), c.Names[i]);
        }
    }
    EXPECT_EQ(ChipOfSignature(0x1E9999), nullptr);
    // The text has capital digits and no 0x in front, the form the messages to the user show.
    EXPECT_EQ(SignatureHex(0x1E950F), "1E950F");
}

TEST(ChipSignatures, AvrdudesWordsGiveTheChipThatAnswered) {
    const struct {
        Strings Messages;
        // No value means that no usable line was found, while 0 is a signature that was really
        // reported. Exactly six digits count: the case with four and the case with seven are
        // refused, and an "Expected signature" line is not an answer from the chip.
        std::optional<uint32_t> Signature;
    } Cases[] = {
        {{"avrdude: AVR device initialized and ready to accept instructions",
          "avrdude: Device signature = 0x1e9406 (probably m168)",
          "avrdude: Expected signature for ATmega328P is 1E 95 0F"},
         0x1E9406},
        {{"avrdude: device signature = 0x1E950F (probably m328p)"}, 0x1E950F},
        {{"avrdude: Device signature = 0x000000", "avrdude: Yikes!  Invalid device signature."},
         0x000000},
        {{"avrdude: Expected signature for ATmega328P is 1E 95 0F"}, std::nullopt},
        {{"avrdude: Device signature = 0x1e94"}, std::nullopt},
        {{"avrdude: Device signature = 0x1e94061"}, std::nullopt},
        {{}, std::nullopt},
    };
    for (const auto& c : Cases) EXPECT_EQ(SignatureInMessages(c.Messages), c.Signature);

    const TFuseLayout& m328 = Layout(Mega328);
    EXPECT_EQ(ForeignChipText(m328, 0x1E9406),
              "The chip answered with signature 1E9406 (ATmega168), not ATmega328P's 1E950F");
    // The ATmega328 and ATmega328P differ in the third byte alone, yet the one must still be
    // reported as foreign to the other.
    EXPECT_EQ(ForeignChipText(m328, 0x1E9514),
              "The chip answered with signature 1E9514 (ATmega328), not ATmega328P's 1E950F");
    EXPECT_EQ(ForeignChipText(m328, 0x1E9999),
              "The chip answered with signature 1E9999 (a controller not known here), not "
              "ATmega328P's 1E950F");
    // All ones is treated as silence on the line, not as an unknown controller, so the text turns
    // to the wiring and the power.
    EXPECT_EQ(ForeignChipText(Layout(Mega8), 0xFFFFFF),
              "No chip answered (signature FFFFFF, not ATmega8's 1E9307): check the wiring, the "
              "power and the programmer");
}

TEST(FuseChangeLines, ShowOldAndNewPerByteTheClockAndTheWarning) {
    const TFuseLayout& m168 = Layout(Mega168);
    // The last argument is the width in characters. The warning breaks after "chip" because that
    // line has 68 characters and "stops" would make it 74. The efuse values 0xf9 and 0x01 share
    // bits 2 to 0, so the byte is shown but called unchanged.
    EXPECT_EQ(FuseChangeLines(m168, Values(0x62, 0xdf, 0xf9), Values(0xcf, 0xd5, 0x01), 71),
              (Strings{"lfuse 0x62 -> 0xcf: CKDIV8 0->1, SUT1..0 10->00, CKSEL3..0 0010->1111",
                       "hfuse 0xdf -> 0xd5: EESAVE 1->0, BODLEVEL2..0 111->101",
                       "efuse 0xf9 -> 0x01: unchanged (only unused bits differ)",
                       "Clock now: internal RC 8 MHz, divided by 8",
                       "Clock new: external crystal above 8 MHz",
                       "This needs a crystal (or clock) on XTAL1/XTAL2; without one the chip",
                       "stops until one is fitted"}));
    // Internal clock to internal clock: no warning.
    EXPECT_EQ(
        FuseChangeLines(m168, Values(0x52, 0xdf, 0x01), Values(0xd2, 0xdf, 0x01), 71),
        (Strings{"lfuse 0x52 -> 0xd2: CKDIV8 0->1", "hfuse 0xdf -> 0xdf: unchanged",
                 "efuse 0x01 -> 0x01: unchanged", "Clock now: internal RC 8 MHz, divided by 8",
                 "Clock new: internal RC 8 MHz"}));
    // The current values could not be read.
    EXPECT_EQ(FuseChangeLines(m168, std::nullopt, Values(0xcf, 0xd5, 0x01), 71),
              (Strings{"The current fuse values are unknown.",
                       "New values: lfuse 0xcf, hfuse 0xd5, efuse 0x01",
                       "Clock new: external crystal above 8 MHz",
                       "This needs a crystal (or clock) on XTAL1/XTAL2; without one the chip",
                       "stops until one is fitted"}));
    // The same clock, and bytes not written are not shown.
    EXPECT_EQ(FuseChangeLines(Layout(Tiny2313), Values(0xd4, 0xdb, 0xff), Values(0xd4, 0xdb), 71),
              (Strings{"lfuse 0xd4 -> 0xd4: unchanged", "hfuse 0xdb -> 0xdb: unchanged",
                       "Clock: internal RC 8 MHz (unchanged)"}));
}

TEST(FuseChangeLines, WrapToTheWidthTheyAreGiven) {
    // The first line has 32 characters, and the next field would pass 36. A field stays together
    // with its values: "CKSEL3..0" alone would fit behind the SUT1..0 change at 27 characters, but
    // with its values the line would have 38.
    const Strings lines =
        FuseChangeLines(Layout(Mega168), Values(0x62, 0xdf, 0xf9), Values(0xcf, 0xd5, 0x01), 36);
    // Guards the indexing below; a shorter list would otherwise be read past its end.
    ASSERT_GE(lines.size(), 9u);
    EXPECT_EQ(lines[0], "lfuse 0x62 -> 0xcf: CKDIV8 0->1,");
    EXPECT_EQ(lines[1], "  SUT1..0 10->00,");
    EXPECT_EQ(lines[2], "  CKSEL3..0 0010->1111");
    // The limit holds for the clock lines and the warning too, and it includes the indent of
    // continued lines.
    for (const std::string& line : lines) EXPECT_LE(line.size(), 36u) << line;
}

TEST(FuseVerifyLine, SaysWhetherTheChipHoldsWhatWasWritten) {
    const TFuseLayout& m168 = Layout(Mega168);
    // 0x01 and a read-back of 0xf9 agree in bits 2 to 0, the ones in use, so that counts as
    // verified. 0xfb has bit 1 set as well, which belongs to BOOTSZ1..0, so it is reported.
    const TFuseValues written = Values(0xcf, 0xd5, 0x01);
    const struct {
        // No value means that the reading itself failed, which must not be worded as a mismatch.
        std::optional<TFuseValues> Read;
        std::string Line;
    } Cases[] = {
        {Values(0xcf, 0xd5, 0x01), "Fuses verified: the chip holds the new values."},
        // The extended byte's unused bits read back as 1.
        {Values(0xcf, 0xd5, 0xf9), "Fuses verified: the chip holds the new values."},
        {Values(0xcf, 0xdf, 0xf9), "Fuses NOT as written: hfuse reads 0xdf, 0xd5 was written."},
        {Values(0x62, 0xd5, 0xfb),
         "Fuses NOT as written: lfuse reads 0x62, 0xcf was written; efuse reads 0xfb, 0x01 was "
         "written."},
        {std::nullopt, "Fuses not verified: reading them back failed."},
    };
    for (const auto& c : Cases) EXPECT_EQ(FuseVerifyLine(m168, written, c.Read), c.Line);
}

}  // namespace
