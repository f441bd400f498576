/*
 * Describes a controller's fuses from its TChip entry and assembles the avrdude command lines that
 * read and write them. FuseLayoutOf turns the entry into the TFuseLayout that the decoding
 * functions work on, with the family that ClockFamilyOf finds by name; the family picks not just
 * the clock table but also the brown-out and boot size texts. FieldMeaning, LockByteText and
 * SignatureText put values that were read into words. The write plan is cut out of the read plan,
 * so both pass the same refusals. A plan comes back early, with no fuse operations added, when its
 * Problem is set or PortIsUSB holds.
 */
#include "toolchain/fuse_chip.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <string_view>

#include "toolchain/fuse_read.h"
#include "toolchain/programmer_plan.h"
#include "toolchain/settings_check.h"

namespace {


struct TFamilyOf {
    const char* Mmcu;
    TClockFamily Family;
};

// The controllers whose clock table is written down here, by -mmcu name.
constexpr TFamilyOf Families[] = {
    {"attiny2313", TClockFamily::Tiny2313}, {"attiny2313a", TClockFamily::Tiny2313},
    {"attiny4313", TClockFamily::Tiny2313}, {"atmega8", TClockFamily::Mega8},
    {"atmega8a", TClockFamily::Mega8},      {"atmega16", TClockFamily::Mega8},
    {"atmega16a", TClockFamily::Mega8},     {"atmega32", TClockFamily::Mega8},
    {"atmega32a", TClockFamily::Mega8},     {"atmega64", TClockFamily::Mega8},
    {"atmega64a", TClockFamily::Mega8},     {"atmega128", TClockFamily::Mega8},
    {"atmega128a", TClockFamily::Mega8},    {"atmega8515", TClockFamily::Mega8},
    {"atmega8535", TClockFamily::Mega8},    {"atmega48", TClockFamily::Mega168},
    {"atmega48a", TClockFamily::Mega168},   {"atmega48p", TClockFamily::Mega168},
    {"atmega48pa", TClockFamily::Mega168},  {"atmega88", TClockFamily::Mega168},
    {"atmega88a", TClockFamily::Mega168},   {"atmega88p", TClockFamily::Mega168},
    {"atmega88pa", TClockFamily::Mega168},  {"atmega168", TClockFamily::Mega168},
    {"atmega168a", TClockFamily::Mega168},  {"atmega168p", TClockFamily::Mega168},
    {"atmega168pa", TClockFamily::Mega168}, {"atmega328", TClockFamily::Mega168},
    {"atmega328p", TClockFamily::Mega168},  {"atmega164a", TClockFamily::Mega168},
    {"atmega164p", TClockFamily::Mega168},  {"atmega164pa", TClockFamily::Mega168},
    {"atmega324a", TClockFamily::Mega168},  {"atmega324p", TClockFamily::Mega168},
    {"atmega324pa", TClockFamily::Mega168}, {"atmega644", TClockFamily::Mega168},
    {"atmega644a", TClockFamily::Mega168},  {"atmega644p", TClockFamily::Mega168},
    {"atmega644pa", TClockFamily::Mega168}, {"atmega1284", TClockFamily::Mega168},
    {"atmega1284p", TClockFamily::Mega168}, {"atmega640", TClockFamily::Mega168},
    {"atmega1280", TClockFamily::Mega168},  {"atmega1281", TClockFamily::Mega168},
    {"atmega2560", TClockFamily::Mega168},  {"atmega2561", TClockFamily::Mega168},
    {"attiny13", TClockFamily::Tiny13},     {"attiny13a", TClockFamily::Tiny13},
    {"attiny25", TClockFamily::Tiny25},     {"attiny45", TClockFamily::Tiny25},
    {"attiny85", TClockFamily::Tiny25},     {"attiny24", TClockFamily::Tiny24},
    {"attiny24a", TClockFamily::Tiny24},    {"attiny44", TClockFamily::Tiny24},
    {"attiny44a", TClockFamily::Tiny24},    {"attiny84", TClockFamily::Tiny24},
    {"attiny84a", TClockFamily::Tiny24},    {"atmega32u4", TClockFamily::Mega32U4},
};

// Ignores case. The casts are needed because tolower is undefined for a negative char, and the
// equal lengths let one index serve both.
bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// "BODLEVEL2..0" -> "BODLEVEL"; a one-bit name stays as it is.
std::string_view BaseName(std::string_view name) {
    // For CKSEL3..0 the dots are at 6 and the digit before them is dropped, leaving CKSEL. Digits
    // in a name without dots are kept, and the result is a view into the caller's text.
    const size_t dots = name.find("..");
    if (dots == std::string_view::npos) return name;
    size_t end = dots;
    while (end > 0 && std::isdigit(static_cast<unsigned char>(name[end - 1]))) --end;
    return name.substr(0, end);
}

// What a one-bit field means programmed (0) and unprogrammed (1); the
// same on every controller that has it.
struct TBitMeaning {
    const char* Name;
    const char* Programmed;
    const char* Unprogrammed;
};
constexpr TBitMeaning BitMeanings[] = {
    {"SPIEN", "serial programming on", "serial programming off: ISP locked out"},
    {"DWEN", "debugWIRE on: it takes the reset pin", "debugWIRE off"},
    {"RSTDISBL", "reset pin is an I/O pin: ISP locked out", "reset pin resets"},
    {"WDTON", "watchdog always on", "watchdog as the program sets it"},
    {"EESAVE", "EEPROM kept through a chip erase", "EEPROM erased with the chip"},
    {"BOOTRST", "reset starts the boot loader", "reset starts the program at 0x0000"},
    {"CKDIV8", "clock divided by 8 at start", "clock not divided"},
    {"CKOUT", "clock output on the CLKO pin", "no clock output"},
    {"CKOPT", "oscillator swings rail to rail", "oscillator in low-power mode"},
    {"JTAGEN", "JTAG on: it takes four port pins", "JTAG off"},
    {"OCDEN", "on-chip debugging on", "on-chip debugging off"},
    {"SELFPRGEN", "the program may write the flash", "the program may not write the flash"},
    {"BODEN", "brown-out detection on", "brown-out detection off"},
    {"HWBE", "the HWB pin starts the boot loader", "the HWB pin is ignored at reset"},
};

// TFuseField::Digits expects the whole fuse byte, so the value is first moved up to its place: 5
// with Shift 1 becomes 0x0A and prints as 101.
std::string Digits(const TFuseField& field, unsigned value) {
    return field.Digits(static_cast<uint8_t>(value << field.Shift));
}

std::string Volts(const char* v) {
    return std::string("Brown-out at ") + v + " V";
}

// The field's width and the family together choose the table; a combination that isn't covered
// gives an empty text rather than a guessed voltage.
std::string BrownOut(const TFuseLayout& layout, const TFuseField& field, unsigned value) {
    constexpr const char* Off = "Brown-out detection off";
    if (field.Width == 1 && layout.Clock == TClockFamily::Mega8)
        return Volts(value ? "2.7" : "4.0") + " (with BODEN on)";
    if (field.Width == 2 && layout.Clock == TClockFamily::Tiny13) {
        static constexpr std::array<const char*, 4> Levels{"4.3", "2.7", "1.8", nullptr};
        return Levels[value & 3u] ? Volts(Levels[value & 3u]) : Off;
    }
    if (field.Width != 3) return {};
    if (layout.Clock == TClockFamily::Mega32U4) {
        static constexpr std::array<const char*, 8> Levels{"4.3", "3.5", "3.4", "2.6",
                                                           "2.4", "2.2", "2.0", nullptr};
        return Levels[value & 7u] ? Volts(Levels[value & 7u]) : Off;
    }
    switch (layout.Clock) {
        case TClockFamily::Tiny2313:
        case TClockFamily::Mega168:
        case TClockFamily::Tiny25:
        case TClockFamily::Tiny24:
            break;
        default:
            return {};
    }
    switch (value) {
        case 0b111:
            return Off;
        case 0b110:
            return Volts("1.8");
        case 0b101:
            return Volts("2.7");
        case 0b100:
            return Volts("4.3");
        default:
            return "reserved brown-out setting " + Digits(field, value);
    }
}

// The smallest boot section grows with the flash: 128 words up to 16 KB,
// 256 at 32 KB, 512 above; each step of BOOTSZ down doubles it.
std::string BootSize(const TFuseLayout& layout, const TFuseField& field, unsigned value) {
    const bool known = layout.Clock == TClockFamily::Mega8 ||
                       layout.Clock == TClockFamily::Mega168 ||
                       layout.Clock == TClockFamily::Mega32U4;
    // The lower limit keeps words - size from wrapping: the largest section with small flash is
    // 128 << 3 = 1024 words, exactly all of 2048 bytes.
    if (!known || field.Width != 2 || layout.FlashSize < 2048) return {};
    const uint32_t words = layout.FlashSize / 2;
    const uint32_t smallest = layout.FlashSize <= 16384   ? 128
                              : layout.FlashSize <= 32768 ? 256
                                                          : 512;
    // BOOTSZ counts down as the section grows. With 32768 bytes of flash and BOOTSZ 00 it is 256
    // << 3 = 2048 words, at 16384 - 2048 = 0x3800; with 11 it is 256 words at 0x3F00.
    const uint32_t size = smallest << (3u - (value & 3u));
    char text[64];
    std::snprintf(text, sizeof text, "Boot size %u words at 0x%04X", static_cast<unsigned>(size),
                  static_cast<unsigned>(words - size));
    return text;
}

}  // namespace

