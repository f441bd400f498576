// The two readers behind the generated controller table, on small samples
// written the way avrdude's configuration and the preprocessor write theirs.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "avrdude_conf.h"
#include "libc_macros.h"

namespace {

// Sample with the forms the reader must cope with: a semicolon inside a comment, a setting outside
// a block, a programmer block to pass over, a template, two levels of parents, lists with and
// without commas, nested memory blocks, and a memory removed with NULL. A raw string keeps the
// quotes as they are in a real file.
constexpr const char* Conf = R"(# a comment ; with a semicolon
default_programmer = "usbasp";

programmer
    id                     = "stk500";
    desc                   = "Atmel STK500";
;

part
    id                     = ".classic";
    desc                   = "template";
    prog_modes             = PM_SPM | PM_ISP | PM_HVPP | PM_debugWIRE;
;

part parent ".classic"
    desc                   = "ATmega328";
    id                     = "m328";
    signature              = 0x1e 0x95 0x14;
    hvsp_controlstack      =
        0x4c, 0x0c, 0x1c, 0x2c;

    memory "flash"
        size               = 0x8000;
        write              = "0100.1100--00aa.aaaa--aaxx.xxxx--xxxx.xxxx";
    ;

    memory "lfuse"
        size               = 1;
        write              = "1010.1100--1010.0000--xxxx.xxxx--iiii.iiii";
    ;

    memory "efuse"
        size               = 1;
        write              = "1010.1100--1010.0100--xxxx.xxxx--xxxx.xiii";
    ;

    memory "lock"
        size               = 1;
    ;

    memory "hfuse"
        size               = 1;
        bitmask            = 0xdf;
        write              = "1010.1100--1010.1000--xxxx.xxxx--iiii.iiii";
    ;
;

part parent "m328"
    desc                   = "ATmega328PB";
    id                     = "m328pb";
    signature              = 0x1e 0x95 0x16;

    memory "efuse"
        write              = "1010.1100--1010.0100--xxxx.xxxx--xxxx.iiii";
    ;
    memory "lock" = NULL;
;

part
    desc                   = "ATtiny1614";
    id                     = "t1614";
    prog_modes             = PM_UPDI;
    signature              = 0x1e 0x94 0x22;
;
)";

// Follows one chain, template to m328 to m328pb, and checks that a child takes over what it does
// not state and replaces what it does.
TEST(AvrdudeConfTest, PartsInheritFromTheirParentsAndOverride) {
    std::string error;
    const auto parts = ParseAvrdudeConf(Conf, error);
    ASSERT_EQ(error, "");
    ASSERT_EQ(parts.size(), 3u);  // the template stays out

    // The parts come in the order of the file, so the indexes below depend on the sample's order.
    const TConfPart& m328 = parts[0];
    EXPECT_EQ(m328.Id, "m328");
    EXPECT_EQ(m328.Desc, "ATmega328");
    // The three signature bytes are joined with the first one highest.
    EXPECT_EQ(m328.Signature, 0x1E9514u);
    // Stated only in the template, so it has to be inherited.
    EXPECT_TRUE(m328.HasMode("PM_ISP"));
    EXPECT_EQ(m328.Memories.at("flash").Size, 0x8000u);
    // The mask comes from the last byte of the write pattern, where an i marks a bit that is
    // written: iiii.iiii gives 0xFF, and xxxx.xiii below gives 0x07.
    EXPECT_EQ(m328.WriteMask("lfuse"), 0xFF);
    EXPECT_EQ(m328.WriteMask("efuse"), 0x07);
    EXPECT_EQ(m328.WriteMask("lock"), 0xFF);   // no write pattern: every bit
    EXPECT_EQ(m328.WriteMask("hfuse"), 0xDF);  // a bitmask, where given, wins

    const TConfPart& pb = parts[1];
    EXPECT_EQ(pb.Id, "m328pb");
    EXPECT_EQ(pb.Signature, 0x1E9516u);
    EXPECT_EQ(pb.Memories.at("flash").Size, 0x8000u);  // from the parent
    // The child's own pattern ends in xxxx.iiii, four bits, in place of the parent's three.
    EXPECT_EQ(pb.WriteMask("efuse"), 0x0F);            // its own
    EXPECT_EQ(pb.Memories.at("efuse").Size, 1u);       // the rest of the block kept
    EXPECT_EQ(pb.Memories.count("lock"), 0u);          // removed
    // Handed down over two levels, from the template through m328.
    EXPECT_TRUE(pb.HasMode("PM_debugWIRE"));

    EXPECT_TRUE(parts[2].HasMode("PM_UPDI"));
    // This part names no parent, so the modes of the template must not leak into it.
    EXPECT_FALSE(parts[2].HasMode("PM_ISP"));
}

