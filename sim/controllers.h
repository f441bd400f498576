// What tolve-sim knows of each controller it runs: the simulator's name
// for it, its ports, and where UART 0's speed registers sit in data space.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

struct TSimController {
    const char* Name;     // as avr-gcc's -mmcu and the settings name it
    const char* SimName;  // the simulator library's name
    const char* Ports;    // port letters, in order
    // Data-space addresses of UART 0's registers.
    uint16_t Ucsra, Ucsrb, Ubrrl, Ubrrh;
    uint8_t U2xBit, TxenBit, RxenBit;
};

std::optional<TSimController> FindSimController(std::string_view name);
// The names accepted, for messages and --help.
std::string SimControllerNames();

// The UART speed the registers give at a clock: 0 while neither sender nor
// receiver is on.
uint32_t UartBaud(const TSimController& c, uint8_t ucsra, uint8_t ucsrb, uint8_t ubrrl,
                  uint8_t ubrrh, uint64_t clockHz);
