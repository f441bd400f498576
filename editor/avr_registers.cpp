/*
 * Picks a controller's table by linear name scan or direct index, returning pointers into the
 * shared array.
 */
#include "editor/avr_registers.h"

#include <algorithm>

bool TAvrRegisters::Contains(std::string_view Name) const {
    // Matching is exact and case-sensitive; names out of byte order could be missed.
    return std::binary_search(Names, Names + Count, Name);
}

const TAvrRegisters* AvrRegistersFor(std::string_view Mcu) {
    for (size_t I = 0; I < AvrRegisterTableCount; ++I)
        if (AvrRegisterTables[I].Mcu == Mcu) return &AvrRegisterTables[I];
    return nullptr;
}

const TAvrRegisters* AvrRegistersForMcuTyp(int32_t McuTyp) {
    if (McuTyp < 0 || static_cast<size_t>(McuTyp) >= AvrRegisterTableCount) return nullptr;
    return &AvrRegisterTables[McuTyp];
}
