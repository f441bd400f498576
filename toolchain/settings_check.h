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
// avrdude -c: "usbtiny", "usbasp", "ponyser", "arduino" (the three
// "Bootloader <baud>" choices), "stk500v1" (Arduino as ISP), "wiring" (the
// Mega 2560's boot loader), "avr109" (the Leonardo's and Pro Micro's),
// "urclock"; none for the simulator and values outside the list.
std::optional<std::string> ProgrammerName(int32_t flasher);
// The serial speed of a boot loader programmer ("115200", "57600",
// "19200" for avrdude -b); none for the other programmers and for the boot
// loaders that need no speed.
std::optional<std::string> BootLoaderBaud(int32_t flasher);
// The speed avrdude is given for any programmer: a boot loader's, and
// "19200" for Arduino as ISP.
std::optional<std::string> ProgrammerBaud(int32_t flasher);
// The programmer talks over a serial device ("-P"): "USB" is refused.
bool ProgrammerNeedsPort(int32_t flasher);
// A boot loader on the controller does the writing: it cannot reach the
// fuses, keeps the top of the flash and is not erased with the chip.
bool IsBootLoader(int32_t flasher);
// The board's USB port is opened at 1200 baud and closed first, which
// restarts it into its boot loader, often under another device name.
bool TouchesAt1200(int32_t flasher);
// 1..8: "/dev/ttyS0".."/dev/ttyS7" (as the fixed path is rooted);
// ProgPortDevice: SettingsExt.ProgrammerDevice, rooted the same way (none
// when it is no absolute path); 0 (USB) and anything else: none.
std::optional<std::string> SerialDevice(int32_t port);

inline constexpr int32_t FlasherSerialCable = 2;
inline constexpr int32_t FlasherBootLoader115200 = 3;
inline constexpr int32_t FlasherBootLoader57600 = 4;
// No avrdude programmer: the program runs in tolve-sim.
inline constexpr int32_t FlasherSimulator = 5;
// Appended after the simulator; stored indices never change meaning.
inline constexpr int32_t FlasherArduinoISP = 6;
inline constexpr int32_t FlasherMega2560 = 7;
inline constexpr int32_t FlasherLeonardo = 8;
inline constexpr int32_t FlasherBootLoader19200 = 9;
inline constexpr int32_t FlasherUrclock = 10;
inline constexpr int32_t FlasherCount = 11;

// The clock of the Fuses dialog's clock preset in Hz: 0 internal 1 MHz,
// 1 internal 8 MHz, anything else a crystal, taken as 16 MHz (the common one
// on the boards in use). Examples and the simulated board run at it.
uint32_t PresetClockHz(int32_t clock);

// The message-box text for a setting outside its list: what it is, its
// value and the dialog where it is chosen.
std::string SettingProblem(const std::string& what, int32_t value, const std::string& dialog);
