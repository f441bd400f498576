/*
 * Answers whether a name is a register of a given controller, from sorted tables built once for
 * all controllers. Both lookups find a chip first and then share TableOf.
 */
#include "editor/avr_registers.h"

#include <algorithm>
#include <vector>

#include "project/chips/chips.h"

namespace {

// Table points into Names, so Names must not change once Table is set. Moving the outer vector
// leaves the inner buffers in place.
struct TChipNames {
    std::vector<std::string_view> Names;
    TAvrRegisters Table{};
};

// Every controller's names in Chips()' order, sorted once on first use.
const std::vector<TChipNames>& AllNames() {
    static const std::vector<TChipNames> All = [] {
        const std::span<const TChip> chips = Chips();
        std::vector<TChipNames> all(chips.size());
        for (size_t I = 0; I < chips.size(); ++I) {
            const TChip& C = chips[I];
            std::vector<std::string_view>& Names = all[I].Names;
            for (uint16_t R = 0; R < C.RegisterCount; ++R) Names.emplace_back(C.Registers[R].Name);
            std::sort(Names.begin(), Names.end());
            Names.erase(std::unique(Names.begin(), Names.end()), Names.end());
            all[I].Table = {C.Mmcu, Names.data(), Names.size()};
        }
        return all;
    }();
    return All;
}

const TAvrRegisters* TableOf(const TChip* C) {
    if (!C) return nullptr;
    // The index is the distance from the first chip, so C must point into Chips() itself, not at a
    // copy.
    const TChipNames& N = AllNames()[static_cast<size_t>(C - Chips().data())];
    return N.Names.empty() ? nullptr : &N.Table;
}

}  // namespace

bool TAvrRegisters::Contains(std::string_view Name) const {
    return std::binary_search(Names, Names + Count, Name);
}

const TAvrRegisters* AvrRegistersFor(std::string_view Mcu) {
    return TableOf(FindChip(Mcu));
}

const TAvrRegisters* AvrRegistersForMcuTyp(int32_t McuTyp) {
    return TableOf(ChipOfMcuTyp(McuTyp));
}
