// The I/O register names of the controllers TOLVE builds for (PORTB, DDRD,
// UCSR0A, ...), for colouring them in C sources. They come from the
// controller table, which is made at build time from avr-libc's headers;
// each list is sorted, so a lookup is a binary search.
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

// The names of a controller by its -mmcu name; null when the table knows
// no registers of it. The same controller always gives the same pointer.
const TAvrRegisters* AvrRegistersFor(std::string_view Mcu);
// The names of the settings' old controller numbers (0 ATtiny2313,
// 1 ATmega8, 2 ATmega168, 3 ATmega328P); null for any other number.
const TAvrRegisters* AvrRegistersForMcuTyp(int32_t McuTyp);