// A name that isn't in the table gives Other, with which DecodeClock can read no setting but CKSEL
// 0.
TClockFamily ClockFamilyOf(const TChip& chip) {
    for (const TFamilyOf& f : Families)
        if (SameName(f.Mmcu, chip.Mmcu)) return f.Family;
    return TClockFamily::Other;
}

// The layout keeps pointers to the field and memory names, not copies, so the chip's strings must
// outlive it.
TFuseLayout FuseLayoutOf(const TChip& chip) {
    TFuseLayout layout{chip.Label, chip.Signature, ClockFamilyOf(chip), {}, chip.FlashSize};
    const size_t count = chip.FuseCount < FuseByteCount ? chip.FuseCount : FuseByteCount;
    for (size_t b = 0; b < count; ++b) {
        const TChipFuse& fuse = chip.Fuses[b];
        TFuseByteLayout& byte = layout.Bytes[b];
        byte.Memory = fuse.Memory;
        // Stops at the first nameless field and leaves the rest of byte.Fields nameless, the end
        // mark that TFuseLayout::Field looks for.
        for (size_t f = 0; f < fuse.Fields.size() && fuse.Fields[f].Name; ++f)
            byte.Fields[f] = {fuse.Fields[f].Name, fuse.Fields[f].Shift, fuse.Fields[f].Width};
    }
    return layout;
}