TEST(AvrdudeConfTest, ModesAreWholeWordsAndBrokenFilesSayWhy) {
    TConfPart p;
    p.ProgModes = "PM_SPM | PM_JTAGmkI";
    // PM_JTAG is the beginning of PM_JTAGmkI, so a plain search for the text would wrongly find
    // it.
    EXPECT_FALSE(p.HasMode("PM_JTAG"));
    EXPECT_TRUE(p.HasMode("PM_JTAGmkI"));
    EXPECT_TRUE(p.HasMode("PM_SPM"));

    std::string error;
    // A broken file gives no parts at all and a message; callers tell it from an empty file by the
    // message.
    EXPECT_TRUE(ParseAvrdudeConf("part parent \"m8\"\n    id = \"x\";\n;\n", error).empty());
    EXPECT_NE(error.find("unknown parent part \"m8\""), std::string::npos) << error;
    // Cleared so that the next check cannot be met by the message of the first failure.
    error.clear();
    // The closing semicolon of the part is missing, so the text ends while the block is still
    // open.
    EXPECT_TRUE(ParseAvrdudeConf("part\n    id = \"x\";\n", error).empty());
    EXPECT_NE(error.find("ends inside"), std::string::npos) << error;
}

TEST(LibcMacrosTest, ExpressionsOfTheHeaders) {
    // LOOP stands for itself: evaluating it must end without a value instead of going round
    // forever.
    const TMacroTable macros{{"FUSE_A", "(unsigned char)~_BV(0)"},
                             {"FUSE_B", "(unsigned char)~_BV(4)"},
                             {"START", "(0x2000U)"},
                             {"SIZE", "0x1000"},
                             {"LOOP", "LOOP"}};
    // Among the cases, FUSE_A is 0xFE and FUSE_B is 0xEF, so their AND is 0xEE. The cast cuts
    // ~_BV(7) to 0x7F, while without it the result keeps its high bits and is -129. An operator
    // that is not supported, an open bracket, an unknown name and an empty text have no value,
    // which is different from 0.
    struct TCase {
        const char* Expr;
        std::optional<int64_t> Value;  // none: not an expression of ours
    } const Cases[] = {
        {"0x7FFF", 0x7FFF},
        {"(0x0060U)", 0x60},
        {"(FUSE_A & FUSE_B)", 0xEE},
        {"(unsigned char)~_BV(7)", 0x7F},
        {"~_BV(7)", ~int64_t{0x80}},
        {"(START + SIZE - 1)", 0x2FFF},
        {"(1<<3) | (1 << 1)", 0x0A},
        {"0x100 >> 4", 0x10},
        {"(0xFF)", 0xFF},
        {"LOOP", std::nullopt},
        {"UNKNOWN", std::nullopt},
        {"1 && 2", std::nullopt},
        {"(0x10", std::nullopt},
        {"", std::nullopt},
    };
    for (const TCase& c : Cases) {
        EXPECT_EQ(EvalMacroExpr(c.Expr, macros), c.Value) << c.Expr;
    }
}

