// The generated table behind Chips(), for chips.cpp and chip_table.cpp only.
#pragma once

#include <cstddef>
#include <cstdint>

#include "project/chips/chips.h"

extern const TChip ChipTable[];
extern const size_t ChipTableSize;
// Indices into ChipTable, sorted by -mmcu name.
extern const uint16_t ChipMmcuOrder[];
