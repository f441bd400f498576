// The I/O register names of the controllers TOLVE builds for (PORTB, DDRD,
// UCSR0A, ...), for colouring them in C sources. The tables are generated
// at build time from avr-libc's headers; each is sorted, so a lookup is a
// binary search.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

struct TAvrRegisters {
    std::string_view Mcu;  // as the compiler's -mmcu takes it: "atmega328p"
    const std::string_view* Names;
    size_t Count;

    bool Contains(std::string_view Name) const;
};

// The generated tables, in the order of the settings' controller numbers.
extern const TAvrRegisters AvrRegisterTables[];
extern const size_t AvrRegisterTableCount;

// The table of a controller by its -mmcu name; null when there is none.
const TAvrRegisters* AvrRegistersFor(std::string_view Mcu);
// The table of the settings' controller number (0 ATtiny2313, 1 ATmega8,
// 2 ATmega168, 3 ATmega328P); null for a number out of range.
const TAvrRegisters* AvrRegistersForMcuTyp(int32_t McuTyp);
