/*
 * Decodes AVR fuse bytes with constant tables: which named field sits on which bits, what the
 * clock fields select and which settings would cut off the programmer. Lookups go by field name
 * through TFuseLayout::Field, so the same decoding works although controllers keep a field in
 * different bytes. FieldValue joins that lookup with the bytes at hand and gives nothing when
 * either is missing; DecodeClock and FuseLockOuts are built on it, and their comparisons with 0u
 * or 1u then simply fail. DecodeClock hands the CKSEL value to the function of the controller's
 * family. No state is kept between calls.
 */
#include "toolchain/fuse_bits.h"

#include <cstdio>

namespace {

constexpr TFuseField Bit(const char* name, uint8_t bit) {
    return {name, bit, 1};
}
// low is the field's lowest bit: SUT1..0 with low 4 and width 2 gives Mask() 0x30, and a byte of
// 0x62 then has the value 2.
constexpr TFuseField Bits(const char* name, uint8_t low, uint8_t width) {
    return {name, low, width};
}

// The fuse bytes as the data sheets lay them out, highest bit first.
constexpr TFuseByteLayout Tiny2313Low{
    "lfuse", {Bit("CKDIV8", 7), Bit("CKOUT", 6), Bits("SUT1..0", 4, 2), Bits("CKSEL3..0", 0, 4)}};
constexpr TFuseByteLayout Tiny2313High{
    "hfuse",
    {Bit("DWEN", 7), Bit("EESAVE", 6), Bit("SPIEN", 5), Bit("WDTON", 4), Bits("BODLEVEL2..0", 1, 3),
     Bit("RSTDISBL", 0)}};
constexpr TFuseByteLayout Tiny2313Extended{"efuse", {Bit("SELFPRGEN", 0)}};

constexpr TFuseByteLayout Mega8Low{
    "lfuse", {Bit("BODLEVEL", 7), Bit("BODEN", 6), Bits("SUT1..0", 4, 2), Bits("CKSEL3..0", 0, 4)}};
constexpr TFuseByteLayout Mega8High{
    "hfuse",
    {Bit("RSTDISBL", 7), Bit("WDTON", 6), Bit("SPIEN", 5), Bit("CKOPT", 4), Bit("EESAVE", 3),
     Bits("BOOTSZ1..0", 1, 2), Bit("BOOTRST", 0)}};

// The ATmega168 and the ATmega328P share the low byte; the boot loader and
// brown-out fields swap places between high and extended byte.
constexpr TFuseByteLayout Mega168Low = Tiny2313Low;
constexpr TFuseByteLayout Mega168High{
    "hfuse",
    {Bit("RSTDISBL", 7), Bit("DWEN", 6), Bit("SPIEN", 5), Bit("WDTON", 4), Bit("EESAVE", 3),
     Bits("BODLEVEL2..0", 0, 3)}};
// Bits 2..0 hold the boot fields here and BODLEVEL2..0 on the ATmega328P, which is why fields must
// be found by name and not by position.
constexpr TFuseByteLayout Mega168Extended{"efuse", {Bits("BOOTSZ1..0", 1, 2), Bit("BOOTRST", 0)}};
constexpr TFuseByteLayout Mega328High{
    "hfuse",
    {Bit("RSTDISBL", 7), Bit("DWEN", 6), Bit("SPIEN", 5), Bit("WDTON", 4), Bit("EESAVE", 3),
     Bits("BOOTSZ1..0", 1, 2), Bit("BOOTRST", 0)}};
constexpr TFuseByteLayout Mega328Extended{"efuse", {Bits("BODLEVEL2..0", 0, 3)}};

// By controller setting, as the dialogs list them.
const std::array<TFuseLayout, 4> Layouts{{
    {"ATtiny2313", 0x1E910A, TClockFamily::Tiny2313, {Tiny2313Low, Tiny2313High, Tiny2313Extended},
     2048},
    {"ATmega8", 0x1E9307, TClockFamily::Mega8, {Mega8Low, Mega8High, TFuseByteLayout{}},
     8192},
    {"ATmega168", 0x1E9406, TClockFamily::Mega168, {Mega168Low, Mega168High, Mega168Extended},
     16384},
    {"ATmega328P", 0x1E950F, TClockFamily::Mega168, {Mega168Low, Mega328High, Mega328Extended},
     32768},
}};

// The controllers a board or a breadboard is likely to hold, so that a
// wrong one can be named. Where variants share a signature (ATmega8 and
// ATmega8A) the first name stands for them.
struct TChipName {
    uint32_t Signature;
    const char* Name;
};
constexpr std::array<TChipName, 27> Chips{{
    {0x1E9007, "ATtiny13"},   {0x1E910A, "ATtiny2313"}, {0x1E920D, "ATtiny4313"},
    {0x1E910B, "ATtiny24"},   {0x1E9207, "ATtiny44"},   {0x1E930C, "ATtiny84"},
    {0x1E9108, "ATtiny25"},   {0x1E9206, "ATtiny45"},   {0x1E930B, "ATtiny85"},
    {0x1E9307, "ATmega8"},    {0x1E9205, "ATmega48"},   {0x1E920A, "ATmega48P"},
    {0x1E930A, "ATmega88"},   {0x1E930F, "ATmega88P"},  {0x1E9406, "ATmega168"},
    {0x1E940B, "ATmega168P"}, {0x1E9514, "ATmega328"},  {0x1E950F, "ATmega328P"},
    {0x1E9403, "ATmega16"},   {0x1E9502, "ATmega32"},   {0x1E9609, "ATmega644"},
    {0x1E960A, "ATmega644P"}, {0x1E9706, "ATmega1284"}, {0x1E9705, "ATmega1284P"},
    {0x1E9703, "ATmega1280"}, {0x1E9801, "ATmega2560"}, {0x1E9587, "ATmega32U4"},
}};

constexpr std::array<const char*, 5> ClockFields{"CKSEL3..0", "CKSEL1..0", "SUT1..0", "CKDIV8",
                                                 "CKOPT"};

// An absent field and an unread byte both give an empty result, so callers can't tell them apart.
// For SPIEN on an ATmega168 with a high byte of 0xDF, Field finds bit 5 in FuseHigh and the value
// is 0, programmed.
std::optional<unsigned> FieldValue(const TFuseLayout& layout, const TFuseValues& values,
                                   std::string_view name) {
    TFuseByte byte;
    const TFuseField* field = layout.Field(name, &byte);
    // The null test has to come first: Field sets byte only on a match, so without one the index
    // would be uninitialized.
    if (!field || !values.Byte[byte]) return std::nullopt;
    return field->Value(*values.Byte[byte]);
}

TClockSource Source(TClockKind kind, std::string words, int rcMHz = 0) {
    TClockSource s;
    s.Kind = kind;
    s.Words = std::move(words);
    s.RCMHz = rcMHz;
    return s;
}

TClockSource Reserved(unsigned cksel) {
    // A nameless four-bit field at bit 0 borrows Digits to print the value in binary: 5 becomes
    // 0101.
    return Source(TClockKind::Reserved,
                  "reserved clock setting (CKSEL3..0 = " +
                      TFuseField{"", 0, 4}.Digits(static_cast<uint8_t>(cksel)) + ")");
}

TClockSource InternalRC(int mhz) {
    return Source(TClockKind::InternalRC, "internal RC " + std::to_string(mhz) + " MHz", mhz);
}

// The crystal oscillator's frequency ranges, lowest first; CKSEL3..1
// picks one (100 the lowest, except on the ATmega8).
TClockSource CrystalRange(unsigned range, const char* note = "") {
    static constexpr std::array<const char*, 4> Ranges{
        "external ceramic resonator 0.4 to 0.9 MHz", "external crystal 0.9 to 3 MHz",
        "external crystal 3 to 8 MHz", "external crystal above 8 MHz"};
    return Source(TClockKind::Crystal, std::string(Ranges[range & 3]) + note);
}

TClockSource Tiny2313Clock(unsigned cksel) {
    switch (cksel) {
        case 0b0000:
            return Source(TClockKind::ExternalClock, "external clock on XTAL1");
        case 0b0010:
            return InternalRC(4);
        case 0b0100:
            return InternalRC(8);
        case 0b0110:
            return Source(TClockKind::Internal128kHz, "internal 128 kHz oscillator");
        default:
            break;
    }
    // CKSEL0 is shifted out because it doesn't change the frequency range: 1101 becomes 110, less
    // 100 gives range 2, 3 to 8 MHz. The test before it keeps the unsigned subtraction from
    // wrapping.
    if (cksel >= 0b1000) return CrystalRange((cksel >> 1) - 0b100);
    return Reserved(cksel);
}

// The same CKSEL value can mean another clock in another family: 0010 is 8 MHz here and 4 MHz on
// the ATtiny2313, so the tables can't be shared.
TClockSource Mega168Clock(unsigned cksel) {
    switch (cksel) {
        case 0b0000:
            return Source(TClockKind::ExternalClock, "external clock on XTAL1");
        case 0b0010:
            return InternalRC(8);
        case 0b0011:
            return Source(TClockKind::Internal128kHz, "internal 128 kHz oscillator");
        case 0b0100:
        case 0b0101:
            return Source(TClockKind::LowFrequencyCrystal, "external 32.768 kHz watch crystal");
        case 0b0110:
        case 0b0111:
            return Source(TClockKind::Crystal, "external crystal, full swing, 0.4 to 20 MHz");
        default:
            break;
    }
    if (cksel >= 0b1000) return CrystalRange((cksel >> 1) - 0b100);
    return Reserved(cksel);
}

// The ATtiny25/45/85: a PLL beside the RC oscillator.
TClockSource Tiny25Clock(unsigned cksel) {
    switch (cksel) {
        case 0b0000:
            return Source(TClockKind::ExternalClock, "external clock on XTAL1");
        case 0b0001:
            return Source(TClockKind::InternalRC, "internal PLL 16 MHz", 16);
        case 0b0010:
            return InternalRC(8);
        case 0b0011:
            return Source(TClockKind::InternalRC, "internal 6.4 MHz (ATtiny15 compatibility)", 6);
        case 0b0100:
            return Source(TClockKind::Internal128kHz, "internal 128 kHz oscillator");
        case 0b0110:
            return Source(TClockKind::LowFrequencyCrystal, "external 32.768 kHz watch crystal");
        default:
            break;
    }
    if (cksel >= 0b1000) return CrystalRange((cksel >> 1) - 0b100);
    return Reserved(cksel);
}

TClockSource Tiny24Clock(unsigned cksel) {
    switch (cksel) {
        case 0b0000:
            return Source(TClockKind::ExternalClock, "external clock on XTAL1");
        case 0b0010:
            return InternalRC(8);
        case 0b0100:
            return Source(TClockKind::Internal128kHz, "internal 128 kHz oscillator");
        case 0b0110:
            return Source(TClockKind::LowFrequencyCrystal, "external 32.768 kHz watch crystal");
        default:
            break;
    }
    if (cksel >= 0b1000) return CrystalRange((cksel >> 1) - 0b100);
    return Reserved(cksel);
}

TClockSource Mega32U4Clock(unsigned cksel) {
    switch (cksel) {
        case 0b0000:
            return Source(TClockKind::ExternalClock, "external clock on XTAL1");
        case 0b0010:
            return InternalRC(8);
        default:
            break;
    }
    if (cksel >= 0b1000) return CrystalRange((cksel >> 1) - 0b100);
    return Reserved(cksel);
}

// The ATtiny13 has two clock bits and no crystal oscillator.
TClockSource Tiny13Clock(unsigned cksel) {
    switch (cksel & 3u) {
        case 0b00:
            return Source(TClockKind::ExternalClock, "external clock on CLKI");
        case 0b01:
            // RCMHz is an integer and the fraction is cut off, not rounded: 4.8 gives 4 and 9.6
            // gives 9. The exact frequency stands in the words alone.
            return Source(TClockKind::InternalRC, "internal RC 4.8 MHz", 4);
        case 0b10:
            return Source(TClockKind::InternalRC, "internal RC 9.6 MHz", 9);
        default:
            return Source(TClockKind::Internal128kHz, "internal 128 kHz oscillator");
    }
}

// The ATmega8's crystal oscillator swings rail to rail, for crystals above
// 8 MHz, only with CKOPT programmed.
TClockSource Mega8Clock(unsigned cksel, std::optional<unsigned> ckopt) {
    static constexpr std::array<const char*, 4> ExternalRC{
        "external RC oscillator up to 0.9 MHz", "external RC oscillator 0.9 to 3 MHz",
        "external RC oscillator 3 to 8 MHz", "external RC oscillator 8 to 12 MHz"};
    // The tests run upward through CKSEL and rely on the ones before them. With 0000 gone, cksel -
    // 1 can't wrap below.
    if (cksel == 0b0000) return Source(TClockKind::ExternalClock, "external clock on XTAL1");
    // 0001 to 0100 double the frequency: 1 << 0 to 1 << 3 gives 1, 2, 4 and 8 MHz.
    if (cksel <= 0b0100) return InternalRC(1 << (cksel - 1));
    if (cksel <= 0b1000) return Source(TClockKind::ExternalRC, ExternalRC[cksel - 0b0101]);
    if (cksel == 0b1001)
        return Source(TClockKind::LowFrequencyCrystal, "external 32.768 kHz watch crystal");
    // CKOPT comes from the high byte and may be missing although the low byte was read; then the
    // crystal range is left unsaid.
    if (!ckopt) return Source(TClockKind::Crystal, "external crystal");
    if (*ckopt == 0)
        return Source(TClockKind::Crystal, "external crystal 1 MHz and above (CKOPT programmed)");
    // Here CKSEL3..1 = 101 is the lowest range and 111 ends at 8 MHz.
    return CrystalRange((cksel >> 1) - 0b101, " (CKOPT unprogrammed)");
}

}  // namespace