// As `avr-gcc -E -dD` lists <avr/io.h>: in source order, with the odd
// spacing some headers use.
constexpr const char* Listing = R"(#define __SFR_OFFSET 0x20
#define _SFR_IO8(io_addr) _MMIO_BYTE((io_addr) + __SFR_OFFSET)
#define PINB _SFR_IO8 (0x03)
#define PINB1 1
#define PINB0 0
#define PORTB _SFR_IO8(0x05)
#define PB0 0
#define PORTB0 0
#define __AVR_HAVE_PRR ((1<<PRADC))
#define PB7 7
#define TCNT1 _SFR_MEM16(0x84)
#define TCNT1L _SFR_MEM8(0x84)
#define UCSR0A _SFR_MEM8(0xC0)
#define MPCM0 0
#define U2X0 1
#define SREG _SFR_IO8(0x3F)
#define SP _SFR_IO16(0x3D)
#define SREG_C (0)
#define SREG_I (7)
#define INT0_vect_num 1
#define INT0_vect _VECTOR(1)
#define SPM_PAGESIZE 128
#define RAMSTART (0x100)
#define RAMEND 0x8FF
#define E2END 0x3FF
#define FLASHEND 0x7FFF
#define FUSE_MEMORY_SIZE 3
#define FUSE_CKSEL0 (unsigned char)~_BV(0)
#define FUSE_CKSEL1 (unsigned char)~_BV(1)
#define FUSE_CKSEL2 (unsigned char)~_BV(2)
#define FUSE_CKSEL3 (unsigned char)~_BV(3)
#define FUSE_SUT0 (unsigned char)~_BV(4)
#define FUSE_SUT1 (unsigned char)~_BV(5)
#define FUSE_CKDIV8 (unsigned char)~_BV(7)
#define LFUSE_DEFAULT (FUSE_CKSEL0 & FUSE_CKSEL2 & FUSE_CKSEL3 & FUSE_SUT0 & FUSE_CKDIV8)
#define FUSE_BODLEVEL0 (unsigned char)~_BV(0)
#define FUSE_BODLEVEL1 (unsigned char)~_BV(1)
#define FUSE_BODLEVEL2 (unsigned char)~_BV(2)
#define FUSE_RSTDISBL (unsigned char)~_BV(7)
#define HFUSE_DEFAULT (0xFF)
#define FUSE_BOOTSZ1 (unsigned char)~_BV(2)
#define FUSE_BOOTSZ0 (unsigned char)~_BV(1)
#define EFUSE_DEFAULT (FUSE_BOOTSZ1)
#define SIGNATURE_0 0x1E
#define SIGNATURE_1 0x95
#define SIGNATURE_2 0x0F
)";

