// The fuse bytes in words for the Output window and the confirmation box:
// each byte's fields by name, the clock source, the change a write makes,
// and whether the chip holds what was written.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "toolchain/fuse_bits.h"

// The warning for a clock that needs parts outside the chip.
inline constexpr const char* ExternalClockWarning =
    "This needs a crystal (or clock) on XTAL1/XTAL2; without one the chip stops until one is "
    "fitted";

// A line per byte read, "lfuse 0x62  CKDIV8=0 CKOUT=1 SUT1..0=10 CKSEL3..0=0010",
// what 0 and 1 mean, and "Clock source: internal RC 8 MHz, divided by 8".
std::vector<std::string> FuseReport(const TFuseLayout& layout, const TFuseValues& values);

// What a write of to does, none of the lines wider than width: per byte
// written its current and new value and the fields that change
// ("lfuse 0x62 -> 0xcf: CKDIV8 0->1, SUT1..0 10->00"), the clock now and
// after, and the warning when the new clock needs parts outside the chip.
// from is none when the current values could not be read.
std::vector<std::string> FuseChangeLines(const TFuseLayout& layout,
                                         const std::optional<TFuseValues>& from,
                                         const TFuseValues& to, size_t width);

// Whether what was read back holds every byte written, bit for bit where
// the bits are in use (the others read back as the chip likes).
bool FusesHold(const TFuseLayout& layout, const TFuseValues& written, const TFuseValues& read);

// The one line that says so; readBack is none when reading back failed.
std::string FuseVerifyLine(const TFuseLayout& layout, const TFuseValues& written,
                           const std::optional<TFuseValues>& readBack);