// Works from the highest bit down, so the text is Width digits long with leading zeros kept:
// SUT1..0 of 0x62 gives 10.
std::string TFuseField::Digits(uint8_t byte) const {
    std::string digits;
    for (int bit = Width - 1; bit >= 0; --bit) digits += ((Value(byte) >> bit) & 1u) ? '1' : '0';
    return digits;
}

uint8_t TFuseByteLayout::Used() const {
    uint8_t used = 0;
    for (const TFuseField& f : Fields) {
        if (!f.Name) break;
        used |= f.Mask();
    }
    return used;
}

// Searches the low, high and extended byte in that order and returns the first match. The pointer
// leads into this layout and is valid as long as the layout lives; byte is left untouched when
// nothing matches.
const TFuseField* TFuseLayout::Field(std::string_view name, TFuseByte* byte) const {
    for (size_t b = 0; b < FuseByteCount; ++b) {
        for (const TFuseField& f : Bytes[b].Fields) {
            if (!f.Name) break;
            if (name != f.Name) continue;
            if (byte) *byte = static_cast<TFuseByte>(b);
            return &f;
        }
    }
    return nullptr;
}

const TFuseLayout* FuseLayout(int32_t mcuTyp) {
    if (mcuTyp < 0 || static_cast<size_t>(mcuTyp) >= Layouts.size()) return nullptr;
    return &Layouts[static_cast<size_t>(mcuTyp)];
}