// Reads the whole listing once and checks the memory limits, the signature, the registers with
// their bits and the fuse fields. Most of it depends on the order of the lines, so a change to the
// listing can move bits to another register.
TEST(LibcMacrosTest, MemorySignatureRegistersAndFuses) {
    const TLibcDevice dev = ReadLibcMacros(Listing);
    ASSERT_TRUE(dev.Known);
    EXPECT_EQ(dev.FlashEnd, 0x7FFFu);
    EXPECT_EQ(dev.RamStart, 0x100u);
    EXPECT_EQ(dev.RamEnd, 0x8FFu);
    // value_or gives 0 when the listing has no E2END, so a missing value fails the check instead
    // of being read.
    EXPECT_EQ(dev.E2End.value_or(0), 0x3FFu);
    EXPECT_EQ(dev.Signature, 0x1E950Fu);
    EXPECT_EQ(dev.FuseMemorySize, 3);

    // Counts PINB, PORTB, TCNT1, TCNT1L, UCSR0A, SREG and SP. The macro _SFR_IO8 itself and
    // __AVR_HAVE_PRR are no registers. Fatal, because the helper below falls back to the first
    // entry.
    ASSERT_EQ(dev.Registers.size(), 7u);
    // Finds a register by name. The return type is spelled out so that a reference is returned and
    // not a copy; an unknown name is a failure and gives the first register.
    const auto reg = [&](const std::string& name) -> const TLibcRegister& {
        for (const TLibcRegister& r : dev.Registers)
            if (r.Name == name) return r;
        ADD_FAILURE() << name;
        return dev.Registers.front();
    };
    // I/O addresses are moved up by 0x20, so 0x03 becomes 0x23; the _SFR_MEM forms, such as TCNT1
    // at 0x84, are taken as they stand.
    EXPECT_EQ(reg("PINB").Address, 0x23);
    EXPECT_EQ(reg("PINB").Bits[1], "PINB1");
    // The first name of a bit wins; an internal macro does not end the list.
    EXPECT_EQ(reg("PORTB").Address, 0x25);
    EXPECT_EQ(reg("PORTB").Bits[0], "PB0");
    EXPECT_EQ(reg("PORTB").Bits[7], "PB7");
    EXPECT_EQ(reg("TCNT1").Size, 2);
    EXPECT_EQ(reg("TCNT1").Address, 0x84);
    // The bit names carry no register name, so U2X0 belongs to UCSR0A only because it follows it
    // in the listing.
    EXPECT_EQ(reg("UCSR0A").Bits[1], "U2X0");
    EXPECT_EQ(reg("SP").Address, 0x5D);
    EXPECT_EQ(reg("SP").Size, 2);
    // The status register's bits go to it, not to the stack pointer before
    // them; the vector numbers after them are nobody's bits.
    EXPECT_EQ(reg("SREG").Bits[7], "SREG_I");
    EXPECT_EQ(reg("SREG").Bits[0], "SREG_C");
    // INT0_vect_num has the value 1 and comes after SREG_I, so it would turn up here if it were
    // taken for a bit.
    EXPECT_EQ(reg("SREG").Bits[1], "");
    EXPECT_EQ(reg("SP").Bits[1], "");

    ASSERT_EQ(dev.Fuses.size(), 3u);
    EXPECT_EQ(dev.Fuses[0].Memory, "lfuse");
    // The default is an AND of inverted bits. Bits 0, 2, 3, 4 and 7 are named, 0x9D together, and
    // 0xFF without them is 0x62.
    EXPECT_EQ(dev.Fuses[0].Default, 0x62);
    ASSERT_EQ(dev.Fuses[0].Fields.size(), 3u);
    // Fields are listed from the highest bit down, and numbered names in neighbouring bits are
    // joined into one field, such as SUT1 and SUT0 into SUT1..0 at bit 4 with width 2.
    EXPECT_EQ(dev.Fuses[0].Fields[0].Name, "CKDIV8");
    EXPECT_EQ(dev.Fuses[0].Fields[1].Name, "SUT1..0");
    EXPECT_EQ(dev.Fuses[0].Fields[1].Shift, 4);
    EXPECT_EQ(dev.Fuses[0].Fields[1].Width, 2);
    EXPECT_EQ(dev.Fuses[0].Fields[2].Name, "CKSEL3..0");
    EXPECT_EQ(dev.Fuses[0].Fields[2].Width, 4);
    EXPECT_EQ(dev.Fuses[1].Memory, "hfuse");
    EXPECT_EQ(dev.Fuses[1].Default, 0xFF);
    ASSERT_EQ(dev.Fuses[1].Fields.size(), 2u);
    EXPECT_EQ(dev.Fuses[1].Fields[0].Name, "RSTDISBL");
    EXPECT_EQ(dev.Fuses[1].Fields[1].Name, "BODLEVEL2..0");
    // Written high bit first in the header, still one field.
    EXPECT_EQ(dev.Fuses[2].Memory, "efuse");
    // Only BOOTSZ1, bit 2, is named in the default, so 0xFF loses 0x04.
    EXPECT_EQ(dev.Fuses[2].Default, 0xFB);
    ASSERT_EQ(dev.Fuses[2].Fields.size(), 1u);
    EXPECT_EQ(dev.Fuses[2].Fields[0].Name, "BOOTSZ1..0");
    // The shift is that of the lowest bit, BOOTSZ0 at bit 1, although BOOTSZ1 is written first.
    EXPECT_EQ(dev.Fuses[2].Fields[0].Shift, 1);
}

// A flash size alone is not enough to count as a known device, and neither is an empty listing or
// one that holds just the header's warning.
TEST(LibcMacrosTest, ADeviceWithoutAHeaderIsUnknown) {
    EXPECT_FALSE(ReadLibcMacros("#define FLASHEND 0x3FF\n").Known);
    EXPECT_FALSE(ReadLibcMacros("").Known);
    EXPECT_FALSE(ReadLibcMacros("# 623 \"io.h\"\n#warning \"device type not defined\"\n").Known);
}

}  // namespace
