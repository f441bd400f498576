/*
 * Answers lookups in the generated chip table by name, old number or signature, and finds
 * registers within one chip. The pointers handed out refer to the table's own entries, so nobody
 * has to free them. Names go through the sorted index ChipMmcuOrder, while the old numbers rely on
 * the table's first four entries keeping their places.
 */
#include "project/chips/chips.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "project/chips/chip_table.h"

const TChipRegister* TChip::Register(std::string_view name) const {
    for (uint16_t i = 0; i < RegisterCount; ++i)
        if (name == Registers[i].Name) return &Registers[i];
    return nullptr;
}

std::span<const TChip> Chips() {
    return {ChipTable, ChipTableSize};
}

const TChip* FindChip(std::string_view mmcu) {
    // Every name is short; a longer one is none of them.
    char lower[32];
    if (mmcu.empty() || mmcu.size() >= sizeof lower) return nullptr;
    for (size_t i = 0; i < mmcu.size(); ++i)
        lower[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(mmcu[i])));
    const std::string_view key(lower, mmcu.size());
    const uint16_t* begin = ChipMmcuOrder;
    const uint16_t* end = ChipMmcuOrder + ChipTableSize;
    // The binary search needs ChipMmcuOrder sorted by the same byte order as this comparison, with
    // lower-case names. It yields the first name not below the key, hence the equality test after
    // it.
    const uint16_t* at = std::lower_bound(
        begin, end, key, [](uint16_t i, std::string_view k) { return ChipTable[i].Mmcu < k; });
    if (at == end || ChipTable[*at].Mmcu != key) return nullptr;
    return &ChipTable[*at];
}

const TChip* ChipOfMcuTyp(int32_t mcuTyp) {
    if (mcuTyp < 0 || mcuTyp > 3) return nullptr;
    return &ChipTable[mcuTyp];
}

int32_t McuTypOfChip(const TChip& chip) {
    for (int32_t typ = 0; typ < 4; ++typ)
        if (&chip == &ChipTable[typ] || std::strcmp(chip.Mmcu, ChipTable[typ].Mmcu) == 0)
            return typ;
    return -1;
}

std::vector<const TChip*> ChipsOfSignature(uint32_t signature) {
    std::vector<const TChip*> chips;
    for (size_t i = 0; i < ChipTableSize; ++i)
        if (ChipTable[i].Signature == signature && ChipTable[i].Available())
            chips.push_back(&ChipTable[i]);
    return chips;
}
