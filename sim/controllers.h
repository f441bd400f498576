// What tolve-sim knows of each controller it runs: the simulator's name
// for it, its ports and the pins each has, its memory, and where UART 0's
// speed registers sit in data space.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

struct TSimController {
    const char* Name;     // as avr-gcc's -mmcu and the settings name it
    const char* SimName;  // the simulator library's name
    const char* Ports;    // port letters, in order
    uint8_t Pins[3];      // by port: the bits that are pins of this chip
    uint8_t Arch;         // avr-gcc's architecture (avr25, avr4, avr5), as in e_flags
    uint16_t RamStart;    // the first byte of SRAM in data space
    uint16_t RamEnd;      // its last
    // Data-space addresses of UART 0's registers.
    uint16_t Ucsra, Ucsrb, Ubrrl, Ubrrh;
    uint8_t U2xBit, TxenBit, RxenBit;
    // UBRRH shares its address with UCSRC; bit 7 (URSEL) of a write picks.
    bool UbrrhShared;
};

// The pins a port has: 0 for a port the chip lacks.
uint8_t SimPortPins(const TSimController& c, char port);

std::optional<TSimController> FindSimController(std::string_view name);
// The names accepted, for messages and --help.
std::string SimControllerNames();

// The UART speed the registers give at a clock: 0 while neither sender nor
// receiver is on. Where UBRRH shares its address, ubrrh is the value last
// written to UBRRH itself (the caller keeps it apart from UCSRC).
uint32_t UartBaud(const TSimController& c, uint8_t ucsra, uint8_t ucsrb, uint8_t ubrrl,
                  uint8_t ubrrh, uint64_t clockHz);
