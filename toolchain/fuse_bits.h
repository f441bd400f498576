// The fuse bytes of the controllers we program, as data from their data
// sheets: which fields each byte holds, what the clock fields select, and
// which values lock the ISP programmer out. A fuse bit is programmed when
// it reads 0 and unprogrammed when it reads 1.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The three fuse bytes, in the order avrdude is asked for them.
enum TFuseByte : size_t { FuseLow, FuseHigh, FuseExtended };
inline constexpr size_t FuseByteCount = 3;

// A named field of a fuse byte: one bit ("SPIEN") or several ("CKSEL3..0",
// highest bit first in the name and in its value's digits).
struct TFuseField {
    const char* Name = nullptr;
    uint8_t Shift = 0;  // its lowest bit
    uint8_t Width = 0;  // bits

    uint8_t Mask() const { return static_cast<uint8_t>(((1u << Width) - 1u) << Shift); }
    unsigned Value(uint8_t byte) const { return (byte & Mask()) >> Shift; }
    // The field's bits as digits, "0010".
    std::string Digits(uint8_t byte) const;
};

struct TFuseByteLayout {
    // avrdude's name of the byte ("lfuse"); null when the controller has none.
    const char* Memory = nullptr;
    // From the highest bit down; the list ends at the first nameless field.
    std::array<TFuseField, 8> Fields{};

    // The bits that mean something; the others read back as the chip likes.
    uint8_t Used() const;
};

// How the low fuse byte's CKSEL field reads. Other: a controller whose
// clock table is not written down here; only CKSEL 0000 (a clock fed to
// XTAL1) means the same on all of them.
enum class TClockFamily { Tiny2313, Mega8, Mega168, Tiny13, Tiny25, Tiny24, Mega32U4, Other };

struct TFuseLayout {
    const char* Controller;  // "ATmega168"
    uint32_t Signature;      // 0x1E9406: what the chip answers when asked who it is
    TClockFamily Clock;
    std::array<TFuseByteLayout, FuseByteCount> Bytes;
    uint32_t FlashSize = 0;  // bytes: where the boot section lies

    // The field of that name, with its byte; null when there is none.
    const TFuseField* Field(std::string_view name, TFuseByte* byte = nullptr) const;
};

// By controller setting (0 ATtiny2313 .. 3 ATmega328P); null outside.
const TFuseLayout* FuseLayout(int32_t mcuTyp);

// Fuse bytes as read from the chip or about to be written; a byte that was
// not read or is not written is empty.
struct TFuseValues {
    std::array<std::optional<uint8_t>, FuseByteCount> Byte;

    friend bool operator==(const TFuseValues&, const TFuseValues&) = default;
};

// "0xcf", as avrdude's arguments write fuse bytes.
std::string FuseHex(uint8_t value);

// The controller that answers with this signature ("ATmega168" for
// 0x1E9406); null when it is none we know.
const char* ChipOfSignature(uint32_t signature);
// "1E9406", as the data sheets write signatures.
std::string SignatureHex(uint32_t signature);

// Which bits of each byte a write sets, and to what; every other bit keeps
// the value read from the chip. A byte with no mask is not written.
struct TFuseEdit {
    std::array<uint8_t, FuseByteCount> Mask{};
    std::array<uint8_t, FuseByteCount> Bits{};
};

// The bytes the edit writes: those it touches, each with its bits under the
// mask and the chip's bits elsewhere. None when a byte it touches was not
// read.
std::optional<TFuseValues> ApplyFuseEdit(const TFuseEdit& edit, const TFuseValues& current);

// Per byte, the bits of the clock fields: CKSEL, SUT, CKDIV8 and CKOPT.
std::array<uint8_t, FuseByteCount> ClockFieldMasks(const TFuseLayout& layout);

enum class TClockKind {
    ExternalClock,        // a clock signal fed to XTAL1
    InternalRC,           // the calibrated RC oscillator
    Internal128kHz,       // the watchdog/128 kHz oscillator
    LowFrequencyCrystal,  // a 32.768 kHz watch crystal
    Crystal,              // a crystal or ceramic resonator on XTAL1/XTAL2
    ExternalRC,           // an RC network on XTAL1
    Reserved,             // a CKSEL value the data sheet reserves
};

struct TClockSource {
    TClockKind Kind = TClockKind::Reserved;
    int RCMHz = 0;            // InternalRC: the oscillator's frequency
    bool DividedBy8 = false;  // CKDIV8 programmed
    std::string Words;        // "internal RC 8 MHz, divided by 8"

    // Without something fitted at XTAL1 (and XTAL2) the chip has no clock.
    bool NeedsExternalParts() const;
};

// The name of the clock select field: "CKSEL3..0", or "CKSEL1..0" on the
// ATtiny13.
const char* ClockSelectName(const TFuseLayout& layout);

// What the values select; none without the low byte, or where the family's
// clock table is not known.
std::optional<TClockSource> DecodeClock(const TFuseLayout& layout, const TFuseValues& values);

// A field whose value differs between two values of a byte.
struct TFieldChange {
    std::string Name;
    std::string Old, New;  // the field's digits

    friend bool operator==(const TFieldChange&, const TFieldChange&) = default;
};
std::vector<TFieldChange> FuseChanges(const TFuseByteLayout& byte, uint8_t from, uint8_t to);

// Why the values would shut the ISP programmer out: SPIEN unprogrammed,
// RSTDISBL or DWEN programmed for good; a switch to a clock signal fed to
// XTAL1 (from is what the chip runs on now, none when unknown) until one is
// fed. Empty when they are safe.
std::vector<std::string> FuseLockOuts(const TFuseLayout& layout, const TFuseValues& values,
                                      const std::optional<TFuseValues>& from = std::nullopt);
