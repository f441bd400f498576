// What tolve-sim knows of each controller it runs, taken from the controller
// table: the simulator's name for it, its ports and the pins each has, its
// memory, and the UART that the monitor's link uses.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "project/chips/chip_extras.h"
#include "project/chips/chips.h"

struct TSimController {
    std::string Name;           // as avr-gcc's -mmcu and the settings name it
    std::string Label;          // as its data sheet names it: "ATmega328P"
    std::string SimName;        // the simulator library's name
    std::string Ports;          // port letters, in order
    std::vector<uint8_t> Pins;  // by port: the bits that are pins of this chip
    uint16_t Arch = 0;          // avr-gcc's architecture (avr25, avr4, avr5), as in e_flags
    uint32_t FlashSize = 0;     // bytes
    uint16_t RamStart = 0;      // the first byte of SRAM in data space
    uint16_t RamEnd = 0;        // its last
    uint8_t PcBytes = 2;        // bytes a call or an interrupt pushes
    // The UART the pseudo terminal is linked to (UART 0, or UART 1 where
    // the chip has no UART 0); none on a chip without a UART.
    std::optional<TChipUart> Uart;
    // What of the chip the simulator does not do, in words for the Board
    // window ("USB is not simulated ..."); empty when nothing is missing.
    std::string Missing;

    // The simulator library's letter for the linked UART ('0', '1').
    char UartLetter() const;
};

// The pins a port has: 0 for a port the chip lacks.
uint8_t SimPortPins(const TSimController& c, char port);

// The controller of that -mmcu name (any case), when it can be simulated.
std::optional<TSimController> FindSimController(std::string_view name);
// Why a controller cannot be simulated: "" when it can, else a sentence
// ("the simulator library has no ATtiny1634").
std::string WhyNotSimulated(std::string_view name);
// The names accepted, for messages and --help: "attiny13a, attiny2313, ...".
std::string SimControllerNames();

// The UART speed the registers give at a clock: 0 while neither sender nor
// receiver is on. Where UBRRH shares its address, ubrrh is the value last
// written to UBRRH itself (the caller keeps it apart from UCSRC).
// 0 on a controller without a UART.
uint32_t UartBaud(const TSimController& c, uint8_t ucsra, uint8_t ucsrb, uint8_t ubrrl,
                  uint8_t ubrrh, uint64_t clockHz);

// The simulated board's entry in the monitor's port list: "UART 0 of the
// simulated ATmega328P", "UART 1 of the simulated ATmega32U4", "no UART on
// the simulated ATtiny85"; "UART of the simulated board" for a controller
// that cannot be simulated (its start says why).
std::string SimulatorLinkText(std::string_view mcu);
// False only for a controller that can be simulated and has no UART.
bool SimulatorHasUart(std::string_view mcu);