TFuseValues FactoryFuseValues(const TChip& chip) {
    TFuseValues values;
    for (size_t b = 0; b < FuseByteCount && b < chip.FuseCount; ++b)
        values.Byte[b] = chip.Fuses[b].Default;
    return values;
}

// Goes from the special cases to the general table: clock select, brown-out, boot size, start-up
// time, then one-bit fields. An empty text means that nothing is known about the field or that its
// byte wasn't read.
std::string FieldMeaning(const TFuseLayout& layout, const TFuseField& field,
                         const TFuseValues& values) {
    TFuseByte byte;
    if (!field.Name || layout.Field(field.Name, &byte) == nullptr || !values.Byte[byte]) return {};
    const unsigned value = field.Value(*values.Byte[byte]);
    const std::string_view name = field.Name;
    const std::string_view base = BaseName(name);
    // The clock takes all values and not just this field, because CKDIV8 and CKOPT change its
    // description.
    if (name == ClockSelectName(layout)) {
        const auto clock = DecodeClock(layout, values);
        return clock ? clock->Words : std::string();
    }
    if (base == "BODLEVEL") return BrownOut(layout, field, value);
    if (base == "BOOTSZ") return BootSize(layout, field, value);
    if (base == "SUT") return "start-up delay " + Digits(field, value) + " (with CKSEL)";
    if (field.Width != 1) return {};
    for (const TBitMeaning& m : BitMeanings)
        if (name == m.Name) return value ? m.Unprogrammed : m.Programmed;
    return {};
}

std::string LockByteText(uint8_t lock) {
    static constexpr std::array<const char*, 4> Modes{
        "programming and verification locked", "reserved lock setting",
        "further programming locked", "no memory lock"};
    // The two low bits choose the text, so 0xFF and 0xCF both read as no memory lock; the others
    // show in the hex value alone.
    return "Lock byte " + FuseHex(lock) + ": " + Modes[lock & 3u];
}

