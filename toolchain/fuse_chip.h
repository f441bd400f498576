// The fuses of any controller of the table: its layout from the table's
// fuse bytes, its factory values, what each field's value means in words
// (what the data sheets say and the headers do not), and the avrdude
// commands that read and write them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "project/chips/chips.h"
#include "toolchain/fuse_bits.h"
#include "toolchain/programmer_plan.h"

// The layout of the chip's fuse bytes as the table has them, with its
// clock family; for the four old controllers it equals FuseLayout(n).
TFuseLayout FuseLayoutOf(const TChip& chip);

// The family whose clock table CKSEL reads in (Other when none is written
// down for the chip).
TClockFamily ClockFamilyOf(const TChip& chip);

// The values the chip leaves the factory with (avr-libc's), each byte it has.
TFuseValues FactoryFuseValues(const TChip& chip);

// What the field's value in values means: "Brown-out at 2.7 V", "Boot size
// 512 words at 0x3E00", "serial programming on". The clock select field
// gives the clock source. Empty when nothing is known of it, or when its
// byte has no value.
std::string FieldMeaning(const TFuseLayout& layout, const TFuseField& field,
                         const TFuseValues& values);

// "Lock byte 0xff: no memory lock"; from its lock bits LB2..1.
std::string LockByteText(uint8_t lock);

// "Signature 1E950F: ATmega328P"; more than one name where chips share it,
// "not a controller known here" or "no chip answered" (all zeros or ones).
std::string SignatureText(uint32_t signature);

// The fuse read of a chip, as MakeFuseReadPlan makes it for the four old
// controllers; withIdentity also asks for the lock byte and the signature
// (after the fuse bytes, in that order).
TProgrammerPlan MakeChipFuseReadPlan(const TChip& chip, int32_t flasher, int32_t port,
                                     bool withIdentity = false);
// Adds the lock byte and the signature to a fuse read (after its bytes).
void AddIdentityRead(TProgrammerPlan& plan);
// The fuse write of a chip, as MakeFuseWritePlan makes it for the four old.
TProgrammerPlan MakeChipFuseWritePlan(const TChip& chip, int32_t flasher, int32_t port,
                                      const TFuseValues& values);