std::string FuseHex(uint8_t value) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%02x", static_cast<unsigned>(value));
    return text;
}

const char* ChipOfSignature(uint32_t signature) {
    for (const TChipName& chip : Chips)
        if (chip.Signature == signature) return chip.Name;
    return nullptr;
}

std::string SignatureHex(uint32_t signature) {
    char text[12];
    std::snprintf(text, sizeof text, "%06X", static_cast<unsigned>(signature & 0xFFFFFFu));
    return text;
}

// Builds the bytes to write out of the chip's own: with 0x62 read, mask 0x80 and bits 0x80, (0x62
// & 0x7F) | 0x80 gives 0xE2, which unprograms CKDIV8 on an ATmega168 and leaves the rest alone.
std::optional<TFuseValues> ApplyFuseEdit(const TFuseEdit& edit, const TFuseValues& current) {
    TFuseValues to;
    for (size_t b = 0; b < FuseByteCount; ++b) {
        if (!edit.Mask[b]) continue;
        // One missing byte refuses the whole edit, since its bits outside the mask are unknown and
        // writing guesses would change other fuses.
        if (!current.Byte[b]) return std::nullopt;
        to.Byte[b] = static_cast<uint8_t>((*current.Byte[b] & ~edit.Mask[b]) |
                                          (edit.Bits[b] & edit.Mask[b]));
    }
    return to;
}

