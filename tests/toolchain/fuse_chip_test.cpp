// The fuses of any controller from the table: the old four's layouts as
// they were typed, their factory values, every field's meaning in words
// on several families, the bit editor's model, and the commands for a
// controller beyond the old four.
#include "toolchain/fuse_chip.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "toolchain/fuse_editor.h"
#include "toolchain/fuse_read.h"
#include "toolchain/fuse_text.h"
#include "toolchain/settings_check.h"

namespace {

using Strings = std::vector<std::string>;

// Throwing here names the missing controller in the test's failure, where returning a reference
// through a null pointer would be undefined behaviour.
const TChip& Chip(const char* mmcu) {
    const TChip* chip = FindChip(mmcu);
    if (!chip) throw std::runtime_error(std::string("no chip ") + mmcu);
    return *chip;
}

// The order is low, high, extended. An absent value stands for a byte that was not read, that the
// controller lacks or, in a write, that is to be left alone. The ATmega8 cases leave out the third
// argument because that controller has only two fuse bytes.
TFuseValues Values(std::optional<uint8_t> low, std::optional<uint8_t> high,
                   std::optional<uint8_t> extended = std::nullopt) {
    return TFuseValues{{low, high, extended}};
}

// The meaning of the field of that name.
std::string Meaning(const TFuseLayout& layout, const char* name, const TFuseValues& values) {
    // An absent field becomes a visible text instead of a null dereference, so a misspelt name in
    // a case shows up as an ordinary mismatch.
    const TFuseField* field = layout.Field(name);
    if (!field) return "<no field " + std::string(name) + ">";
    return FieldMeaning(layout, *field, values);
}

TEST(FuseLayoutOf, TheOldFourAreAsTyped) {
    // The same index 0 to 3 goes to both ChipOfMcuTyp and FuseLayout, so the two must number the
    // old controllers alike: ATtiny2313, ATmega8, ATmega168, ATmega328P.
    for (int32_t mcuTyp = 0; mcuTyp < 4; ++mcuTyp) {
        const TChip* chip = ChipOfMcuTyp(mcuTyp);
        ASSERT_NE(chip, nullptr) << mcuTyp;
        SCOPED_TRACE(chip->Label);
        // The typed layout is the reference; the one made from the chip table has to agree with it
        // member by member.
        const TFuseLayout& typed = *FuseLayout(mcuTyp);
        const TFuseLayout made = FuseLayoutOf(*chip);
        EXPECT_STREQ(made.Controller, typed.Controller);
        EXPECT_EQ(made.Signature, typed.Signature);
        EXPECT_EQ(made.Clock, typed.Clock);
        EXPECT_EQ(made.FlashSize, typed.FlashSize);
        for (size_t b = 0; b < FuseByteCount; ++b) {
            const TFuseByteLayout& t = typed.Bytes[b];
            const TFuseByteLayout& m = made.Bytes[b];
            // A null Memory means the controller has no such fuse byte. Both layouts must agree on
            // that before the names and fields can be compared, hence the assertion.
            ASSERT_EQ(m.Memory == nullptr, t.Memory == nullptr) << b;
            if (!t.Memory) continue;
            EXPECT_STREQ(m.Memory, t.Memory);
            for (size_t f = 0; f < t.Fields.size(); ++f) {
                // A null Name ends the list of fields. Checking that both lists end at the same
                // index catches an extra field as well as a missing one, which the break below
                // would otherwise hide.
                ASSERT_EQ(m.Fields[f].Name == nullptr, t.Fields[f].Name == nullptr) << b << f;
                if (!t.Fields[f].Name) break;
                EXPECT_STREQ(m.Fields[f].Name, t.Fields[f].Name);
                // Shift is the field's lowest bit and Width its number of bits. BOOTSZ1..0 on the
                // ATmega168 covers mask 0x06 of the extended byte, so it has shift 1 and width 2.
                EXPECT_EQ(m.Fields[f].Shift, t.Fields[f].Shift) << t.Fields[f].Name;
                EXPECT_EQ(m.Fields[f].Width, t.Fields[f].Width) << t.Fields[f].Name;
            }
        }
    }
}

TEST(FactoryFuseValues, AreTheDataSheetsForTheOldFour) {
    const struct {
        int32_t McuTyp;
        TFuseValues Want;
    } Cases[] = {
        {0, Values(0x64, 0xdf, 0xff)},
        {1, Values(0xe1, 0xd9)},
        {2, Values(0x62, 0xdf, 0xf9)},
        {3, Values(0x62, 0xd9, 0xff)},
    };
    for (const auto& c : Cases) {
        const TChip* chip = ChipOfMcuTyp(c.McuTyp);
        ASSERT_NE(chip, nullptr);
        // The comparison covers absent bytes too: the ATmega8 must give no extended value at all,
        // and 0xff in its place would fail.
        EXPECT_EQ(FactoryFuseValues(*chip), c.Want) << chip->Label;
    }
}

// A fuse bit counts as programmed when it is 0, which is why SPIEN at 0 reads as on. With the
// ATmega328P's high byte 0xde, bits 2..1 are 11 and select the smallest boot section, 256 words.
// It sits at the end of the flash: 0x4000 words less 0x100 gives 0x3F00. With 0xd8 the bits are
// 00, the section is 2048 words and its start 0x3800.
TEST(FieldMeaning, SaysWhatEachFieldSelectsOnSeveralFamilies) {
    const struct {
        const char* Mmcu;
        const char* Field;
        // All the bytes are given, not just the field's own value, because a meaning can depend on
        // a second field. The ATmega32U4's low byte 0x5e has CKSEL 1110 for the crystal, and its
        // clear bit 7 adds "divided by 8". On the ATtiny13A the dividing bit is bit 4, clear in
        // 0x6a.
        TFuseValues Values;
        // The same bits can read differently by family, so the wording must come from the chip and
        // not from the field name. The mega parts have brown-out levels that the ATmega32U4 does
        // not share: its 0xcb ends in 011 and means 2.6 V, its 0xcc ends in 100 and means 2.4 V.
        const char* Want;
    } Cases[] = {
        // The Uno's chip on its boot loader's fuses.
        {"atmega328p", "BOOTSZ1..0", Values(0xff, 0xde, 0xfd), "Boot size 256 words at 0x3F00"},
        {"atmega328p", "BOOTSZ1..0", Values(0xff, 0xdc, 0xfd), "Boot size 512 words at 0x3E00"},
        {"atmega328p", "BOOTSZ1..0", Values(0xff, 0xd8, 0xfd), "Boot size 2048 words at 0x3800"},
        {"atmega328p", "BODLEVEL2..0", Values(0xff, 0xde, 0xfd), "Brown-out at 2.7 V"},
        {"atmega328p", "BODLEVEL2..0", Values(0xff, 0xde, 0xff), "Brown-out detection off"},
        {"atmega328p", "BOOTRST", Values(0xff, 0xde, 0xfd), "reset starts the boot loader"},
        {"atmega328p", "SPIEN", Values(0xff, 0xde, 0xfd), "serial programming on"},
        {"atmega328p", "RSTDISBL", Values(0xff, 0x5e, 0xfd),
         "reset pin is an I/O pin: ISP locked out"},
        {"atmega328p", "CKSEL3..0", Values(0xff, 0xde, 0xfd), "external crystal above 8 MHz"},
        // The Mega 2560: 128 K words of flash, the smallest boot section 512.
        {"atmega2560", "BOOTSZ1..0", Values(0xff, 0xd8, 0xfd), "Boot size 4096 words at 0x1F000"},
        {"atmega2560", "BOOTSZ1..0", Values(0xff, 0xde, 0xfd), "Boot size 512 words at 0x1FE00"},
        {"atmega2560", "BODLEVEL2..0", Values(0xff, 0xd8, 0xfc), "Brown-out at 4.3 V"},
        {"atmega2560", "JTAGEN", Values(0xff, 0x98, 0xfd), "JTAG on: it takes four port pins"},
        // The Leonardo's chip has brown-out levels of its own.
        {"atmega32u4", "BODLEVEL2..0", Values(0xff, 0xd8, 0xcb), "Brown-out at 2.6 V"},
        {"atmega32u4", "BODLEVEL2..0", Values(0xff, 0xd8, 0xcc), "Brown-out at 2.4 V"},
        {"atmega32u4", "BOOTSZ1..0", Values(0xff, 0xd8, 0xcb), "Boot size 2048 words at 0x3800"},
        {"atmega32u4", "HWBE", Values(0xff, 0xd8, 0xcb), "the HWB pin is ignored at reset"},
        {"atmega32u4", "HWBE", Values(0xff, 0xd8, 0xc3), "the HWB pin starts the boot loader"},
        {"atmega32u4", "CKSEL3..0", Values(0x5e, 0x99, 0xf3),
         "external crystal above 8 MHz, divided by 8"},
        // The one-bit brown-out level of the ATmega8 and the tinies' clocks.
        {"atmega8", "BODLEVEL", Values(0x61, 0xd9), "Brown-out at 4.0 V (with BODEN on)"},
        {"attiny85", "CKSEL3..0", Values(0xe1, 0xdf, 0xff), "internal PLL 16 MHz"},
        {"attiny85", "BODLEVEL2..0", Values(0x62, 0xdd, 0xff), "Brown-out at 2.7 V"},
        {"attiny13a", "CKSEL1..0", Values(0x6a, 0xff), "internal RC 9.6 MHz, divided by 8"},
        {"attiny13a", "BODLEVEL1..0", Values(0x6a, 0xfb), "Brown-out at 2.7 V"},
        {"attiny84", "CKSEL3..0", Values(0x62, 0xdf, 0xff), "internal RC 8 MHz, divided by 8"},
    };
    for (const auto& c : Cases) {
        SCOPED_TRACE(std::string(c.Mmcu) + " " + c.Field);
        // The layout is kept in a local because Meaning looks up a pointer to a field inside it,
        // and that pointer is good only while the layout lives.
        const TFuseLayout layout = FuseLayoutOf(Chip(c.Mmcu));
        EXPECT_EQ(Meaning(layout, c.Field, c.Values), c.Want);
    }
}

TEST(FieldMeaning, SaysNothingItDoesNotKnow) {
    // The byte was not read; a controller whose clock table is not here.
    const TFuseLayout m328 = FuseLayoutOf(Chip("atmega328p"));
    // BOOTSZ1..0 lies in the high byte on this controller, and that is the byte left out here. The
    // answer is an empty text, not a meaning worked out from an assumed value.
    EXPECT_EQ(Meaning(m328, "BOOTSZ1..0", Values(0x62, std::nullopt, 0xff)), "");
    for (const TChip& chip : Chips()) {
        // Only available chips outside the known clock families are of interest, since for them
        // the CKSEL bits have no table to be looked up in.
        if (!chip.Available() || ClockFamilyOf(chip) != TClockFamily::Other) continue;
        const TFuseLayout layout = FuseLayoutOf(chip);
        const TFuseField* cksel = layout.Field("CKSEL3..0");
        // A chip may name or size its clock field differently; it is passed over and the search
        // goes on to the next one.
        if (!cksel) continue;
        SCOPED_TRACE(chip.Label);
        // CKSEL 0010 means something else on each of them.
        EXPECT_EQ(FieldMeaning(layout, *cksel, FactoryFuseValues(chip)).find("internal RC"),
                  std::string::npos);
        // One such chip is enough, so the loop ends after the first that was checked.
        break;
    }
}

TEST(ChipIdentity, LockByteAndSignatureInWords) {
    // The two lowest bits hold the memory lock: 11 in 0xff is open, 10 in 0xfe stops further
    // programming, and 00 in 0xfc stops verification as well.
    EXPECT_EQ(LockByteText(0xff), "Lock byte 0xff: no memory lock");
    EXPECT_EQ(LockByteText(0xfe), "Lock byte 0xfe: further programming locked");
    EXPECT_EQ(LockByteText(0xfc), "Lock byte 0xfc: programming and verification locked");
    EXPECT_EQ(SignatureText(0x1E950F), "Signature 1E950F: ATmega328P");
    EXPECT_EQ(SignatureText(0x1E9801), "Signature 1E9801: ATmega2560");
    // Only the start of this text is fixed: rfind with position 0 succeeds just when the text
    // begins with the given words. All ones is reported as no answer, apart from a well-formed
    // signature that matches no known chip.
    EXPECT_EQ(SignatureText(0xFFFFFF).rfind("Signature FFFFFF: no chip answered", 0), 0u);
    EXPECT_EQ(SignatureText(0x1E0000), "Signature 1E0000: not a controller known here");
    // The three bytes are packed with the first one highest: 0x1e, 0x95, 0x0f becomes 0x1E950F.
    EXPECT_EQ(ParseSignatureLine("0x1e,0x95,0x0f"), 0x1E950Fu);
    // Exactly three values make a signature. Two or four are refused, and so is a single one,
    // which keeps a fuse or lock line of the same avrdude output from being taken for it.
    EXPECT_EQ(ParseSignatureLine("0x1e,0x95"), std::nullopt);
    EXPECT_EQ(ParseSignatureLine("0x1e,0x95,0x0f,0x00"), std::nullopt);
    EXPECT_EQ(ParseSignatureLine("0x62"), std::nullopt);
}

TEST(ChipFusePlans, ReadAndWriteAControllerBeyondTheOldFour) {
    const TChip& mega = Chip("atmega2560");
    // Programmer 1 is the USBasp, so port 0 is no obstacle and no "-P" appears. The last argument
    // adds the lock byte and the signature after the fuse bytes.
    const TProgrammerPlan read = MakeChipFuseReadPlan(mega, 1, 0, true);
    // A refused plan carries its reason in Problem, so the test stops here before it looks into
    // the header and the command.
    ASSERT_EQ(read.Problem, "");
    EXPECT_EQ(read.Command.Argv, (Strings{"avrdude", "-c", "usbasp", "-p", mega.Part, "-U",
                                          "lfuse:r:-:h", "-U", "hfuse:r:-:h", "-U", "efuse:r:-:h",
                                          "-U", "lock:r:-:h", "-U", "signature:r:-:h"}));
    EXPECT_EQ(read.Header[0], "Read fuses of ATmega2560 using USBasp:");
    // Only the high byte is given, so only hfuse is written; absent bytes produce no "-U" at all.
    // Port 1 becomes /dev/ttyS0, one less than the setting.
    const TProgrammerPlan write = MakeChipFuseWritePlan(mega, 2, 1, Values(std::nullopt, 0xd8));
    ASSERT_EQ(write.Problem, "");
    EXPECT_EQ(write.Command.Argv, (Strings{"avrdude", "-c", "ponyser", "-P", "/dev/ttyS0", "-p",
                                           mega.Part, "-U", "hfuse:w:0xd8:m"}));
    EXPECT_EQ(write.Header[0], "Set fuses using PonySer");
    // Arduino as ISP: its port and speed, in the write too.
    const TProgrammerPlan isp =
        MakeChipFuseWritePlan(mega, FlasherArduinoISP, 2, Values(std::nullopt, 0xd8));
    ASSERT_EQ(isp.Problem, "");
    EXPECT_EQ(isp.Command.Argv, (Strings{"avrdude", "-c", "stk500v1", "-P", "/dev/ttyS1", "-b",
                                         "19200", "-p", mega.Part, "-U", "hfuse:w:0xd8:m"}));
    // Port 0 is the USB choice. For a programmer on a serial line this is flagged in PortIsUSB,
    // apart from the texts in Problem.
    EXPECT_TRUE(MakeChipFuseReadPlan(mega, FlasherArduinoISP, 0).PortIsUSB);
    // A boot loader cannot reach the fuses; the serial cable needs a port.
    EXPECT_NE(MakeChipFuseReadPlan(mega, 3, 1).Problem, "");
    EXPECT_TRUE(MakeChipFuseReadPlan(mega, 2, 0).PortIsUSB);
    for (const TChip& chip : Chips())
        if (!chip.Available()) {
            // The refusal must contain the chip's own reason from the table, so that the user
            // learns why this one cannot be used. The first unavailable chip stands for the rest.
            EXPECT_NE(MakeChipFuseReadPlan(chip, 0, 0).Problem.find(chip.Unavailable),
                      std::string::npos)
                << chip.Label;
            break;
        }
}

TEST(FuseBitEdit, CyclesFieldsAndWritesOnlyTheBitsThatChanged) {
    const TFuseLayout& layout = *FuseLayout(2);  // ATmega168
    // The first set of values is what the chip holds now, the second its factory setting. They are
    // equal here, so every change below comes from Cycle alone.
    TFuseBitEdit edit(layout, Values(0x62, 0xdf, 0xf9), Values(0x62, 0xdf, 0xf9));
    // A row is a whole field, not a bit: CKSEL3..0 takes one row although it has four bits.
    ASSERT_EQ(edit.Rows().size(), 12u);
    size_t cksel = 0, spien = 0, bootsz = 0;
    // Rows are found by name, so the test does not rely on the order in which the editor lists
    // them.
    for (size_t r = 0; r < edit.Rows().size(); ++r) {
        const std::string name = edit.Rows()[r].Field.Name;
        if (name == "CKSEL3..0") cksel = r;
        if (name == "SPIEN") spien = r;
        if (name == "BOOTSZ1..0") bootsz = r;
    }
    EXPECT_FALSE(edit.AnyChange());
    // Round: 0010 back to 0001, 00 down to 11.
    edit.Cycle(cksel, -1);
    edit.Cycle(bootsz, -1);
    // Taking CKSEL from 2 to 1 turns 0x62 into 0x61. BOOTSZ1..0 wraps from 0 to 3 within its two
    // bits, which turns 0xf9 into 0xff without carrying into a neighbouring field.
    EXPECT_EQ(edit.New(), Values(0x61, 0xdf, 0xff));
    EXPECT_TRUE(edit.Changed(cksel));
    EXPECT_FALSE(edit.Changed(spien));
    // Without a second argument Cycle goes one step up. SPIEN goes from 0 to 1, which means off,
    // and the high byte goes from 0xdf to 0xff.
    edit.Cycle(spien);
    // The star marks a changed row, followed by the old and the new bits and the meaning of the
    // new ones. Only the beginning is compared, so whatever follows within the 80 columns is left
    // free.
    EXPECT_EQ(edit.RowText(spien, 80).rfind("*hfuse SPIEN          0       1       serial "
                                            "programming off",
                                            0),
              0u)
        << edit.RowText(spien, 80);
    EXPECT_EQ(edit.BytesText(), "lfuse 0x62 -> 0x61  hfuse 0xdf -> 0xff  efuse 0xf9 -> 0xff");
    const TFuseEdit e = edit.Edit();
    // The mask is old XOR new, bit by bit and not by whole field: 0x62 against 0x61 gives 0x03,
    // although CKSEL is four bits wide.
    EXPECT_EQ(e.Mask, (std::array<uint8_t, FuseByteCount>{0x03, 0x20, 0x06}));
    // Bits holds the new values under the mask. Applying the edit keeps the bits outside the mask:
    // 0xe2 without 0x03 is 0xe0, and with 0x01 added it is 0xe1.
    EXPECT_EQ(e.Bits, (std::array<uint8_t, FuseByteCount>{0x01, 0x20, 0x06}));
    // Applied to what the chip holds by then: its other bits stay.
    EXPECT_EQ(ApplyFuseEdit(e, Values(0xe2, 0xd7, 0xf8)), Values(0xe1, 0xf7, 0xfe));
    // The change as the question shows it.
    EXPECT_EQ(FuseChangeLines(layout, Values(0x62, 0xdf, 0xf9), edit.New(), 76),
              (Strings{"lfuse 0x62 -> 0x61: CKSEL3..0 0010->0001", "hfuse 0xdf -> 0xff: SPIEN 0->1",
                       "efuse 0xf9 -> 0xff: BOOTSZ1..0 00->11",
                       "Clock now: internal RC 8 MHz, divided by 8",
                       "Clock new: reserved clock setting (CKSEL3..0 = 0001), divided by 8"}));
    // Reverting has to undo all three changed fields at once, in three different bytes.
    edit.Revert();
    EXPECT_FALSE(edit.AnyChange());
}

TEST(FuseBitEdit, FactoryValuesSetTheUsedBitsOnly) {
    // The ATmega168's extended byte uses three bits; the chip reads the
    // others as it likes.
    const TFuseLayout& layout = *FuseLayout(2);
    // The chip's extended byte 0x01 and the factory's 0xf9 agree in the three used bits, 001, and
    // differ only in unused ones.
    TFuseBitEdit edit(layout, Values(0xcf, 0xd5, 0x01), Values(0x62, 0xdf, 0xf9));
    edit.Factory();
    // The extended byte stays 0x01. Copying the factory byte whole would give 0xf9 and ask for a
    // write that changes nothing the controller uses.
    EXPECT_EQ(edit.New(), Values(0x62, 0xdf, 0x01));
    // The masks are again the differences: 0xcf XOR 0x62 is 0xad and 0xd5 XOR 0xdf is 0x0a. A zero
    // mask means that the extended byte has no change to write.
    EXPECT_EQ(edit.Edit().Mask, (std::array<uint8_t, FuseByteCount>{0xad, 0x0a, 0x00}));
}

}  // namespace