std::string SignatureText(uint32_t signature) {
    const std::string lead = "Signature " + SignatureHex(signature) + ": ";
    // A data line stuck low or high reads as all zeros or all ones, so these two values are taken
    // for silence and not for an unknown chip.
    if (signature == 0 || signature == 0xFFFFFF)
        return lead + "no chip answered (check the wiring, the power and the programmer)";
    std::string names;
    for (const TChip* chip : ChipsOfSignature(signature))
        names += (names.empty() ? "" : " / ") + std::string(chip->Label);
    if (names.empty())
        if (const char* name = ChipOfSignature(signature)) names = name;
    return lead + (names.empty() ? "not a controller known here" : names);
}

// Checks that the chip can be used, has an avrdude part name and has fuses before FuseCommandStart
// makes the common start of the command. The first check that fails returns the plan with Problem
// set.
TProgrammerPlan MakeChipFuseReadPlan(const TChip& chip, int32_t flasher, int32_t port,
                                     bool withIdentity) {
    TProgrammerPlan plan;
    if (!chip.Available()) {
        plan.Problem =
            std::string("\x03") + chip.Label + " cannot be used:\r\x03" + chip.Unavailable;
        return plan;
    }
    if (!chip.Part || !*chip.Part) {
        plan.Problem = std::string("\x03") + "avrdude does not know\r\x03the " + chip.Label + ".";
        return plan;
    }
    if (chip.FuseCount == 0) {
        plan.Problem =
            std::string("\x03The ") + chip.Label + " has no fuses\r\x03avrdude can reach.";
        return plan;
    }
    std::string title;
    plan = FuseCommandStart(flasher, port, chip.Part, title);
    if (!plan.Problem.empty() || plan.PortIsUSB) return plan;
    std::vector<std::string> argv = std::move(plan.Command.Argv);
    const TFuseLayout layout = FuseLayoutOf(chip);
    // Adds one operation such as -U lfuse:r:-:h per byte the chip has, which prints the byte in
    // hex to standard output; low, high and extended come in that order.
    for (const TFuseByteLayout& byte : layout.Bytes)
        if (byte.Memory) argv.insert(argv.end(), {"-U", std::string(byte.Memory) + ":r:-:h"});
    plan.Command.Argv = std::move(argv);
    plan.Header = {std::string("Read fuses of ") + chip.Label + " using " + title + ":",
                   plan.Command.Text()};
    if (withIdentity) AddIdentityRead(plan);
    return plan;
}

void AddIdentityRead(TProgrammerPlan& plan) {
    if (plan.Command.Argv.empty()) return;
    // Added behind the fuse reads, so the outputs of those keep their places.
    plan.Command.Argv.insert(plan.Command.Argv.end(),
                             {"-U", "lock:r:-:h", "-U", "signature:r:-:h"});
    // The second header line is a copy of the command text made earlier and has to be renewed.
    if (plan.Header.size() == 2) plan.Header[1] = plan.Command.Text();
}

TProgrammerPlan MakeChipFuseWritePlan(const TChip& chip, int32_t flasher, int32_t port,
                                      const TFuseValues& values) {
    // The same checks as the read: a write is only made after one.
    TProgrammerPlan plan = MakeChipFuseReadPlan(chip, flasher, port);
    if (!plan.Problem.empty() || plan.PortIsUSB) return plan;
    // What the read starts with, up to the part: avrdude -c .. [-P .. [-b ..]] -p <part>.
    const auto& read = plan.Command.Argv;
    const auto part = std::find(read.begin(), read.end(), "-p");
    // Keeps everything up to and including the part name, which drops the -U reads; the test for
    // the end keeps part + 2 inside the vector.
    std::vector<std::string> argv(read.begin(), part == read.end() ? part : part + 2);
    const TFuseLayout layout = FuseLayoutOf(chip);
    // An empty value leaves that fuse alone. A low byte of 0xe2 becomes -U lfuse:w:0xe2:m, where m
    // means that the value itself stands in the argument.
    for (size_t b = 0; b < FuseByteCount; ++b)
        if (values.Byte[b] && layout.Bytes[b].Memory)
            argv.insert(argv.end(), {"-U", std::string(layout.Bytes[b].Memory) +
                                               ":w:" + FuseHex(*values.Byte[b]) + ":m"});
    // read refers to these same arguments, so the new list is built apart and put in place at the
    // end.
    plan.Command.Argv = std::move(argv);
    plan.Header = {FuseWriteHeader(flasher), plan.Command.Text()};
    return plan;
}