// For the ATmega168 the low byte gets 0x0F | 0x30 | 0x80 = 0xBF and the others 0; for the ATmega8
// it is 0x3F low and 0x10 high, for CKOPT. CKOUT isn't among the fields.
std::array<uint8_t, FuseByteCount> ClockFieldMasks(const TFuseLayout& layout) {
    std::array<uint8_t, FuseByteCount> masks{};
    for (const char* name : ClockFields) {
        TFuseByte byte;
        if (const TFuseField* field = layout.Field(name, &byte)) masks[byte] |= field->Mask();
    }
    return masks;
}

// Reserved gives false as well, so a false answer doesn't promise a running clock.
bool TClockSource::NeedsExternalParts() const {
    return Kind == TClockKind::ExternalClock || Kind == TClockKind::LowFrequencyCrystal ||
           Kind == TClockKind::Crystal || Kind == TClockKind::ExternalRC;
}

const char* ClockSelectName(const TFuseLayout& layout) {
    return layout.Clock == TClockFamily::Tiny13 ? "CKSEL1..0" : "CKSEL3..0";
}

// On an ATmega168 a low byte of 0x62 has CKSEL 0010 and CKDIV8 0: Mega168Clock gives the internal
// RC at 8 MHz, then the words get the division added. RCMHz stays 8, the oscillator's own
// frequency.
std::optional<TClockSource> DecodeClock(const TFuseLayout& layout, const TFuseValues& values) {
    const auto cksel = FieldValue(layout, values, ClockSelectName(layout));
    if (!cksel) return std::nullopt;
    TClockSource s;
    switch (layout.Clock) {
        case TClockFamily::Tiny13:
            s = Tiny13Clock(*cksel);
            break;
        case TClockFamily::Tiny25:
            s = Tiny25Clock(*cksel);
            break;
        case TClockFamily::Tiny24:
            s = Tiny24Clock(*cksel);
            break;
        case TClockFamily::Mega32U4:
            s = Mega32U4Clock(*cksel);
            break;
        case TClockFamily::Other:
            // Only a clock fed from outside reads the same everywhere.
            if (*cksel != 0) return std::nullopt;
            s = Source(TClockKind::ExternalClock, "external clock on XTAL1");
            break;
        case TClockFamily::Tiny2313:
            s = Tiny2313Clock(*cksel);
            break;
        case TClockFamily::Mega168:
            s = Mega168Clock(*cksel);
            break;
        case TClockFamily::Mega8:
            s = Mega8Clock(*cksel, FieldValue(layout, values, "CKOPT"));
            break;
    }
    // An empty optional never equals 0u, so a layout without CKDIV8 counts as undivided.
    if (FieldValue(layout, values, "CKDIV8") == 0u) {
        s.DividedBy8 = true;
        s.Words += ", divided by 8";
    }
    return s;
}

