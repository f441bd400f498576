// Settings values become tool arguments only through these lists. A value
// outside its list (a damaged settings file) gives no name; the commands
// then refuse to run and say which setting to choose again.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

// The controller of a chip number (project/chosen_chip.h: 0..3 the old
// "attiny2313", "atmega8", "atmega168", "atmega328p") as the compiler and
// avr-size take it; none for a number that names no chip that can be chosen.
std::optional<std::string> McuName(int32_t mcuTyp);
// Its avrdude part ("t2313", "m8", "m168", "m328p", "m2560"); none also
// when avrdude does not know the chip.
std::optional<std::string> PartName(int32_t mcuTyp);
// "usbtiny", "usbasp", "ponyser", and "arduino" for both boot loaders
// (avrdude -c).
std::optional<std::string> ProgrammerName(int32_t flasher);
// The serial speed of a boot loader programmer ("115200", "57600" for
// avrdude -b); none for the other programmers.
std::optional<std::string> BootLoaderBaud(int32_t flasher);
// 1..8: "/dev/ttyS0".."/dev/ttyS7" (as the fixed path is rooted);
// ProgPortDevice: SettingsExt.ProgrammerDevice, rooted the same way (none
// when it is no absolute path); 0 (USB) and anything else: none.
std::optional<std::string> SerialDevice(int32_t port);

inline constexpr int32_t FlasherSerialCable = 2;
inline constexpr int32_t FlasherBootLoader115200 = 3;
inline constexpr int32_t FlasherBootLoader57600 = 4;
// No avrdude programmer: the program runs in tolve-sim.
inline constexpr int32_t FlasherSimulator = 5;

// The clock of the Fuses dialog's clock preset in Hz: 0 internal 1 MHz,
// 1 internal 8 MHz, anything else a crystal, taken as 16 MHz (the common one
// on the boards in use). Examples and the simulated board run at it.
uint32_t PresetClockHz(int32_t clock);

// The message-box text for a setting outside its list: what it is, its
// value and the dialog where it is chosen.
std::string SettingProblem(const std::string& what, int32_t value, const std::string& dialog);