// Compares field by field, not bit by bit: from 0xE1 to 0xE4 on the ATmega8 the one change is
// CKSEL3..0, 0001 to 0100. Differences in bits without a field aren't reported.
std::vector<TFieldChange> FuseChanges(const TFuseByteLayout& byte, uint8_t from, uint8_t to) {
    std::vector<TFieldChange> changes;
    for (const TFuseField& f : byte.Fields) {
        if (!f.Name) break;
        if (f.Value(from) != f.Value(to)) changes.push_back({f.Name, f.Digits(from), f.Digits(to)});
    }
    return changes;
}

std::vector<std::string> FuseLockOuts(const TFuseLayout& layout, const TFuseValues& values,
                                      const std::optional<TFuseValues>& from) {
    std::vector<std::string> reasons;
    // A missing byte or field adds no reason, so the result speaks for the bytes in values and not
    // for the rest of the chip.
    if (FieldValue(layout, values, "SPIEN") == 1u)
        reasons.push_back("SPIEN unprogrammed: serial programming would be switched off");
    if (FieldValue(layout, values, "RSTDISBL") == 0u)
        reasons.push_back("RSTDISBL programmed: the reset pin would become an I/O pin");
    if (FieldValue(layout, values, "DWEN") == 0u)
        reasons.push_back("DWEN programmed: debugWIRE would take over the reset pin");
    // A chip that already runs on a fed clock has one; any other would stop
    // until a clock generator is wired to XTAL1.
    const auto clock = DecodeClock(layout, values);
    // When the present clock is unknown the chip counts as not running on a fed one, and the
    // warning is given.
    const auto now = from ? DecodeClock(layout, *from) : std::nullopt;
    // The field lookup inside may be dereferenced because a decoded clock proves the field exists.
    // Digits(0) prints 0000, or 00 on the ATtiny13, the value that selects the external clock in
    // each family.
    if (clock && clock->Kind == TClockKind::ExternalClock &&
        !(now && now->Kind == TClockKind::ExternalClock))
        reasons.push_back(
            std::string(ClockSelectName(layout)) + " " +
            layout.Field(ClockSelectName(layout))->Digits(0) +
            ": the chip would run only from a clock signal fed to XTAL1; without "
            "one neither the program nor the programmer could reach it");
    return reasons;
}
